// Member order, member filters, the value sort of the rows, the colour
// hint, and reopening expanded labels after a rebuild.
#include "olap/engine/gridinfo.h"

#include <algorithm>
#include <cmath>

namespace tamsel::olap {

// ---- filters --------------------------------------------------------------------

void TGridInfo::ApplyDimensionFilter(TDimensionState& state) {
    // A page filter changes which fact rows count at all, so every total is recomputed; a filter
    // on another axis only needs the active totals told that visibility changed. Both are skipped
    // while the view is inactive or its active data is stale.
    const bool page = state.Group == kAxisFilters;
    inUpdate(page ? kUpdatePageFilter : kUpdateLayout, [&] {
        if (page) {
            // Rows of hidden filter members count nowhere: every total is
            // computed again from the fact table.
            if (IsActive() && !activeStale_) {
                totals_.ComputeTotals();
                for (int j = 0; j < totals_.FactCount(); ++j)
                    totals_.EnsureHierarchyTotals(j);
            }
        } else if (IsActive() && !activeStale_) {
            totals_.ActiveVisibilityChanged();
        }
        state.UpdateFiltered();
    });
}

// Hides every non-total sibling that follows the node in its own list, then applies the filter.
// For siblings A, B, C and Total with node B, only C is hidden. A total node stands for its
// parent, so the parent's later siblings are hidden.
void TGridInfo::HideMembersBelow(const TLabelNode* node, bool isColumn) {
    if (!node)
        return;
    if (node->IsTotal()) {
        node = node->Parent;
        if (!node)
            return;
    }
    // Top-level nodes (depth 0) live in the axis label list, deeper ones in their parent's
    // children list. A deeper node without a parent gives no list, and nothing is hidden.
    const TLabelNodes* list = node->Depth != 0 ? (node->Parent ? node->Parent->Children.get() : nullptr)
                                               : labels(isColumn);
    TDimensionState* state = DimensionState(node->Dimension);
    if (!list || !state)
        return;
    const auto it = std::find_if(list->begin(), list->end(), [node](const auto& n) { return n.get() == node; });
    if (it == list->end())
        return;
    // Totals are skipped because they carry no real member.
    for (auto next = it + 1; next != list->end(); ++next)
        if (!(*next)->IsTotal())
            state->HideMember((*next)->Member);
    ApplyDimensionFilter(*state);
}

// ---- sorting ----------------------------------------------------------------------

namespace {

// Sorts a label list bottom-up: first the children list of every node that
// has one, then the list itself, stably by less. Totals stay last.
template <class Less>
void sortTree(TLabelNodes& list, const Less& less) {
    // Children lists are sorted before the list that holds them.
    for (const auto& node : list)
        if (node->Children && !node->Children->empty())
            sortTree(*node->Children, less);
    // The comparator always puts a total after any other node and reports two totals as equal, so
    // the stable sort keeps each total last.
    std::stable_sort(list.begin(), list.end(), [&less](const auto& a, const auto& b) {
        if (a->IsTotal())
            return false;
        if (b->IsTotal())
            return true;
        return less(*a, *b);
    });
}

}  // namespace

void TGridInfo::sortLabelsByMemberOrder(TLabelNodes& tree) {
    if (!states_)
        return;
    // Positions are rebuilt for every dimension state before any comparison.
    for (int i = 0; i < states_->Count(); ++i)
        states_->Items(i)->BuildPositions();
    // A member's rank is its entry in its dimension state's Positions when present and in range,
    // else its own index, so members without an order keep index order.
    const auto position = [this](const TLabelNode& n) {
        const TDimensionState* s = DimensionState(n.Dimension);
        return s && s->Positions && n.Member < s->Positions->Count() ? s->Positions->items()[n.Member] : n.Member;
    };
    sortTree(tree, [&position](const TLabelNode& a, const TLabelNode& b) { return position(a) < position(b); });
}

void TGridInfo::sortRowsByValue() {
    if (!rowLabels_ || columnsPerLabel_ <= 0)
        return;
    const int column = valueSort_.FindColumn(dataColumns_);
    if (column < 0)
        return;
    const TSubLevelNode& d = *dataColumns_[size_t(column)];
    const TFuncData* data = cells_.FindData(d.Fact, d.Function, d.SubFunction);
    if (!data)
        return;
    // Each label spans columnsPerLabel_ data columns. With 3 per label, column 7 belongs to label
    // 2.
    const int label = column / columnsPerLabel_;
    // An expanded node stands for the row of its total; a node whose row is
    // not listed (a hidden total) has no value.
    const auto valueOf = [data, label](const TLabelNode& n, double& v) {
        // The last child of an expanded list is its total node, so descending through last
        // children reaches the row that totals the node.
        const TLabelNode* r = &n;
        while (r->Expanded && r->Children && !r->Children->empty())
            r = r->Children->back().get();
        // FlatIndex stays -1 for nodes that flatten skipped, such as totals when totals are
        // hidden.
        if (r->FlatIndex < 0 || !data->InRange(label, r->FlatIndex) || !data->HasValue(label, r->FlatIndex))
            return false;
        v = data->Value(label, r->FlatIndex);
        // A NaN counts as no value.
        return !std::isnan(v);
    };
    const bool descending = valueSort_.Direction == sdDescending;
    sortTree(*rowLabels_, [&](const TLabelNode& a, const TLabelNode& b) {
        double x = 0, y = 0;
        // Ascending, a precedes b when b has a value and either a has none or x < y. Descending, a
        // precedes b when a has a value and either b has none or y < x.
        const bool hasA = valueOf(a, x), hasB = valueOf(b, y);
        // Ascending: rows without a value first; descending: the whole
        // comparison reversed, so they come last.
        if (descending)
            return hasA && (!hasB || y < x);
        return hasB && (!hasA || x < y);
    });
}

void TGridInfo::ApplyValueSort() {
    BeginUpdate();
    EndUpdate(kUpdateRowOrder);
}

// ---- colour hint ------------------------------------------------------------------

void TGridInfo::BuildColorHint(int row, int col) {
    // The old hint is dropped first, so every early return leaves no hint.
    coloredCells_.reset();
    int fact = 0, function = 0, sub = 0;
    if (!IsActive() || columnsPerLabel_ <= 0 || !GetDataColumnInfo(col, fact, function, sub))
        return;
    const TFuncData* data = cells_.FindData(fact, function, sub);
    if (!data)
        return;
    // With 3 columns per label, col 7 gives label 2 and offset 1, the same function column under
    // each label.
    const int label = col / columnsPerLabel_, offset = col % columnsPerLabel_;
    // An odd sub-function compares cells along the row across column labels; an even one compares
    // down the column across row labels.
    const bool byRow = sub % 2 == 1;
    const std::vector<TLabelNode*>& list = byRow ? columnNodes_ : rowNodes_;
    const int own = byRow ? label : row;
    if (own < 0 || size_t(own) >= list.size() || !data->InRange(label, row))
        return;
    // A total is grouped with its parent, so it is compared among the parent's siblings.
    const auto representative = [](const TLabelNode* n) { return n->IsTotal() ? n->Parent : n; };
    const TLabelNode* rep = representative(list[size_t(own)]);
    if (!rep)
        return;
    auto hint = std::make_unique<TColoredCells>();
    bool first = true;
    for (size_t i = 0; i < list.size(); ++i) {
        const TLabelNode* other = representative(list[i]);
        // Only nodes sharing rep's parent take part; top-level nodes all share a null parent.
        if (!other || other->Parent != rep->Parent)
            continue;
        const int c = byRow ? int(i) : label, r = byRow ? row : int(i);
        if (!data->HasValue(c, r))
            continue;
        const double v = data->Value(c, r);
        // The first value seeds both the minimum and the maximum.
        hint->MinValue = first ? v : std::min(hint->MinValue, v);
        hint->MaxValue = first ? v : std::max(hint->MaxValue, v);
        first = false;
        if (byRow)
            hint->Add(int(i) * columnsPerLabel_ + offset, row);
        else
            hint->Add(col, int(i));
    }
    // The hint is kept only when at least one cell had a value.
    if (hint->Count() > 0)
        coloredCells_ = std::move(hint);
}

// ---- reopening ----------------------------------------------------------------------

void TGridInfo::reopenNodes(bool isColumn, const TOpenDimNodes& saved) {
    reopenIn(labels(isColumn), isColumn ? kAxisColumns : kAxisRows, saved);
}

void TGridInfo::reopenIn(TLabelNodes* list, int group, const TOpenDimNodes& saved) {
    if (!list || list->empty())
        return;
    for (int i = 0; i < saved.Count(); ++i) {
        const TOpenDimNode& open = *saved.Items(i);
        // A saved entry applies only when its dimension matches that of the list's first node.
        if ((*list)[0]->Dimension != open.Dimension)
            continue;
        const auto it = std::find_if(list->begin(), list->end(),
                                     [&open](const auto& n) { return n->Member == open.Member; });
        if (it == list->end())
            continue;
        TLabelNode& node = **it;
        // expandLabelNode ignores nodes that cannot expand or are already open. Saved children are
        // reopened only when expansion produced children.
        expandLabelNode(node, group);
        if (open.Children && node.Children)
            reopenIn(node.Children.get(), group, *open.Children);
    }
}

}  // namespace tamsel::olap
