// The facts tree: check marks, user facts, the formula and format box.
#include "designerfixture.h"

#include "data/messagebox.h"
#include "olap/dialogs/cubeformulaeditorfm.h"
#include "olap/grid/xpcontrols.h"

#include <Qsci/qsciscintilla.h>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace tamsel;
using namespace tamsel::olap;
using namespace designtest;

namespace {

// Finds a node of the facts tree by position: fact picks the top-level item of TreeSum, function
// picks a child of that item, and a sub of zero or more picks a further child of that function.
// With sub left at -1, the function node itself is returned.
TXPCheckTreeNode* node(TCubeDesignFm& fm, int fact, int function, int sub = -1) {
    TXPCheckTreeNode* n = TXPCheckTreeView::AsNode(fm.TreeSum->topLevelItem(fact))->ChildNode(function);
    return sub < 0 ? n : n->ChildNode(sub);
}

}  // namespace

// A new fact source starts with Сумма(значение) ticked. ticks() lists each ticked function of each
// fact together with its ticked children, so one fact can show several entries.
TEST_F(DesignerTest, TicksTravelDownFirstChildrenAndUpToAncestors) {
    addField("AMOUNT", "Сумма", frFact);
    fm->SetModified(false);
    // Ticking a function with no ticked child also ticks its first child, which is why Медиана is
    // listed with "значение". The template also becomes modified.
    fm->CheckNode(node(*fm, 0, 10), true);  // Медиана
    EXPECT_TRUE(fm->Modified());
    EXPECT_EQ(ticks(), (QStringList{"Сумма: Сумма(значение)", "Сумма: Медиана(значение)"}));
    // After its only ticked child is unticked, Медиана no longer appears in ticks().
    fm->CheckNode(node(*fm, 0, 10, 0), false);
    EXPECT_EQ(ticks(), QStringList{"Сумма: Сумма(значение)"});
    // Ticking a sub-function ticks its ancestors. After sub 4 and then sub 1 are ticked, unticking
    // sub 4 leaves Среднее listed with only sub 1.
    fm->CheckNode(node(*fm, 0, 2, 4), true);  // "% кол." of Среднее
    fm->CheckNode(node(*fm, 0, 2, 1), true);
    fm->CheckNode(node(*fm, 0, 2, 4), false);
    EXPECT_EQ(ticks(), (QStringList{"Сумма: Сумма(значение)", "Сумма: Среднее(ранг стр.)"}));
    // Unticking the function clears all below it.
    fm->CheckNode(node(*fm, 0, 0), false);
    // Unticking function 0 reaches only that function's own subtree, so Среднее keeps its tick.
    EXPECT_EQ(ticks(), QStringList{"Сумма: Среднее(ранг стр.)"});
}

// The prompt answers are tried in turn. A blank name, "amount" (which matches the AMOUNT field
// apart from case) and "Выручка" (the source's title) are each refused with a box, and the prompt
// is asked again. The fourth answer is accepted after trimming.
TEST_F(DesignerTest, UserFactsAreNamedUniquely) {
    addField("AMOUNT", "Выручка", frFact);
    answerPrompts({"  ", "amount", "Выручка", "  Доля "});
    fm->TreeAddA->trigger();
    EXPECT_EQ(boxes(), (QStringList{"Необходимо заполнить имя!", "Имя не уникально!", "Имя не уникально!"}));
    ASSERT_EQ(fm->TreeSum->topLevelItemCount(), 2);
    const TMxSumNodeData d = TCubeDesignFm::NodeData(fm->TreeSum->topLevelItem(1));
    // The trimmed answer "Доля" fills both of the first two members of the node data, and the
    // formula and format start empty.
    EXPECT_EQ(d, (TMxSumNodeData{"Доля", "Доля", 1, "", ""})) << "only Latin letters are upper-cased";
    // The new fact becomes the current node. It is added after the existing fact, both in the
    // layout list and in the tree.
    EXPECT_EQ(fm->TreeSum->currentItem(), fm->TreeSum->topLevelItem(1));
    EXPECT_EQ(fm->LayoutItems(frFact), (QStringList{"Выручка", "Доля"}));
    EXPECT_EQ(ticks(), (QStringList{"Выручка: Сумма(значение)", "Доля: Сумма(значение)"}));
    // A user fact starts with exactly one function child, the Сумма that ticks() reports as
    // ticked.
    EXPECT_EQ(fm->TreeSum->topLevelItem(1)->childCount(), 1);

    // With no names left, the next prompt is answered with Cancel.
    answerPrompts({});
    fm->TreeAddA->trigger();
    EXPECT_EQ(fm->TreeSum->topLevelItemCount(), 2) << "Cancel adds nothing";
}

