/*
 * Converts report values between their types and text, and formats numbers and date-times by
 * pattern. RepValueToText renders a value by its type, while RepToNumber and RepToDateTime coerce
 * values, counting days from kDayZero to bridge dates and numbers. RepFormatFloat splits a pattern
 * into sections and turns each into a TNumberPattern for formatWith. formatDateTime scans its
 * pattern letter by letter and expands some letters into the formats from the settings. Every
 * conversion reads the one settings object from RepFormatSettings, so changing its separators or
 * formats affects all later calls.
 */
#include "platform/report/repformat.h"

#include "base/numbertext.h"

#include <QStringList>
#include <cmath>

namespace tamsel::report {

// A function-local static created on the first call. It is returned by reference, so changes made
// through it last and every caller sees them.
TRepFormatSettings& RepFormatSettings() {
    static TRepFormatSettings settings;
    return settings;
}

namespace {

// Day 0 of the day numbering: the day after it is 1, and noon on it is 0.5.
const QDate kDayZero(1899, 12, 30);

// Bool is not listed, so RepIsNumber(true) is false and bools take their own branches.
bool isIntegerType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// A number without a pattern: an integral one as an integer, any other with
// up to 15 significant digits and the given decimal separator.
QString plainNumber(double d, QChar decimalSeparator) {
    // The 1e15 bound keeps the conversion to qint64 exact. 3.0 gives "3"; 2.5 gives "2,5" with a
    // comma separator; 1e20 goes through 'g' and gives "1e+20".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    QString text = QString::number(d, 'g', 15);
    if (decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

} // namespace

// Bools, texts and dates are not numbers here, even though RepToNumber converts them.
bool RepIsNumber(const QVariant& v) {
    return isIntegerType(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}
bool RepIsText(const QVariant& v) { return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar; }
bool RepIsDate(const QVariant& v) {
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QTime;
}

// A null or invalid value gives an empty text. A date-time at midnight prints its date only, and
// integers fall through to toString.
QString RepValueToText(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return plainNumber(v.toDouble(), RepFormatSettings().DecimalSeparator);
    case QMetaType::QDate:
        return v.toDate().toString(RepFormatSettings().DateFormat);
    case QMetaType::QTime:
        return v.toTime().toString(RepFormatSettings().TimeFormat);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(RepFormatSettings().DateFormat);
        return dt.toString(RepFormatSettings().DateFormat + QLatin1Char(' ') + RepFormatSettings().TimeFormat);
    }
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

// For days before day 0 the time fraction is subtracted, so the whole part is always the day and
// the fraction the time. Six in the morning two days before kDayZero's next day gives -1 - 0.25 =
// -1.25.
double RepDateTimeToDays(const QDateTime& dt) {
    const double days = double(kDayZero.daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

// Values that are not finite or beyond 3e6 give a null QDateTime. The modulo wraps a fraction that
// rounds to a full day back to 00:00 of the same date, so 0.9999999999 gives 00:00 of day 0.
QDateTime RepDaysToDateTime(double days) {
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return QDateTime();
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    const QDate date = kDayZero.addDays(qint64(whole));
    const QTime time = QTime(0, 0).addMSecs(int(std::llround(fraction * 86400000.0)) % 86400000);
    return QDateTime(date, time);
}

// ok is set true first and becomes false only when reading a text fails. A null value gives 0 with
// ok true, and a time gives its fraction of a day, so 06:00 gives 0.25.
double RepToNumber(const QVariant& v, bool* ok) {
    if (ok)
        *ok = true;
    if (v.isNull() || !v.isValid())
        return 0;
    if (RepIsNumber(v))
        return v.toDouble();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
        return RepDateTimeToDays(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return RepDateTimeToDays(v.toDateTime());
    case QMetaType::QTime:
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    default:
        break;
    }
    // The program's one reading of number texts (base/numbertext.h), with
    // the report's own separators.
    const TRepFormatSettings& settings = RepFormatSettings();
    if (const std::optional<double> d = base::ReadNumber(v.toString(), QString(settings.DecimalSeparator),
                                                         QString(settings.ThousandSeparator)))
        return *d;
    if (ok)
        *ok = false;
    return 0;
}

// A bare time is placed on kDayZero, and numbers count days. A text is tried with DateFormat and
// TimeFormat, then DateFormat alone at midnight, then ISO. If all fail, the result is an invalid
// QDateTime.
QDateTime RepToDateTime(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QTime:
        return QDateTime(kDayZero, v.toTime());
    default:
        break;
    }
    if (RepIsNumber(v))
        return RepDaysToDateTime(v.toDouble());
    const QString t = v.toString().trimmed();
    const TRepFormatSettings& s = RepFormatSettings();
    QDateTime dt = QDateTime::fromString(t, s.DateFormat + QLatin1Char(' ') + s.TimeFormat);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, s.DateFormat);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0));
    }
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    return dt;
}

// ---------------------------------------------------------------------------
// FORMATFLOAT

namespace {

// maxDec counts every decimal placeholder, and minDec counts them up to the last '0'. "#,##0.0#"
// gives minInt 1, thousands, point, minDec 1 and maxDec 2.
struct TNumberPattern {
    QString prefix, suffix;
    int minInt = 0;          // '0' placeholders before the decimal point
    int minDec = 0, maxDec = 0;
    bool point = false;
    bool thousands = false;
    bool exponent = false;
    bool exponentSign = false; // "E+" shows "+" for positive exponents
    int exponentDigits = 0;
};

// Walks the section once. Quoted and other text goes to the prefix until the first placeholder or
// point, and to the suffix after it. A later placeholder discards the suffix so far, so only text
// after the last placeholder survives.
TNumberPattern parsePattern(const QString& section) {
    TNumberPattern p;
    bool seenPlaceholder = false;
    bool inInt = true;
    int i = 0;
    const int n = int(section.size());
    while (i < n) {
        const QChar c = section.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = int(section.indexOf(c, i + 1));
            const QString lit = section.mid(i + 1, close < 0 ? -1 : close - i - 1);
            (seenPlaceholder ? p.suffix : p.prefix) += lit;
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            seenPlaceholder = true;
            if (!p.suffix.isEmpty()) // text between placeholders is not kept
                p.suffix.clear();
            if (inInt) {
                if (c == QLatin1Char('0'))
                    ++p.minInt;
            } else {
                ++p.maxDec;
                if (c == QLatin1Char('0'))
                    p.minDec = p.maxDec;
            }
        } else if (c == QLatin1Char('.') && inInt && !p.exponent) {
            // Only the first point in the integer part counts, and never after an exponent. A
            // second "." becomes literal text.
            p.point = true;
            inInt = false;
            seenPlaceholder = true;
        } else if (c == QLatin1Char(',') && inInt) {
            // Only the presence of "," matters, not where it stands: "#,##0" and "0,#" both group
            // by thousands.
            p.thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < n &&
                   (section.at(i + 1) == QLatin1Char('+') || section.at(i + 1) == QLatin1Char('-')) && seenPlaceholder) {
            // "E" counts only after a placeholder and only with a sign after it. "0.00E+00" gives
            // an exponent with a shown plus and 2 exponent digits.
            p.exponent = true;
            p.exponentSign = section.at(i + 1) == QLatin1Char('+');
            i += 2;
            while (i < n && section.at(i) == QLatin1Char('0')) {
                ++p.exponentDigits;
                ++i;
            }
            continue;
        } else {
            (seenPlaceholder ? p.suffix : p.prefix) += c;
        }
        ++i;
    }
    return p;
}

// |value| rounded half away from zero to decimals places, as plain digits.
QString fixedDigits(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double scaled = std::fabs(value) * scale;
    // Below 9e15 the rounding goes through an integer: 0.125 with 2 decimals scales to 12.5 and
    // rounds to 13, giving "0.13". Larger values use QString's own 'f' rounding.
    if (scaled < 9e15) {
        const qint64 r = qint64(std::floor(scaled + 0.5));
        QString digits = QString::number(r);
        if (decimals == 0)
            return digits;
        // Pads so that at least one integer digit remains: 0.05 with 2 decimals gives "5", then
        // "005", then "0.05".
        while (digits.size() <= decimals)
            digits.prepend(QLatin1Char('0'));
        return digits.left(digits.size() - decimals) + QLatin1Char('.') + digits.right(decimals);
    }
    return QString::number(std::fabs(value), 'f', decimals);
}

// Puts the separator before each digit that has a multiple of 3 digits from it to the end:
// "1234567" gives "1 234 567" with a blank separator.
QString groupThousands(const QString& digits, QChar sep) {
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits.at(i);
    }
    return out;
}

