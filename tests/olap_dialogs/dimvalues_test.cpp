// The dimension members dialog: list or tree by hierarchy, caption order,
// tree check states, the tool bar, OK and Cancel, and the keyboard.
#include "dialogfixture.h"

#include "olap/dialogs/dimvaluesfrm.h"
#include "olap/engine/dimensionstate.h"
#include "olap/grid/xpcontrols.h"

#include <QPushButton>

using namespace tamsel::olap;
using dlgtest::Shop;

namespace {

// Each entry is a caption followed by "+" when checked and "-" when not, for example "green-".
QStringList listTexts(const TXPCheckListBox* lb) {
    QStringList out;
    for (int i = 0; i < lb->count(); ++i)
        out << lb->item(i)->text() + (lb->Checked(i) ? "+" : "-");
    return out;
}

// "caption:state" of every node, depth first (0 unchecked, 1 checked, 2 grayed).
QStringList treeStates(const TXPCheckTreeView* tree) {
    QStringList out;
    // QTreeWidgetItemIterator takes a non-const tree, hence the const_cast. It yields the items in
    // pre-order.
    for (QTreeWidgetItemIterator it(const_cast<TXPCheckTreeView*>(tree)); *it; ++it)
        out << QStringLiteral("%1:%2").arg((*it)->text(0)).arg(TXPCheckTreeView::AsNode(*it)->CheckState());
    return out;
}

// Searches column 0 through all levels for an exact match and returns the first hit, or nullptr.
TXPCheckTreeNode* nodeNamed(TXPCheckTreeView* tree, const QString& caption) {
    const auto found = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : TXPCheckTreeView::AsNode(found.first());
}

}  // namespace

TEST(DimValuesDialog, FlatDimensionIsAListInCodePageOrder) {
    Shop shop;
    TDimensionState* colours = shop.state(Shop::C);
    // Green is hidden before Setup, so the list opens with green unchecked.
    colours->Visible.SetBit(shop.member(Shop::C, "green"), false);
    TDimValuesFRM dialog;
    dialog.Setup(colours, &shop.view);
    EXPECT_FALSE(dialog.ShowsTree());
    EXPECT_TRUE(dialog.Tr->isHidden());
    // Upper case before lower case: the cube's code-page byte order.
    EXPECT_EQ(listTexts(dialog.LB), QStringList({"Grey+", "blue+", "green-", "red+"}));

    const double before = shop.total();
    // Indexes 1 and 2 follow the list order above: blue and green.
    dialog.LB->SetChecked(1, false);  // blue
    dialog.LB->SetChecked(2, true);   // green
    // Accepting writes the checks back to the dimension state and marks it as filtered.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(colours->Visible.GetBit(shop.member(Shop::C, "blue")));
    EXPECT_TRUE(colours->Visible.GetBit(shop.member(Shop::C, "green")));
    EXPECT_TRUE(colours->Filtered);
    // The filter reached the totals: blue's 30 + 40 are gone.
    EXPECT_DOUBLE_EQ(shop.total(), before - 70);
}

TEST(DimValuesDialog, HierarchyIsATreeWithGrayedParents) {
    Shop shop;
    TDimensionState* goods = shop.state(Shop::G);
    // With only А-2 hidden, А has one checked child and one unchecked child, so it shows grayed
    // (2).
    goods->Visible.SetBit(shop.member(Shop::G, "А-2"), false);
    TDimValuesFRM dialog;
    dialog.Setup(goods, &shop.view);
    ASSERT_TRUE(dialog.ShowsTree());
    EXPECT_TRUE(dialog.LB->isHidden());
    EXPECT_EQ(treeStates(dialog.Tr), QStringList({"А:2", "А-1:1", "А-2:0", "Б:1", "Б-1:1"}));

    // Unticking Б-1 unticks its parent; a grayed parent stays visible.
    nodeNamed(dialog.Tr, "Б-1")->setSelected(true);
    // Б-1 is Б's only child, so unticking it unchecks Б too.
    SetNodeCheckState(nodeNamed(dialog.Tr, "Б-1"), csUnchecked);
    EXPECT_EQ(treeStates(dialog.Tr), QStringList({"А:2", "А-1:1", "А-2:0", "Б:0", "Б-1:0"}));
    // After accept, the grayed А stays visible. Only А-1 (G = 4) keeps rows, so V's total is 10 +
    // 30.
    dialog.accept();
    EXPECT_TRUE(goods->Visible.GetBit(shop.member(Shop::G, "А")));
    EXPECT_TRUE(goods->Visible.GetBit(shop.member(Shop::G, "А-1")));
    EXPECT_FALSE(goods->Visible.GetBit(shop.member(Shop::G, "А-2")));
    EXPECT_FALSE(goods->Visible.GetBit(shop.member(Shop::G, "Б")));
    EXPECT_FALSE(goods->Visible.GetBit(shop.member(Shop::G, "Б-1")));
    EXPECT_DOUBLE_EQ(shop.total(), 10 + 30);
}

