// The numeric edit: what typing accepts under its decimals and maximum and
// the locale's separators, and how the text is written once editing ends.
#include "platform/widgets/numedit.h"

#include "support/widgets/keys.h"

#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

using tamsel::widgets::TPBNumEdit;

namespace {

// A number as the edit shows it under the process's locale: its own decimal
// separator.
QString Shown(const char* withPoint) {
    return QString::fromUtf8(withPoint).replace(u'.', QLocale().decimalPoint());
}

} // namespace

TEST(NumEdit, TypingFollowsDecimalsAndMaximumAndEndsFormatted) {
    struct Case {
        int decimals;
        double max;
        const char* typed;
        const char* whileTyping;
        const char* afterEditing;
        double value;
    };
    const Case cases[] = {
        {0, 0, "123", "123", "123", 123},
        {0, 0, "12.5", "125", "125", 125},        // no separator without decimals
        {0, 0, "-1", "-1", "-1", -1},
        {0, 0, "1-2a", "12", "12", 12},
        {2, 0, "12.5", "12.5", "12.50", 12.5},
        {2, 0, "3.14159", "3.14", "3.14", 3.14},  // at most two decimals
        {2, 1000, "1500", "150", "150.00", 150},  // 1500 would exceed the maximum
        {2, 1000, "-999.99", "-999.99", "-999.99", -999.99},
        {0, 0, "-", "-", "", 0},                  // no number: empty
        {0, 0, "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TPBNumEdit edit;
        edit.SetDecimals(c.decimals);
        edit.SetMaxValue(c.max);
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.whileTyping));
        emit edit.editingFinished();
        EXPECT_EQ(edit.text(), Shown(c.afterEditing));
        EXPECT_DOUBLE_EQ(edit.Value(), c.value);
    }
}

TEST(NumEdit, SetValueFormatsAndClampsAndTheTextIsRightAligned) {
    TPBNumEdit edit;
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.SetDecimals(1);
    edit.SetValue(2.26);
    EXPECT_EQ(edit.text(), Shown("2.3"));
    edit.SetMaxValue(100);
    edit.SetValue(250);
    EXPECT_EQ(edit.text(), Shown("100.0"));
    edit.SetDecimals(0);
    EXPECT_EQ(edit.text(), "100");
    EXPECT_EQ(edit.AsInteger(), 100);
}

// Under a locale set for the test: typed key by key (the blanks too), the
// text while typing, after editing and the value.
TEST(NumEdit, TypingFollowsTheLocalesSeparators) {
    struct Case {
        const char* locale;
        const char16_t* typed;
        double max;
        const char16_t* whileTyping;
        const char* afterEditing;
        double value;
    };
    const Case cases[] = {
        {"ru_RU", u"1 000,5", 0, u"1 000,5", "1000,50", 1000.5},
        {"ru_RU", u"1\u00A0000,5", 0, u"1\u00A0000,5", "1000,50", 1000.5},
        {"ru_RU", u"1\u202F000.5", 0, u"1\u202F000.5", "1000,50", 1000.5},
        {"ru_RU", u"12,5", 0, u"12,5", "12,50", 12.5},
        {"ru_RU", u"1 0000", 0, u"1 000", "1000,00", 1000},      // a fourth digit in a group is refused
        {"ru_RU", u"1 5000", 2000, u"1 500", "1500,00", 1500},   // so is a group past the maximum
        {"ru_RU", u"1 00", 0, u"1 00", "100,00", 100},           // a short group counts its digits
        {"C", u"1,000.5", 0, u"1,000.5", "1000.50", 1000.5},
        {"C", u"1 000.5", 0, u"1000.5", "1000.50", 1000.5},      // a blank groups nothing there
        {"C", u"1000,5", 0, u"10005", "10005.00", 10005},        // a comma after four digits is refused
        {"C", u"12,5", 0, u"12,5", "12.50", 12.5},               // a short group after a comma: decimals
        {"de_DE", u"1.000,5", 0, u"1.000,5", "1000,50", 1000.5},
        {"de_DE", u"1.5", 0, u"1.5", "1,50", 1.5},               // likewise after a point
    };
    const QLocale previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " '" + QString::fromUtf16(c.typed).toStdString() + "'");
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        TPBNumEdit edit;
        edit.SetDecimals(2);
        edit.SetMaxValue(c.max);
        tamsel::test::TypeText(&edit, QString::fromUtf16(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf16(c.whileTyping));
        EXPECT_DOUBLE_EQ(edit.Value(), c.value);
        // Editing ends as it does when the focus leaves.
        QTest::keyClick(&edit, Qt::Key_Return);
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.afterEditing));
        EXPECT_DOUBLE_EQ(edit.Value(), c.value);
    }
    QLocale::setDefault(previous);
}
