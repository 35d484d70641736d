/*
 * Tests the conversion of real values to 32-bit script integers, plus tangent, pi and ordinals.
 * intOf, roundOf and truncOf handle halves differently, use the extended precision of a long
 * double argument, keep the low 32 bits of a 64-bit result, and give kErrOutOfRange when the value
 * does not fit in 64 bits. Ordinals cover single characters and the bounds of an enumeration.
 */
#include "script/engine/rtl_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamsel::engine::rtl;

namespace {

TEST(RtlNumbers, IntRoundAndTruncOfOrdinaryValues)
{
    // From the cases: intOf rounds halves upward (-2.5 gives -2, -0.5 gives 0), roundOf rounds
    // halves to even (2.5 gives 2, 3.5 gives 4), and truncOf cuts towards zero.
    struct Case { double x; qint32 intOf, roundOf, truncOf; };
    const Case cases[] = {
        {2.5, 3, 2, 2},
        {3.5, 4, 4, 3},
        {-2.7, -2, -3, -2},
        {-2.5, -2, -2, -2},
        {0.49, 0, 0, 0},
        {-0.5, 0, 0, 0},
        {1e9, 1000000000, 1000000000, 1000000000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(intOf(c.x).value, c.intOf) << c.x;
        EXPECT_EQ(roundOf(c.x).value, c.roundOf) << c.x;
        EXPECT_EQ(truncOf(c.x).value, c.truncOf) << c.x;
    }
}

// Values a double cannot hold, next to an integer or a half: computed in
// the extended precision of the argument.
TEST(RtlNumbers, ExtendedArgumentsKeepTheirPrecision)
{
    // 2^-62 is the spacing between neighbouring values in [2,4) for a long double with a 64-bit
    // significand. A double cannot show such offsets.
    const long double step = 0x1p-62L; // one step of an extended value between 2 and 4
    EXPECT_EQ(truncOf(3.0L - step).value, 2);
    EXPECT_EQ(roundOf(3.0L - step).value, 3);
    EXPECT_EQ(truncOf(-3.0L + step).value, -2);
    EXPECT_EQ(roundOf(2.5L + step).value, 3);
    EXPECT_EQ(roundOf(2.5L - step).value, 2);
    EXPECT_EQ(intOf(2.5L - step).value, 2);
    // 2^53+1 has no exact double. 2^53 is a multiple of 2^32, so the low 32 bits leave 1.
    EXPECT_EQ(roundOf(0x1p53L + 1).value, 1);
    EXPECT_EQ(truncOf(0x1p62L + 3).value, 3);
    EXPECT_EQ(intOf(0x1p53L + 1).value, 1);
    EXPECT_EQ(intOf((long double)0.49999999999999994).value, 0);
    EXPECT_EQ(intOf(0.5L - 0x1p-64L).value, 0);
    // Near the ends of the 64-bit range, which extended values reach in steps of 1.
    EXPECT_EQ(truncOf(0x1p63L - 1024).value, -1024);
    // 2^63 is just past the largest 64-bit value, and -2^63-1 is just below the smallest.
    EXPECT_EQ(truncOf(0x1p63L).error, kErrOutOfRange);
    EXPECT_EQ(truncOf(-0x1p63L - 1).error, kErrOutOfRange);
}

TEST(RtlNumbers, ResultsKeepTheLow32Bits)
{
    // 2^32+5 keeps its low 32 bits, which are 5.
    EXPECT_EQ(truncOf(4294967296.0 + 5).value, 5);
    // 2^31 does not fit a signed 32-bit value and wraps to its minimum.
    EXPECT_EQ(truncOf(2147483648.0).value, std::numeric_limits<qint32>::min());
    // -(2^32+1) keeps the low bits of -1.
    EXPECT_EQ(roundOf(-4294967297.0).value, -1);
    // intOf rounds to 4294967295 = 2^32-1, which reads as -1 in 32 bits.
    EXPECT_EQ(intOf(4294967295.2).value, -1);
}

TEST(RtlNumbers, NonFiniteAndHugeValuesAreOutOfRange)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 9223372036854775808.0, -1e19, 1e300};
    for (double x : bad) {
        EXPECT_EQ(intOf(x).error, kErrOutOfRange) << x;
        EXPECT_EQ(roundOf(x).error, kErrOutOfRange) << x;
        EXPECT_EQ(truncOf(x).error, kErrOutOfRange) << x;
    }
    // The lowest 64-bit value itself converts.
    EXPECT_TRUE(truncOf(-9223372036854775808.0).ok());
    // -2^63 fits in 64 bits, and its low 32 bits are zero.
    EXPECT_EQ(truncOf(-9223372036854775808.0).value, 0);
}

TEST(RtlNumbers, TangentAndPi)
{
    EXPECT_DOUBLE_EQ(tangent(kPi / 4), std::sin(kPi / 4) / std::cos(kPi / 4));
    EXPECT_NEAR(tangent(kPi / 4), 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(kPi, 3.141592653589793);
}

TEST(RtlNumbers, OrdinalsOfTextsAndEnumerations)
{
    EXPECT_EQ(ordOfText(u"A"_qs).value, 65);
    // The ordinal is the UTF-16 code unit, here U+042F.
    EXPECT_EQ(ordOfText(u"Я"_qs).value, 0x042F);
    // The text must hold exactly one character; an empty or longer text gives an error.
    EXPECT_EQ(ordOfText(u""_qs).error, kErrOutOfRange);
    EXPECT_EQ(ordOfText(u"AB"_qs).error, kErrOutOfRange);

    // An enumeration (A, B, C): ordinals 0..2.
    EXPECT_EQ(enumSucc(1, 2).value, 2);
    // enumSucc takes the ordinal and the highest ordinal, and fails at the last value, as enumPred
    // fails at 0.
    EXPECT_EQ(enumSucc(2, 2).error, kErrOutOfRange);
    EXPECT_EQ(enumPred(1).value, 0);
    EXPECT_EQ(enumPred(0).error, kErrOutOfRange);
}

}  // namespace
