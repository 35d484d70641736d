// Date and time routines of the built-in run-time library.
//
// A date-time is a double counting days since 30 December 1899; its fraction
// is the time of day. For a negative value the integral part (towards zero)
// is the day and the absolute fraction the time, so -1.25 is 29 December 1899
// at 06:00. Days are proleptic Gregorian, years 1 to 9999.
//
// Date texts follow the program's date format (dateFormat(), the one of
// base/datetext.h): a numeric layout of day (d or dd), month (M or MM) and a
// four-digit year in any order with one separator character, as
// "dd.MM.yyyy". Time texts are "hh:mm:ss" on the 24-hour clock.
#pragma once

#include "script/engine/rtl_outcome.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace tamsel::engine::rtl {

inline constexpr double kMSecsPerDay = 86400000.0;

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
};

struct TimeParts {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
};

// The process-wide short date format. Until set, the system locale's short
// date format when it is numeric (its year made four-digit), else
// "dd.MM.yyyy".
QString dateFormat();
// Sets the format, a two-digit year made four-digit; false (and no change)
// when it is no numeric layout as described above.
bool setDateFormat(const QString &format);
// What dateFormat() starts as on this machine.
QString systemDateFormat();

// EncodeDate, EncodeTime: invalid parts answer 0x8009 "Недопустимая дата".
Outcome<double> encodeDate(int year, int month, int day);
Outcome<double> encodeTime(int hour, int minute, int second, int msec);

// DecodeDate, DecodeTime: the parts of a date-time; a value outside years
// 1..9999 (or not a number) gives all zeros.
DateParts decodeDate(double dateTime);
TimeParts decodeTime(double dateTime);

// The date-time of a local calendar date and clock time, and back: a
// QDateTime in local time, or in UTC (the same date and time) for a reading
// the machine's zone skips; invalid outside years 1..9999.
double toDateTime(const QDate &date, const QTime &time = QTime(0, 0));
QDateTime fromDateTime(double dateTime);

// Date, Time, Now: today at midnight, the time of day, both.
double currentDate();
double currentTime();
double currentDateTime();

// DateToStr, TimeToStr, DateTimeToStr (the time left out at midnight). A
// value outside years 1..9999 answers 0x8009 "Недопустимая дата".
Outcome<QString> dateToStr(double dateTime);
Outcome<QString> timeToStr(double dateTime);
Outcome<QString> dateTimeToStr(double dateTime);

// StrToDate, StrToTime, StrToDateTime: failure answers 0x8009 "Недопустимая дата"
// (the *Def routines take valueOr(default) of these).
//
// A date text is read by the program's one rule (base::ReadDate): day, month
// and year in the order of dateFormat(), split by its separator, or else
// day.month.year with points; the year may be left out (the current year)
// and a year of one or two digits lies within 50 years before the current
// year and 49 after (base::FullYear). A time text is hours and minutes,
// optionally seconds and a fraction of a second after ".". A date-time text
// is a date optionally followed by spaces and a time, or a time alone.
Outcome<double> strToDate(const QString &text);
Outcome<double> strToTime(const QString &text);
Outcome<double> strToDateTime(const QString &text);

}  // namespace tamsel::engine::rtl
