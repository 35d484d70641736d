/*
 * Reads decimal numbers typed with a locale's decimal separator or with a point into doubles;
 * group separators are never accepted inside a number. TextToFloat does the parsing. ReadNumber
 * tries the locale's separator first and the point second, and ReadPointNumber tries them the
 * other way round. PointsStandWhereGroupsStand recognises text like 1.234 written by a locale that
 * groups digits with points: ReadNumber refuses it, and NotANumberMessage explains why.
 */
#include "base/numbertext.h"

#include "base/conversionmessages.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace tamsel::base {

// Targets may be compiled as one unit: the helper has a namespace of its own.
namespace numbertext {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

} // namespace numbertext

// Falls back to the point where the locale gives none, so callers always have a separator to
// match.
QString DecimalSeparator(const QLocale& locale) {
    const QString point = locale.decimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

std::optional<double> TextToFloat(const QString& text, const QString& separator) {
    using numbertext::isAsciiDigit;
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    // The sign is taken off here and put back on the result, because from_chars accepts no leading
    // '+'.
    const bool negative = i < n && t[i] == u'-';
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // The mantissa goes to from_chars with "." as its point; its decimal
    // exponent (where its first nonzero digit stands) tells an overflow from
    // an underflow.
    std::string ascii;
    ascii.reserve(size_t(n));
    qsizetype mantissaDigits = 0;
    // integerDigits counts the integer digits from the first nonzero one on, and
    // leadingFractionZeros counts the fraction's zeros before any nonzero digit; only these decide
    // the magnitude below.
    qsizetype integerDigits = 0;
    qsizetype leadingFractionZeros = 0;
    bool nonzeroSeen = false;
    for (; i < n && isAsciiDigit(t[i]); ++i, ++mantissaDigits) {
        nonzeroSeen = nonzeroSeen || t[i] != u'0';
        if (nonzeroSeen)
            ++integerDigits;
        ascii += char(t[i].unicode());
    }
    if (!separator.isEmpty() && QStringView(t).mid(i).startsWith(separator)) {
        i += separator.size();
        ascii += '.';
        for (; i < n && isAsciiDigit(t[i]); ++i, ++mantissaDigits) {
            if (!nonzeroSeen && t[i] == u'0')
                ++leadingFractionZeros;
            nonzeroSeen = nonzeroSeen || t[i] != u'0';
            ascii += char(t[i].unicode());
        }
    }
    // A separator or exponent with no mantissa digit, such as "." or "e5", is no number.
    if (mantissaDigits == 0)
        return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ascii += 'e';
        ++i;
        const bool negativeExponent = i < n && t[i] == u'-';
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            ascii += char(t[i++].unicode());
        const qsizetype first = i;
        for (; i < n && isAsciiDigit(t[i]); ++i) {
            // Capped at 2^40 so that a long run of exponent digits cannot overflow qint64; any
            // capped value is already far past a double's range.
            exponent = std::min<qint64>(exponent * 10 + (t[i].unicode() - u'0'), qint64(1) << 40);
            ascii += char(t[i].unicode());
        }
        if (i == first)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    // Anything left over, such as a group separator or a second point, refuses the whole text.
    if (i != n)
        return std::nullopt;
    double value = 0;
    const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (r.ptr != ascii.data() + ascii.size())
        return std::nullopt;
    if (r.ec == std::errc::result_out_of_range) {
        // For example, "1e400" gives 400 + 1 = 401 > 0, an overflow, while "0.001e-400" gives -400
        // - 2 = -402, an underflow that is read as zero.
        const qint64 magnitude = exponent + (integerDigits > 0 ? integerDigits : -leadingFractionZeros);
        if (magnitude > 0)
            return std::nullopt;  // beyond the largest double
        value = 0;                // below the smallest: zero
    } else if (r.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool PointsStandWhereGroupsStand(const QString& text) {
    using numbertext::isAsciiDigit;
    const QString t = text.trimmed();
    const qsizetype n = t.size();
    qsizetype i = 0;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    // The first group: one to three digits, a whole number's first digit no zero.
    const qsizetype first = i;
    while (i < n && isAsciiDigit(t[i]) && i - first < 3)
        ++i;
    // Text such as "0.123" or "-0.5" fails here, because a first group that starts with zero is
    // not grouping.
    if (i == first || t[first] == u'0')
        return false;
    // Then at least one group of exactly three digits after a point.
    qsizetype groups = 0;
    // Each pass takes a point and three digits, and i + 3 < n keeps t[i + 3] in range.
    // "12.345.678" ends with two groups at n (true); "1.2345" stops after one group short of n
    // (false).
    while (i + 3 < n && t[i] == u'.' && isAsciiDigit(t[i + 1]) && isAsciiDigit(t[i + 2]) && isAsciiDigit(t[i + 3])) {
        i += 4;
        ++groups;
    }
    return groups > 0 && i == n;
}

std::optional<double> ReadNumber(const QString& text, const QString& decimalSeparator, const QString& groupSeparator) {
    const QString point = QStringLiteral(".");
    const QString decimal = decimalSeparator.isEmpty() ? point : decimalSeparator;
    if (const std::optional<double> value = TextToFloat(text, decimal))
        return value;
    // The point is tried a second time only where the decimal separator differs from it.
    if (decimal == point)
        return std::nullopt;
    // Where the point groups digits, a text that a grouping writer makes
    // stands for two numbers: neither is read.
    if (groupSeparator == point && PointsStandWhereGroupsStand(text))
        return std::nullopt;
    // With "," as the decimal separator and "." for grouping, "1.5" is read here as 1.5, while
    // "1.234" was refused above.
    return TextToFloat(text, point);
}

std::optional<double> ReadNumber(const QString& text, const QLocale& locale) {
    return ReadNumber(text, DecimalSeparator(locale), locale.groupSeparator());
}

QString NotANumberMessage(const QString& text, const QLocale& locale) {
    QString message = NotAValueMessage(text, TValueKind::Float);
    // The note is added under the same conditions in which ReadNumber's grouping check refuses the
    // text.
    if (locale.groupSeparator() == QStringLiteral(".") && DecimalSeparator(locale) != QStringLiteral(".") &&
        PointsStandWhereGroupsStand(text))
        message += QStringLiteral(": неясно, разделяет точка разряды или дробную часть");
    return message;
}

std::optional<double> ReadPointNumber(const QString& text, const QLocale& locale) {
    const QString point = QStringLiteral(".");
    // Text in the point form wins even where the locale's separator differs from it.
    if (const std::optional<double> value = TextToFloat(text, point))
        return value;
    const QString decimal = DecimalSeparator(locale);
    if (decimal == point)
        return std::nullopt;
    return TextToFloat(text, decimal);
}

} // namespace tamsel::base
