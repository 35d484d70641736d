// The list picker windows over the clients table: entries and their ids,
// the current index, type-ahead, the result of OK and of Esc, check marks.
#include "pickersfixture.h"

#include "data/messagebox.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "support/deadline.h"
#include "workbench/selectlistfm.h"

#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace tamsel;
using workbench::TMxSelectMoreFm;
using workbench::TMxSelectOneFm;

namespace {

class SelectList : public test::PickerTest {
protected:
    void SetUp() override {
        test::PickerTest::SetUp();
        sql = data::CreateSQL(0, 0, QString(), false);
        ASSERT_GE(sql, 0);
        data::SetSQLText(sql, "select ID, NAME from CLIENTS order by NAME", false);
        data::SQLOpen(sql);
    }
    void TearDown() override {
        data::FreeSQL(sql);
        test::PickerTest::TearDown();
    }
    // Fills a picker from the first record, as its owner does.
    template <class F> void load(F* picker) {
        picker->SetSourceDataSet(&data::SQLObjectOf(sql).DataSet);
        data::SQLObjectOf(sql).DataSet.first();
        picker->LoadNewAExecute();
    }
    static QStringList texts(const workbench::TMxSelectListFm* picker) {
        QStringList out;
        for (int i = 0; i < picker->EntryCount(); ++i)
            out << picker->CheckListBox1->item(i)->text();
        return out;
    }
    int sql = -1;
};

// Shows the picker modally and lets act work in it; exec's result.
template <class F> int pick(F* picker, const std::function<void(F*)>& act) {
    int result = -1;
    test::WhenModal([&](QWidget*) { act(picker); });
    result = picker->exec();
    return result;
}

} // namespace

TEST_F(SelectList, EntriesCarryTheirIdsAndANullIdStaysNull) {
    TMxSelectOneFm picker;
    load(&picker);
    EXPECT_EQ(texts(&picker), QStringList({"Без кода", "Иваненко Олег", "Иванов Иван", "О'Брайен Патрик",
                                           "Петров Пётр", "Сидорова Анна"}));
    EXPECT_FALSE(picker.EntryId(0).isValid());
    EXPECT_EQ(picker.EntryId(2), QVariant("1"));
    EXPECT_EQ(picker.Selection(), 0); // the current index starts at 0

    // Choosing the entry without an id gives a Null id and its name, not
    // the text "null".
    EXPECT_EQ(pick<TMxSelectOneFm>(&picker, [](TMxSelectOneFm* p) { QTest::keyClick(p->CheckListBox1, Qt::Key_Return); }),
              data::mrOk);
    EXPECT_FALSE(picker.ChosenId.isValid());
    EXPECT_EQ(picker.ChosenName, QVariant("Без кода"));

    // OK without a selection: both Null.
    EXPECT_EQ(pick<TMxSelectOneFm>(&picker, [](TMxSelectOneFm* p) {
                  p->SetCurrentIndex(-1);
                  QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
              }),
              data::mrOk);
    EXPECT_TRUE(picker.ChosenName.isNull());

    // A field the dataset lacks fails the load and keeps the list.
    picker.FieldName = "NOSUCH";
    data::SQLObjectOf(sql).DataSet.first();
    EXPECT_THROW(picker.LoadNewAExecute(), std::exception);
    EXPECT_EQ(picker.EntryCount(), 6);
}

TEST_F(SelectList, CurrentIndexAtAndBeyondTheCount) {
    TMxSelectOneFm picker;
    load(&picker);
    struct Case {
        int index, selection;
    } cases[] = {{3, 3}, {6, -1}, {7, 5}, {40, 5}, {-1, -1}, {0, 0}};
    for (const Case& c : cases) {
        picker.SetCurrentIndex(c.index);
        EXPECT_EQ(picker.Selection(), c.selection) << c.index;
        EXPECT_EQ(picker.CurrentIndex(), c.index);
    }
    picker.SetCurrentIndex(0);
    EXPECT_FALSE(picker.FirstA->isEnabled());
    EXPECT_TRUE(picker.LastA->isEnabled());
    picker.LastA->trigger();
    EXPECT_EQ(picker.Selection(), 5);
    EXPECT_FALSE(picker.LastA->isEnabled());
}

TEST_F(SelectList, TypeAheadFindsFromTheSelectionThenFromTheTop) {
    TMxSelectOneFm picker;
    load(&picker);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker, tamsel::test::kDeadlineMs));
    QListWidget* list = picker.CheckListBox1;
    list->setFocus();
    // Two letters in quick succession, any letter case.
    test::TypeText(list, "пЕ");
    EXPECT_EQ(picker.Selection(), 4);
    EXPECT_EQ(picker.SearchText, "пЕ");
    EXPECT_EQ(picker.StatusText(), "пЕ");
    EXPECT_TRUE(picker.Timer1->isActive());
    // After the pause a new text starts; nothing after the selection starts
    // with it, so the search goes on from the top.
    picker.SearchTimeout();
    EXPECT_EQ(picker.StatusText(), "");
    test::TypeText(list, "и");
    EXPECT_EQ(picker.Selection(), 1);
    test::TypeText(list, "вано");
    EXPECT_EQ(picker.Selection(), 2);
    test::TypeText(list, "щ"); // matches nothing: the selection stays
    EXPECT_EQ(picker.Selection(), 2);
    // Without a selection the text is collected but nothing is searched.
    picker.SearchTimeout();
    picker.SetCurrentIndex(-1);
    test::TypeText(list, "си");
    EXPECT_EQ(picker.Selection(), -1);
    EXPECT_EQ(picker.StatusText(), "си");
    picker.close();
}

