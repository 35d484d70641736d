/*
 * Writes date-time doubles as fixed "yyyy-mm-dd" and "hh:mm:ss[.zzz]" text through the runtime's
 * decode functions, and reads such text back through its encode functions. The writers raise the
 * invalid-date error, while the parsers answer false. A date-time is the two halves joined by a
 * blank, combined with the sign rule for days before the epoch.
 */
#include "script/host/inidates.h"

#include "data/registry.h"
#include "script/engine/rtl_datetime.h"

#include <QRegularExpression>
#include <cmath>

namespace tamsel::host {

namespace rtl = engine::rtl;

namespace {

[[noreturn]] void RaiseInvalidDate() { throw data::EDataError(QStringLiteral("Недопустимая дата")); }

// Day and time combined as the date-time convention has it: before
// 30 December 1899 the time counts away from zero.
double Combine(double day, double time) { return day < 0 ? day - time : day + time; }

} // namespace

QString IniDateText(double value) {
    const rtl::DateParts d = rtl::decodeDate(value);
    // A year of 0 from decodeDate is taken as the signal that the value lies outside years
    // 1..9999.
    if (d.year == 0)
        RaiseInvalidDate();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'));
}

QString IniTimeText(double value) {
    // There is no year to test here, so a non-finite value is rejected before it is decoded.
    if (!std::isfinite(value))
        RaiseInvalidDate();
    const rtl::TimeParts t = rtl::decodeTime(value);
    QString s = QStringLiteral("%1:%2:%3")
                    .arg(t.hour, 2, 10, QLatin1Char('0'))
                    .arg(t.minute, 2, 10, QLatin1Char('0'))
                    .arg(t.second, 2, 10, QLatin1Char('0'));
    // Milliseconds appear only when non-zero: midday gives "12:00:00", and midday plus 250 ms
    // gives "12:00:00.250".
    if (t.msec != 0)
        s += QStringLiteral(".%1").arg(t.msec, 3, 10, QLatin1Char('0'));
    return s;
}

bool ParseIniDate(const QString& text, double& out) {
    // The year needs exactly four digits, while the month and the day may have one or two.
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const auto r = rtl::encodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // out receives the encoder's value even when ok() is false.
    out = r.value;
    return r.ok();
}

bool ParseIniTime(const QString& text, double& out) {
    // The hour has one or two digits and the minutes exactly two; the seconds are optional, and a
    // fraction is allowed only after the seconds.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const QString ms = m.captured(4);
    // The fraction is padded on the right to three digits: ".5" becomes 500 ms and ".05" becomes
    // 50 ms.
    const int msec = ms.isEmpty() ? 0 : (ms + QStringLiteral("00")).left(3).toInt();
    const auto r = rtl::encodeTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), msec);
    out = r.value;
    return r.ok();
}

bool ParseIniDateTime(const QString& text, double& out) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    double day = 0, time = 0;
    // Without a blank the whole text must be a date, which stands at midnight.
    if (blank < 0)
        return ParseIniDate(text, out);
    // Only the first blank splits the text, and the time is trimmed, so extra blanks before or
    // after it are accepted.
    if (!ParseIniDate(text.left(blank), day) || !ParseIniTime(text.mid(blank + 1).trimmed(), time))
        return false;
    // The halves are parsed into locals, so out stays unchanged when either half fails.
    out = Combine(day, time);
    return true;
}

QString IniDateTimeText(double value) { return IniDateText(value) + QLatin1Char(' ') + IniTimeText(value); }

} // namespace tamsel::host
