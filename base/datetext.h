// Dates as texts that the program writes and reads, and the one rule by
// which the whole program reads them.
//
// The program writes a date in its date format (DateFormat()): the machine's
// numeric short date format, with its order and separator, but always with a
// four-digit year ("15.06.1950" under de_DE, "6/15/1950" under en_US), so that
// a date text never stands for another century on another machine. Fixed
// forms that are the same everywhere (GetFieldAsString, the grids) write
// "dd.MM.yyyy", the program's own form.
//
// Every reader of a date text a script or a user hands over (StrToDate,
// VToDateTime, EnterSetValue, a date parameter or field set from a text, a
// pasted date) reads it with ReadDate: in the order and with the separator of
// DateFormat(), or, where that separator is not a point, as day.month.year
// with points, the program's own form. A text with the machine's separator
// always follows the machine's order ("15/06/1950" is no date under en_US).
// A year of one or two digits is FullYear's; three or four digits are the
// year as written.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>

namespace tamsel::base {

// The year a year written with one or two digits stands for: the one that
// lies from 50 years before thisYear to 49 years after it (in 2026, "76" is
// 1976 and "75" is 2075). The one-argument form takes this year from the
// clock.
int FullYear(int shortYear, int thisYear);
int FullYear(int shortYear);

// The program's own date form, the same on every machine.
QString OwnDateFormat();

// A numeric date layout: day (d or dd), month (M or MM) and year (yy or
// yyyy), each once, in any order, with the same single character that is no
// letter or digit between them. order holds 'd', 'M' and 'y' in the
// layout's order.
struct DateLayout {
    char order[3] = {};
    QChar separator;
};
std::optional<DateLayout> DateLayoutOf(const QString& format);
bool IsDateLayout(const QString& format);

// A locale's short date format as the program writes dates: the locale's
// own when it is a numeric layout, with a two-digit year made four-digit
// ("M/d/yy" gives "M/d/yyyy"); else the program's own form.
QString LocaleDateFormat(const QLocale& locale);

// The process-wide date format, at first LocaleDateFormat(QLocale::system()).
QString DateFormat();
// Sets it, a two-digit year made four-digit; false, and no change, when the
// format is no numeric layout.
bool SetDateFormat(const QString& format);

// A run of one to maxDigits ASCII digits as a number; nullopt for anything
// else (a sign, a blank, no digit, more digits).
std::optional<int> DigitsValue(const QString& part, int maxDigits);

// The numbers a date text holds, before they are checked as a date.
struct DateFields {
    int day = 0;
    int month = 0;
    int year = 0;
    int yearDigits = 0; // 0: the year was left out
};

// The fields of a text in the layout of format: optional blanks around, one
// or two digits of a day and of a month, one to four of a year, split by the
// layout's separator. With yearOptional, a text of day and month alone
// leaves the year out. nullopt when the text has not that shape (or the
// format is no layout).
std::optional<DateFields> DateFieldsIn(const QString& text, const QString& format, bool yearOptional = false);

// The fields of a text by the program's reading (see above): in the layout of
// format, else day.month.year with points where format's separator is not a
// point.
std::optional<DateFields> ReadDateFields(const QString& text, const QString& format, bool yearOptional = false);

// The date that fields stand for: a year of one or two digits read by
// FullYear, a year left out this year's; nullopt when there is no such day
// (29.02.2023) or it lies outside years 1 to 9999.
std::optional<QDate> DateOf(const DateFields& fields);

// The program's reading of a date text: ReadDateFields with DateFormat(),
// then DateOf.
std::optional<QDate> ReadDate(const QString& text, bool yearOptional = false);

} // namespace tamsel::base
