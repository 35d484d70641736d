// Check marks: the Checks list, the marks shown on nodes, and the subtree
// operations that open folders as they go.
#include "treefixture.h"

using namespace tamsel;
using workbench::TMxDBTree;
using workbench::TMxTreeNode;

using MxDBTreeChecks = test::TreeFixture;

namespace {

QList<int> markedIds(QTreeWidget* view) {
    QList<int> out;
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        if (static_cast<TMxTreeNode*>(*it)->StateIndex == 1)
            out << static_cast<TMxTreeNode*>(*it)->Data.Id;
    return out;
}

} // namespace

TEST_F(MxDBTreeChecks, MarksFollowTheChecksListAndTheSubtreeOperations) {
    TMxDBTree* t = makeTree();
    t->AddCheck(3);
    t->AddCheck(8);
    t->AddCheck(3);
    EXPECT_EQ(t->Checks, QList<int>({3, 8}));
    EXPECT_TRUE(markedIds(t->TreeView).isEmpty()); // AddCheck changes no node
    t->SetCheckMarks(true);                         // a loaded tree refreshes at once
    expand(1);
    EXPECT_EQ(markedIds(t->TreeView), QList<int>({3, 8}));
    EXPECT_EQ(node(3)->checkState(0), Qt::Checked);
    EXPECT_EQ(node(2)->checkState(0), Qt::Unchecked);
    // Space in the view does not toggle a mark behind the Checks list.
    select(2);
    QTest::keyClick(t->TreeView, Qt::Key_Space);
    EXPECT_EQ(node(2)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(t->Checks, QList<int>({3, 8}));

    // The subtree of a folder never opened: its levels are read on the way,
    // and the folders are closed again afterwards.
    select(2);
    t->CheckSubtree();
    EXPECT_EQ(t->Checks, QList<int>({3, 8, 2, 4, 5, 7}));
    EXPECT_FALSE(node(2)->isExpanded());
    EXPECT_FALSE(node(5)->isExpanded());
    EXPECT_EQ(t->Selected(), node(2));

    select(5);
    t->InvertSubtree();
    EXPECT_EQ(t->Checks, QList<int>({3, 8, 2, 4}));
    t->InvertSubtree();
    EXPECT_EQ(t->Checks, QList<int>({3, 8, 2, 4, 5, 7}));
    select(2);
    t->UncheckSubtree();
    EXPECT_EQ(t->Checks, QList<int>({3, 8}));

    select(8);
    t->ToggleSelectedCheck();
    EXPECT_EQ(t->Checks, QList<int>({3}));
    EXPECT_FALSE(t->IsChecked(node(8)));
    t->ToggleCheck(nullptr);
    EXPECT_EQ(t->FindCheck(3), 0);
    EXPECT_EQ(t->FindCheck(8), -1);

    // Marks survive a refresh; ClearChecks removes every one.
    t->RefreshTree();
    EXPECT_EQ(markedIds(t->TreeView), QList<int>({3}));
    t->ClearChecks();
    EXPECT_TRUE(t->Checks.isEmpty());
    EXPECT_TRUE(markedIds(t->TreeView).isEmpty());
    EXPECT_EQ(node(3)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(t->RemoveCheck(3));
}
