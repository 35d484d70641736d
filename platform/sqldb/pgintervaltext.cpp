/*
 * Reads an interval text in any of the server's four output styles into months, days and
 * microseconds, and writes it back as the style `postgres` would. PgIntervalText picks the reader
 * by the first character, or by whether any word starts with a lowercase letter. Every reader adds
 * into one TInterval with overflow checks and fails on any text it cannot read wholly. A value
 * whose months or days leave the 32-bit range is refused too, so the answer is either a text in
 * one style or none.
 */
#include "platform/sqldb/pgintervaltext.h"

#include <QByteArrayView>
#include <QList>
#include <limits>

namespace tamsel::sqldb {

namespace {

constexpr qint64 kMicrosPerSecond = 1000000;
constexpr qint64 kMicrosPerMinute = 60 * kMicrosPerSecond;
constexpr qint64 kMicrosPerHour = 60 * kMicrosPerMinute;

// An interval as the server keeps it.
struct TInterval {
    // Years are folded in as twelve months each; months, days and time each keep their own sign.
    qint64 months = 0;
    qint64 days = 0;
    qint64 micros = 0;
};

// The builtin stores the wrapped sum even on overflow; callers stop on false, so that value is
// never used.
bool add(qint64* sum, qint64 value) { return !__builtin_add_overflow(*sum, value, sum); }

// The product is checked before the sum: 2 years scaled by 12 adds 24 months.
bool addScaled(qint64* sum, qint64 value, qint64 scale) {
    qint64 scaled = 0;
    return !__builtin_mul_overflow(value, scale, &scaled) && add(sum, scaled);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, at least one.
bool readDigits(QByteArrayView s, qint64* out) {
    // An empty text fails, so a lone sign or a trailing point is not read as zero.
    if (s.isEmpty())
        return false;
    qint64 v = 0;
    // Each digit multiplies by ten and adds, both checked: "123" goes 1, 12, 123.
    for (const char c : s)
        if (!isDigit(c) || __builtin_mul_overflow(v, 10, &v) || !add(&v, c - '0'))
            return false;
    *out = v;
    return true;
}

// A whole number with an optional sign.
bool readInteger(QByteArrayView s, qint64* out) {
    // Negating a value read as non-negative digits cannot overflow qint64.
    const bool minus = s.startsWith('-');
    if (minus || s.startsWith('+'))
        s = s.sliced(1);
    if (!readDigits(s, out))
        return false;
    if (minus)
        *out = -*out;
    return true;
}

// Seconds with up to six decimals ("4", "04.5"), unsigned, in microseconds.
bool readSeconds(QByteArrayView s, qint64* micros) {
    // "04.5" gives whole 4 and digits "5", padded to 500000, so 4500000 microseconds; more than
    // six decimals, or none after the point, fail.
    const qsizetype point = s.indexOf('.');
    qint64 whole = 0, fraction = 0;
    if (!readDigits(point < 0 ? s : s.first(point), &whole))
        return false;
    if (point >= 0) {
        const QByteArrayView digits = s.sliced(point + 1);
        if (digits.size() > 6 || !readDigits(digits, &fraction))
            return false;
        for (qsizetype i = digits.size(); i < 6; ++i)
            fraction *= 10;
    }
    *micros = 0;
    return addScaled(micros, whole, kMicrosPerSecond) && add(micros, fraction);
}

// Seconds with an optional sign.
bool readSignedSeconds(QByteArrayView s, qint64* micros) {
    // Only a minus is taken here; "+6S" fails in readSeconds.
    const bool minus = s.startsWith('-');
    if (!readSeconds(minus ? s.sliced(1) : s, micros))
        return false;
    if (minus)
        *micros = -*micros;
    return true;
}

// "[+-]H:MM:SS[.ffffff]", hours of any number of digits.
bool readClock(QByteArrayView s, qint64* micros) {
    // For "-4:05:06.5" the first colon is at 1, the second must sit three places on, and at least
    // "MM:SS" must follow; hours need at least one digit.
    const bool minus = s.startsWith('-');
    if (minus || s.startsWith('+'))
        s = s.sliced(1);
    const qsizetype colon = s.indexOf(':');
    if (colon <= 0 || s.size() < colon + 6 || s[colon + 3] != ':')
        return false;
    // Minutes and whole seconds of two digits each.
    const QByteArrayView secs = s.sliced(colon + 4);
    qint64 hours = 0, minutes = 0, seconds = 0;
    // Whole seconds must be two digits, a point after them if anything follows; minutes above 59
    // fail.
    if (!readDigits(s.first(colon), &hours) || !readDigits(s.sliced(colon + 1, 2), &minutes) || minutes > 59 ||
        (secs.size() > 2 && secs[2] != '.') || !readSeconds(secs, &seconds))
        return false;
    *micros = seconds;
    // The sign is applied once to the sum of all three parts.
    if (!addScaled(micros, minutes, kMicrosPerMinute) || !addScaled(micros, hours, kMicrosPerHour))
        return false;
    if (minus)
        *micros = -*micros;
    return true;
}

// Splits on single blanks; an empty text, a blank at either end or two in a row give no words,
// which every caller treats as unreadable.
QList<QByteArrayView> words(QByteArrayView s) {
    QList<QByteArrayView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == ' ') {
            if (i == start)
                return {}; // no two blanks in a row, none at the ends
            out << s.sliced(start, i - start);
            start = i + 1;
        }
    return out;
}

// The unit word of the styles `postgres` and `postgres_verbose`, singular
// or plural.
bool isUnit(QByteArrayView word, const char* unit) {
    // "mons" matches "mon" and "day" matches "day", but "month" does not match "mon".
    const QByteArrayView u(unit);
    return word == u || (word.size() == u.size() + 1 && word.startsWith(u) && word.endsWith('s'));
}

// "1 year 2 mons -3 days +04:05:06.5"; "00:00:00" for none.
bool readPostgres(const QList<QByteArrayView>& w, TInterval* out) {
    // Reads number and unit pairs until a word with a colon; "1 year 2 mons -3 days +04:05:06.5"
    // gives months 14, days -3, micros 14706500000.
    qsizetype i = 0;
    for (; i < w.size() && !w[i].contains(':'); i += 2) {
        qint64 v = 0;
        if (i + 1 >= w.size() || !readInteger(w[i], &v))
            return false;
        const QByteArrayView unit = w[i + 1];
        bool ok = false;
        if (isUnit(unit, "year"))
            ok = addScaled(&out->months, v, 12);
        else if (isUnit(unit, "mon"))
            ok = add(&out->months, v);
        else if (isUnit(unit, "day"))
            ok = add(&out->days, v);
        if (!ok)
            return false;
    }
    // Only pairs: at least one is needed; otherwise the clock must be the last word.
    if (i == w.size())
        return i > 0;
    return i + 1 == w.size() && readClock(w[i], &out->micros);
}

// "0", "-1-2", "3 4:05:06.5", "-4:05:06", or with a sign on every part
// where the parts' signs differ: "+1-2 -3 +4:05:06".
bool readSqlStandard(QByteArrayView s, TInterval* out) {
    // The lambda sets months rather than adding; "1-2" gives 14, and a month above 11 fails.
    if (s == "0")
        return true;
    // "[+-]Y-M": the sign belongs to both.
    const auto yearMonth = [out](QByteArrayView ym) {
        const bool minus = ym.startsWith('-');
        if (minus || ym.startsWith('+'))
            ym = ym.sliced(1);
        const qsizetype dash = ym.indexOf('-');
        qint64 years = 0, months = 0;
        if (dash <= 0 || !readDigits(ym.first(dash), &years) || !readDigits(ym.sliced(dash + 1), &months) ||
            months > 11)
            return false;
        out->months = years * 12 + months;
        if (minus)
            out->months = -out->months;
        return true;
    };
    const QList<QByteArrayView> w = words(s);
    const auto signedWord = [](QByteArrayView word) { return word.startsWith('+') || word.startsWith('-'); };
    // Each part carries its own sign: "+1-2 -3 +4:05:06" gives months 14, days -3, micros
    // 14706000000.
    if (w.size() == 3 && signedWord(w[0]) && signedWord(w[1]) && signedWord(w[2]))
        return yearMonth(w[0]) && readInteger(w[1], &out->days) && readClock(w[2], &out->micros);
    // One sign before all of it.
    const bool minus = s.startsWith('-');
    const QList<QByteArrayView> parts = words(minus ? s.sliced(1) : s);
    bool ok = false;
    // One word with a colon is a time alone, one without is years and months, two are days then
    // time: "-3 4:05:06.5" gives days -3, micros -14706500000.
    if (parts.size() == 1 && parts[0].contains(':'))
        ok = !signedWord(parts[0]) && readClock(parts[0], &out->micros);
    else if (parts.size() == 1)
        ok = !signedWord(parts[0]) && yearMonth(parts[0]);
    else if (parts.size() == 2)
        ok = readDigits(parts[0], &out->days) && !signedWord(parts[1]) && readClock(parts[1], &out->micros);
    if (ok && minus) {
        out->months = -out->months;
        out->days = -out->days;
        out->micros = -out->micros;
    }
    return ok;
}

// "P1Y2M-3DT4H5M-6.5S"; "PT0S" for none.
bool readIso8601(QByteArrayView s, TInterval* out) {
    // "P" alone fails; "PT" fails at the end because no designator was read.
    if (!s.startsWith('P') || s.size() < 2)
        return false;
    qsizetype i = 1;
    bool time = false;
    char last = 0; // the designators come in order, each once
    static const char kOrder[] = "YMDHMS";
    // rank is the last designator's place in kOrder; after T it is set to 2, so only hours,
    // minutes and seconds may follow.
    int rank = -1;
    while (i < s.size()) {
        if (s[i] == 'T') {
            if (time)
                return false;
            time = true;
            rank = 2;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < s.size() && (isDigit(s[end]) || s[end] == '-' || s[end] == '.'))
            ++end;
        if (end == i || end == s.size())
            return false;
        const QByteArrayView number = s.sliced(i, end - i);
        const char designator = s[end];
        // After T the search starts at 3, so "M" means minutes there and months before it.
        const int at = int(QByteArrayView(kOrder).indexOf(designator, time ? 3 : 0));
        // Hours or seconds before T fail, as does a repeated or out-of-order designator;
        // "P1Y2M-3DT4H5M-6.5S" gives months 14, days -3, micros 14693500000.
        if (at < 0 || at <= rank || (!time && at > 2))
            return false;
        rank = at;
        last = designator;
        qint64 v = 0;
        bool ok = false;
        switch (at) {
        case 0: ok = readInteger(number, &v) && addScaled(&out->months, v, 12); break;
        case 1: ok = readInteger(number, &v) && add(&out->months, v); break;
        case 2: ok = readInteger(number, &v) && add(&out->days, v); break;
        case 3: ok = readInteger(number, &v) && addScaled(&out->micros, v, kMicrosPerHour); break;
        case 4: ok = readInteger(number, &v) && addScaled(&out->micros, v, kMicrosPerMinute); break;
        // Only seconds take a fraction; the other parts fail on a point.
        default: ok = readSignedSeconds(number, &v) && add(&out->micros, v); break;
        }
        if (!ok)
            return false;
        i = end + 1;
    }
    return last != 0;
}

// "@ 1 year 2 mons -3 days 4 hours 5 mins 6.5 secs", " ago" after it for
// an interval whose first field is negative (every field's sign turned);
// "@ 0" for none.
bool readVerbose(QByteArrayView s, TInterval* out) {
    if (!s.startsWith("@ "))
        return false;
    QList<QByteArrayView> w = words(s.sliced(2));
    if (w.size() == 1 && w[0] == "0")
        return true;
    // "@ 1 year 2 mons 3 days ago" gives months -14 and days -3.
    const bool ago = !w.isEmpty() && w.last() == "ago";
    if (ago)
        w.removeLast();
    if (w.isEmpty() || w.size() % 2 != 0)
        return false;
    for (qsizetype i = 0; i < w.size(); i += 2) {
        const QByteArrayView unit = w[i + 1];
        qint64 v = 0;
        bool ok = false;
        // Seconds are read with their fraction; any other unit needs a whole number, and an
        // unknown unit leaves ok false.
        if (isUnit(unit, "sec"))
            ok = readSignedSeconds(w[i], &v) && add(&out->micros, v);
        else if (!readInteger(w[i], &v))
            return false;
        else if (isUnit(unit, "year"))
            ok = addScaled(&out->months, v, 12);
        else if (isUnit(unit, "mon"))
            ok = add(&out->months, v);
        else if (isUnit(unit, "day"))
            ok = add(&out->days, v);
        else if (isUnit(unit, "hour"))
            ok = addScaled(&out->micros, v, kMicrosPerHour);
        else if (isUnit(unit, "min"))
            ok = addScaled(&out->micros, v, kMicrosPerMinute);
        if (!ok)
            return false;
    }
    if (ago) {
        out->months = -out->months;
        out->days = -out->days;
        out->micros = -out->micros;
    }
    return true;
}

// Pads to at least two digits; hours of three or more digits are written whole.
QString twoDigits(qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

// The text the style `postgres` writes: the years, months and days that are
// not zero, a "+" before a positive one that follows a negative one, then
// the time of day when it is not zero or nothing else was written, its
// seconds' fraction without trailing zeros.
QString postgresText(const TInterval& v) {
    QString out;
    bool zero = true, afterNegative = false;
    const auto part = [&](qint64 value, const char* unit) {
        if (value == 0)
            return;
        if (!zero)
            out += QLatin1Char(' ');
        if (afterNegative && value > 0)
            out += QLatin1Char('+');
        out += QString::number(value) + QLatin1Char(' ') + QLatin1String(unit);
        // Only exactly 1 stays singular; -1 is written with a plural unit.
        if (value != 1)
            out += QLatin1Char('s');
        afterNegative = value < 0;
        zero = false;
    };
    // Division truncates toward zero, so months -14 become -1 year and -2 mons, both negative.
    part(v.months / 12, "year");
    part(v.months % 12, "mon");
    part(v.days, "day");
    const qint64 hours = v.micros / kMicrosPerHour;
    const qint64 minutes = v.micros % kMicrosPerHour / kMicrosPerMinute;
    const qint64 seconds = v.micros % kMicrosPerMinute / kMicrosPerSecond;
    const qint64 fraction = v.micros % kMicrosPerSecond;
    // A zero interval is written "00:00:00"; the time's parts are taken absolute and one sign is
    // written before them.
    if (zero || v.micros != 0) {
        if (!zero)
            out += QLatin1Char(' ');
        if (v.micros < 0)
            out += QLatin1Char('-');
        else if (afterNegative)
            out += QLatin1Char('+');
        // Months 14, days -3, micros 14706500000 give "1 year 2 mons -3 days +04:05:06.5".
        out += twoDigits(qAbs(hours)) + QLatin1Char(':') + twoDigits(qAbs(minutes)) + QLatin1Char(':') +
               twoDigits(qAbs(seconds));
        if (fraction != 0) {
            QString digits = QString::number(qAbs(fraction)).rightJustified(6, QLatin1Char('0'));
            // A fraction of 500000 microseconds is written ".5".
            while (digits.endsWith(QLatin1Char('0')))
                digits.chop(1);
            out += QLatin1Char('.') + digits;
        }
    }
    return out;
}

bool fitsInterval(const TInterval& v) {
    // Micros were kept within qint64 while reading; months and days must also lie in the qint32
    // range.
    constexpr qint64 low = std::numeric_limits<qint32>::min(), high = std::numeric_limits<qint32>::max();
    return v.months >= low && v.months <= high && v.days >= low && v.days <= high;
}

} // namespace

// n is the text's length in bytes; "P1Y" gives "1 year", and an empty or unreadable text gives
// nullopt.
std::optional<QString> PgIntervalText(const char* p, int n) {
    const QByteArrayView s(p, n);
    TInterval v;
    bool ok = false;
    if (s.startsWith('@'))
        ok = readVerbose(s, &v);
    else if (s.startsWith('P'))
        ok = readIso8601(s, &v);
    else {
        // The style `postgres` names its units, `sql_standard` none (a time
        // of day alone reads the same in both).
        const QList<QByteArrayView> w = words(s);
        // words never yields an empty word, so word[0] exists; "0" or "-1-2" has no lowercase
        // start and goes to readSqlStandard.
        bool named = false;
        for (const QByteArrayView word : w)
            named = named || (word[0] >= 'a' && word[0] <= 'z');
        ok = named ? readPostgres(w, &v) : readSqlStandard(s, &v);
    }
    if (!ok || !fitsInterval(v))
        return std::nullopt;
    return postgresText(v);
}

} // namespace tamsel::sqldb
