/*
 * Gives the check trees of the cube dialogs a keyboard equivalent of a box click. EnableCheckKeys
 * installs a filter owned by the tree that turns a plain Space into ToggleCheckNode on the current
 * node, which flips the state, lets the tree's OnCheckTreeItem see and change it, and then applies
 * it.
 */
#include "olap/dialogs/checkkeys.h"

#include "olap/grid/xpcontrols.h"

#include <QKeyEvent>

namespace tamsel::olap {

namespace {

class CheckKeyFilter : public QObject {
public:
    explicit CheckKeyFilter(TXPCheckTreeView* tree) : QObject(tree), tree_(tree) {}

protected:
    // Only Space without modifiers is taken; it is consumed even when there is no current node, so
    // the tree never sees it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space ||
            static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier)
            return false;
        if (TXPCheckTreeNode* node = TXPCheckTreeView::AsNode(tree_->currentItem()))
            ToggleCheckNode(tree_, node);
        return true;
    }

private:
    TXPCheckTreeView* tree_;
};

}  // namespace

void ToggleCheckNode(TXPCheckTreeView* tree, TXPCheckTreeNode* node) {
    if (!tree || !node)
        return;
    // The callback receives the state by reference and may change it; SetNodeCheckState applies
    // the value it leaves.
    int state = node->CheckState() == csChecked ? csUnchecked : csChecked;
    SetNodeState(node, state);
    if (tree->OnCheckTreeItem)
        tree->OnCheckTreeItem(tree, node, state);
    SetNodeCheckState(node, state);
}

void EnableCheckKeys(TXPCheckTreeView* tree) { tree->installEventFilter(new CheckKeyFilter(tree)); }

}  // namespace tamsel::olap
