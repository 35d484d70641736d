#include "base/floattext.h"

#include "base/numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace tamsel::base {

// Targets may be compiled as one unit: the helpers have a namespace of their
// own so that their names cannot meet those of another file.
namespace floattext {

// A non-negative decimal number: 0.digits x 10^exponent. The digits have no
// leading zero; zero has no digits (or only zeros after rounding).
struct Decimal {
    std::string digits;
    int exponent = 0;

    char at(qsizetype i) const { return i >= 0 && i < qsizetype(digits.size()) ? digits[size_t(i)] : '0'; }
    bool isZero() const { return digits.find_first_not_of('0') == std::string::npos; }
    void trimZeros()
    {
        const size_t last = digits.find_last_not_of('0');
        digits.resize(last == std::string::npos ? 0 : last + 1);
    }

    // Keeps the first keep digits, rounding the rest away with halves away
    // from zero; keep <= 0 rounds at or before the first digit.
    void roundTo(qsizetype keep)
    {
        if (keep >= qsizetype(digits.size()))
            return;
        const bool up = keep >= 0 && digits[size_t(keep)] >= '5';
        digits.resize(size_t(std::max<qsizetype>(keep, 0)));
        if (!up)
            return;
        for (size_t i = digits.size(); i-- > 0;) {
            if (digits[i] != '9') {
                ++digits[i];
                return;
            }
            digits[i] = '0';
        }
        // Every kept digit was a 9 (or none was kept): 10^exponent.
        digits.assign(std::max<size_t>(digits.size(), 1), '0');
        digits[0] = '1';
        ++exponent;
    }
};

// The magnitude spelled in scientific form with the given number of digits
// after the first: correctly rounded and independent of the C locale.
std::string scientific(double magnitude, int decimals)
{
    char buffer[1024];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, decimals);
    return std::string(buffer, r.ptr);
}

// Reads "d.ddde+XX" into a Decimal.
Decimal fromScientific(const std::string &text)
{
    Decimal d;
    const size_t e = text.find('e');
    d.digits.reserve(e);
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    d.exponent = exponent + 1;
    return d;
}

// The magnitude's exact decimal value rounded to count significant digits,
// halves away from zero.
Decimal significant(double magnitude, int count)
{
    if (magnitude == 0)
        return {};
    // Forty digits decide the rounding unless what follows the kept digits
    // reads as an exact half there; then the full expansion decides (a
    // double's exact decimal expansion has at most 767 significant digits).
    constexpr int kProbe = 40;
    constexpr int kExact = 780;
    Decimal d = fromScientific(scientific(magnitude, kProbe - 1));
    const std::string_view rest = std::string_view(d.digits).substr(size_t(count));
    if (!rest.empty() && rest.front() == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos)
        d = fromScientific(scientific(magnitude, kExact));
    d.roundTo(count);
    return d;
}

QString padded(int number, int width)
{
    return QString::number(number).rightJustified(width, u'0');
}

// "d.ddd" + "E" + exponent: the mantissa shows mantissaDigits digits (the
// digits' own count when -1), the exponent at least minExponentDigits digits
// and a "+" before a positive one when plusSign.
QString scientificText(const Decimal &d, int mantissaDigits, bool plusSign, int minExponentDigits, const QString &sep)
{
    const int shown = mantissaDigits < 0 ? std::max(1, int(d.digits.size())) : mantissaDigits;
    QString s(QChar::fromLatin1(d.at(0)));
    if (shown > 1) {
        s += sep;
        for (int i = 1; i < shown; ++i)
            s += QChar::fromLatin1(d.at(i));
    }
    const int exponent = d.isZero() ? 0 : d.exponent - 1;
    s += u'E';
    if (exponent < 0)
        s += u'-';
    else if (plusSign)
        s += u'+';
    return s + padded(std::abs(exponent), minExponentDigits);
}

// The integer part (thousands grouped with group when it is not empty) and
// decimals digits after sep.
QString positionalText(const Decimal &d, int decimals, const QString &sep, const QString &group)
{
    QString integral;
    if (d.exponent <= 0 || d.isZero()) {
        integral = QStringLiteral("0");
    } else {
        for (int i = 0; i < d.exponent; ++i) {
            if (!group.isEmpty() && i > 0 && (d.exponent - i) % 3 == 0)
                integral += group;
            integral += QChar::fromLatin1(d.at(i));
        }
    }
    if (decimals <= 0)
        return integral;
    integral += sep;
    for (int i = 0; i < decimals; ++i)
        integral += QChar::fromLatin1(d.at(qsizetype(d.exponent) + i));
    return integral;
}

// The amount (ffNumber's text of its magnitude) in the locale's currency
// layout: its symbol, where the symbol stands and how a negative amount is
// marked. The layout is read off the locale's form of one unit, whose "1" the
// amount replaces, so that the amount keeps its ASCII digits and its groups
// of three, which the locale's own currency form need not have.
QString currencyText(const QString &amount, bool negative, const QLocale &locale)
{
    QString layout = locale.toCurrencyString(negative ? -1.0 : 1.0, QString(), 0);
    const QString one = locale.toString(1);
    const qsizetype at = layout.indexOf(one);
    if (at >= 0)
        return layout.replace(at, one.size(), amount);
    // No layout around a "1" to be read: the amount with the symbol after it.
    QString text = (negative ? QStringLiteral("-") : QString()) + amount;
    if (const QString symbol = locale.currencySymbol(); !symbol.isEmpty())
        text += u' ' + symbol;
    return text;
}

}  // namespace floattext

QString FormatFloat(double value, int format, int precision, int digits, const QLocale &locale)
{
    using namespace floattext;
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    precision = std::clamp(precision, 1, 18);
    const QString point = DecimalSeparator(locale);
    Decimal d = significant(std::fabs(value), precision);
    auto sign = [&](const Decimal &shown) { return value < 0 && !shown.isZero() ? QStringLiteral("-") : QString(); };
    auto generalScientific = [&](int minExponentDigits) {
        d.trimZeros();
        return sign(d) + scientificText(d, -1, false, minExponentDigits, point);
    };
    switch (format) {
    case ffExponent:
        return sign(d) + scientificText(d, precision, true, std::clamp(digits, 0, 4), point);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        if (d.exponent > precision)
            return generalScientific(0);
        digits = std::clamp(digits, 0, 18);
        d.roundTo(qsizetype(d.exponent) + digits);
        if (format == ffFixed)
            return sign(d) + positionalText(d, digits, point, QString());
        const QString number = positionalText(d, digits, point, locale.groupSeparator());
        if (format == ffNumber)
            return sign(d) + number;
        return currencyText(number, !sign(d).isEmpty(), locale);
    }
    default: {
        if (d.isZero())
            return QStringLiteral("0");
        if (d.exponent > precision || d.exponent < -4)
            return generalScientific(std::clamp(digits, 0, 4));
        d.trimZeros();
        return sign(d) + positionalText(d, std::max(0, int(d.digits.size()) - d.exponent), point, QString());
    }
    }
}

}  // namespace tamsel::base
