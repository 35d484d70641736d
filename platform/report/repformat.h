// Values in report texts: how a computed value becomes text, how texts
// and other values become numbers and dates, and the FORMATFLOAT and
// FORMATDATETIME patterns.
//
// Dates also appear as numbers: the days since 30 December 1899 with the
// time as the fraction, the way the program's scripts count them.
#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace tamsel::report {

// Reports print the same on every machine, whatever its locale: these are
// the report's own settings ("1 945,00", "31.12.2024"), not the locale's.
// The four date and time formats are FORMATDATETIME patterns, which its
// "c", "t", "tt", "ddddd" and "dddddd" expand to. DateFormat (the short
// date) and TimeFormat (the long time) also write and read values through
// QDate and QTime, whose letters mean the same in them.
struct TRepFormatSettings {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char(' ');
    QString DateFormat = QStringLiteral("dd.MM.yyyy");
    QString TimeFormat = QStringLiteral("hh:mm:ss");
    QString LongDateFormat = QStringLiteral("d MMMM yyyy 'г.'");
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    // What FORMATDATETIME's "ampm" writes before and after noon.
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
};
// The process-wide settings (tests change them).
TRepFormatSettings& RepFormatSettings();

// Null: ""; Booleans "True"/"False"; numbers without a fraction as
// integers, others with up to 15 significant digits; dates, times and
// date-times in the settings' formats (midnight leaves the time out).
QString RepValueToText(const QVariant& value);

bool RepIsNumber(const QVariant& value);
bool RepIsText(const QVariant& value);
bool RepIsDate(const QVariant& value);
// Numbers, Booleans (1, 0), Null (0), dates (days since 30.12.1899) and
// texts that read as numbers (with the decimal separator, or with "."
// unless "." is the thousand separator and stands where it would group
// digits: base/numbertext.h); ok false for anything else.
double RepToNumber(const QVariant& value, bool* ok = nullptr);
// Dates, date-times, day numbers and texts in the date format (with an
// optional time); an invalid QDateTime when it does not convert.
QDateTime RepToDateTime(const QVariant& value);
double RepDateTimeToDays(const QDateTime& dt);
QDateTime RepDaysToDateTime(double days);

// The number by a pattern: "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal separator, "," anywhere before it groups
// thousands, "E+"/"E-" an exponent, texts in quotes and other characters
// as they stand. Up to three sections separated by ";": positive, negative
// (shown without its sign), zero. An empty pattern gives the plain number.
QString RepFormatFloat(const QString& pattern, double value);
// The same with separators of the caller's (the cube grid shows its cells
// in the system's number settings, whatever the reports' settings say).
QString RepFormatFloat(const QString& pattern, double value, QChar decimalSeparator, QChar thousandSeparator);
// The date and time by a pattern, letters in either case:
// - d dd the day, ddd dddd its name, ddddd the short date (DateFormat),
//   dddddd the long date (LongDateFormat); m mm the month, mmm mmmm its
//   name; yy yyyy the year;
// - h hh the hour, m mm right after an hour (or right before seconds) and
//   n nn the minutes, s ss the seconds, z zzz the milliseconds;
// - am/pm, a/p and ampm put every hour before them on the 12-hour clock
//   (12:30 am, 01:14 pm) and write the half of the day: am/pm and a/p as
//   written ("AM/PM" gives "PM", "a/p" gives "p"), ampm as TimeAMString or
//   TimePMString;
// - c the short date and the long time (TimeFormat; none at midnight),
//   t the short time (ShortTimeFormat), tt the long time;
// - "/" the date separator ".", ":" the time separator, texts in single or
//   double quotes as they stand, any other character as it is.
// An empty pattern is "c". Day and month names are Russian on every machine;
// a month name right after the day of the month (only separators and quoted
// texts between) takes the genitive ("31 декабря 2024"), any other the
// nominative ("декабрь 2024").
QString RepFormatDateTime(const QString& pattern, const QDateTime& value);

} // namespace tamsel::report
