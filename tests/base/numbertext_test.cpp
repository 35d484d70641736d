// Number texts as users and scripts write them: what a number text may
// hold with one decimal separator, and the program's reading rule (the
// locale's separator, or a point, except a point that may stand for a group
// separator) in a locale of each kind; what every locale the program is
// tested in writes reads back as the number it shows, or not at all.
#include "base/numbertext.h"

#include "base/floattext.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(NumberText, TheLocalesSeparatorOrAPointThatCannotBeAGroupSeparator) {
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
        {u"1.000", 1, 1, {}},           // a thousand or one where the point groups: neither
        {u"-12.345", -12.345, -12.345, {}},
        {u"1.5000", 1.5, 1.5, 1.5},     // no group has four digits
        {u"0.500", 0.5, 0.5, 0.5},      // nor starts with a zero
        {u"1234.567", 1234.567, 1234.567, 1234.567},
        {u"1.500E3", 1500, 1500, 1500}, // nor has an exponent
        {u"2.000000000000", 2, 2, 2},   // as FloatToStr writes
        {u"1,500", {}, 1.5, 1.5},       // a comma is never a group separator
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
    // Separators of their own (the report engine's settings); "" is a point.
    const QString point = QStringLiteral("."), comma = QStringLiteral(","), blank = QStringLiteral(" ");
    EXPECT_EQ(ReadNumber(QStringLiteral("2.5"), comma, blank), 2.5);
    EXPECT_EQ(ReadNumber(QStringLiteral("2,5"), comma, blank), 2.5);
    EXPECT_EQ(ReadNumber(QStringLiteral("2,5"), point, comma), std::nullopt);
    EXPECT_EQ(ReadNumber(QStringLiteral("2.5"), QString(), comma), 2.5);
    EXPECT_EQ(ReadNumber(QStringLiteral("2.500"), comma, blank), 2.5);
    EXPECT_EQ(ReadNumber(QStringLiteral("2.500"), comma, point), std::nullopt);
}

TEST(NumberText, PointsStandWhereGroupsStandInAWholeNumberGroupedByPoints) {
    for (const char* text : {"1.500", "-12.345", " +999.999 ", "1.234.567", "100.000"})
        EXPECT_TRUE(PointsStandWhereGroupsStand(QString::fromLatin1(text))) << text;
    for (const char* text : {"1.5", "1.50", "1.5000", "0.500", "00.500", "1234.567", "1.500E3", "1.500,5", "1,500",
                             ".500", "1.", "1.234.56", "", "-", "1 500", "1.5OO"})
        EXPECT_FALSE(PointsStandWhereGroupsStand(QString::fromLatin1(text))) << text;
}

// The locales the program is tested in (tools/setup): points, commas,
// blanks and Arabic separators, grouping with a point, a comma, a blank.
QList<QLocale> TestedLocales() {
    QList<QLocale> locales{QLocale::c()};
    for (const char* name : {"ru_RU", "de_DE", "it_IT", "uk_UA", "be_BY", "kk_KZ", "en_US", "ar_EG", "fa_IR", "ja_JP"})
        locales << QLocale(QString::fromLatin1(name));
    return locales;
}

