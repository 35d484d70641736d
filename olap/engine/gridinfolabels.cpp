// The label trees of a pivot view: building the top level of an axis,
// expandability, expanding and collapsing, flattening into the data rows
// and column labels, the caption cells and the header tree of the data
// columns.
//
// A label list of an axis holds the members of one dimension at one level
// followed by a total node. Expanding a node opens the next level: the
// next hierarchy level of its own dimension while that dimension shows more
// levels, else the first level of the next dimension on the axis; a level
// whose candidates all lack data passes on to the next one. Only members
// that are visible and have data (for some fact) get a node.
#include "olap/engine/gridinfo.h"

#include <algorithm>

namespace tamsel::olap {

int TGridInfo::shownLevels(int dimension) const {
    const TDimensionState* s = DimensionState(dimension);
    return s ? s->ShownLevels : 1;
}

int TGridInfo::axisIndexOf(const TIntegerArray& axis, int dimension) const {
    for (int i = 0; i < axis.Count(); ++i)
        if (axis.items()[i] == dimension)
            return i;
    return -1;
}

int TGridInfo::depthBefore(const TIntegerArray& axis, int dimension) const {
    int depth = 0;
    for (int i = 0; i < axis.Count() && axis.items()[i] != dimension; ++i)
        depth += shownLevels(axis.items()[i]);
    return depth;
}

namespace {

// The top-level members of a dimension: its roots in their stored order
// when it has a hierarchy, else every member.
std::vector<int> topMembers(const TDimension& d) {
    if (d.HierarchyBuilt && d.Roots)
        return std::vector<int>(d.Roots->items(), d.Roots->items() + d.Roots->Count());
    std::vector<int> all(static_cast<size_t>(d.GetMemberCount()));
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    return all;
}

std::vector<int> childrenOf(const TDimension& d, int member) {
    if (member < 0 || !d.HasChildren(member))
        return {};
    const TIntegerArray& c = *(*d.Children)[size_t(member)];
    return std::vector<int>(c.items(), c.items() + c.Count());
}

}  // namespace

void TGridInfo::pathVector(const TLabelNode* node, std::vector<int>& v) const {
    v.assign(ActiveDimensions().size(), -1);
    std::vector<char> done(v.size(), 0);
    for (const TLabelNode* n = node; n; n = n->Parent) {
        const int slot = n->Dimension >= 0 && size_t(n->Dimension) < activePositions_.size()
                             ? activePositions_[size_t(n->Dimension)]
                             : -1;
        if (slot >= 0 && !done[size_t(slot)]) {
            v[size_t(slot)] = n->Member;
            done[size_t(slot)] = 1;
        }
    }
}

std::unique_ptr<TLabelNodes> TGridInfo::buildTopLabels(int group, int& count) {
    const TIntegerArray& a = *axis(group);
    const int dimension = a.items()[0];
    TDimension* d = Cache()->GetDimension(dimension);
    const int slot = activePositions_[size_t(dimension)];
    std::vector<int> candidates = topMembers(*d);
    candidates.push_back(-1);
    std::vector<int> v(ActiveDimensions().size(), -1);
    auto list = std::make_unique<TLabelNodes>();
    for (int member : candidates) {
        v[size_t(slot)] = member;
        if (IsEmptyCombination(v))
            continue;
        auto node = std::make_unique<TLabelNode>();
        node->Member = member;
        node->Dimension = dimension;
        node->DimensionObject = d;
        list->push_back(std::move(node));
    }
    count = std::max(1, int(list->size()));
    if (a.Count() > 1 || shownLevels(dimension) > 1)
        for (const auto& node : *list)
            updateExpandable(*node, group);
    return list;
}

// Walks the levels below a node: (its dimension, next level) while the
// dimension shows more levels, then the first level of each following
// dimension of the axis. visit(dimension, level, candidates) is called for
// every level that has candidates (the node's children in its own
// dimension, the top-level members in another) and ends the walk by
// answering true; the walk answers whether one did.
template <class Visit>
bool TGridInfo::walkLevels(const TLabelNode& node, const TIntegerArray& a, Visit visit) {
    int index = axisIndexOf(a, node.Dimension);
    if (index < 0)
        return false;
    int dimension = node.Dimension;
    int level = node.Level;
    for (;;) {
        if (level < shownLevels(dimension)) {
            ++level;
        } else {
            if (++index >= a.Count())
                return false;
            dimension = a.items()[index];
            level = 1;
        }
        const TDimension& d = *Cache()->GetDimension(dimension);
        const std::vector<int> candidates =
            dimension == node.Dimension ? childrenOf(d, node.Member) : topMembers(d);
        if (candidates.empty())
            continue;
        if (visit(dimension, level, candidates))
            return true;
    }
}

void TGridInfo::updateExpandable(TLabelNode& node, int group) {
    node.Expandable = false;
    node.ExpandsOwnLevel = false;
    node.Button.reset();
    const TIntegerArray& a = *axis(group);
    if (a.Count() == 0 || (a.items()[a.Count() - 1] == node.Dimension && node.Level >= shownLevels(node.Dimension)))
        return;
    std::vector<int> v;
    pathVector(&node, v);
    bool ownLevel = false;
    const bool found = walkLevels(node, a, [&](int dimension, int, const std::vector<int>& candidates) {
        const int slot = activePositions_[size_t(dimension)];
        const int saved = v[size_t(slot)];
        bool ok = false;
        for (size_t i = 0; i <= candidates.size() && !ok; ++i) {
            v[size_t(slot)] = i < candidates.size() ? candidates[i] : -1;
            ok = totals_.IsVectorVisible(v.data()) && !IsEmptyCombination(v);
        }
        v[size_t(slot)] = saved;
        if (ok)
            ownLevel = dimension == node.Dimension;
        return ok;
    });
    if (!found || node.IsTotal())
        return;
    node.Expandable = true;
    node.ExpandsOwnLevel = ownLevel && node.DimensionObject && node.DimensionObject->HierarchyBuilt;
    node.Button = std::make_unique<TGridButton>();
    node.Button->LabelOwner = &node;
}

void TGridInfo::expandLabelNode(TLabelNode& node, int group) {
    if (!node.Expandable || node.Expanded)
        return;
    const TIntegerArray& a = *axis(group);
    std::vector<int> v;
    pathVector(&node, v);
    walkLevels(node, a, [&](int dimension, int level, const std::vector<int>& candidates) {
        const int slot = activePositions_[size_t(dimension)];
        const int saved = v[size_t(slot)];
        TDimension* d = Cache()->GetDimension(dimension);
        const int depth = (level - 1) + depthBefore(a, dimension);
        bool produced = false;
        for (size_t i = 0; i <= candidates.size(); ++i) {
            const int member = i < candidates.size() ? candidates[i] : -1;
            v[size_t(slot)] = member;
            if (totals_.IsVectorVisible(v.data()) && !IsEmptyCombination(v)) {
                node.AddChild(member, dimension, d, level, depth);
                produced = true;
            }
        }
        v[size_t(slot)] = saved;
        return produced;
    });
    // A node whose levels below have no data at all stays collapsed: it
    // would otherwise vanish from the list with nothing in its place.
    if (!node.Children || node.Children->empty()) {
        node.Children.reset();
        return;
    }
    for (const auto& child : *node.Children)
        updateExpandable(*child, group);
    node.Expanded = true;
}

void TGridInfo::collapseLabelNode(TLabelNode& node) {
    if (!node.Expandable || !node.Expanded)
        return;
    node.Children.reset();
    node.Expanded = false;
}

void TGridInfo::ToggleLabelNode(TLabelNode* node, bool isColumn) {
    if (!node)
        return;
    inUpdate(kUpdateNodeToggled, [&] {
        if (node->Expanded)
            collapseLabelNode(*node);
        else if (IsActive())
            expandLabelNode(*node, isColumn ? kAxisColumns : kAxisRows);
    });
    if (OnExpandDimValue)
        OnExpandDimValue(node->Dimension, node->Member, node->Expanded);
}

// ---- levels ---------------------------------------------------------------------

void TGridInfo::SetShownLevels(TDimensionState& state, int count) {
    if (count < 1)
        return;
    const TDimension* d = state.DimensionObject;
    const int levels = d && d->HierarchyBuilt ? std::max(1, d->MaxLevel) : 1;
    count = std::min(count, levels);
    if (count == state.ShownLevels)
        return;
    BeginUpdate();
    state.ShownLevels = count;
    EndUpdate(kUpdateLevels);
}

void TGridInfo::ShowNextLevel(const TCaptionNode* caption) {
    if (caption && caption->CanShowNextLevel)
        if (TDimensionState* s = DimensionState(caption->Dimension))
            SetShownLevels(*s, caption->ShownLevels + 1);
}

void TGridInfo::HideLevel(const TCaptionNode* caption) {
    if (caption && caption->CanHideLevel)
        if (TDimensionState* s = DimensionState(caption->Dimension))
            SetShownLevels(*s, caption->ShownLevels - 1);
}

// ---- layout steps -----------------------------------------------------------------

namespace {

// Forgets list positions (and, for column labels, header pointers) of a
// whole tree before it is flattened again.
void resetFlat(TLabelNodes* list) {
    if (!list)
        return;
    for (const auto& node : *list) {
        node->FlatIndex = -1;
        node->Headers.clear();
        resetFlat(node->Children.get());
    }
}

void flatten(TLabelNodes* list, bool showTotals, std::vector<TLabelNode*>& out) {
    if (!list)
        return;
    const size_t n = list->size();
    for (size_t i = 0; i < n; ++i) {
        if (!showTotals && i + 1 == n)
            continue;
        TLabelNode* node = (*list)[i].get();
        if (node->Expanded) {
            flatten(node->Children.get(), showTotals, out);
        } else {
            node->FlatIndex = int(out.size());
            out.push_back(node);
        }
    }
}

}  // namespace

void TGridInfo::flattenLabels() {
    rowNodes_.clear();
    columnNodes_.clear();
    resetFlat(rowLabels_.get());
    resetFlat(columnLabels_.get());
    flatten(rowLabels_.get(), showTotals_, rowNodes_);
    flatten(columnLabels_.get(), showTotals_, columnNodes_);
}

void TGridInfo::deriveLabelDimensions() {
    const auto derive = [this](const std::vector<TLabelNode*>& nodes, const TIntegerArray* a, std::vector<int>& out) {
        out.clear();
        if (nodes.empty() || !a)
            return;
        int deepest = -1;
        for (const TLabelNode* n : nodes)
            deepest = std::max(deepest, axisIndexOf(*a, n->Dimension));
        out.assign(a->items(), a->items() + deepest + 1);
    };
    derive(rowNodes_, rows_.get(), rowLabelDims_);
    derive(columnNodes_, columns_.get(), columnLabelDims_);
}

void TGridInfo::buildCaptions() {
    const auto build = [this](const std::vector<int>& dims, TCaptionNodes& out) {
        out.clear();
        for (int dimension : dims) {
            auto c = std::make_unique<TCaptionNode>();
            c->Dimension = dimension;
            c->DimensionObject = Cache()->GetDimension(dimension);
            c->ShownLevels = shownLevels(dimension);
            const bool hierarchical = c->DimensionObject && c->DimensionObject->HierarchyBuilt;
            c->CanShowNextLevel = hierarchical && c->ShownLevels < c->DimensionObject->MaxLevel;
            c->CanHideLevel = hierarchical && c->ShownLevels > 1;
            if (c->CanShowNextLevel) {
                c->NextLevelButton = std::make_unique<TGridButton>();
                c->NextLevelButton->CaptionOwner = c.get();
            }
            if (c->CanHideLevel) {
                c->HideLevelButton = std::make_unique<TGridButton>();
                c->HideLevelButton->CaptionOwner = c.get();
            }
            out.push_back(std::move(c));
        }
    };
    build(rowLabelDims_, rowCaptions_);
    build(columnLabelDims_, columnCaptions_);
}

void TGridInfo::buildHeaders() {
    columnHeaders_.clear();
    dataColumns_.clear();
    std::vector<TLabelNode*> labels = columnNodes_;
    if (labels.empty())
        labels.push_back(nullptr);
    for (TLabelNode* label : labels) {
        if (label)
            label->Headers.clear();
        for (int i = 0; i < cells_.Count(); ++i) {
            const TGridFunctionArray& functions = *cells_.Functions[size_t(i)];
            auto fact = std::make_unique<TSubLevelNode>();
            fact->Kind = slFact;
            fact->ColumnLabel = label;
            fact->Fact = cells_.Facts[size_t(i)];
            fact->Item = settings_.GetItem(fact->Fact);
            for (size_t j = 0; j < functions.Functions.size(); ++j) {
                TSubLevelNode* function = fact->AddChild(slFunction);
                function->Function = functions.Functions[j];
                for (int sub : functions.SubFunctions[j]->SubFunctions) {
                    TSubLevelNode* s = function->AddChild(slSubFunction);
                    s->SubFunction = sub;
                    dataColumns_.push_back(s);
                }
            }
            if (label)
                label->Headers.push_back(fact.get());
            columnHeaders_.push_back(std::move(fact));
        }
    }
}

}  // namespace tamsel::olap