// What the formula box shows follows the current tree node. A predefined fact is disabled and
// shows a fixed text. A user fact's function node edits the fact's formula, and a sub-node edits
// its own format.
TEST_F(DesignerTest, FactPanelEditsFormulasAndFormats) {
    addField("AMOUNT", "Выручка", frFact);
    answerPrompts({"Доля"});
    fm->AddUserFact();
    QTreeWidgetItem* share = fm->TreeSum->topLevelItem(1);

    fm->TreeSum->setCurrentItem(fm->TreeSum->topLevelItem(0));
    EXPECT_FALSE(fm->FormulaEd->isEnabled());
    EXPECT_EQ(fm->FormulaEd->text(), "Предопределенный факт");
    EXPECT_EQ(fm->StatusFact->text(), "Выручка : AMOUNT");

    // The text of the edit box is written into the fact node's data as soon as it changes, with no
    // separate post.
    fm->TreeSum->setCurrentItem(share->child(0));
    EXPECT_EQ(fm->FormulaGb->title(), "Пользовательская формула");
    EXPECT_TRUE(fm->FormulaEd->isEnabled());
    fm->FormulaEd->setText("\"Выручка\" / 2");
    EXPECT_EQ(TCubeDesignFm::NodeData(share).Formula, "\"Выручка\" / 2");

    // Child 3 of the function node has its own Format, so the same edit box switches between
    // formula and format depending on how deep the current node is.
    fm->TreeSum->setCurrentItem(share->child(0)->child(3));
    EXPECT_EQ(fm->FormulaGb->title(), "Формат");
    fm->FormulaEd->setText("0.0%");
    // Going back to the fact node reloads its formula, which shows that the format edit did not
    // overwrite it.
    fm->TreeSum->setCurrentItem(share);
    EXPECT_EQ(fm->StatusFact->text(), "Доля");
    EXPECT_EQ(TCubeDesignFm::NodeData(share->child(0)->child(3)).Format, "0.0%");
    EXPECT_EQ(fm->FormulaEd->text(), "\"Выручка\" / 2");

    // The formula editor: Ctrl+S stores its text with line breaks as blanks.
    QTimer::singleShot(0, fm.get(), [this] {
        // The zero-delay timer fires inside the editor's own event loop, which the trigger below
        // runs until the editor closes.
        EXPECT_EQ(fm->FormulaFm->Text(), "\"Выручка\" / 2");
        fm->FormulaFm->SetText("\"Выручка\"\r\n* 3");
        fm->FormulaFm->SelectA->trigger();
    });
    fm->FormulaEditorFmA->trigger();
    // The CR and LF are each replaced by one blank, which gives the double space before "*".
    EXPECT_EQ(TCubeDesignFm::NodeData(share).Formula, "\"Выручка\"  * 3");
    // This time CloseA is used instead of SelectA, so the typed text is dropped and the formula
    // from the previous round stays.
    QTimer::singleShot(0, fm.get(), [this] {
        fm->FormulaFm->SetText("changed");
        fm->FormulaFm->CloseA->trigger();
    });
    fm->FormulaEditorFmA->trigger();
    EXPECT_EQ(TCubeDesignFm::NodeData(share).Formula, "\"Выручка\"  * 3");
}

// In the sample definition the user fact is top-level item 1. Deleting it and saving must give the
// sample without its last fact, so the deletion reaches the stored text and not only the tree.
TEST_F(DesignerTest, DeletedUserFactIsNotStored) {
    fm->LoadDefinitionText(CubeDefinitionText(sampleDefinition()));
    fm->TreeSum->setCurrentItem(fm->TreeSum->topLevelItem(1));
    // The deletion asks first, and the recorded answer confirms it.
    ui.answers = {data::mrYes};
    fm->DeleteUserFact();
    EXPECT_EQ(fm->LayoutItems(frFact), QStringList{"Сумма продаж"});
    fm->SaveToDataBaseA->trigger();
    ASSERT_EQ(stored.size(), 1u);
    TCubeDefinition expected = sampleDefinition();
    expected.Facts.pop_back();
    EXPECT_EQ(stored[0].text, CubeDefinitionText(expected));
}
