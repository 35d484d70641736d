// The database items of the parameter dialog, driven by a script and by
// key events as a user drives them: a list item chosen by F2, two typed
// letters and Enter; a check list of three; the ordered frame reordered by
// Ctrl+Up and extended; the grid picker filtered with an apostrophe; Esc
// keeping a value; and the slots the items hold.
#include "pickersfixture.h"

#include "data/sqlobject.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"
#include "workbench/mxpickers.h"
#include "workbench/mxselectorder.h"
#include "workbench/selectlistfm.h"
#include "workbench/spronefm.h"
#include "workbench/userdlgfm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace tamsel;
using namespace tamsel::workbench;

namespace {

// Each test gets a fresh parameter dialog, built after the base fixture is set up and destroyed
// before it is torn down, so the dialog and its items never outlive the fixture's environment.
class DialogPickers : public test::PickerTest {
protected:
    void SetUp() override {
        test::PickerTest::SetUp();
        dialog = std::make_unique<TUserDlgFm>();
    }
    void TearDown() override {
        dialog.reset();
        test::PickerTest::TearDown();
    }
    // Casts the dialog item's object at `index` without a check, so the index must match the order
    // in which the script added the items (here 0 list, 1 check list, 2 grid, 3 ordered frame).
    template <class W> W* control(int index) const { return static_cast<W*>(dialog->Item(index)->Obj.data()); }
    // F2 in a control's key widget, act in the picker that opens.
    template <class F> void f2(QWidget* keys, std::function<void(F*)> act) {
        // The driver is registered before F2 is pressed, so it is already waiting when the picker
        // shows modally and can act on it.
        test::WhenModal([act](QWidget* modal) { act(static_cast<F*>(modal)); });
        keys->setFocus();
        QTest::keyClick(keys, Qt::Key_F2);
    }
    std::unique_ptr<TUserDlgFm> dialog;
};

// Adds four items in the order `control<>` relies on and presets the grid to ID 3 ("Петров Пётр").
// Each run of EnterOnChange appends EnterChOb, the index of the changed item, to `changes`, which
// is logged after OK with each item's value and names.
const char* const kScript = R"(
uses ENTERDLG, LOG;
var one, more, grid, seq: integer;
    changes: string;
procedure EnterOnChange;
begin
  changes := changes + ' ' + IntToStr(EnterChOb);
end;
begin
  EnterInit;
  EnterSetCaption('Клиенты');
  one := EnterAddSQLList('Client', 220, 'Клиент');
  EnterSetSQLProp(one, 0, 'select ID, NAME from CLIENTS order by NAME', 'NAME', 'ID');
  more := EnterAddSQLCheckList('Clients', 260, 'Рассылка');
  EnterSetSQLProp(more, 0, 'select ID, NAME from CLIENTS where ID is not null order by ID', 'NAME', 'ID');
  grid := EnterAddSQLGridList('Ref', 220, 'Из справочника');
  EnterSetSQLProp(grid, 0, 'select ID, NAME, CITY from CLIENTS where 1 = 1 #FILTER order by NAME', 'NAME', 'ID');
  EnterSetSQLGridCol(grid, 'Клиент=NAME,Город=CITY');
  EnterSetSQLGridFilter(grid, '"Имя содержит=and NAME like ''%#TEXT%''"');
  EnterSetFilterName(grid, 0);
  EnterSetValue(grid, '3');
  EnterSetNameText(grid, 'Петров Пётр');
  seq := EnterAddSQLCheckOrderList('Order', 260, 110, 'Порядок');
  EnterSetSQLProp(seq, 0, 'select ID, NAME from CLIENTS where ID is not null order by ID', 'NAME', 'ID');
  EnterSetPropObj(seq, 'EmptyText', '<пусто>');
  changes := '';
  if EnterStart(one) then begin
    WriteLog('one [' + EnterGetValue(one) + '] [' + EnterGetNameText(one) + ']');
    WriteLog('more [' + EnterGetValue(more) + '] [' + EnterGetNameText(more) + ']');
    WriteLog('grid [' + EnterGetValue(grid) + '] [' + EnterGetNameText(grid) + ']');
    WriteLog('order [' + EnterGetValue(seq) + '] [' + EnterGetNameText(seq) + ']');
    WriteLog('changes' + changes);
  end else
    WriteLog('cancelled');
end.)";

} // namespace

