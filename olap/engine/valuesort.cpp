/*
 * Records the column a value sort uses and finds it again, and indexes the cells of a colour hint.
 * SetPath stores, for a column label and each of its ancestors, the node's member at the node's
 * depth; SamePath and FindColumn compare labels against that path. TColoredCells keeps its cells
 * in list order, with a hash from the packed column and row to the list index.
 */
#include "olap/engine/valuesort.h"

namespace tamsel::olap {

void TValueSortData::SetPath(const TLabelNode* node) {
    Path.Clear();
    if (!node)
        return;
    Path.SetCount(node->Depth + 1);
    // Depths that no node fills stay -1.
    Path.Fill(-1);
    for (const TLabelNode* n = node; n; n = n->Parent)
        if (n->Depth >= 0 && n->Depth < Path.Count())
            Path.items()[n->Depth] = n->Member;
}

bool TValueSortData::SamePath(const TLabelNode* node) const {
    if (!node)
        return Path.Count() == 0;
    for (const TLabelNode* n = node; n; n = n->Parent) {
        if (n->Depth < 0 || n->Depth >= Path.Count() || Path.items()[n->Depth] != n->Member)
            return false;
    }
    return true;
}

int TValueSortData::FindColumn(const std::vector<TSubLevelNode*>& dataColumns) const {
    for (size_t c = 0; c < dataColumns.size(); ++c) {
        const TSubLevelNode* d = dataColumns[c];
        if (d->Fact == Fact && d->Function == Function && d->SubFunction == SubFunction && SamePath(d->ColumnLabel))
            return int(c);
    }
    return -1;
}

void TColoredCells::Add(int col, int row) {
    // A cell added twice gets a second list entry, and the hash then points to the later one.
    index_.insert(key(col, row), int(cells_.size()));
    cells_.push_back({col, row});
}

const TColoredCell* TColoredCells::FindCell(int col, int row) const {
    const auto it = index_.constFind(key(col, row));
    return it == index_.constEnd() ? nullptr : &cells_[size_t(*it)];
}

}  // namespace tamsel::olap
