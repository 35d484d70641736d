/*
 * Builds TCurrency values, counts of ten-thousandths, from whole units, reals, decimal texts and
 * script values. A value that is not a number, or that leaves the 64-bit range, throws
 * std::runtime_error with a Russian message. Each path checks the range before it scales, so no
 * product can overflow. Texts are parsed digit by digit into an unsigned magnitude. Script values
 * are routed by their type kind to the other three builders.
 */
#include "reports/spellercurrency.h"

#include "script/engine/values.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tamsel::reports {

namespace {

// The bounds of the stored count of ten-thousandths.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Both helpers only throw and never return; the caller passes the text to show, already formatted.
[[noreturn]] void outOfRange(const QString& shown) {
    throw std::runtime_error(QStringLiteral("Сумма %1 вне допустимого диапазона").arg(shown).toStdString());
}

[[noreturn]] void notANumber(const QString& text) {
    throw std::runtime_error(QStringLiteral("\"%1\" не является суммой").arg(text).toStdString());
}

} // namespace

TCurrency TCurrency::FromUnits(qint64 units) {
    // kMax / Scale truncates to 922337203685477 and kMin / Scale to -922337203685477, so units
    // within that range times Scale cannot overflow.
    if (units > kMax / Scale || units < kMin / Scale)
        outOfRange(QString::number(units));
    return TCurrency(units * Scale);
}

TCurrency TCurrency::FromReal(long double value) {
    if (!std::isfinite(value))
        outOfRange(QString::number(double(value)));
    // Long double carries 64 bits of mantissa: the product is exact enough
    // for every value of the range, and the default rounding mode of
    // nearbyintl rounds ties to even.
    const long double scaled = std::nearbyintl(value * (long double)Scale);
    // The bound is 2^63 as a long double; a scaled value at or above it, or below -2^63, cannot
    // become a qint64.
    if (scaled >= 9223372036854775808.0L || scaled < -9223372036854775808.0L)
        outOfRange(QString::number(double(value), 'f', 4));
    return TCurrency(qint64(scaled));
}

TCurrency TCurrency::FromText(const QString& text) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    // The magnitude in ten-thousandths, accumulated unsigned so that the
    // lowest value (whose magnitude is one more than the highest) fits.
    const quint64 limit = negative ? quint64(kMax) + 1 : quint64(kMax);
    quint64 magnitude = 0;
    int digits = 0, decimals = 0;
    bool point = false, overflow = false;
    int firstDropped = -1;   // the fifth decimal, which decides the rounding
    bool droppedNonZero = false; // any later decimal not zero
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Only the first point or comma is a separator; a second one reaches the digit test and is
        // rejected as not a number.
        if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            notANumber(text);
        const int d = c.unicode() - '0';
        ++digits;
        // Digits past the fourth decimal count toward digits but never enter magnitude; only the
        // first of them is kept, for rounding.
        if (point && decimals >= 4) {
            if (firstDropped < 0)
                firstDropped = d;
            else if (d != 0)
                droppedNonZero = true;
            continue;
        }
        if (point)
            ++decimals;
        // Checked before multiplying: magnitude * 10 + d stays within limit exactly when magnitude
        // <= (limit - d) / 10. After overflow is set, later characters are still validated, so a
        // bad character reports not-a-number before out-of-range.
        if (magnitude > (limit - quint64(d)) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + quint64(d);
    }
    if (digits == 0)
        notANumber(text);
    // Pads to four decimals: "12" ends the scan with magnitude 12 and decimals 0, and four
    // multiplications give 120000.
    for (; decimals < 4 && !overflow; ++decimals) {
        if (magnitude > limit / 10)
            overflow = true;
        else
            magnitude *= 10;
    }
    // Half to even on the dropped decimals.
    if (!overflow && firstDropped >= 0) {
        // Example: "1.23455" keeps 12345 with first dropped 5, no later nonzero and an odd
        // magnitude, so it becomes 12346. "1.23465" keeps 12346, even, and stays. "1.234651" goes
        // up to 12347. Parity of the magnitude equals parity of the value, so negatives round the
        // same way.
        const bool up = firstDropped > 5 || (firstDropped == 5 && (droppedNonZero || (magnitude & 1) != 0));
        if (up) {
            if (magnitude == limit)
                overflow = true;
            else
                ++magnitude;
        }
    }
    if (overflow)
        outOfRange(t);
    // Negating in unsigned arithmetic lets magnitude 2^63, reachable only for a negative text,
    // become kMin, as "-922337203685477.5808" does.
    return TCurrency(negative ? qint64(quint64(0) - magnitude) : qint64(magnitude));
}

TCurrency TCurrency::FromScriptValue(engine::TScriptVariant* value) {
    using namespace tamsel::engine;
    value = FollowVarRef(value);
    // A null value, or one without a type, gets kind 0 and falls to the error case.
    const quint16 kind = value && value->type ? ResolveAlias(value->type)->kind : 0;
    switch (kind) {
    case btByte: case btShortInt: case btWord: case btSmallInt: case btLongInt:
        return FromUnits(GetVarInteger(value));
    case btCardinal:
        // Cardinal and comp values go through FromUnits too, so their range is checked the same
        // way.
        return FromUnits(qint64(value->u));
    case btComp:
        return FromUnits(value->c);
    case btReal: case btSingle: case btDouble: case btExtended:
        return FromReal(GetVarReal(value));
    case btChar: case btString:
        return FromText(GetVarString(value));
    default:
        throw std::runtime_error("Сумма должна быть числом или текстом с числом");
    }
}

} // namespace tamsel::reports