// Works on the magnitude only, so callers add the sign or a negative section's text. With an
// exponent, the value is shifted until max(1, minInt) digits stand before the point: 12345 with
// "0.00E+00" gives exp10 4, mantissa 1.2345, and "1.23E+04".
QString formatWith(const TNumberPattern& p, double value, QChar decimalSeparator, QChar thousandSeparator) {
    double mantissa = std::fabs(value);
    int exp10 = 0;
    if (p.exponent && mantissa != 0) {
        const int intDigits = qMax(1, p.minInt);
        exp10 = int(std::floor(std::log10(mantissa))) - (intDigits - 1);
        mantissa /= std::pow(10.0, exp10);
    }
    const QString fixed = fixedDigits(mantissa, p.maxDec);
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? fixed : fixed.left(dot);
    QString decPart = dot < 0 ? QString() : fixed.mid(dot + 1);
    // Trailing zeros are dropped down to minDec: 2.5 with "0.0#" gives "2.50" and then "2.5".
    while (decPart.size() > p.minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // With no '0' placeholder before the point, a zero integer part disappears: 0.5 with "#.##"
    // gives ".5".
    if (intPart == QLatin1String("0") && p.minInt == 0)
        intPart.clear();
    while (intPart.size() < p.minInt)
        intPart.prepend(QLatin1Char('0'));
    if (p.thousands)
        intPart = groupThousands(intPart, thousandSeparator);
    QString number = intPart;
    if (!decPart.isEmpty())
        number += decimalSeparator + decPart;
    if (p.exponent) {
        QString e = QString::number(std::abs(exp10));
        while (e.size() < p.exponentDigits)
            e.prepend(QLatin1Char('0'));
        // A negative exponent always shows "-". A positive one shows "+" only for the "E+" form.
        number += QLatin1Char('E') + (exp10 < 0 ? QStringLiteral("-") : (p.exponentSign ? QStringLiteral("+") : QString())) + e;
    }
    return number;
}

} // namespace

