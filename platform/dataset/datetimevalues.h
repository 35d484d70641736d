// Date-time values as the dataset holds them, and ISO texts of them.
//
// A date-time of a column without a zone is a reading of the local clock:
// a date and a time of day, whatever the machine's zone does at that
// moment. It travels as a QDateTime in local time. A reading the machine's
// zone skips (the hour the clock jumps over when summer time begins) has
// no QDateTime in local time (Qt makes it invalid or moves it by an hour),
// so it travels as the same date and time in UTC instead. Hence the rule
// the dataset layer keeps everywhere: a QDateTime in UTC is taken at face
// value (its date and time are the reading); any other is read in local
// time.
//
// A date-time of a column with a zone is a point in time: a QDateTime in
// local time that keeps its instant. In the hour the clock is turned back
// two instants show the same reading; a reading alone (a date and a time,
// as scripts and texts without a zone give them) then stands for the later
// one, as PostgreSQL reads such a text, and the earlier one is a value of
// its own (two values, not one: a change from one to the other is a
// change).
//
// A script holds a date-time as a number (ScriptDays): the days since
// 30.12.1899 with the time of day as the fraction. The number shows the
// reading; the earlier of two instants of a reading shown twice carries a
// mark in it (a quarter of a millisecond on top of the reading), so that
// the number stands for that instant wherever a script carries it.
//
// ISO texts ("2024-03-05 23:34:56.789123", with "T" or a space, with or
// without a zone such as "+03", "-05:30" or "Z"; the basic forms such as
// "20240305T233456" too, as PostgreSQL reads them) are read with every
// digit: the value keeps milliseconds, finer digits cut, never rounded up
// into the next second, day or year; a date-time text with a zone is that
// instant, a time of day with a zone (a `timetz`) is that time of day.
//
// Some dates a server writes have no value here: dates before Christ
// ("0044-03-15 BC", also with a time and a zone) and the infinities
// ("infinity", "-infinity"). A date field keeps such a text as it is
// (fieldtypes.h), so that it is written back as it was; it never reads as
// another date.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>

namespace tamsel::dataset {

// The local clock's reading of date and time (a QDateTime in UTC when the
// machine's zone skips it; the later instant when it shows it twice).
// Invalid for an invalid date or time.
QDateTime LocalClock(const QDate& date, const QTime& time);

// The offset east of UTC, in seconds, at which the machine's zone shows
// a reading: the later instant's for a reading shown twice, and for one it
// skips the offset in force before the jump, as PostgreSQL and the C
// library read such a reading (02:30 of the day Berlin goes from 02:00 to
// 03:00 is 02:30+01, which the clock shows as 03:30).
int ReadingOffset(const QDate& date, const QTime& time);

// An instant in local time whose reading the clock shows at another
// instant as well (the hour it is turned back).
bool IsRepeatedReading(const QDateTime& dt);

// The earlier of two instants whose reading the clock shows twice: the one
// a reading alone does not stand for.
bool IsEarlierInstant(const QDateTime& dt);

// The date and time a date-time reads as: a QDateTime in UTC as it is,
// any other in local time.
QDateTime ClockReadingOf(const QDateTime& dt);

// Three-way comparison of two date-times by their readings, then (two
// instants of the same reading) by their points in time.
int CompareDateTimes(const QDateTime& a, const QDateTime& b);

// The number a script holds for a date-time: days since 30.12.1899, the
// time of day as the fraction (days before that count their time away
// from day 0, as the interpreter's date routines do). The earlier instant
// of a reading the clock shows twice gets the mark (see above); nothing
// else makes a number with it. Nothing but the reading for a date-time in
// UTC (a reading the machine's zone skips).
double ScriptDays(const QDateTime& dt);

// The date-time a script's number stands for: the earlier instant for a
// marked number whose reading the clock shows twice, else the local
// clock's reading (LocalClock; the mark of another reading means nothing).
// Invalid for a number that is no date-time (not finite, or more than 3
// million days away).
QDateTime DateTimeOfScriptDays(double days);

// A date, time stamp or time stamp with a zone a server wrote that no date
// value here holds: before Christ ("0044-03-15 BC", "0044-03-15 10:00:00+01
// BC") or infinite ("infinity", "-infinity").
bool IsDateWithoutValue(QStringView text);

// An ISO date, date-time or time of day, parsed.
struct TIsoDateTime {
    QDate date;            // invalid for a time of day alone
    QTime time{0, 0};      // milliseconds, finer digits cut
    bool finer = false;    // digits finer than a millisecond were not all 0
    bool zoned = false;    // a zone was given
    int offsetSeconds = 0; // the zone's offset east of UTC
    // The value: the instant of a zoned date-time in local time, else the
    // local clock's reading (a time of day alone on 30.12.1899, its zone
    // dropped as a server's cast of a `timetz` to a time drops it).
    QDateTime value() const;
};

// Reads the ISO forms, extended and basic: a date "YYYY-MM-DD" (years of
// four or more digits) or "YYYYMMDD", a time of day "HH:MM[:SS[.fff...]]" or
// "HHMMSS[.fff...]" with a zone or not, or a date and a time ("HHMM" too)
// with "T" or a blank between them ("2024-12-31 13:45", "20241231T134500Z");
// spaces around are ignored. A time of day alone of four digits ("1345") is
// read only where the text stands for a time of day (timeOfDay), since it is
// a year as well. False for any other text or an invalid date or time.
bool ParseIsoDateTime(QStringView text, TIsoDateTime* out, bool timeOfDay = false);

}  // namespace tamsel::dataset
