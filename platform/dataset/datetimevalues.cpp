// Local clock readings and ISO texts of date-times.
#include "platform/dataset/datetimevalues.h"

#include <algorithm>
#include <cmath>

namespace tamsel::dataset {

namespace {

// Longer than any turn of a clock: an instant whose reading is shown again
// lies within this of the other instant.
constexpr qint64 kTurnWindowMs = 3 * 3600 * 1000;

int localOffsetAt(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc(); }

// The other instant that reads as dt does: the clock shows dt's reading
// again `direction` (+1 later, -1 earlier) within the window. Invalid when
// there is none.
QDateTime otherInstant(const QDateTime& dt, int direction) {
    const qint64 msecs = dt.toMSecsSinceEpoch();
    const int offset = dt.offsetFromUtc();
    const int there = localOffsetAt(msecs + direction * kTurnWindowMs);
    // Later instants read the same only after the clock was turned back
    // (the offset there is smaller), earlier ones only before it.
    if (direction * (offset - there) <= 0) return {};
    const QDateTime other = QDateTime::fromMSecsSinceEpoch(msecs + qint64(offset - there) * 1000, Qt::LocalTime);
    return other.date() == dt.date() && other.time() == dt.time() ? other : QDateTime();
}

}  // namespace

QDateTime LocalClock(const QDate& date, const QTime& time) {
    if (!date.isValid() || !time.isValid()) return {};
    // Which of two instants Qt (and the C library under it) makes of a
    // reading shown twice depends on what it was asked before: the later
    // one is taken here, always.
    const QDateTime local(date, time);
    if (!local.isValid() || local.date() != date || local.time() != time) return QDateTime(date, time, Qt::UTC);
    const QDateTime later = otherInstant(local, 1);
    return later.isValid() ? later : local;
}

int ReadingOffset(const QDate& date, const QTime& time) {
    const QDateTime reading = LocalClock(date, time);
    if (reading.timeSpec() != Qt::UTC) return reading.offsetFromUtc();
    // A day before the reading taken as UTC lies before the jump.
    return localOffsetAt(reading.toMSecsSinceEpoch() - 24 * 3600 * 1000);
}

bool IsRepeatedReading(const QDateTime& dt) {
    if (!dt.isValid() || dt.timeSpec() == Qt::UTC) return false;
    const QDateTime local = dt.toLocalTime();
    return otherInstant(local, 1).isValid() || otherInstant(local, -1).isValid();
}

bool IsEarlierInstant(const QDateTime& dt) {
    return dt.isValid() && dt.timeSpec() != Qt::UTC && otherInstant(dt.toLocalTime(), 1).isValid();
}

QDateTime ClockReadingOf(const QDateTime& dt) {
    if (dt.timeSpec() == Qt::UTC || dt.timeSpec() == Qt::LocalTime || !dt.isValid()) return dt;
    return dt.toLocalTime();
}

int CompareDateTimes(const QDateTime& a, const QDateTime& b) {
    const QDateTime x = ClockReadingOf(a), y = ClockReadingOf(b);
    if (x.date() != y.date()) return x.date() < y.date() ? -1 : 1;
    if (x.time() != y.time()) return x.time() < y.time() ? -1 : 1;
    if (x.timeSpec() == Qt::UTC || y.timeSpec() == Qt::UTC) return 0;
    const qint64 p = x.toMSecsSinceEpoch(), q = y.toMSecsSinceEpoch();
    return p < q ? -1 : (p > q ? 1 : 0);
}

namespace {

constexpr double kMsPerDay = 86400000.0;
// The mark of the earlier instant, in milliseconds on top of the reading.
constexpr double kMarkMs = 0.25;

// How far from the mark a number still carries it: the rounding of a few
// steps of arithmetic on whole days (16 units of the number's last place),
// so that a number a script computed with a fraction of its own (a third
// of a second, say) all but never meets the mark by chance.
double markSlackMs(double d) {
    const double a = std::fabs(d);
    return std::max(16 * (std::nextafter(a, HUGE_VAL) - a) * kMsPerDay, 1e-6);
}

}  // namespace

double ScriptDays(const QDateTime& value) {
    static const QDate epoch(1899, 12, 30);
    const QDateTime dt = ClockReadingOf(value);
    const double days = double(epoch.daysTo(dt.date()));
    double ms = dt.time().msecsSinceStartOfDay();
    if (IsEarlierInstant(dt)) ms += kMarkMs;
    const double frac = ms / kMsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DateTimeOfScriptDays(double d) {
    if (!std::isfinite(d) || std::fabs(d) > 3e6) return {};
    const double days = std::trunc(d);
    const double exactMs = std::fabs(d - days) * kMsPerDay;
    qint64 ms = qint64(std::llround(exactMs));
    const bool marked = std::fabs(exactMs - double(ms) - kMarkMs) < markSlackMs(d);
    QDate day = QDate(1899, 12, 30).addDays(qint64(days));
    if (ms >= 86400000) {
        day = day.addDays(1);
        ms -= 86400000;
    }
    const QDateTime reading = LocalClock(day, QTime::fromMSecsSinceStartOfDay(int(ms)));
    if (marked && reading.timeSpec() != Qt::UTC) {
        const QDateTime earlier = otherInstant(reading, -1);
        if (earlier.isValid()) return earlier;
    }
    return reading;
}

bool IsDateWithoutValue(QStringView text) {
    const QStringView t = text.trimmed();
    if (t == u"infinity" || t == u"-infinity") return true;
    // "YYYY-MM-DD[ time[zone]] BC"
    return t.size() >= 13 && t.endsWith(u" BC") && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-');
}

QDateTime TIsoDateTime::value() const {
    if (!date.isValid()) return LocalClock(QDate(1899, 12, 30), time);
    if (!zoned) return LocalClock(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toLocalTime();
}

namespace {

class Reader {
public:
    explicit Reader(QStringView s) : s_(s) {}
    bool atEnd() const { return i_ >= s_.size(); }
    QChar peek() const { return atEnd() ? QChar() : s_[i_]; }
    bool take(char c) {
        if (peek() != QLatin1Char(c)) return false;
        ++i_;
        return true;
    }
    // Exactly n digits.
    bool number(int n, int* out) {
        int v = 0;
        for (int k = 0; k < n; ++k) {
            const QChar c = peek();
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
            v = v * 10 + (c.unicode() - '0');
            ++i_;
        }
        *out = v;
        return true;
    }
    // One or more digits (at most nine).
    int digits(int* out) {
        int v = 0, n = 0;
        while (!atEnd() && peek() >= QLatin1Char('0') && peek() <= QLatin1Char('9') && n < 9) {
            v = v * 10 + (peek().unicode() - '0');
            ++i_;
            ++n;
        }
        *out = v;
        return n;
    }

private:
    QStringView s_;
    qsizetype i_ = 0;
};

// "HH:MM[:SS[.fff...]]" or "HHMM[SS[.fff...]]" and a zone after it.
bool readTime(Reader& r, TIsoDateTime* out) {
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!r.number(2, &h)) return false;
    const bool extended = r.take(':');
    if (!r.number(2, &m)) return false;
    if (extended ? r.take(':') : r.peek().isDigit()) {
        if (!r.number(2, &sec)) return false;
        if (r.take('.') || r.take(',')) {
            int scale = 100, any = 0;
            while (!r.atEnd() && r.peek() >= QLatin1Char('0') && r.peek() <= QLatin1Char('9')) {
                const int d = r.peek().unicode() - '0';
                if (scale > 0) ms += d * scale;
                else if (d != 0) out->finer = true;
                scale /= 10;
                ++any;
                r.take(char('0' + d));
            }
            if (!any) return false;
        }
    }
    out->time = QTime(h, m, sec, ms);
    if (!out->time.isValid()) return false;
    if (r.take('Z') || r.take('z')) {
        out->zoned = true;
        return r.atEnd();
    }
    const bool east = r.peek() == QLatin1Char('+');
    if (!east && r.peek() != QLatin1Char('-')) return r.atEnd();
    r.take(east ? '+' : '-');
    int parts[3] = {0, 0, 0};
    if (!r.number(2, &parts[0])) return false;
    for (int k = 1; k < 3 && !r.atEnd(); ++k) {
        r.take(':');
        if (!r.number(2, &parts[k])) return false;
    }
    if (!r.atEnd() || parts[0] > 15 || parts[1] > 59 || parts[2] > 59) return false;
    out->zoned = true;
    out->offsetSeconds = (east ? 1 : -1) * (parts[0] * 3600 + parts[1] * 60 + parts[2]);
    return true;
}

}  // namespace

bool ParseIsoDateTime(QStringView text, TIsoDateTime* out, bool timeOfDay) {
    *out = TIsoDateTime();
    const QStringView s = text.trimmed();
    qsizetype run = 0;
    while (run < s.size() && s[run] >= QLatin1Char('0') && s[run] <= QLatin1Char('9')) ++run;
    // A time of day alone: "HH:MM...", "HHMMSS..." and, for a time of day,
    // "HHMM" (four digits alone are a year as well).
    if (run == 2 && s.size() > 2 && s[2] == QLatin1Char(':')) {
        Reader r(s);
        return readTime(r, out);
    }
    if (run == 6 || (run == 4 && timeOfDay)) {
        Reader r(s);
        if (readTime(r, out)) return true;
        *out = TIsoDateTime();
    }
    Reader r(s);
    int y = 0, mo = 0, d = 0;
    if (run == 8) {
        if (!r.number(4, &y) || !r.number(2, &mo) || !r.number(2, &d)) return false;
    } else if (r.digits(&y) < 4 || !r.take('-') || !r.number(2, &mo) || !r.take('-') || !r.number(2, &d)) {
        return false;
    }
    out->date = QDate(y, mo, d);
    if (!out->date.isValid()) return false;
    if (r.atEnd()) return true;
    if (!r.take(' ') && !r.take('T')) return false;
    return readTime(r, out);
}

}  // namespace tamsel::dataset
