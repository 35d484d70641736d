// Text and value routines: tables of cases, edges first.
#include "data/strutils.h"

#include <QLocale>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace tamsel::data;

// Tests the text and value helpers with tables of inputs and expected results, edge cases first:
// replacement and search with and without case, substrings with out-of-range counts, whole-word
// macros, half-to-even rounding, and conversions between variants, text, booleans and colours. The
// tests share no state except the default QLocale, which the separator test saves and restores.
TEST(StrUtilsReplace, StrTranWithAndWithoutCase) {
    // Without case, A also matches a; with case, only the lower-case letters are replaced.
    EXPECT_EQ(StrTran("aAa", "a", "b", false), "bbb");
    EXPECT_EQ(StrTran("aAa", "a", "b", true), "bAb");
    // Scanning resumes after the inserted text, so a replacement that contains the search text
    // cannot loop.
    EXPECT_EQ(StrTran("aaa", "a", "aa", true), "aaaaaa"); // inserted text is not searched again
    // An empty search text leaves the input unchanged.
    EXPECT_EQ(StrTran("abc", "", "x", true), "abc");
    EXPECT_EQ(StrTran("", "a", "x", false), "");
}

TEST(StrUtilsReplace, StrTranNoCaseDoublesQuotesAndTerminates) {
    // Each single quote becomes two, so two become four, as when quoting for SQL.
    EXPECT_EQ(StrTranNoCase("a''b", "'", "''"), "a''''b");
    EXPECT_EQ(StrTranNoCase("AbAB", "ab", "x"), "xx");
    EXPECT_EQ(StrTranNoCase("x", "", "y"), "x");
    // Replacing a text with itself still terminates and changes nothing.
    EXPECT_EQ(StrTranNoCase("abc", "b", "b"), "abc");
    // Case folding covers Cyrillic: я matches Я.
    EXPECT_EQ(StrTranNoCase("ЯблокоЯ", "я", "Ю"), "ЮблокоЮ");
    EXPECT_EQ(StrTranNoCase("aXa", "a", ""), "X");
}

TEST(StrUtilsReplace, ChrTranMatchesByFirstPositionAndKeepsLength) {
    // Each character is looked up by its first position in the search table and swapped for the
    // character at that position in the replace table.
    EXPECT_EQ(ChrTran("abc", "ab", "xy"), "xyc");
    EXPECT_EQ(ChrTran("abc", "abc", "x"), "xbc"); // beyond TableReplace: unchanged
    EXPECT_EQ(ChrTran("aa", "aa", "xy"), "xx");   // first occurrence wins
    EXPECT_EQ(ChrTran("", "a", "b"), "");
}

