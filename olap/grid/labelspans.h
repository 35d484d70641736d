// The rectangles of a label tree, shared by the painting (pixels) and the
// export structure (cells): leaves get theirs from the grid's rows or
// columns, an expanded node spans its shown children.
#pragma once

#include "olap/engine/labelnodes.h"

#include <algorithm>

namespace tamsel::olap {

// The nodes of a label list that are shown: with totals hidden, the last
// node of every list (its total) is not.
inline int ListedCount(const TLabelNodes& list, bool showTotals) {
    const int n = int(list.size());
    return showTotals ? n : std::max(0, n - 1);
}

// Gives every shown node of the tree its rectangle in the given field
// (Rect or ExportCells), children before their parent: a node that is not
// expanded gets leaf(node); an expanded node gets parent(node, rectangle of
// its first shown child, rectangle of its last), or an empty rectangle when
// no child is shown. placed(node) follows each assignment.
template <class Leaf, class Parent, class Placed>
void SpanLabelTree(const TLabelNodes& list, bool showTotals, TNodeRect TLabelNode::*field, const Leaf& leaf,
                   const Parent& parent, const Placed& placed) {
    const int n = ListedCount(list, showTotals);
    for (int i = 0; i < n; ++i) {
        TLabelNode& node = *list[size_t(i)];
        if (node.Expanded && node.Children) {
            SpanLabelTree(*node.Children, showTotals, field, leaf, parent, placed);
            const int m = ListedCount(*node.Children, showTotals);
            node.*field = m == 0 ? TNodeRect{}
                                 : parent(node, node.Children->front().get()->*field,
                                          (*node.Children)[size_t(m - 1)].get()->*field);
        } else {
            node.*field = leaf(node);
        }
        placed(node);
    }
}

// Visits every shown node of a label tree, a node before its children,
// entering only the children of expanded nodes.
template <class Visit>
void ForEachShownLabel(const TLabelNodes& list, bool showTotals, const Visit& visit) {
    const int n = ListedCount(list, showTotals);
    for (int i = 0; i < n; ++i) {
        TLabelNode& node = *list[size_t(i)];
        visit(node);
        if (node.Expanded && node.Children)
            ForEachShownLabel(*node.Children, showTotals, visit);
    }
}

}  // namespace tamsel::olap