// Every form StrExt writes (VToStr's is ffGeneral's), read back in the locale
// that wrote it: the number the text shows (the value rounded as it is
// written there) or no number, never another one. The forms without groups
// always read back.
TEST(NumberText, WhatEachLocaleWritesReadsBackAsTheNumberShownOrNotAtAll) {
    const double values[] = {1234.5, 999999, -1234.5, 1.5, 0.125, 1.234, -12.345, 999.999, 1234567.891,
                             100, 1000, 0, -0.5, 1e20, 5e-13, 123456789012.5};
    struct Form {
        int format, precision, digits;
    };
    const Form forms[] = {{ffGeneral, 15, 0}, {ffExponent, 5, 2}, {ffExponent, 15, 0}, {ffFixed, 15, 0},
                          {ffFixed, 15, 3},   {ffNumber, 15, 0},  {ffNumber, 15, 2},   {ffNumber, 15, 3},
                          {ffNumber, 4, 0},   {ffCurrency, 15, 2}, {ffCurrency, 15, 0}};
    for (const QLocale& locale : TestedLocales()) {
        for (const Form& f : forms) {
            for (double value : values) {
                const QString text = FormatFloat(value, f.format, f.precision, f.digits, locale);
                // The number the text shows: the same form without groups,
                // currency or the locale's separator.
                const int plain = f.format == ffNumber || f.format == ffCurrency ? int(ffFixed) : f.format;
                const std::optional<double> shown =
                    TextToFloat(FormatFloat(value, plain, f.precision, f.digits, QLocale::c()), QStringLiteral("."));
                ASSERT_TRUE(shown.has_value());
                const std::optional<double> read = ReadNumber(text, locale);
                const std::string trace = locale.name().toStdString() + " " + std::to_string(f.format) + " \"" +
                                          text.toStdString() + "\"";
                if (read) {
                    EXPECT_EQ(*read, *shown) << trace;
                }
                if (f.format == ffGeneral || f.format == ffExponent || f.format == ffFixed) {
                    EXPECT_TRUE(read.has_value()) << trace;
                }
            }
        }
    }
}

// The texts that always have a point (FloatToStr's twelve decimals, Str's
// and a number field's decimals, GetFieldAsString's and the ini files'
// shortest forms), read back in every locale: by the rule of the texts
// scripts hand over, the number or, where the point groups and the text has
// a grouped shape, no number; by the rule of files whose numbers always have
// a point, always the number.
TEST(NumberText, PointTextsReadBackAsTheirNumberOrNotAtAllAndAlwaysFromAFile) {
    const double values[] = {1.5, 1.234, -12.345, 999.999, 1234.5, 0.125, 100.1, 2, 1e20, 5e-13};
    for (const QLocale& locale : TestedLocales()) {
        const bool pointGroups = locale.groupSeparator() == QStringLiteral(".");
        for (double value : values) {
            for (const QString& text : {QString::number(value, 'f', 12), QString::number(value, 'f', 3),
                                        QString::number(value, 'f', 2), QString::number(value, 'g', 17),
                                        QString::number(value, 'g', 15)}) {
                const std::string trace = locale.name().toStdString() + " \"" + text.toStdString() + "\"";
                const double number = *TextToFloat(text, QStringLiteral("."));
                const std::optional<double> read = ReadNumber(text, locale);
                if (pointGroups && PointsStandWhereGroupsStand(text))
                    EXPECT_EQ(read, std::nullopt) << trace;
                else
                    EXPECT_EQ(read, number) << trace;
                EXPECT_EQ(ReadPointNumber(text, locale), number) << trace;
            }
        }
        // A file's text in the locale's own separator reads too; a grouped one never.
        EXPECT_EQ(ReadPointNumber(QStringLiteral("2") + DecimalSeparator(locale) + QStringLiteral("5"), locale), 2.5);
        EXPECT_EQ(ReadPointNumber(FormatFloat(1234567.25, ffNumber, 15, 2, locale), locale), std::nullopt);
    }
}

// Why a text is refused: its own words, and where the point may group, that.
TEST(NumberText, TheRefusalSaysWhenThePointMayStandForAGroupSeparator) {
    const QLocale german(QStringLiteral("de_DE")), russian(QStringLiteral("ru_RU"));
    EXPECT_EQ(NotANumberMessage(QStringLiteral("x"), german), QStringLiteral("'x' не является вещественным числом"));
    EXPECT_EQ(NotANumberMessage(QStringLiteral("1 000"), russian),
              QStringLiteral("'1 000' не является вещественным числом"));
    EXPECT_EQ(NotANumberMessage(QStringLiteral("1.235"), german),
              QStringLiteral("'1.235' не является вещественным числом: неясно, разделяет точка разряды или дробную часть"));
    EXPECT_EQ(NotANumberMessage(QStringLiteral("1.235"), russian),
              QStringLiteral("'1.235' не является вещественным числом"));
}

} // namespace
} // namespace tamsel::base