// The driver must be registered before `run()`, because EnterStart shows the dialog modally and
// the test acts only from inside it.
TEST_F(DialogPickers, AUserPicksWithTheKeyboard) {
    test::WhenModal([this](QWidget* modal) {
        // An assertion inside the driver only returns from the lambda; the script still runs to
        // its end.
        ASSERT_EQ(modal, dialog.get());
        // List: F2, two letters, Enter.
        auto* one = control<TMxEnterOne>(0);
        EXPECT_TRUE(one->EditName()->hasFocus());
        f2<TMxSelectOneFm>(one->EditName(), [](TMxSelectOneFm* p) {
            EXPECT_EQ(p->objectName(), "CLIENT_Spr");
            test::TypeText(p->CheckListBox1, "си");
            QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
        });
        EXPECT_EQ(one->EditName()->text(), "Сидорова Анна");

        // Check list: three checked with Space.
        auto* more = control<TMxEnterMore>(1);
        f2<TMxSelectMoreFm>(more->EditName(), [](TMxSelectMoreFm* p) {
            // The check list's rows are ordered by ID, so rows 0, 1 and 3 are IDs 1, 2 and 4,
            // which gives "more [1,2,4]".
            for (int row : {0, 1, 3}) {
                p->SetCurrentIndex(row);
                QTest::keyClick(p->CheckListBox1, Qt::Key_Space);
            }
            QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
        });

        // Grid: the filter line starts with the shown name; a text with an
        // apostrophe instead, into the grid, Enter.
        auto* grid = control<TMxEnterOneGrid>(2);
        f2<TSprOneFm>(grid->EditName(), [](TSprOneFm* p) {
            EXPECT_EQ(p->Edit1->text(), "Петров Пётр");
            p->Edit1->clear();
            // Tab leaves the filter line, which loads the grid; the apostrophe must stay part of
            // the text, leaving exactly one row.
            test::TypeText(p->Edit1, "О'Брай");
            QTest::keyClick(p->Edit1, Qt::Key_Tab);
            EXPECT_EQ(p->CopyDataSet()->recordCount(), 1);
            QTest::keyClick(p->DBGrid1, Qt::Key_Return);
        });
        EXPECT_EQ(grid->EditName()->text(), "О'Брайен Патрик");
        // Esc keeps it.
        f2<TSprOneFm>(grid->EditName(), [](TSprOneFm* p) {
            p->DBGrid1->setFocus();
            QTest::keyClick(p->DBGrid1, Qt::Key_Down);
            QTest::keyClick(p->DBGrid1, Qt::Key_Escape);
        });
        EXPECT_EQ(grid->EditName()->text(), "О'Брайен Патрик");

        // Ordered frame: A, B, C; C to the top with Ctrl+Up; then D added.
        auto* order = control<TMxSelectMoreOrder>(3);
        auto check = [](std::initializer_list<int> rows) {
            return [rows](TMxSelectMoreFm* p) {
                for (int row : rows)
                    p->SetChecked(row, true);
                QTest::keyClick(p->CheckListBox1, Qt::Key_Return);
            };
        };
        // Rows 0 to 2 are IDs 1, 2 and 3. Two Ctrl+Up presses on row 2 give 3, 1, 2, and checking
        // row 4 (ID 5) appends it, which gives "order [3,1,2,5]".
        f2<TMxSelectMoreFm>(order->ListBox1, check({0, 1, 2}));
        order->ListBox1->setCurrentRow(2);
        QTest::keyClick(order->ListBox1, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(order->ListBox1, Qt::Key_Up, Qt::ControlModifier);
        f2<TMxSelectMoreFm>(order->ListBox1, check({4}));

        // OK closes the dialog; if it stayed open, the driver would report that and close it, and
        // the script would log "cancelled".
        dialog->OkBt->click();
    });
    run(QString::fromUtf8(kScript));
    // In "changes", items 0, 1 and 2 each change once. Item 3 changes four times: the first check,
    // the two moves and the addition.
    EXPECT_EQ(output(), (QStringList{
                            "one [4] [Сидорова Анна]",
                            "more [1,2,4] [\"Иванов Иван\",\"Иваненко Олег\",\"Сидорова Анна\"]",
                            "grid [5] [О'Брайен Патрик]",
                            "order [3,1,2,5] [\"Петров Пётр\",\"Иванов Иван\",\"Иваненко Олег\",\"О'Брайен Патрик\"]",
                            "changes 0 1 2 3 3 3 3",
                        }));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// Each SQL item takes the next free slot, so the other handles show which slots the dialog still
// holds.
TEST_F(DialogPickers, TheDialogHoldsSlotsOnlyWhileItsItemsLive) {
    run(R"(
uses ENTERDLG, LOG, SQLDATASET;
var i, h, g: integer;
begin
  EnterInit;
  EnterAddSQLList('A', 100, 'A');
  EnterAddSQLCheckList('B', 100, 'B');
  g := EnterAddSQLGridList('C', 100, 'C');
  EnterAddSQLTreeList('D', 100, 'D');
  EnterAddSQLCheckOrderList('E', 100, 60, 'E');
  EnterCreateObj('F', 2);
  for i := 0 to EnterGetObjCount - 1 do
    WriteLog(IntToStr(i) + ' ' + EnterGetPropObj(i, 'SQLINDEX'));
  h := CreateSQL(0, 0, '');
  WriteLog('next free ' + IntToStr(h));
  FreeSQL(h);
  EnterInit;
  h := CreateSQL(0, 0, '');
  WriteLog('after init ' + IntToStr(h));
  FreeSQL(h);
end.)");
    // The tree list (3) reports -1 and the other five items take slots 0 to 4, so the first free
    // handle is 5. After EnterInit the items are gone and handle 0 is free again.
    EXPECT_EQ(output(), (QStringList{"0 0", "1 1", "2 2", "3 -1", "4 3", "5 4", "next free 5", "after init 0"}));
}
