// Numbers as texts that users and scripts write, and the one rule by which
// the whole program reads them.
//
// The program writes numbers in two ways. What a user looks at (grids, cube
// cells, StrExt, VToStr) follows the system's number settings, the default
// QLocale; StrExt's ffNumber and ffCurrency forms group every three integer
// digits with the locale's group separator. What goes to SQL, to files, to
// other programs and the fixed forms scripts are promised (FloatToStr, Str,
// GetFieldAsString, ini numbers) always has a point. A script hands both
// kinds back to the readers below (StrToFloat, VToFloat, a text written into
// a number field), so they read either: a text with the locale's decimal
// separator, or one with a point. Group separators are never read.
//
// A locale that groups with a point (de_DE, it_IT) makes one kind of text
// stand for two numbers: "1.235" is StrExt(1234.5, ffNumber, 15, 0) there
// and a point number with three decimals too. Such a text (an optional sign,
// one to three digits of which the first is no zero, then groups of three
// digits after points, nothing else) is refused there, never read as either:
// a reader gives no number rather than one a thousand times off. A point
// text of any other shape ("1.5", "1.5000", "0.125", "1234.567", "1.5E3") can
// only be a point number and reads as one.
//
// A file form whose numbers always have a point (ini files) has no such
// ambiguity: ReadPointNumber reads its point as the decimal point in every
// locale, so that what the program stored reads back on any machine.
//
// What a person types into a number field has a rule of its own, which takes
// groups (base/typednumber.h). Nothing here follows the C library's locale
// (LC_NUMERIC): the digits are converted by std::from_chars.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QLocale>
#include <QString>

#include <optional>

namespace tamsel::base {

// The locale's decimal separator ("." or "," and so on; "." where it names
// none), by default the system's.
QString DecimalSeparator(const QLocale& locale = QLocale());

// A number written with exactly this decimal separator: optional blanks, an
// optional sign, the digits with at most one separator between them (at
// least one digit in all), an optional exponent ("E" or "e", an optional
// sign, digits) and optional blanks. Nothing else is a number: no group
// separators, no other decimal separator, no words such as "INF". A value
// too large for a double is no number either; one too small becomes 0.
std::optional<double> TextToFloat(const QString& text, const QString& separator);

// Whether text has the shape of a whole number grouped by points (see
// above): "1.500", "-12.345", "1.234.567"; not "0.500", "1.5", "1.500,5".
bool PointsStandWhereGroupsStand(const QString& text);

// The program's reading of a number text (see above): TextToFloat with the
// locale's decimal separator, else with a point, except where the locale
// groups digits with a point and the text's points stand where groups stand.
std::optional<double> ReadNumber(const QString& text, const QLocale& locale = QLocale());
// The same with separators of their own (settings such as the report
// engine's; a decimal separator "" stands for a point).
std::optional<double> ReadNumber(const QString& text, const QString& decimalSeparator, const QString& groupSeparator);

// Why ReadNumber refuses text: "'text' не является вещественным числом"
// (base/conversionmessages.h), with the reason where the text's points stand
// where the locale's groups stand.
QString NotANumberMessage(const QString& text, const QLocale& locale = QLocale());

// A number of a form that always writes a point (ini files): TextToFloat
// with a point, else with the locale's decimal separator.
std::optional<double> ReadPointNumber(const QString& text, const QLocale& locale = QLocale());

} // namespace tamsel::base
