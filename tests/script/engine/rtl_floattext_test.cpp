// Reading and formatting reals in a locale's number settings: what a number
// text may hold, and how StrExt rounds and lays out each format kind.
#include "script/engine/rtl_floattext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamsel::engine::rtl;

namespace {

const QLocale kC = QLocale::c();
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

TEST(RtlFloatText, ANumberIsSignDigitsTheSeparatorAndAnExponent)
{
    struct Case { const char16_t *text; double value; };
    const Case point[] = {
        {u"12.5", 12.5}, {u" -1.5E3 ", -1500}, {u"+.5", 0.5}, {u"5.", 5}, {u"1e-5", 1e-5},
        {u"2E+2", 200}, {u"007", 7}, {u"0.1", 0.1}, {u"1E-400", 0},
        {u"1.7976931348623157E308", std::numeric_limits<double>::max()},
    };
    for (const Case &c : point) {
        const auto v = textToFloat(QString::fromUtf16(c.text), u"."_qs);
        ASSERT_TRUE(v.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(*v, c.value) << QString::fromUtf16(c.text).toStdString();
    }
    const auto comma = textToFloat(u"-0,25e1"_qs, u","_qs);
    ASSERT_TRUE(comma.has_value());
    EXPECT_EQ(*comma, -2.5);
    EXPECT_EQ(textToFloat(u"1,500"_qs, u","_qs).value_or(0), 1.5);
}

TEST(RtlFloatText, AnythingElseIsNoNumber)
{
    // Group separators, the other locale's separator, words, other digits,
    // a lone sign or point, an exponent without digits, an overflow.
    const char16_t *point[] = {u"1,500", u"1 000", u"1.5.2", u"", u"  ", u"+", u".", u"-.", u"1E", u"1E+",
                               u"E5", u"INF", u"nan", u"0x10", u"1.5x", u"--1", u"1_000", u"\u0661\u0662",
                               u"1E400", u"1 .5"};
    for (const char16_t *text : point)
        EXPECT_FALSE(textToFloat(QString::fromUtf16(text), u"."_qs).has_value()) << QString::fromUtf16(text).toStdString();
    const char16_t *comma[] = {u"1.5", u"1 000,5", u"1\u00A0000,5", u"1.000,5", u"1,5,0"};
    for (const char16_t *text : comma)
        EXPECT_FALSE(textToFloat(QString::fromUtf16(text), u","_qs).has_value()) << QString::fromUtf16(text).toStdString();
}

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

TEST(RtlFloatText, FormatsRoundThePrecisionFirstInEitherLocale)
{
    for (const FormatCase &c : kFormats) {
        const std::string what = std::to_string(c.value) + " kind " + std::to_string(c.format) + " " +
                                 std::to_string(c.precision) + "/" + std::to_string(c.digits);
        EXPECT_EQ(formatFloat(c.value, c.format, c.precision, c.digits, kC), QString::fromUtf16(c.c)) << what;
        EXPECT_EQ(formatFloat(c.value, c.format, c.precision, c.digits, kRussian), QString::fromUtf16(c.russian))
            << what;
    }
}

TEST(RtlFloatText, CurrencyShowsTheSameRoundedAmount)
{
    EXPECT_TRUE(formatFloat(2.675, ffCurrency, 15, 2, kRussian).contains(u"2,68"_qs));
    EXPECT_TRUE(formatFloat(1234.5, ffCurrency, 15, 2, kRussian).contains(u"1\u00A0234,50"_qs));
    EXPECT_FALSE(formatFloat(-0.001, ffCurrency, 15, 2, kC).contains(u'-'));
}

// Every text StrExt writes reads back in its own locale.
TEST(RtlFloatText, WhatIsWrittenReadsBack)
{
    for (const QLocale &locale : {kC, kRussian}) {
        const QString sep = locale.decimalPoint();
        for (const FormatCase &c : kFormats) {
            if (c.format == ffNumber || !std::isfinite(c.value))
                continue;
            const QString text = formatFloat(c.value, c.format, c.precision, c.digits, locale);
            EXPECT_TRUE(textToFloat(text, sep).has_value()) << text.toStdString();
        }
    }
}

}  // namespace
