/*
 * Checks the text routines of the script runtime library. Single characters use 1-based indexing
 * and report a range error when the index is outside the text. copy, delete, insert and left clip
 * their arguments to the text instead of failing. Any routine that would build a text longer than
 * kMaxTextLength reports kErrOutOfMemory, and routines that fail leave their in-out text
 * unchanged.
 */
#include "script/engine/rtl_strings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamsel::engine::rtl;

namespace {

TEST(RtlStrings, StrGetAndStrSetCheckTheRange)
{
    // Indices are 1-based, so 1 is the first character and the length, 3 here, is the last.
    EXPECT_EQ(strGet(u"abc"_qs, 1).value, u'a');
    EXPECT_EQ(strGet(u"abc"_qs, 3).value, u'c');
    // 0, one past the length, a negative index and the largest qint64 must all be refused; the
    // last must not wrap into the valid range.
    for (qint64 bad : {qint64(0), qint64(4), qint64(-1), std::numeric_limits<qint64>::max()})
        EXPECT_EQ(strGet(u"abc"_qs, bad).error, kErrOutOfRange) << bad;

    QString s = u"abc"_qs;
    EXPECT_EQ(strSet(s, u'X', 2), kErrNone);
    EXPECT_EQ(s, u"aXc"_qs);
    // A refused write leaves the text as it was, as the check after it confirms.
    EXPECT_EQ(strSet(s, u'Y', 0), kErrOutOfRange);
    EXPECT_EQ(strSet(s, u'Y', 4), kErrOutOfRange);
    EXPECT_EQ(s, u"aXc"_qs);
}

TEST(RtlStrings, CopyClipsToTheText)
{
    struct Case { const char16_t *text; qint64 index, count; const char16_t *expected; };
    // An index below 1 is treated as 1 without shortening the count, so (-10, 2) still gives "ab".
    // An index past the end gives empty text. The count is cut to what remains, so (2, 100) gives
    // "bc". A count of zero or less gives empty text, and index 1 with the largest count returns
    // the whole text without overflow.
    const Case cases[] = {
        {u"abcdef", 2, 3, u"bcd"},
        {u"abc", 5, 1, u""},
        {u"abc", 4, 1, u""},
        {u"abc", 0, 2, u"ab"},
        {u"abc", -10, 2, u"ab"},
        {u"abc", 2, 100, u"bc"},
        {u"abc", 2, 0, u""},
        {u"abc", 2, -1, u""},
        {u"abc", 1, std::numeric_limits<qint64>::max(), u"abc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(copy(QString::fromUtf16(c.text), c.index, c.count), QString::fromUtf16(c.expected))
            << c.index << "," << c.count;
}

TEST(RtlStrings, DeleteAndInsertClip)
{
    struct Case { qint64 index, count; const char16_t *expected; };
    // Unlike copy, delete does nothing for index 0, for an index past the end (7 in a
    // six-character text) or for a negative count. (5, 100) removes everything to the end and
    // leaves "abcd".
    const Case deletes[] = {
        {2, 2, u"adef"}, {5, 100, u"abcd"}, {0, 2, u"abcdef"}, {7, 1, u"abcdef"}, {1, -3, u"abcdef"},
        {1, std::numeric_limits<qint64>::max(), u""},
    };
    for (const Case &c : deletes) {
        QString s = u"abcdef"_qs;
        deleteText(s, c.index, c.count);
        EXPECT_EQ(s, QString::fromUtf16(c.expected)) << c.index << "," << c.count;
    }

    struct InsertCase { qint64 index; const char16_t *expected; };
    // Index 1 puts the source before the text and length plus one puts it after. 99 is clamped to
    // the end and -5 to the start.
    const InsertCase inserts[] = {{1, u"XYabc"}, {2, u"aXYbc"}, {4, u"abcXY"}, {99, u"abcXY"}, {-5, u"XYabc"}};
    for (const InsertCase &c : inserts) {
        QString s = u"abc"_qs;
        insertText(u"XY"_qs, s, c.index);
        EXPECT_EQ(s, QString::fromUtf16(c.expected)) << c.index;
    }
}

TEST(RtlStrings, PosTrimLeftAndCase)
{
    // pos returns the 1-based start of the first match, so "c" in "abcabc" is 3. No match, an
    // empty pattern and a case mismatch all give 0.
    EXPECT_EQ(pos(u"c"_qs, u"abcabc"_qs), 3);
    EXPECT_EQ(pos(u"ca"_qs, u"abcabc"_qs), 3);
    EXPECT_EQ(pos(u"x"_qs, u"abc"_qs), 0);
    EXPECT_EQ(pos(u""_qs, u"abc"_qs), 0);
    EXPECT_EQ(pos(u"C"_qs, u"abc"_qs), 0);

    // Spaces go from both ends and inner ones stay.
    EXPECT_EQ(trimSpaces(u"  a b  "_qs), u"a b"_qs);
    EXPECT_EQ(trimSpaces(u"\ta \t"_qs), u"\ta \t"_qs);  // only code 32 is trimmed
    EXPECT_EQ(trimSpaces(u"   "_qs), u""_qs);

    EXPECT_EQ(left(u"abc"_qs, 2), u"ab"_qs);
    EXPECT_EQ(left(u"abc"_qs, 10), u"abc"_qs);
    EXPECT_EQ(left(u"abc"_qs, -1), u""_qs);

    // Cyrillic letters, including ё, get their upper case.
    EXPECT_EQ(upperCase(u"abc привет ё"_qs), u"ABC ПРИВЕТ Ё"_qs);
    // One character for one: a letter whose upper case is longer stays, so
    // positions found in the result hold in the original.
    EXPECT_EQ(upperCase(u"straße"_qs), u"STRAßE"_qs);
    // A one-unit letter whose upper case spans several characters stays as it is, while one with a
    // one-unit upper case is changed.
    EXPECT_EQ(upperCase(u"\uFB01x"_qs), u"\uFB01X"_qs);
    EXPECT_EQ(upperCase(u"\u01C6"_qs), u"\u01C4"_qs);
    // A character stored as a surrogate pair is cased as a whole, so the text stays three code
    // units long.
    EXPECT_EQ(upperCase(u"\U00010428a"_qs), u"\U00010400A"_qs);  // outside the 16-bit range
    EXPECT_EQ(chr(65), u'A');
    // chr keeps codes up to 255 as the same code unit.
    EXPECT_EQ(chr(255).unicode(), 255);
    EXPECT_EQ(version(), u"2.75"_qs);
}

TEST(RtlStrings, ReplicateAndStringOfChar)
{
    // Only the first character of the source is repeated, so "xyz" with 3 gives "xxx". An empty
    // source or a count of zero or less gives empty text.
    EXPECT_EQ(replicate(u"xyz"_qs, 3).value, u"xxx"_qs);
    EXPECT_EQ(replicate(u""_qs, 3).value, u""_qs);
    EXPECT_EQ(replicate(u"x"_qs, 0).value, u""_qs);
    EXPECT_EQ(replicate(u"x"_qs, -7).value, u""_qs);
}

TEST(RtlStrings, HugeCountsAnswerOutOfMemoryWithoutAllocating)
{
    // One past kMaxTextLength is the smallest count that must fail. 2^40 and the largest qint64
    // must also be refused, the latter without wrapping.
    const qint64 huge[] = {kMaxTextLength + 1, qint64(1) << 40, std::numeric_limits<qint64>::max()};
    for (qint64 n : huge) {
        EXPECT_EQ(replicate(u"x"_qs, n).error, kErrOutOfMemory) << n;
        EXPECT_EQ(padL(u"x"_qs, n).error, kErrOutOfMemory) << n;
        EXPECT_EQ(padR(u"x"_qs, n).error, kErrOutOfMemory) << n;
        EXPECT_EQ(padZ(u"x"_qs, n).error, kErrOutOfMemory) << n;
        QString s = u"keep"_qs;
        EXPECT_EQ(setLength(s, n), kErrOutOfMemory) << n;
        EXPECT_EQ(s, u"keep"_qs);
    }
}

TEST(RtlStrings, SetLengthCutsAndExtends)
{
    QString s = u"abcdef"_qs;
    EXPECT_EQ(setLength(s, 3), kErrNone);
    EXPECT_EQ(s, u"abc"_qs);
    EXPECT_EQ(setLength(s, 5), kErrNone);
    // Growing pads the text with NUL characters; the size check confirms both NULs are really
    // there.
    EXPECT_EQ(s, QString(u"abc\0\0"_qs));
    EXPECT_EQ(s.size(), 5);
    // A negative length empties the text and still succeeds.
    EXPECT_EQ(setLength(s, -2), kErrNone);
    EXPECT_TRUE(s.isEmpty());
}

TEST(RtlStrings, PaddingNeverCuts)
{
    EXPECT_EQ(padL(u"7"_qs, 3).value, u"  7"_qs);
    EXPECT_EQ(padR(u"7"_qs, 3).value, u"7  "_qs);
    EXPECT_EQ(padZ(u"7"_qs, 3).value, u"007"_qs);
    // A width smaller than the text returns the text unchanged, and so does a negative width.
    EXPECT_EQ(padZ(u"12345"_qs, 3).value, u"12345"_qs);
    EXPECT_EQ(padL(u"ab"_qs, -4).value, u"ab"_qs);
}

}  // namespace
