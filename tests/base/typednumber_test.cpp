// Numbers as users type them: the decimal and group separators of a locale
// (a blank-grouping locale takes all three blanks), groups of three only,
// what is unfinished and what is wrong, and the point the edit writes.
#include "base/typednumber.h"

#include <gtest/gtest.h>

using namespace tamsel::base;

namespace {

struct Case {
    const char* locale;
    const char16_t* text;
    int maxDecimals;
    TTypedState state;
    const char* plain; // the digits read; checked for numbers and unfinished texts
};

const char* StateName(TTypedState s) {
    switch (s) {
    case TTypedState::Number: return "number";
    case TTypedState::Unfinished: return "unfinished";
    default: return "wrong";
    }
}

} // namespace

TEST(TypedNumber, SeparatorsGroupsAndStatesFollowTheLocale) {
    using enum TTypedState;
    const Case cases[] = {
        // Russian: the decimal comma or a point; a space, the no-break space
        // and the narrow no-break space group.
        {"ru_RU", u"1 000,5", -1, Number, "1000.5"},
        {"ru_RU", u"1\u00A0000,5", -1, Number, "1000.5"},
        {"ru_RU", u"-1\u202F234 567.25", -1, Number, "-1234567.25"},
        {"ru_RU", u" 12 345", -1, Wrong, ""},
        {"ru_RU", u"1,000", -1, Number, "1.000"},
        {"ru_RU", u"1 00", -1, Unfinished, "100"},
        {"ru_RU", u"12.5", -1, Number, "12.5"},
        {"ru_RU", u"1 ", -1, Unfinished, "1"},
        {"ru_RU", u"1 0000", -1, Wrong, ""},
        {"ru_RU", u"1000 000", -1, Wrong, ""},
        {"ru_RU", u"1 ,5", -1, Wrong, ""},
        {"ru_RU", u"1  000", -1, Wrong, ""},
        {"ru_RU", u"1,5 0", -1, Wrong, ""},
        {"ru_RU", u"1.000,5", -1, Wrong, ""},
        {"ru_RU", u"1,234", 2, Wrong, ""},
        {"ru_RU", u"1,5", 0, Wrong, ""},
        {"ru_RU", u"1e5", -1, Wrong, ""},
        {"ru_RU", u"-", -1, Unfinished, "-"},
        {"ru_RU", u",", -1, Unfinished, "."},
        {"ru_RU", u"", -1, Unfinished, ""},
        // C: the point is the decimal separator, the comma groups; a blank
        // is no separator there.
        {"C", u"1,000.5", -1, Number, "1000.5"},
        {"C", u"1,234,567", -1, Number, "1234567"},
        {"C", u"12,5", -1, Unfinished, "12.5"},
        {"C", u"1 000", -1, Wrong, ""},
        {"C", u"1 ", -1, Wrong, ""},
        {"C", u"1,000,5", -1, Unfinished, "1000.5"},
        // German: the point groups, so it is no decimal separator.
        {"de_DE", u"1.000,5", -1, Number, "1000.5"},
        {"de_DE", u"1.5", -1, Unfinished, "1.5"},
        {"de_DE", u"1.000.5", -1, Unfinished, "1000.5"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(std::string(c.locale) + " '" + text.toStdString() + "'");
        const TTypedNumber n = ReadTypedNumber(text, TypedNumberSeparators(QLocale(QString::fromLatin1(c.locale))),
                                               c.maxDecimals);
        EXPECT_STREQ(StateName(n.State), StateName(c.state));
        if (c.state != Wrong)
            EXPECT_EQ(n.Plain, QString::fromLatin1(c.plain));
        else
            EXPECT_FALSE(n.Value().has_value());
    }
}

TEST(TypedNumber, ValuesAndTheWrittenPoint) {
    const TNumberSeparators russian = TypedNumberSeparators(QLocale(QStringLiteral("ru_RU")));
    EXPECT_EQ(ReadTypedNumber(QStringLiteral("1 000,5"), russian).Value(), 1000.5);
    EXPECT_EQ(ReadTypedNumber(QStringLiteral("1 00"), russian).Value(), 100);
    EXPECT_FALSE(ReadTypedNumber(QStringLiteral("-"), russian).Value().has_value());
    EXPECT_FALSE(ReadTypedNumber(QString(), russian).Value().has_value());
    // The edit shows the locale's own separator.
    EXPECT_EQ(WrittenDecimalPoint(russian), u',');
    EXPECT_EQ(WrittenDecimalPoint(TypedNumberSeparators(QLocale::c())), u'.');
    EXPECT_EQ(WrittenDecimalPoint(TypedNumberSeparators(QLocale(QStringLiteral("de_DE")))), u',');
}
