/*
 * Checks the conversions between binary values and texts that carry one byte per character. Each
 * byte maps to the character with the same code and back again. Integers are laid out low byte
 * first in their fixed widths, and reals in their fixed 4-, 8- or 10-character forms. Decoding a
 * text of the wrong length reports kErrOutOfRange. Reals are compared by bit pattern, so signed
 * zeros, subnormals and infinities must come back exactly.
 */
#include "script/engine/rtl_transform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace tamsel::engine::rtl;

namespace {

// Builds a text whose characters have exactly the given codes, so {0xFE, 0xFF} becomes two
// characters with codes 254 and 255.
QString bytes(std::initializer_list<int> values)
{
    QString text;
    for (int v : values)
        text += QChar(char16_t(v));
    return text;
}

TEST(RtlTransform, EveryByteSurvivesTheTextRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Each byte becomes the character of its unsigned value, so bytes 0x80 to 0xFF are not
    // sign-extended; the per-position check confirms codes 0 to 255.
    const QString text = bytesToText(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text.at(b).unicode(), b);
    EXPECT_EQ(textToBytes(text), all);
    // textToBytes keeps only the low 8 bits of each character, so U+0141 becomes 0x41.
    EXPECT_EQ(textToBytes(u"\u0141"_qs), QByteArray("\x41", 1));  // low byte of a wide character
}

TEST(RtlTransform, IntegersAreLittleEndian)
{
    // 65 becomes 'A', 0, 0, 0, and -2 becomes its two's complement FE FF FF FF, low byte first.
    EXPECT_EQ(transformIntegerToString(65), bytes({'A', 0, 0, 0}));
    EXPECT_EQ(transformIntegerToString(-2), bytes({0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(transformSmallIntToString(0x1234), bytes({0x34, 0x12}));
    EXPECT_EQ(transformWordToString(0xFFFE), bytes({0xFE, 0xFF}));
    EXPECT_EQ(transformByteToString(44), bytes({44}));
    EXPECT_EQ(transformShortIntToString(-1), bytes({0xFF}));

    EXPECT_EQ(transformStringToInteger(transformIntegerToString(65)).value, 65);
    // A high byte of 0x80 on its own decodes to the smallest qint32, so the four bytes are read as
    // a signed value.
    EXPECT_EQ(transformStringToInteger(bytes({0, 0, 0, 0x80})).value, std::numeric_limits<qint32>::min());
    // The same bytes FF FF are -1 as a SmallInt and 65535 as a Word. Byte 200 is -56 as a
    // ShortInt.
    EXPECT_EQ(transformStringToSmallInt(bytes({0xFF, 0xFF})).value, -1);
    EXPECT_EQ(transformStringToWord(bytes({0xFF, 0xFF})).value, 0xFFFF);
    EXPECT_EQ(transformStringToByte(bytes({200})).value, 200);
    EXPECT_EQ(transformStringToShortInt(bytes({200})).value, -56);
}

TEST(RtlTransform, WrongLengthsAreOutOfRange)
{
    // Each decoder needs exactly its width in characters: 4 for Integer and Single, 10 for
    // Extended, 8 for Double, 2 for SmallInt and Word, and 1 for Byte and ShortInt. Any other
    // length gives kErrOutOfRange, and the Integer case shows the value is then 0.
    EXPECT_EQ(transformStringToInteger(bytes({'A', 0, 0})).error, kErrOutOfRange);
    EXPECT_EQ(transformStringToInteger(bytes({'A', 0, 0})).value, 0);
    EXPECT_EQ(transformStringToExtended(QString(9, u'x')).error, kErrOutOfRange);
    EXPECT_EQ(transformStringToDouble(QString(10, u'x')).error, kErrOutOfRange);
    EXPECT_EQ(transformStringToSingle(u""_qs).error, kErrOutOfRange);
    EXPECT_EQ(transformStringToSmallInt(u"a"_qs).error, kErrOutOfRange);
    EXPECT_EQ(transformStringToWord(u"abc"_qs).error, kErrOutOfRange);
    EXPECT_EQ(transformStringToByte(u""_qs).error, kErrOutOfRange);
    EXPECT_EQ(transformStringToShortInt(u"ab"_qs).error, kErrOutOfRange);
}

TEST(RtlTransform, RealsRoundTripExactly)
{
    // The values cover both signed zeros, the smallest subnormal, a value near the smallest
    // normal, the largest double and both infinities.
    const double values[] = {0.0, -0.0, 1.0, -2.5, 0.1, 1e308, -1e-308, 4.9406564584124654e-324,
                             2.2250738585072009e-308, std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double x : values) {
        const QString asDouble = transformDoubleToString(x);
        ASSERT_EQ(asDouble.size(), 8);
        // Comparing bit patterns tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::bit_cast<quint64>(transformStringToDouble(asDouble).value), std::bit_cast<quint64>(x)) << x;
        const QString asExtended = transformExtendedToString(x);
        ASSERT_EQ(asExtended.size(), 10);
        // A double widened to 10 characters and narrowed back must keep the same bits.
        EXPECT_EQ(std::bit_cast<quint64>(transformStringToExtended(asExtended).value), std::bit_cast<quint64>(x))
            << x;
    }
    // NaN never compares equal to itself, so only its NaN-ness is checked.
    EXPECT_TRUE(std::isnan(transformStringToExtended(transformExtendedToString(std::nan(""))).value));
    EXPECT_TRUE(std::isnan(transformStringToDouble(transformDoubleToString(std::nan(""))).value));

    const float f = 3.25f;
    EXPECT_EQ(transformSingleToString(f), bytes({0, 0, 0x50, 0x40}));
    EXPECT_EQ(transformStringToSingle(transformSingleToString(f)).value, f);
}

TEST(RtlTransform, ExtendedLayout)
{
    // Zero encodes as ten zero bytes; 1, -2 and infinity each have a fixed pattern.
    EXPECT_EQ(transformExtendedToString(1.0), bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}));
    EXPECT_EQ(transformExtendedToString(-2.0), bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0}));
    EXPECT_EQ(transformExtendedToString(0.0), bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(transformExtendedToString(std::numeric_limits<double>::infinity()),
              bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}));
    // An extended with more precision than a double rounds to the nearest double.
    EXPECT_EQ(transformStringToExtended(bytes({1, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F})).value, 1.0);
    // Extended values beyond the double range become infinities.
    EXPECT_EQ(transformStringToExtended(bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFE, 0x7F})).value,
              std::numeric_limits<double>::infinity());
}

}  // namespace
