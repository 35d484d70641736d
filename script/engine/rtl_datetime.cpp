/*
 * Converts between the engine's day-count date-times and Qt's QDate, QTime and QDateTime, and
 * reads and writes date and time texts. Every decoding path goes through split(), which refuses
 * non-finite values and days outside the representable range and cuts a value into a day number
 * and milliseconds. Encoding goes the other way, through Julian day differences and combine().
 * Failures become the free-text error with kInvalidDate through invalidDate(). Date texts use the
 * process-wide format kept by base/datetext.h, so setDateFormat() changes what dateToStr() and
 * dateTimeToStr() write.
 */
#include "script/engine/rtl_datetime.h"

#include "base/datetext.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <optional>

namespace tamsel::engine::rtl {

namespace {

const QString kInvalidDate = QStringLiteral("Недопустимая дата");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

// Julian day of day 0 (30 December 1899) and the day numbers of the first
// and last representable dates (1 January 1, 31 December 9999).
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
constexpr qint64 kFirstDay = -693593;
constexpr qint64 kLastDay = 2958465;

// The day number and the milliseconds into the day of a date-time, or
// nullopt when it lies outside years 1..9999.
struct DayAndTime {
    qint64 day;
    qint64 msec;
};

std::optional<DayAndTime> split(double dateTime)
{
    if (!std::isfinite(dateTime))
        return std::nullopt;
    // The day is the value cut towards zero and the time is the absolute remainder, so -1.25 gives
    // day -1 and 21600000 ms (06:00), and 0.75 gives day 0 and 64800000 ms (18:00).
    const double whole = std::trunc(dateTime);
    if (whole < double(kFirstDay) || whole > double(kLastDay))
        return std::nullopt;
    // A remainder just under 1 can round to 86400000 ms, a clock reading of 24:00 that QTime does
    // not accept, so the min caps it at 23:59:59.999.
    const qint64 msec = std::llround(std::fabs(dateTime - whole) * kMSecsPerDay);
    return DayAndTime{qint64(whole), std::min<qint64>(msec, qint64(kMSecsPerDay) - 1)};
}

// A day number and a time of day as one date-time: the time counts away
// from day 0, so day -1 at 06:00 is -1.25.
double combine(double day, double time)
{
    return day < 0 ? day - time : day + time;
}

template <typename T>
Outcome<T> invalidDate()
{
    return Outcome<T>::failure(kErrFreeText, kInvalidDate);
}

}  // namespace

QString systemDateFormat()
{
    return base::LocaleDateFormat(QLocale::system());
}

QString dateFormat()
{
    return base::DateFormat();
}

bool setDateFormat(const QString &format)
{
    return base::SetDateFormat(format);
}

Outcome<double> encodeDate(int year, int month, int day)
{
    // QDate accepts years outside 1..9999, so the range is checked here as well; encodeDate(1899,
    // 12, 31) gives 1 and encodeDate(1899, 12, 29) gives -1.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return invalidDate<double>();
    return Outcome<double>::success(double(QDate(year, month, day).toJulianDay() - kEpochJulianDay));
}

Outcome<double> encodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return invalidDate<double>();
    // For 12:34:56.789 the total is 45296789 ms, about 0.5243 of a day.
    const qint64 total = ((qint64(hour) * 60 + minute) * 60 + second) * 1000 + msec;
    return Outcome<double>::success(double(total) / kMSecsPerDay);
}

DateParts decodeDate(double dateTime)
{
    const auto parts = split(dateTime);
    if (!parts)
        return {};
    const QDate date = QDate::fromJulianDay(kEpochJulianDay + parts->day);
    return {date.year(), date.month(), date.day()};
}

TimeParts decodeTime(double dateTime)
{
    const auto parts = split(dateTime);
    if (!parts)
        return {};
    const qint64 ms = parts->msec;
    // This is the inverse of encodeTime's sum: 45296789 ms gives 12, 34, 56 and 789.
    return {int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000)};
}

double toDateTime(const QDate &date, const QTime &time)
{
    // A date before day 0 gets a negative day number, and combine() then subtracts the time, so
    // that split() reads the same time back.
    return combine(double(date.toJulianDay() - kEpochJulianDay), double(time.msecsSinceStartOfDay()) / kMSecsPerDay);
}

