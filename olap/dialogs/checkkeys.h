// Keyboard for the check trees of the cube dialogs: Space on the current
// node does what a click on its check box does (the new state, the tree's
// check event, then the state applied through the tree's check mode).
#pragma once

namespace tamsel::olap {

class TXPCheckTreeView;
class TXPCheckTreeNode;

// The click on a node's check box, wherever it comes from.
void ToggleCheckNode(TXPCheckTreeView* tree, TXPCheckTreeNode* node);
// Installs the Space key on the tree (the filter is owned by the tree).
void EnableCheckKeys(TXPCheckTreeView* tree);

}  // namespace tamsel::olap
