#include "script/engine/rtl_datetime.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <optional>

namespace tamsel::engine::rtl {

namespace {

const QString kInvalidDate = QStringLiteral("Недопустимая дата");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
const QString kFallbackDateFormat = QStringLiteral("dd.MM.yyyy");

// Julian day of day 0 (30 December 1899) and the day numbers of the first
// and last representable dates (1 January 1, 31 December 9999).
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
constexpr qint64 kFirstDay = -693593;
constexpr qint64 kLastDay = 2958465;

// The order of the day, month and year fields of a numeric date format and
// the separator between them.
struct DateLayout {
    char order[3] = {};
    QChar separator;
};

// format := field sep field sep field ; field := d|dd|M|MM|yy|yyyy, each once;
// both separators are the same single non-letter character.
std::optional<DateLayout> analyseFormat(const QString &format)
{
    DateLayout layout;
    int fields = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        if (fields > 0) {
            if (c.isLetterOrNumber() || (fields == 2 && c != layout.separator))
                return std::nullopt;
            layout.separator = c;
            if (++i >= format.size())
                return std::nullopt;
        }
        const QChar f = format.at(i);
        qsizetype run = 0;
        while (i + run < format.size() && format.at(i + run) == f)
            ++run;
        const char key = f == u'd' ? 'd' : f == u'M' ? 'M' : f == u'y' ? 'y' : 0;
        const bool lengthOk = key == 'y' ? (run == 2 || run == 4) : (run == 1 || run == 2);
        if (key == 0 || !lengthOk || fields == 3)
            return std::nullopt;
        for (int k = 0; k < fields; ++k)
            if (layout.order[k] == key)
                return std::nullopt;
        layout.order[fields++] = key;
        i += run;
    }
    if (fields != 3)
        return std::nullopt;
    return layout;
}

QString &dateFormatSetting()
{
    static QString format = systemDateFormat();
    return format;
}

// A run of 1..maxDigits decimal digits, else nullopt.
std::optional<int> digits(const QString &part, int maxDigits)
{
    if (part.isEmpty() || part.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// A year of one or two digits lies from 50 years before the current year to
// 49 after it.
int expandYear(int shortYear)
{
    const int pivot = QDate::currentDate().year() - 50;
    int year = pivot - pivot % 100 + shortYear;
    if (year < pivot)
        year += 100;
    return year;
}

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
    const double whole = std::trunc(dateTime);
    if (whole < double(kFirstDay) || whole > double(kLastDay))
        return std::nullopt;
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
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    return analyseFormat(format) ? format : kFallbackDateFormat;
}

QString dateFormat()
{
    return dateFormatSetting();
}

bool setDateFormat(const QString &format)
{
    if (!analyseFormat(format))
        return false;
    dateFormatSetting() = format;
    return true;
}

Outcome<double> encodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return invalidDate<double>();
    return Outcome<double>::success(double(QDate(year, month, day).toJulianDay() - kEpochJulianDay));
}

Outcome<double> encodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return invalidDate<double>();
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
    return {int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000)};
}

double toDateTime(const QDate &date, const QTime &time)
{
    return combine(double(date.toJulianDay() - kEpochJulianDay), double(time.msecsSinceStartOfDay()) / kMSecsPerDay);
}

QDateTime fromDateTime(double dateTime)
{
    const auto parts = split(dateTime);
    if (!parts)
        return {};
    return QDateTime(QDate::fromJulianDay(kEpochJulianDay + parts->day),
                     QTime::fromMSecsSinceStartOfDay(int(parts->msec)));
}

double currentDate()
{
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
    if (value.time().msecsSinceStartOfDay() != 0)
        text += u' ' + value.time().toString(kTimeFormat);
    return Outcome<QString>::success(text);
}

Outcome<double> strToDate(const QString &text)
{
    const auto layout = analyseFormat(dateFormat());
    if (!layout)
        return invalidDate<double>();
    const QStringList parts = text.trimmed().split(layout->separator);
    if (parts.size() != 2 && parts.size() != 3)
        return invalidDate<double>();

    int day = 0, month = 0, year = QDate::currentDate().year();
    int next = 0;
    for (char key : layout->order) {
        if (key == 'y' && parts.size() == 2)
            continue;
        const QString &part = parts.at(next++);
        const auto value = digits(part, key == 'y' ? 4 : 2);
        if (!value)
            return invalidDate<double>();
        if (key == 'd')
            day = *value;
        else if (key == 'M')
            month = *value;
        else
            year = part.size() <= 2 ? expandYear(*value) : *value;
    }
    return encodeDate(year, month, day);
}

Outcome<double> strToTime(const QString &text)
{
    QString clock = text.trimmed();
    int msec = 0;
    const qsizetype dot = clock.indexOf(u'.');
    if (dot >= 0) {
        const QString fraction = clock.mid(dot + 1);
        const auto value = digits(fraction, 3);
        if (!value)
            return invalidDate<double>();
        msec = *value * (fraction.size() == 1 ? 100 : fraction.size() == 2 ? 10 : 1);
        clock.truncate(dot);
    }
    const QStringList parts = clock.split(u':');
    if ((parts.size() != 2 && parts.size() != 3) || (dot >= 0 && parts.size() != 3))
        return invalidDate<double>();
    int fields[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto value = digits(parts.at(i), 2);
        if (!value)
            return invalidDate<double>();
        fields[i] = *value;
    }
    return encodeTime(fields[0], fields[1], fields[2], msec);
}

Outcome<double> strToDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype space = trimmed.indexOf(u' ');
    if (space < 0) {
        const auto date = strToDate(trimmed);
        return date.ok() ? date : strToTime(trimmed);
    }
    const auto date = strToDate(trimmed.left(space));
    if (!date.ok())
        return date;
    const auto time = strToTime(trimmed.mid(space + 1));
    if (!time.ok())
        return time;
    return Outcome<double>::success(combine(date.value, time.value));
}

}  // namespace tamsel::engine::rtl