// Uses the separators from the shared settings.
QString RepFormatFloat(const QString& pattern, double value) {
    const TRepFormatSettings& settings = RepFormatSettings();
    return RepFormatFloat(pattern, value, settings.DecimalSeparator, settings.ThousandSeparator);
}

QString RepFormatFloat(const QString& pattern, double value, QChar decimalSeparator, QChar thousandSeparator) {
    // An empty pattern prints the plain number. A value that is not finite prints through
    // QString::number and ignores the pattern.
    if (pattern.isEmpty())
        return plainNumber(value, decimalSeparator);
    if (!std::isfinite(value))
        return QString::number(value);
    // Sections split at ";" outside quotes.
    QStringList sections;
    QString current;
    QChar quote;
    // A ";" inside quotes does not split. The quotes stay in the section so that parsePattern sees
    // them.
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    const TNumberPattern main = parsePattern(sections.at(0));
    // A non-empty second section serves negatives and must show the sign itself: -5 with "0;(0)"
    // gives "(5)". It is checked before the zero test, so -0.001 with "0.00;(0.00)" gives
    // "(0.00)".
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        const TNumberPattern neg = parsePattern(sections.at(1));
        return neg.prefix + formatWith(neg, value, decimalSeparator, thousandSeparator) + neg.suffix;
    }
    const QString text = formatWith(main, value, decimalSeparator, thousandSeparator);
    // Zero means no digit from 1 to 9 in the formatted main text. 0.001 with "0.00;;'zero'" gives
    // "zero", because the third section has no placeholders and its zero is dropped.
    bool zero = true;
    for (const QChar c : text)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            zero = false;
    if (zero && sections.size() >= 3 && !sections.at(2).isEmpty()) {
        const TNumberPattern z = parsePattern(sections.at(2));
        return z.prefix + formatWith(z, 0, decimalSeparator, thousandSeparator) + z.suffix;
    }
    // A negative value that rounds to all zeros gets no minus: -0.001 with "0.00" gives "0.00".
    const bool negative = value < 0 && !zero;
    return (negative ? QStringLiteral("-") : QString()) + main.prefix + text + main.suffix;
}

// ---------------------------------------------------------------------------
// FORMATDATETIME