TEST(StrUtilsParts, LeftRightSubStrAndFriends) {
    struct Case {
        const char* got;
        QString value;
        const char* want;
    };
    // Counts beyond the text clip to it. A negative Left keeps everything while a negative Right
    // keeps nothing. SubStr counts from 1, and start 0 acts like 1.
    const Case cases[] = {
        {"Left 5", Left("abc", 5), "abc"},      {"Right 5", Right("abc", 5), "abc"},
        {"Left -1", Left("abc", -1), "abc"},    {"Right -1", Right("abc", -1), ""},
        {"Left 0", Left("abc", 0), ""},         {"Right 0", Right("abc", 0), ""},
        {"Left 2", Left("abc", 2), "ab"},       {"Right 2", Right("abc", 2), "bc"},
        {"SubStr", SubStr("abcdef", 2, 3), "bcd"}, {"SubStr clip", SubStr("abc", 2, 10), "bc"},
        {"SubStr past", SubStr("abc", 5, 1), ""}, {"SubStr 0", SubStr("abc", 0, 2), "ab"},
        {"LTrim", LTrim(" \t\r\nab "), "ab "},  {"Replicate", Replicate("ab", 3), "ababab"},
        {"Replicate -1", Replicate("ab", -1), ""}, {"Spaces", Spaces(3), "   "},
        {"Upper", Upper("abcйё"), "ABCЙЁ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, QString::fromUtf8(c.want)) << c.got;
    // Len counts characters, not UTF-8 bytes: абв gives 3.
    EXPECT_EQ(Len("абв"), 3);
}

TEST(StrUtilsSearch, PosNoCaseAndFrom) {
    // Positions count from 1 and 0 means not found. From 3, the second b at 4 is found; a start
    // past the end gives 0, and start 0 acts like 1.
    EXPECT_EQ(PosNoCase("B", "abcb"), 2);
    EXPECT_EQ(PosNoCase("", "abc"), 0);
    EXPECT_EQ(PosNoCase("x", "abc"), 0);
    EXPECT_EQ(PosNoCaseFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosNoCaseFrom("b", "abcb", 5), 0);
    EXPECT_EQ(PosNoCaseFrom("a", "abc", 0), 1);
}

TEST(StrUtilsMacro, ReplaceWholeWordStopsAtLettersAndDigitsOnly) {
    // A match replaces only when the next character is not a Latin letter or digit, so an
    // underscore or a Cyrillic letter ends the word.
    EXPECT_EQ(ReplaceWholeWord("a=#ID and b=#IDX", "#ID", "5"), "a=5 and b=#IDX");
    EXPECT_EQ(ReplaceWholeWord("#name_x", "#NAME", "v"), "v_x");
    EXPECT_EQ(ReplaceWholeWord("#namex", "#NAME", "v"), "#NAMEx");
    EXPECT_EQ(ReplaceWholeWord("#id1 #id", "#ID", "7"), "#ID1 7");
    EXPECT_EQ(ReplaceWholeWord("#idй", "#ID", "7"), "7й"); // a non-Latin letter ends the word
    EXPECT_EQ(ReplaceWholeWord("abc", "", "x"), "abc");
    QString sql = "select nextval('#GETID') as ID";
    // The macro name is given without #, and the #GETID placeholder in the statement is filled in
    // place.
    ReplaceMacroText(sql, "GETID", "MX_SCRID");
    EXPECT_EQ(sql, "select nextval('MX_SCRID') as ID");
}

TEST(StrUtilsValues, RoundVHalvesToEvenWithoutOverflow) {
    // Ties go to the even digit: 0.125 gives 0.12 and 0.375 gives 0.38.
    EXPECT_DOUBLE_EQ(RoundV(0.125, 2), 0.12);
    EXPECT_DOUBLE_EQ(RoundV(0.375, 2), 0.38);
    EXPECT_DOUBLE_EQ(RoundV(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(RoundV(3.5, 0), 4.0);
    EXPECT_DOUBLE_EQ(RoundV(1234.5678, -2), 1235.0); // negative digits round to an integer
    // -1.5 rounds to the even -2, symmetric with positive values.
    EXPECT_DOUBLE_EQ(RoundV(-1.5, 0), -2.0);
    // Above what a 32-bit integer holds: no overflow, the value survives.
    EXPECT_DOUBLE_EQ(RoundV(3e9 + 0.4, 0), 3e9);
    EXPECT_DOUBLE_EQ(RoundV(1.23456789012, 10), 1.2345678901);
    // Very large values come back unchanged.
    EXPECT_DOUBLE_EQ(RoundV(1e300, 5), 1e300);
}

TEST(StrUtilsValues, RoundVToZeroHasNoSign) {
    // Results that round to zero come back as plain 0, never -0, while -0.6 at 0 digits rounds to
    // -1 and keeps its sign.
    for (const auto& [value, digits] : {std::pair{-0.4, 0}, {-0.004, 2}, {-0.0, 3}, {-0.49, -2}})
        EXPECT_FALSE(std::signbit(RoundV(value, digits))) << value << " " << digits;
    EXPECT_TRUE(std::signbit(RoundV(-0.6, 0)));
}

// A real's text carries the locale's decimal separator, a text or an integer
// stays as it is.
// A real as the user sees numbers: general format, 15 significant digits,
// the locale's decimal separator; integers and texts as they are. A text
// VToInt reads as a real takes either separator.
TEST(StrUtilsValues, VToStrWritesARealInGeneralFormatWithTheLocalesSeparator) {
    // A default-constructed QLocale copies the current default, so it can be restored after the
    // loop.
    const QLocale saved;
    for (const auto& [locale, sep] : {std::pair{QLocale::c(), QStringLiteral(".")},
                                      {QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral(",")}}) {
        // Each pass runs first under the C locale and then under Russian, whose decimal separator
        // is a comma.
        QLocale::setDefault(locale);
        EXPECT_EQ(VToStr(QVariant(1.5)), "1" + sep + "5");
        EXPECT_EQ(VToStr(QVariant(-0.25f)), "-0" + sep + "25");
        // Fifteen significant digits hide the binary error in 0.1 + 0.2.
        EXPECT_EQ(VToStr(QVariant(0.1 + 0.2)), "0" + sep + "3");
        EXPECT_EQ(VToStr(QVariant(1000000.0)), "1000000");
        EXPECT_EQ(VToStr(QVariant(0.0001)), "0" + sep + "0001");
        // Very large and very small magnitudes switch to exponent form with a capital E and no
        // padding.
        EXPECT_EQ(VToStr(QVariant(1e20)), "1E20");
        EXPECT_EQ(VToStr(QVariant(-1.5e-7)), "-1" + sep + "5E-7");
        EXPECT_EQ(VToStr(QVariant(1500.0)), "1500");
        // A text is returned as it is, even when it looks like a number.
        EXPECT_EQ(VToStr(QVariant("1.5")), "1.5");
        EXPECT_EQ(VToStr(QVariant(qlonglong(-7))), "-7");
        EXPECT_EQ(VToStr(QVariant(qlonglong(1) << 60)), "1152921504606846976");
        // Either separator reads as a decimal point, and rounding goes to even: 2.5 gives 2 and
        // 3.5 gives 4.
        EXPECT_EQ(VToInt(QVariant("2" + sep + "5")), 2);
        EXPECT_EQ(VToInt(QVariant("3.5")), 4);
    }
    QLocale::setDefault(saved);
}

TEST(StrUtilsValues, TextAndBooleanConversions) {
    // Splits at the first equals sign; with no sign the name is the whole text and the value is
    // empty.
    EXPECT_EQ(NameValuePart("MAIN=DBX", false), "MAIN");
    EXPECT_EQ(NameValuePart("MAIN=DBX", true), "DBX");
    EXPECT_EQ(NameValuePart("A=B=C", false), "A");
    EXPECT_EQ(NameValuePart("A=B=C", true), "B=C");
    EXPECT_EQ(NameValuePart("ABC", false), "ABC");
    EXPECT_EQ(NameValuePart("ABC", true), "");
    EXPECT_EQ(DefaultIfBlank("  ", "d"), "d");
    EXPECT_EQ(DefaultIfBlank(" x ", "d"), " x ");
    // Text is trimmed, a $ prefix reads as hexadecimal, and anything unparsable or empty gives the
    // default.
    EXPECT_EQ(TextToIntDef(" 42 ", -1), 42);
    EXPECT_EQ(TextToIntDef("$FF", -1), 255);
    EXPECT_EQ(TextToIntDef("4x", -1), -1);
    EXPECT_EQ(TextToIntDef("", 7), 7);
    // Only true counts as true and only false as false, in any case and trimmed; 1 and yes fall to
    // the default.
    EXPECT_TRUE(TextToBoolDef(" true ", false));
    EXPECT_FALSE(TextToBoolDef("1", false));
    EXPECT_FALSE(TextToBoolDef("FALSE", true));
    EXPECT_TRUE(TextToBoolDef("yes", true));
    EXPECT_EQ(BoolToText(true), "True");
    EXPECT_EQ(BoolToText(false), "False");
    // Only 1 counts as true; 2 and -1 do not.
    EXPECT_TRUE(IntToBool(1));
    EXPECT_FALSE(IntToBool(2));
    EXPECT_FALSE(IntAsBool(-1));
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(BoolAsInt(false), 0);
}

TEST(StrUtilsValues, VariantConversions) {
    // Empty and null variants and unreadable text give 0, and a real too large for int also gives
    // 0.
    EXPECT_EQ(VToInt(QVariant()), 0);
    EXPECT_EQ(VToInt(QVariant(QMetaType(QMetaType::Int))), 0); // Null
    EXPECT_EQ(VToInt(QVariant("abc")), 0);
    EXPECT_EQ(VToInt(QVariant(" 12 ")), 12);
    EXPECT_EQ(VToInt(QVariant("2.5")), 2);
    EXPECT_EQ(VToInt(QVariant(3.5)), 4);
    EXPECT_EQ(VToInt(QVariant(1e20)), 0);
    EXPECT_EQ(VToInt(QVariant(qlonglong(77))), 77);
    EXPECT_EQ(VToStr(QVariant()), "");
    EXPECT_EQ(VToStr(QVariant(QMetaType(QMetaType::QString))), "");
    EXPECT_EQ(VToStr(QVariant(5)), "5");
    // VToIntStr writes VToInt's result, so unreadable text becomes 0.
    EXPECT_EQ(VToIntStr(QVariant("abc")), "0");
    EXPECT_EQ(VToIntStr(QVariant(-9)), "-9");
}

TEST(StrUtilsValues, ColourNamesAndComputerName) {
    // Names are trimmed and matched regardless of case, and red sits in the low byte, as navy's
    // 0x800000 mapping to QColor(0, 0, 128) shows. Unknown names give 0xFFFFFF.
    EXPECT_EQ(ColorByName(" navy "), 0x800000u);
    EXPECT_EQ(ColorByName("Red"), 0x0000FFu);
    EXPECT_EQ(ColorByName("LtGray"), 0xC0C0C0u);
    EXPECT_EQ(ColorByName("Orange"), 0xFFFFFFu);
    EXPECT_EQ(ColorFromTColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorFromTColor(0x800000), QColor(0, 0, 128));
    // Checks only that some computer name is found.
    EXPECT_FALSE(ReadComputerName().isEmpty());
}