QDateTime fromDateTime(double dateTime)
{
    const auto parts = split(dateTime);
    if (!parts)
        return {};
    const QDate date = QDate::fromJulianDay(kEpochJulianDay + parts->day);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(parts->msec));
    // Local time has no instant for a reading the clock jumps over when
    // summer time begins (Qt makes it invalid or moves it by an hour): such
    // a reading is carried in UTC, where its date and time stay as they are.
    const QDateTime local(date, time);
    if (local.isValid() && local.date() == date && local.time() == time)
        return local;
    return QDateTime(date, time, Qt::UTC);
}

double currentDate()
{
    // The default midnight time is used, so the value has no fraction.
    return toDateTime(QDate::currentDate());
}

double currentTime()
{
    return double(QTime::currentTime().msecsSinceStartOfDay()) / kMSecsPerDay;
}

double currentDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return toDateTime(now.date(), now.time());
}

Outcome<QString> dateToStr(double dateTime)
{
    const QDateTime value = fromDateTime(dateTime);
    if (!value.isValid())
        return invalidDate<QString>();
    return Outcome<QString>::success(value.date().toString(dateFormat()));
}

Outcome<QString> timeToStr(double dateTime)
{
    const QDateTime value = fromDateTime(dateTime);
    if (!value.isValid())
        return invalidDate<QString>();
    return Outcome<QString>::success(value.time().toString(kTimeFormat));
}

Outcome<QString> dateTimeToStr(double dateTime)
{
    const QDateTime value = fromDateTime(dateTime);
    if (!value.isValid())
        return invalidDate<QString>();
    QString text = value.date().toString(dateFormat());
    // A value with no time of day, such as any currentDate() result, is written as the date alone.
    if (value.time().msecsSinceStartOfDay() != 0)
        text += u' ' + value.time().toString(kTimeFormat);
    return Outcome<QString>::success(text);
}

Outcome<double> strToDate(const QString &text)
{
    const std::optional<QDate> date = base::ReadDate(text, true);
    if (!date)
        return invalidDate<double>();
    return encodeDate(date->year(), date->month(), date->day());
}

Outcome<double> strToTime(const QString &text)
{
    QString clock = text.trimmed();
    int msec = 0;
    const qsizetype dot = clock.indexOf(u'.');
    if (dot >= 0) {
        const QString fraction = clock.mid(dot + 1);
        const auto value = base::DigitsValue(fraction, 3);
        if (!value)
            return invalidDate<double>();
        // The fraction digits are scaled to thousandths: ".5" gives 500, ".25" gives 250 and
        // ".123" gives 123.
        msec = *value * (fraction.size() == 1 ? 100 : fraction.size() == 2 ? 10 : 1);
        clock.truncate(dot);
    }
    const QStringList parts = clock.split(u':');
    // Two parts are hours and minutes, with the seconds left at 0. A fraction needs all three
    // parts, so "10:05.5" is refused while "10:05:30.5" is read.
    if ((parts.size() != 2 && parts.size() != 3) || (dot >= 0 && parts.size() != 3))
        return invalidDate<double>();
    int fields[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto value = base::DigitsValue(parts.at(i), 2);
        if (!value)
            return invalidDate<double>();
        fields[i] = *value;
    }
    // The field ranges are checked only by encodeTime, so "25:00" gets past the digit reading and
    // fails there.
    return encodeTime(fields[0], fields[1], fields[2], msec);
}

Outcome<double> strToDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Only the first space splits the text. strToTime trims its part again, so several spaces
    // between the date and the time are accepted.
    const qsizetype space = trimmed.indexOf(u' ');
    if (space < 0) {
        const auto date = strToDate(trimmed);
        // Without a space the text is tried as a date first, and a text that is no date is read as
        // a time. When both fail, the time's failure is what is returned.
        return date.ok() ? date : strToTime(trimmed);
    }
    const auto date = strToDate(trimmed.left(space));
    if (!date.ok())
        return date;
    const auto time = strToTime(trimmed.mid(space + 1));
    if (!time.ok())
        return time;
    // combine() adds the time away from day 0, so a date before 30 December 1899 keeps its clock
    // time when it is decoded.
    return Outcome<double>::success(combine(date.value, time.value));
}

}  // namespace tamsel::engine::rtl