TEST_F(SelectList, EscapeAndTheCloseBoxKeepTheChosenValues) {
    TMxSelectOneFm picker;
    load(&picker);
    ASSERT_EQ(pick<TMxSelectOneFm>(&picker, [](TMxSelectOneFm* p) {
                  p->SetCurrentIndex(2);
                  QTest::keyClick(p->CheckListBox1, Qt::Key_Return, Qt::ControlModifier);
              }),
              data::mrOk);
    EXPECT_EQ(picker.ChosenId, QVariant("1"));
    EXPECT_EQ(pick<TMxSelectOneFm>(&picker, [](TMxSelectOneFm* p) {
                  p->SetCurrentIndex(4);
                  QTest::keyClick(p->CheckListBox1, Qt::Key_Escape);
              }),
              data::mrCancel);
    // An OK of an earlier opening does not make a later close an OK.
    EXPECT_EQ(pick<TMxSelectOneFm>(&picker, [](TMxSelectOneFm* p) { p->close(); }), data::mrCancel);
    EXPECT_EQ(picker.ChosenId, QVariant("1"));
    EXPECT_EQ(picker.ChosenName, QVariant("Иванов Иван"));
}

TEST_F(SelectList, CheckMarksFollowTheChosenIdsAlsoForRepeatedIds) {
    exec("insert into CLIENTS (ID, NAME) values (3, 'Петров-второй')");
    data::SQLClose(sql);
    data::SQLOpen(sql);
    TMxSelectMoreFm picker;
    picker.ChosenIds = {"3", "5"};
    load(&picker);
    QStringList checked;
    for (int i = 0; i < picker.EntryCount(); ++i)
        if (picker.IsChecked(i))
            checked << picker.CheckListBox1->item(i)->text();
    EXPECT_EQ(checked, QStringList({"О'Брайен Патрик", "Петров Пётр", "Петров-второй"}));

    // Space toggles the selected entry, Enter takes the checks in list order.
    EXPECT_EQ(pick<TMxSelectMoreFm>(&picker, [](TMxSelectMoreFm* p) {
                  p->SetCurrentIndex(5);
                  QTest::keyClick(p->CheckListBox1, Qt::Key_Space); // Петров-второй off
                  p->SetCurrentIndex(1);
                  QTest::keyClick(p->CheckListBox1, Qt::Key_Space); // Иваненко on
                  QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
              }),
              data::mrOk);
    EXPECT_EQ(picker.ChosenIds, QStringList({"2", "5", "3"}));
    EXPECT_EQ(picker.ChosenNames, QStringList({"Иваненко Олег", "О'Брайен Патрик", "Петров Пётр"}));

    // Esc keeps them; OK with nothing checked empties them.
    EXPECT_EQ(pick<TMxSelectMoreFm>(&picker, [](TMxSelectMoreFm* p) {
                  p->CheckAllA->trigger();
                  QTest::keyClick(p->CheckListBox1, Qt::Key_Escape);
              }),
              data::mrCancel);
    EXPECT_EQ(picker.ChosenIds.size(), 3);
    EXPECT_EQ(pick<TMxSelectMoreFm>(&picker, [](TMxSelectMoreFm* p) {
                  p->UnCheckAllA->trigger();
                  QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
              }),
              data::mrOk);
    EXPECT_TRUE(picker.ChosenIds.isEmpty());
    EXPECT_TRUE(picker.ChosenNames.isEmpty());
}

TEST_F(SelectList, RefreshKeepsChecksAndSelectionAndSeesNewRows) {
    TMxSelectMoreFm picker;
    load(&picker);
    picker.SetChecked(3, true);
    picker.SetCurrentIndex(4);
    exec("insert into CLIENTS (ID, NAME) values (9, 'Абрамов Юрий')");
    picker.RefreshA->trigger();
    EXPECT_EQ(picker.EntryCount(), 7);
    EXPECT_EQ(picker.CheckListBox1->item(0)->text(), "Абрамов Юрий");
    EXPECT_EQ(picker.Selection(), 4);
    EXPECT_EQ(picker.ChosenIds, QStringList({"5"}));
    EXPECT_TRUE(picker.IsChecked(4)); // О'Брайен, one place down
}

TEST_F(SelectList, ASourceFreedElsewhereIsForgotten) {
    TMxSelectOneFm picker;
    load(&picker);
    data::FreeSQL(sql);
    EXPECT_EQ(picker.SourceDataSet(), nullptr);
    picker.RefreshA->trigger(); // nothing to read: the list stays
    EXPECT_EQ(picker.EntryCount(), 6);
}