TEST(DimValuesDialog, ToolBarSelectsNoneAllAndInverts) {
    Shop shop;
    TDimensionState* goods = shop.state(Shop::G);
    goods->Visible.SetBit(shop.member(Shop::G, "А-2"), false);
    TDimValuesFRM dialog;
    dialog.Setup(goods, &shop.view);
    // Inverse flips each leaf: А-1 goes 1→0, А-2 goes 0→1 and Б-1 goes 1→0. The parents are then
    // worked out again: А is grayed and Б is unchecked.
    dialog.tbInverse->trigger();  // leaves toggle, parents follow
    EXPECT_EQ(treeStates(dialog.Tr), QStringList({"А:2", "А-1:0", "А-2:1", "Б:0", "Б-1:0"}));
    dialog.tbSelectNone->trigger();
    EXPECT_EQ(treeStates(dialog.Tr), QStringList({"А:0", "А-1:0", "А-2:0", "Б:0", "Б-1:0"}));
    dialog.tbSelectAll->trigger();
    EXPECT_EQ(treeStates(dialog.Tr), QStringList({"А:1", "А-1:1", "А-2:1", "Б:1", "Б-1:1"}));

    TDimValuesFRM list;
    list.Setup(shop.state(Shop::C), &shop.view);
    list.tbSelectNone->trigger();
    // After select none, only Grey (index 0) is ticked. Inverting then leaves every colour except
    // Grey ticked.
    list.LB->SetChecked(0, true);
    list.tbInverse->trigger();
    EXPECT_EQ(listTexts(list.LB), QStringList({"Grey-", "blue+", "green+", "red+"}));
    list.tbSelectAll->trigger();
    EXPECT_EQ(listTexts(list.LB), QStringList({"Grey+", "blue+", "green+", "red+"}));
}

TEST(DimValuesDialog, KeyboardTogglesConfirmsAndCancels) {
    Shop shop;
    TDimensionState* goods = shop.state(Shop::G);
    // Everything is visible here, so before is V's full total of 210.
    const double before = shop.total();
    // Esc: nothing changes, whatever was ticked.
    {
        TDimValuesFRM dialog;
        dialog.Setup(goods, &shop.view);
        // Select none followed by Esc rejects the dialog, so every Visible bit stays set and the
        // total is unchanged.
        EXPECT_TRUE(tamsel::test::WhileModal([&] { dialog.exec(); },
                                        [&](QWidget*) {
                                            dialog.tbSelectNone->trigger();
                                            QTest::keyClick(dialog.Tr, Qt::Key_Escape);
                                        }));
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_TRUE(goods->Visible.AllSet());
        EXPECT_DOUBLE_EQ(shop.total(), before);
    }
    // Space on the first root unticks its subtree, Enter confirms.
    TDimValuesFRM dialog;
    // The dialog opens with the first root, А, as the current item. Space unticks А together with
    // А-1 and А-2, and Return accepts. Only Б-1 (G = 6) stays, so the total is 40 + 60.
    dialog.Setup(goods, &shop.view);
    EXPECT_TRUE(tamsel::test::WhileModal([&] { dialog.exec(); },
                                    [&](QWidget*) {
                                        ASSERT_EQ(dialog.Tr->currentItem()->text(0), "А");
                                        QTest::keyClick(dialog.Tr, Qt::Key_Space);
                                        QTest::keyClick(dialog.Tr, Qt::Key_Return);
                                    }));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(goods->Visible.GetBit(shop.member(Shop::G, "А")));
    EXPECT_FALSE(goods->Visible.GetBit(shop.member(Shop::G, "А-2")));
    EXPECT_DOUBLE_EQ(shop.total(), 40 + 60);
}
