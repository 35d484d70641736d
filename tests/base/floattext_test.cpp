// Formatting reals in a locale's number settings: how StrExt rounds and
// lays out each format kind, and that what it writes reads back.
#include "base/floattext.h"

#include "base/numbertext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace tamsel::base;

namespace {

const QLocale kC = QLocale::c();
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

struct FormatCase {
    double value;
    int format, precision, digits;
    const char16_t *c, *russian;
};

// The value is rounded to precision significant digits first, then to the
// digits the format shows, halves away from zero.
const FormatCase kFormats[] = {
    {2.675, ffFixed, 15, 2, u"2.68", u"2,68"},
    {1.005, ffNumber, 15, 2, u"1.01", u"1,01"},
    {1.005, ffFixed, 3, 2, u"1.00", u"1,00"},
    {0.125, ffFixed, 15, 2, u"0.13", u"0,13"},
    {0.125, ffGeneral, 2, 0, u"0.13", u"0,13"},
    {9.9999, ffFixed, 15, 2, u"10.00", u"10,00"},
    {-0.004, ffFixed, 15, 2, u"0.00", u"0,00"},
    {-0.005, ffFixed, 15, 2, u"-0.01", u"-0,01"},
    {1234567.891, ffNumber, 15, 2, u"1,234,567.89", u"1\u00A0234\u00A0567,89"},
    {-123.4, ffNumber, 15, 0, u"-123", u"-123"},
    {1234.5, ffFixed, 15, 0, u"1235", u"1235"},
    {1e16, ffFixed, 15, 2, u"1E16", u"1E16"},
    {123.456, ffFixed, 2, 2, u"1.2E2", u"1,2E2"},
    // ffGeneral: the shortest form, scientific from 0.00001 down and past
    // precision integer digits, with at least digits (at most 4) exponent
    // digits.
    {1e20, ffGeneral, 15, 0, u"1E20", u"1E20"},
    {5e-13, ffGeneral, 15, 0, u"5E-13", u"5E-13"},
    {1e20, ffGeneral, 15, 3, u"1E020", u"1E020"},
    {-1.5e-7, ffGeneral, 15, 9, u"-1.5E-0007", u"-1,5E-0007"},
    {0.00001, ffGeneral, 15, 0, u"0.00001", u"0,00001"},
    {123456, ffGeneral, 5, 0, u"1.2346E5", u"1,2346E5"},
    {99999.5, ffGeneral, 5, 0, u"1E5", u"1E5"},
    {0.1, ffGeneral, 18, 0, u"0.100000000000000006", u"0,100000000000000006"},
    {1.5, 9, 15, 2, u"1.5", u"1,5"},
    {0, ffGeneral, 15, 0, u"0", u"0"},
    // ffExponent: precision digits, a signed exponent of at least digits
    // (at most 4) digits.
    {1234.5, ffExponent, 5, 2, u"1.2345E+03", u"1,2345E+03"},
    {1234.5, ffExponent, 5, 9, u"1.2345E+0003", u"1,2345E+0003"},
    {-0.000123, ffExponent, 3, 0, u"-1.23E-4", u"-1,23E-4"},
    {0, ffExponent, 3, 2, u"0.00E+00", u"0,00E+00"},
    {std::nan(""), ffFixed, 15, 2, u"NAN", u"NAN"},
    {-std::numeric_limits<double>::infinity(), ffGeneral, 15, 0, u"-INF", u"-INF"},
};

TEST(FloatText, FormatsRoundThePrecisionFirstInEitherLocale)
{
    for (const FormatCase &c : kFormats) {
        const std::string what = std::to_string(c.value) + " kind " + std::to_string(c.format) + " " +
                                 std::to_string(c.precision) + "/" + std::to_string(c.digits);
        EXPECT_EQ(FormatFloat(c.value, c.format, c.precision, c.digits, kC), QString::fromUtf16(c.c)) << what;
        EXPECT_EQ(FormatFloat(c.value, c.format, c.precision, c.digits, kRussian), QString::fromUtf16(c.russian))
            << what;
    }
}

TEST(FloatText, CurrencyShowsTheSameRoundedAmount)
{
    EXPECT_TRUE(FormatFloat(2.675, ffCurrency, 15, 2, kRussian).contains(u"2,68"_qs));
    EXPECT_TRUE(FormatFloat(1234.5, ffCurrency, 15, 2, kRussian).contains(u"1\u00A0234,50"_qs));
    EXPECT_FALSE(FormatFloat(-0.001, ffCurrency, 15, 2, kC).contains(u'-'));
}

// Every number form groups every three digits with the locale's separator
// and writes ASCII digits, the currency form too: it is the number form in
// the locale's currency layout. The machine's own locale is among them (the
// test program runs these again under be_BY, ar_EG and fa_IR).
TEST(FloatTextLocales, NumberAndCurrencyGroupEveryThreeDigitsInAscii)
{
    const QLocale locales[] = {QLocale(), kC, kRussian, QLocale(u"en_US"_qs), QLocale(u"de_DE"_qs),
                               QLocale(u"be_BY"_qs), QLocale(u"ar_EG"_qs), QLocale(u"fa_IR"_qs), QLocale(u"hi_IN"_qs)};
    for (const QLocale &locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        const QString group = locale.groupSeparator(), point = DecimalSeparator(locale);
        const QString grouped = u"1"_qs + group + u"234"_qs + group + u"567"_qs;
        EXPECT_EQ(FormatFloat(1234567.25, ffNumber, 15, 2, locale), grouped + point + u"25"_qs);
        const QString positive = FormatFloat(1234567.25, ffCurrency, 15, 2, locale);
        const QString negative = FormatFloat(-1234567.25, ffCurrency, 15, 2, locale);
        const QString whole = FormatFloat(1234567.5, ffCurrency, 15, 0, locale);
        for (const QString &text : {positive, negative, whole}) {
            const std::string shown = text.toStdString();
            EXPECT_TRUE(text.contains(locale.currencySymbol())) << shown;
            EXPECT_TRUE(std::all_of(text.begin(), text.end(),
                                    [](QChar c) { return !c.isDigit() || (c >= u'0' && c <= u'9'); }))
                << shown;
        }
        EXPECT_TRUE(positive.contains(grouped + point + u"25"_qs)) << positive.toStdString();
        EXPECT_TRUE(negative.contains(grouped + point + u"25"_qs)) << negative.toStdString();
        EXPECT_NE(positive, negative);
        EXPECT_TRUE(whole.contains(u"1"_qs + group + u"234"_qs + group + u"568"_qs)) << whole.toStdString();
        EXPECT_FALSE(whole.contains(point)) << whole.toStdString();
    }
}

// Every text StrExt writes reads back in its own locale.
TEST(FloatText, WhatIsWrittenReadsBack)
{
    for (const QLocale &locale : {kC, kRussian}) {
        const QString sep = locale.decimalPoint();
        for (const FormatCase &c : kFormats) {
            if (c.format == ffNumber || !std::isfinite(c.value))
                continue;
            const QString text = FormatFloat(c.value, c.format, c.precision, c.digits, locale);
            EXPECT_TRUE(TextToFloat(text, sep).has_value()) << text.toStdString();
        }
    }
}

}  // namespace
