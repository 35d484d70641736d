// The designer window driven by keys: the shortcuts of the tab shown, the
// edits bound to the current row, moving layout items, and the closing
// question.
#include "designerfixture.h"

#include "data/messagebox.h"
#include "olap/dialogs/cubedesignertreeedfm.h"
#include "olap/grid/xpcontrols.h"
#include "support/deadline.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

using namespace tamsel;
using namespace tamsel::olap;
using namespace designtest;

namespace {

// Shows the window, activates it and waits up to the shared deadline for it to become active. It
// returns false on timeout. Key clicks sent to the designer rely on this.
bool showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs);
}

}  // namespace

// Ins on each tab: tab 0 inserts a data source, tab 1 inserts a field, and tab 2 adds a user fact
// named by the prompt answer "Доля". Tabs 3 and 4 do nothing.
TEST_F(DesignerTest, InsAddsOnTheFirstThreeTabsOnly) {
    ASSERT_TRUE(showActive(fm.get()));
    answerPrompts({"Доля"});
    struct {
        int tab;
        dataset::TDataSetState sources, fields;
        int facts;
    } cases[] = {
        {0, dataset::TDataSetState::dsInsert, dataset::TDataSetState::dsBrowse, 0},
        {1, dataset::TDataSetState::dsBrowse, dataset::TDataSetState::dsInsert, 0},
        {2, dataset::TDataSetState::dsBrowse, dataset::TDataSetState::dsBrowse, 1},
        {3, dataset::TDataSetState::dsBrowse, dataset::TDataSetState::dsBrowse, 0},
        {4, dataset::TDataSetState::dsBrowse, dataset::TDataSetState::dsBrowse, 0},
    };
    for (const auto& c : cases) {
        // The tree is cleared in each round so that the count of top-level items reflects only
        // this round's Ins.
        fm->TreeSum->clear();
        fm->SetTab(c.tab);
        // The focus goes to the page shown, so the key is handled by that tab's shortcuts.
        fm->PageControl->currentWidget()->setFocus();
        QTest::keyClick(fm.get(), Qt::Key_Insert);
        EXPECT_EQ(fm->DataSetCds.state(), c.sources) << c.tab;
        EXPECT_EQ(fm->FieldsCds.state(), c.fields) << c.tab;
        EXPECT_EQ(fm->TreeSum->topLevelItemCount(), c.facts) << c.tab;
        QTest::keyClick(fm.get(), Qt::Key_Escape);  // cancels, never closes
        EXPECT_EQ(fm->DataSetCds.state(), dataset::TDataSetState::dsBrowse);
        EXPECT_EQ(fm->FieldsCds.state(), dataset::TDataSetState::dsBrowse);
        EXPECT_TRUE(fm->isVisible());
    }
}