namespace {

// The Russian names, Monday first and January first.
const char16_t* const kDayNames[] = {u"понедельник", u"вторник", u"среда", u"четверг",
                                     u"пятница", u"суббота", u"воскресенье"};
const char16_t* const kShortDayNames[] = {u"пн", u"вт", u"ср", u"чт", u"пт", u"сб", u"вс"};
const char16_t* const kMonthNames[] = {u"январь", u"февраль", u"март", u"апрель", u"май", u"июнь",
                                       u"июль", u"август", u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"};
const char16_t* const kMonthNamesOfDay[] = {u"января", u"февраля", u"марта", u"апреля", u"мая", u"июня",
                                            u"июля", u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
const char16_t* const kShortMonthNames[] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                            u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};

// month is 1-based. The short form used after a day differs from kShortMonthNames only for month
// 5.
QString monthName(int month, bool longName, bool ofDay) {
    if (!longName)
        return QString::fromUtf16(ofDay && month == 5 ? u"мая" : kShortMonthNames[month - 1]);
    return QString::fromUtf16(ofDay ? kMonthNamesOfDay[month - 1] : kMonthNames[month - 1]);
}

// The am/pm marker at i: the length of "am/pm", "a/p" or "ampm" (any case),
// 0 where none starts.
int halfDayMarkerAt(const QString& pattern, int i) {
    // Markers are matched in any case. Both "am/pm" and "ampm" start with "am", so they are told
    // apart by the character after it.
    for (const QLatin1String marker : {QLatin1String("am/pm"), QLatin1String("a/p"), QLatin1String("ampm")})
        if (QStringView(pattern).mid(i, marker.size()).compare(marker, Qt::CaseInsensitive) == 0)
            return int(marker.size());
    return 0;
}

// Where the pattern's last am/pm marker outside quoted texts starts; -1
// where it has none. The hours before it take the 12-hour clock.
int lastHalfDayMarker(const QString& pattern) {
    // Skips quoted text, so a marker inside quotes does not switch hours to the 12-hour clock.
    // Hours after the last marker stay on 24 hours.
    int last = -1;
    const int n = int(pattern.size());
    for (int i = 0; i < n;) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = int(pattern.indexOf(c, i + 1));
            i = close < 0 ? n : close + 1;
        } else if (const int k = halfDayMarkerAt(pattern, i)) {
            last = i;
            i += k;
        } else {
            ++i;
        }
    }
    return last;
}

