// The numeric edit: what typing accepts under its decimals and maximum,
// and how the text is written once editing ends.
#include "platform/widgets/numedit.h"

#include <QTest>
#include <gtest/gtest.h>

using tamsel::widgets::TPBNumEdit;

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
        {2, 0, "12,5", "12,5", "12.50", 12.5},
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
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.afterEditing));
        EXPECT_DOUBLE_EQ(edit.Value(), c.value);
    }
}

TEST(NumEdit, SetValueFormatsAndClampsAndTheTextIsRightAligned) {
    TPBNumEdit edit;
    EXPECT_TRUE(edit.alignment() & Qt::AlignRight);
    edit.SetDecimals(1);
    edit.SetValue(2.26);
    EXPECT_EQ(edit.text(), "2.3");
    edit.SetMaxValue(100);
    edit.SetValue(250);
    EXPECT_EQ(edit.text(), "100.0");
    edit.SetDecimals(0);
    EXPECT_EQ(edit.text(), "100");
    EXPECT_EQ(edit.AsInteger(), 100);
}
