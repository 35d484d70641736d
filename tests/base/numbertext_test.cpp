// Number texts as users and scripts write them: what a number text may
// hold with one decimal separator, and the program's reading rule (the
// locale's separator, or a point, whatever the locale groups digits with)
// in a locale of each kind.
#include "base/numbertext.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace tamsel::base {
namespace {

TEST(NumberText, ANumberIsSignDigitsTheSeparatorAndAnExponent) {
    struct Case { const char16_t* text; double value; };
    const Case point[] = {
        {u"12.5", 12.5}, {u" -1.5E3 ", -1500}, {u"+.5", 0.5}, {u"5.", 5}, {u"1e-5", 1e-5},
        {u"2E+2", 200}, {u"007", 7}, {u"0.1", 0.1}, {u"1E-400", 0},
        {u"1.7976931348623157E308", std::numeric_limits<double>::max()},
    };
    for (const Case& c : point) {
        const auto v = TextToFloat(QString::fromUtf16(c.text), u"."_qs);
        ASSERT_TRUE(v.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(*v, c.value) << QString::fromUtf16(c.text).toStdString();
    }
    const auto comma = TextToFloat(u"-0,25e1"_qs, u","_qs);
    ASSERT_TRUE(comma.has_value());
    EXPECT_EQ(*comma, -2.5);
    EXPECT_EQ(TextToFloat(u"1,500"_qs, u","_qs).value_or(0), 1.5);
}

TEST(NumberText, AnythingElseIsNoNumber) {
    // Group separators, the other locale's separator, words, other digits,
    // a lone sign or point, an exponent without digits, an overflow.
    const char16_t* point[] = {u"1,500", u"1 000", u"1.5.2", u"", u"  ", u"+", u".", u"-.", u"1E", u"1E+",
                               u"E5", u"INF", u"nan", u"0x10", u"1.5x", u"--1", u"1_000", u"\u0661\u0662",
                               u"1E400", u"1 .5"};
    for (const char16_t* text : point)
        EXPECT_FALSE(TextToFloat(QString::fromUtf16(text), u"."_qs).has_value()) << QString::fromUtf16(text).toStdString();
    const char16_t* comma[] = {u"1.5", u"1 000,5", u"1\u00A0000,5", u"1.000,5", u"1,5,0"};
    for (const char16_t* text : comma)
        EXPECT_FALSE(TextToFloat(QString::fromUtf16(text), u","_qs).has_value()) << QString::fromUtf16(text).toStdString();
}

TEST(NumberText, TheLocalesSeparatorOrAPointWhateverTheLocaleGroupsWith) {
    const QLocale c = QLocale::c();                                // "." decimal, "," groups
    const QLocale russian(QLocale::Russian, QLocale::Russia);     // "," decimal, no-break space groups
    const QLocale german(QLocale::German, QLocale::Germany);      // "," decimal, "." groups
    ASSERT_EQ(russian.decimalPoint(), QStringLiteral(","));
    ASSERT_EQ(german.groupSeparator(), QStringLiteral("."));
    struct Case {
        const char16_t* text;
        std::optional<double> c, russian, german;
    };
    const Case cases[] = {
        {u"1.5", 1.5, 1.5, 1.5},
        {u"1,5", {}, 1.5, 1.5},
        {u" -2.5E1 ", -25, -25, -25},
        {u"-0,25e1", {}, -2.5, -2.5},
        {u"1e+20", 1e20, 1e20, 1e20},
        {u"1.000", 1, 1, 1},           // a point is never a group separator
        {u"2.000000000000", 2, 2, 2},  // as FloatToStr writes
        {u"1,500", {}, 1.5, 1.5},      // nor is a comma
        {u"1 000,5", {}, {}, {}},
        {u"1\u00A0000,5", {}, {}, {}},
        {u"1.000,5", {}, {}, {}},
        {u"1,5.0", {}, {}, {}},
        {u"", {}, {}, {}},
    };
    for (const Case& k : cases) {
        const QString text = QString::fromUtf16(k.text);
        EXPECT_EQ(ReadNumber(text, c), k.c) << "C: " << text.toStdString();
        EXPECT_EQ(ReadNumber(text, russian), k.russian) << "ru: " << text.toStdString();
        EXPECT_EQ(ReadNumber(text, german), k.german) << "de: " << text.toStdString();
    }
    // A separator of its own (the report engine's settings); "" is a point.
    EXPECT_EQ(ReadNumber(QStringLiteral("2.5"), QStringLiteral(",")), 2.5);
    EXPECT_EQ(ReadNumber(QStringLiteral("2,5"), QStringLiteral(",")), 2.5);
    EXPECT_EQ(ReadNumber(QStringLiteral("2,5"), QStringLiteral(".")), std::nullopt);
    EXPECT_EQ(ReadNumber(QStringLiteral("2.5"), QString()), 2.5);
}

} // namespace
} // namespace tamsel::base
