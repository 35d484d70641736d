// Numbers as texts that users and scripts write, and the one rule by which
// the whole program reads them.
//
// The program writes numbers in two ways. What a user looks at (grids, cube
// cells, StrExt, VToStr) follows the system's number settings, the default
// QLocale. What goes to SQL, to files, to other programs and the fixed forms
// scripts are promised (FloatToStr, Str, GetFieldAsString, ini numbers)
// always has a point. A script hands both kinds back to the readers below
// (StrToFloat, VToFloat, IniReadFloat, a text written into a number field),
// so they read either: a text with the locale's decimal separator, or one
// with a point. Group separators are never read, so a point can only be the
// decimal point, also in a locale that groups with one (de_DE, it_IT):
// "1.500" is one and a half on every machine, as the program wrote it, and a
// file written under one locale reads the same under any other. What a
// person types into a number field has a rule of its own, which takes
// groups (base/typednumber.h).
//
// Nothing here follows the C library's locale (LC_NUMERIC): the digits are
// converted by std::from_chars.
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

// The program's reading of a number text (see above): TextToFloat with the
// locale's decimal separator, else with a point.
std::optional<double> ReadNumber(const QString& text, const QLocale& locale = QLocale());
// The same with a decimal separator of its own (settings such as the report
// engine's; "" stands for a point).
std::optional<double> ReadNumber(const QString& text, const QString& decimalSeparator);

} // namespace tamsel::base