TEST_F(DesignerTest, RowsAreTypedIntoTheEditsAndPostedWithF10) {
    ASSERT_TRUE(showActive(fm.get()));
    fm->SetTab(0);
    QTest::keyClick(fm.get(), Qt::Key_Insert);
    ASSERT_TRUE(fm->DsNameCb->isEnabled());
    fm->DsNameCb->setFocus();
    QTest::keyClicks(fm->DsNameCb, "SALES");
    // Tab moves from the name combo to the description edit.
    QTest::keyClick(fm->DsNameCb, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fm->DsDescrEd);
    QTest::keyClicks(QApplication::focusWidget(), "by region");
    QTest::keyClick(fm.get(), Qt::Key_F10);
    ASSERT_EQ(fm->DataSetCds.state(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(fm->DataSetCds.fieldByName("NAME").asString(), "SALES");
    EXPECT_EQ(fm->DataSetCds.fieldByName("DESCR").asString(), "by region");

    // An empty name is refused with a box; the row stays in insert state.
    QTest::keyClick(fm.get(), Qt::Key_Insert);
    // F10 straight after Ins posts an empty name.
    QTest::keyClick(fm.get(), Qt::Key_F10);
    EXPECT_EQ(boxes(), QStringList{"Имя не может быть пустым!"});
    EXPECT_EQ(fm->DataSetCds.state(), dataset::TDataSetState::dsInsert);
    QTest::keyClick(fm.get(), Qt::Key_Escape);

    fm->SetTab(1);
    QTest::keyClick(fm.get(), Qt::Key_Insert);
    // The edits are set directly instead of typed, and F10 posts whatever they hold.
    fm->FldNameCb->setEditText("AMOUNT");
    fm->FldTitleEd->setText("Выручка");
    fm->FldVidCb->setCurrentIndex(fm->FldVidCb->findData(frFact));
    QTest::keyClick(fm.get(), Qt::Key_F10);
    EXPECT_EQ(fm->LayoutItems(frFact), QStringList{"Выручка"});
    // A fact field has no look-up panel.
    EXPECT_FALSE(fm->LookupGb->isVisible());
    // F4 edits; the role combo shows the look-up panel for dimensions.
    QTest::keyClick(fm.get(), Qt::Key_F4);
    // Switching the role to a dimension shows the look-up panel at once, before the row is posted.
    fm->FldVidCb->setCurrentIndex(fm->FldVidCb->findData(frRow));
    EXPECT_TRUE(fm->LookupGb->isVisible());
    fm->LookupDbCb->setEditText("REGIONS");
    QTest::keyClick(fm.get(), Qt::Key_F10);
    // After the post, the title has moved from the fact list to the row list, and the look-up
    // source is stored in LOOKUPDBNAME.
    EXPECT_EQ(fm->LayoutItems(frRow), QStringList{"Выручка"});
    EXPECT_TRUE(fm->LayoutItems(frFact).isEmpty());
    EXPECT_EQ(fm->FieldsCds.fieldByName("LOOKUPDBNAME").asString(), "REGIONS");

    // Del asks first.
    ui.answers = {data::mrNo, data::mrYes};
    QTest::keyClick(fm.get(), Qt::Key_Delete);
    EXPECT_EQ(fm->FieldsCds.recordCount(), 1);
    QTest::keyClick(fm.get(), Qt::Key_Delete);
    EXPECT_EQ(fm->FieldsCds.recordCount(), 0);
    EXPECT_TRUE(fm->LayoutItems(frRow).isEmpty());
}

// Ctrl+Up and Ctrl+Down swap the current item of the focused list with its neighbour. Starting
// from a, b, c with "a" current: Down gives b, a, c, another Down gives b, c, a, and a third finds
// "a" last and changes nothing.
TEST_F(DesignerTest, CtrlArrowsMoveTheItemOfTheFocusedList) {
    addField("A", "a", frRow);
    addField("B", "b", frRow);
    addField("C", "c", frRow);
    ASSERT_TRUE(showActive(fm.get()));
    fm->SetTab(3);
    fm->RowLb->setFocus();
    fm->RowLb->setCurrentRow(0);
    fm->SetModified(false);
    QTest::keyClick(fm->RowLb, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(fm->LayoutItems(frRow), (QStringList{"a", "b", "c"})) << "the first item does not move up";
    QTest::keyClick(fm->RowLb, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(fm->LayoutItems(frRow), (QStringList{"b", "a", "c"}));
    EXPECT_TRUE(fm->Modified());
    QTest::keyClick(fm->RowLb, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(fm->RowLb, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(fm->LayoutItems(frRow), (QStringList{"b", "c", "a"}));
    // With the current item last, the move-down action is disabled.
    EXPECT_FALSE(fm->FieldMoveDownA->isEnabled());
}

// An unchanged template closes without a question. A changed one asks with the template's name:
// Cancel keeps the window, and Yes stores and closes. When storing fails, Yes keeps the window
// open, and No closes without storing.
TEST_F(DesignerTest, ClosingAsksWhenChanged) {
    ASSERT_TRUE(showActive(fm.get()));
    fm->CloseA->trigger();
    EXPECT_FALSE(fm->isVisible()) << "an unchanged template closes without a question";
    EXPECT_TRUE(boxes().isEmpty());

    ASSERT_TRUE(showActive(fm.get()));
    fm->SetModified(true);
    ui.answers = {data::mrCancel};
    // Ctrl+X leads to the same question as CloseA.
    QTest::keyClick(fm.get(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(fm->isVisible());
    // The question is built from the template name.
    EXPECT_EQ(boxes(), QStringList{"Сохранить шаблон куба Продажи ?"});

    ui.answers = {data::mrYes};
    fm->CloseA->trigger();
    EXPECT_FALSE(fm->isVisible());
    EXPECT_EQ(stored.size(), 1u);

    ASSERT_TRUE(showActive(fm.get()));
    fm->SetModified(true);
    // An empty store hook makes the next save fail.
    SetCubeDefinitionStore({});
    ui.answers = {data::mrYes};
    fm->CloseA->trigger();
    EXPECT_TRUE(fm->isVisible()) << "a template that could not be stored keeps its window";
    ui.answers = {data::mrNo};
    // No closes the window without trying to store.
    fm->CloseA->trigger();
    EXPECT_FALSE(fm->isVisible());
}