// expand: whether c, t, tt, ddddd and dddddd expand to the settings' formats
// (off inside those formats, so that one of them naming itself cannot loop).
QString formatDateTime(const QString& pattern, const QDateTime& value, bool expand) {
    // Scans once, taking runs of the same letter in any case. Quoted text is copied without its
    // quotes, "/" becomes ".", and any other character is copied as written.
    const TRepFormatSettings& settings = RepFormatSettings();
    const QDate d = value.date();
    const QTime t = value.time();
    const bool afternoon = t.hour() >= 12;
    const int twelveHoursBefore = lastHalfDayMarker(pattern);
    QString out;
    bool lastWasHour = false;
    bool lastWasDay = false; // the day of the month, so that a month name after it is "of" that day
    const int n = int(pattern.size());
    // Returns the lower-cased character at i, or a null QChar past the end.
    auto at = [&](int i) { return i < n ? pattern.at(i).toLower() : QChar(); };
    auto run = [&](int i, QChar c) {
        int k = i;
        while (k < n && pattern.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    auto nested = [&](const QString& format) { return formatDateTime(format, value, false); };
    int i = 0;
    while (i < n) {
        const QChar raw = pattern.at(i);
        const QChar c = raw.toLower();
        if (raw == QLatin1Char('\'') || raw == QLatin1Char('"')) {
            const int close = int(pattern.indexOf(raw, i + 1));
            out += pattern.mid(i + 1, close < 0 ? -1 : close - i - 1);
            i = close < 0 ? n : close + 1;
            continue;
        }
        // For "am/pm" (k = 5) the morning copies the first two letters and the afternoon the two
        // after "/", keeping the case written, so "AM/PM" gives "PM". For "a/p", k / 2 is 1.
        // "ampm" uses the strings from the settings.
        if (const int k = halfDayMarkerAt(pattern, i)) {
            if (k == 4) // ampm
                out += afternoon ? settings.TimePMString : settings.TimeAMString;
            else // am/pm or a/p: the half written for this half of the day
                out += afternoon ? pattern.mid(i + k / 2 + 1, k / 2) : pattern.mid(i, k / 2);
            i += k;
            lastWasDay = false;
            continue;
        }
        // Separators and quoted texts keep what the last element was.
        const bool afterDay = lastWasDay;
        // Only format letters clear lastWasDay. So in "d mmmm" the blank keeps it, and the month
        // takes its of-day form.
        if (QStringLiteral("dmyhnszct").contains(c))
            lastWasDay = false;
        if (c == QLatin1Char('d')) {
            // Without expansion the run is capped at 4, so "ddddd" inside a settings format prints
            // the day name and then the day number. With expansion, 5 letters give DateFormat and
            // 6 give LongDateFormat. Only a numeric day sets lastWasDay.
            const int k = qMin(run(i, c), expand ? 6 : 4);
            if (k == 1) out += QString::number(d.day());
            else if (k == 2) out += two(d.day());
            else if (k == 3) out += QString::fromUtf16(kShortDayNames[d.dayOfWeek() - 1]);
            else if (k == 4) out += QString::fromUtf16(kDayNames[d.dayOfWeek() - 1]);
            else out += nested(k == 5 ? settings.DateFormat : settings.LongDateFormat);
            i += k;
            lastWasHour = false;
            lastWasDay = k <= 2;
        } else if (c == QLatin1Char('m')) {
            const int k = run(i, c);
            // Minutes right after an hour or right before seconds.
            int next = i + k;
            // Looks past separators to the next format letter, stopping at a single quote. "hh:mm"
            // and "mm:ss" give minutes, while "dd.mm.yyyy" gives the month.
            while (next < n && !QStringLiteral("dmyhnsz").contains(at(next)) && pattern.at(next) != QLatin1Char('\''))
                ++next;
            const bool minutes = k <= 2 && (lastWasHour || (next < n && at(next) == QLatin1Char('s')));
            if (minutes) out += k == 1 ? QString::number(t.minute()) : two(t.minute());
            else if (k == 1) out += QString::number(d.month());
            else if (k == 2) out += two(d.month());
            else out += monthName(d.month(), k > 3, afterDay);
            i += k;
            lastWasHour = false;
        } else if (c == QLatin1Char('y')) {
            const int k = run(i, c);
            // One or two letters give the year modulo 100 in two digits; three or more give the
            // full year.
            out += k <= 2 ? two(d.year() % 100) : QString::number(d.year());
            i += k;
            lastWasHour = false;
        } else if (c == QLatin1Char('h')) {
            const int k = run(i, c);
            int hour = t.hour();
            if (i < twelveHoursBefore)
                hour = hour % 12 == 0 ? 12 : hour % 12;
            out += k == 1 ? QString::number(hour) : two(hour);
            i += k;
            lastWasHour = true;
        } else if (c == QLatin1Char('n')) {
            const int k = run(i, c);
            out += k == 1 ? QString::number(t.minute()) : two(t.minute());
            i += k;
            lastWasHour = false;
        } else if (c == QLatin1Char('s')) {
            const int k = run(i, c);
            out += k == 1 ? QString::number(t.second()) : two(t.second());
            i += k;
            lastWasHour = false;
        } else if (c == QLatin1Char('z')) {
            const int k = run(i, c);
            // One or two letters give the milliseconds unpadded; three or more give three digits.
            out += k >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            i += k;
        } else if (c == QLatin1Char('c') && expand) {
            out += nested(settings.DateFormat);
            if (t != QTime(0, 0))
                out += QLatin1Char(' ') + nested(settings.TimeFormat);
            ++i;
            lastWasHour = false;
        } else if (c == QLatin1Char('t') && expand) {
            // "t" gives ShortTimeFormat and "tt" gives TimeFormat. Longer runs are taken two
            // letters at a time.
            const int k = qMin(run(i, c), 2);
            out += nested(k == 1 ? settings.ShortTimeFormat : settings.TimeFormat);
            i += k;
            lastWasHour = false;
        } else if (raw == QLatin1Char('/')) {
            out += QLatin1Char('.');
            ++i;
        } else {
            out += raw;
            ++i;
        }
    }
    return out;
}

} // namespace

QString RepFormatDateTime(const QString& pattern, const QDateTime& value) {
    // An empty pattern means "c": the date from the settings, plus the time when it is not
    // midnight.
    return formatDateTime(pattern.isEmpty() ? QStringLiteral("c") : pattern, value, true);
}

} // namespace tamsel::report
