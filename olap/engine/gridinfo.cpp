// The pivot view model: binding, the update bracket and its work, the
// reset from the cube, the active set, layout, queries, swaps and moves.
// Label trees are in gridinfolabels.cpp, facts and cells in
// gridinfocells.cpp, member order, filters and sorts in gridinfofilters.cpp,
// the cube file in gridinfofile.cpp.
#include "olap/engine/gridinfo.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubeprogress.h"

#include <algorithm>

namespace tamsel::olap {

namespace {


// A null array gives an empty vector, so an axis that does not exist yet compares as empty.
std::vector<int> toVector(const TIntegerArray* a) {
    return a ? std::vector<int>(a->items(), a->items() + a->Count()) : std::vector<int>();
}

}  // namespace

// ---- clients ------------------------------------------------------------------

TGridInfoClient::~TGridInfoClient() {
    // RemoveChart erases this client from models_, so the loop walks a copy instead of the vector
    // it changes.
    const std::vector<TGridInfo*> models = models_;
    for (TGridInfo* m : models)
        m->RemoveChart(this);
}

// Registers the model with its grid client so the client's destructor can detach it.
TGridInfo::TGridInfo(TGridInfoClient* grid) : grid_(grid) {
    if (grid_)
        grid_->models_.push_back(this);
}

// Unregisters from the cube first, then clears the view, and finally removes itself from the model
// list of the grid and of every chart so their destructors do not call back into a freed model.
TGridInfo::~TGridInfo() {
    if (Cube())
        Cube()->RemoveGridInfo(this);
    clearAll();
    settings_.Clear();
    for (TGridInfoClient* c : charts_)
        std::erase(c->models_, this);
    if (grid_)
        std::erase(grid_->models_, this);
}

// A null chart, the model's own grid and a chart already listed are ignored; a newly added chart
// is told at once to reset, with no sender.
void TGridInfo::AddChart(TGridInfoClient* chart) {
    if (!chart || chart == grid_ || std::find(charts_.begin(), charts_.end(), chart) != charts_.end())
        return;
    charts_.push_back(chart);
    chart->models_.push_back(this);
    chart->GridInfoUpdated(nullptr, kUpdateReset);
}

void TGridInfo::RemoveChart(TGridInfoClient* chart) {
    if (!chart)
        return;
    std::erase(chart->models_, this);
    // Dropping the grid client clears grid_, so later notifications skip it.
    if (chart == grid_)
        grid_ = nullptr;
    std::erase(charts_, chart);
}

void TGridInfo::notifyClients(int kind, TGridInfo* sender) {
    // The grid is notified first, then the charts in the order they were added; the list is a
    // snapshot so handlers may add or remove clients.
    std::vector<TGridInfoClient*> clients;
    if (grid_)
        clients.push_back(grid_);
    clients.insert(clients.end(), charts_.begin(), charts_.end());
    for (TGridInfoClient* c : clients)
        // A client may leave while another is notified.
        if (c == grid_ || std::find(charts_.begin(), charts_.end(), c) != charts_.end())
            c->GridInfoUpdated(sender, kind);
}

// ---- binding ------------------------------------------------------------------

bool TGridInfo::IsActive() const { return Cube() && Cube()->Active(); }

void TGridInfo::SetCube(THierCube* cube) {
    // Rebinding to the same cube does nothing; otherwise all view state and fact links go before
    // the new registration, and clients learn of the change even when the new cube is null.
    if (cube == Cube())
        return;
    if (Cube())
        Cube()->RemoveGridInfo(this);
    clearAll();
    unlinkSettings();
    pivotStates_.Clear();
    if (cube)
        cube->AddGridInfo(this);  // its registration message resets the model
    notifyClients(kUpdateCubeChanged, this);
}

void TGridInfo::CubeNotify(int code, THierCube*) {
    switch (code) {
    case 1:
    case kCubeChanged:
        // Codes 1 and kCubeChanged resync the facts with the dimension map, while kCubeLoaded
        // loads them from the cube; either way that comes before the reset, which links the fact
        // settings. Other codes are ignored.
        SyncFactsWithDimensionMap();
        resetFromCube();
        break;
    case kCubeLoaded:
        LoadFactsFromCube();
        resetFromCube();
        break;
    default: break;
    }
}

void TGridInfo::CubeFreed() {
    // Does the same cleanup as SetCube without registering anywhere.
    clearAll();
    unlinkSettings();
    pivotStates_.Clear();
    notifyClients(kUpdateCubeChanged, this);
}

// ---- update bracket -------------------------------------------------------------

void TGridInfo::BeginUpdate() {
    // The wait cursor exists only from the outermost BeginUpdate to the outermost EndUpdate.
    if (updateCount_ == 0)
        waitCursor_ = std::make_unique<TCubeWaitCursor>();
    ++updateCount_;
}

void TGridInfo::EndUpdate(int kind) {
    // Inner EndUpdate calls only count down, and their kind is dropped; only the kind given to the
    // outermost call decides the work.
    if (updateCount_ > 1) {
        --updateCount_;
        return;
    }
    try {
        doUpdateWork(kind);
    } catch (...) {
        // The counter and cursor are reset so the next BeginUpdate starts a fresh bracket; a
        // failing notification is swallowed so the original exception is the one rethrown.
        updateCount_ = 0;
        waitCursor_.reset();
        // The trees may have been rebuilt before the failure: the clients
        // must not keep pointers into the old ones.
        try {
            notifyClients(kind, this);
        } catch (...) {
        }
        throw;
    }
    // The counter is set to 0 rather than decremented, so an EndUpdate without a BeginUpdate also
    // does the work and leaves the count at 0.
    updateCount_ = 0;
    waitCursor_.reset();
    notifyClients(kind, this);
}

void TGridInfo::doUpdateWork(int kind) {
    // Structural kinds recompute the active set and totals and then rebuild the label trees; a
    // change of shown totals only lays out again; toggles and order changes re-sort and lay out;
    // other kinds do no work, but clients are still notified.
    switch (kind) {
    case kUpdateReset:
    case kUpdateLayout:
    case kUpdatePivotState:
    case kUpdateLevels:
    case kUpdatePageFilter:
        updateActiveSetAndTotals();
        rebuildLabelTrees();
        break;
    case kUpdateTotalsShown: layout(); break;
    case kUpdateNodeToggled:
    case kUpdateRowOrder:
    case kUpdateColumnOrder: sortAndLayout(); break;
    default: break;
    }
}

// ---- reset --------------------------------------------------------------------

void TGridInfo::clearAll() {
    totals_.SetCube(nullptr);  // detaches the visibility bits before the states go
    totals_.SetActiveDimensions({});
    // Marking the active set stale makes the next updateActiveSetAndTotals recompute even when the
    // axes look unchanged.
    activeStale_ = true;
    activePositions_.clear();
    cellMembers_.clear();
    rowNodes_.clear();
    columnNodes_.clear();
    dataColumns_.clear();
    columnHeaders_.clear();
    cells_.Clear();
    columnsPerLabel_ = 0;
    rowLabels_.reset();
    columnLabels_.reset();
    // The label counts go back to 1, the same value rebuildLabelTrees leaves in the inactive
    // state.
    rowLabelCount_ = columnLabelCount_ = 1;
    rowLabelDims_.clear();
    columnLabelDims_.clear();
    rowCaptions_.clear();
    columnCaptions_.clear();
    coloredCells_.reset();
    savedOpenRows_.Clear();
    savedOpenColumns_.Clear();
    rows_.reset();
    columns_.reset();
    filters_.reset();
    states_.reset();
    stateSettings_.clear();
    // The fact settings themselves stay, so user facts survive; only their parsers are dropped.
    settings_.DropParsers();
}

void TGridInfo::unlinkSettings() {
    // State -1 means linked to no fact state; resetFromCube relies on it to find the computed
    // facts that are gone.
    for (int i = 0; i < settings_.Count(); ++i)
        settings_.GetItem(i)->State = -1;
    stateSettings_.clear();
}

// Totals get the current cube first, then the Visible flag of each dimension state by index;
// callers that replace the states detach with SetCube(nullptr) before doing so.
void TGridInfo::attachVisibility() {
    if (totals_.Cube() != Cube())
        totals_.SetCube(Cube());
    if (!states_)
        return;
    for (int i = 0; i < states_->Count(); ++i)
        totals_.AttachVisible(i, &states_->Items(i)->Visible);
}

void TGridInfo::resetFromCube() {
    inUpdate(kUpdateReset, [this] {
        const TCubeCache* cache = Cache();
        // Without an active cube, a dimension or a fact, the view is emptied and every fact
        // setting is unlinked.
        if (!IsActive() || cache->DimensionCount() == 0 || cache->SummaryCount() == 0) {
            clearAll();
            pivotStates_.Clear();
            unlinkSettings();
            return;
        }
        // Everything of the previous layout goes, so every label starts
        // collapsed and nothing points into a cube content that may be gone.
        clearAll();
        rows_ = std::make_unique<TIntegerArray>();
        columns_ = std::make_unique<TIntegerArray>();
        filters_ = std::make_unique<TIntegerArray>();
        states_ = std::make_unique<TDimensionStates>(this);
        for (int i = 0; i < cache->DimensionCount(); ++i) {
            TDimension* d = cache->GetDimension(i);
            auto state = std::make_unique<TDimensionState>(d, nullptr, i);
            // Groups above dgNone are stored as dgNone, and a group that axis() does not know puts
            // the dimension on no axis.
            state->Group = d->DimGroup <= dgNone ? d->DimGroup : quint8(dgNone);
            state->ViewModel = this;
            if (TIntegerArray* a = axis(state->Group))
                a->Add(i);
            states_->Append(std::move(state));
        }
        // Each axis is ordered by DimSumIndex; the stable sort keeps dimensions with equal indexes
        // in dimension order.
        for (TIntegerArray* a : {rows_.get(), columns_.get(), filters_.get()})
            std::stable_sort(a->items(), a->items() + a->Count(), [cache](int x, int y) {
                return cache->GetDimension(x)->DimSumIndex < cache->GetDimension(y)->DimSumIndex;
            });
        attachVisibility();
        // Fact states: one per computed fact, linked with the setting of
        // the same field name (a new one when there is none); settings of
        // computed facts that are gone are freed.
        unlinkSettings();
        // stateSettings_ is indexed by fact state and maps each one to the setting linked to it.
        stateSettings_.assign(size_t(cache->SummaryCount()), nullptr);
        for (int j = 0; j < cache->SummaryCount(); ++j) {
            const TSummary& fact = *(*cache->Summaries)[size_t(j)];
            TSummaryInfo* s = settings_.FindByFieldName(fact.FieldName);
            if (!s) {
                s = settings_.Add();
                s->FieldName = fact.FieldName;
                s->SetDisplayName(fact.DisplayName);
                s->SetDefaultSwitches();
                // A new setting's Id is its index in the settings list.
                s->Id = settings_.Count() - 1;
            }
            s->State = j;
            s->DimensionMapIndex = fact.DimSumIndex;
            stateSettings_[size_t(j)] = s;
        }
        // The loop runs backwards so Delete does not shift entries still to be visited; user facts
        // are kept even without a state.
        for (int i = settings_.Count() - 1; i >= 0; --i) {
            const TSummaryInfo* s = settings_.GetItem(i);
            if (!s->IsUserFact() && s->State < 0)
                settings_.Delete(i);
        }
        // Marking the active set stale makes the work of the reset bracket recompute the totals.
        activeStale_ = true;
    });
}

TSummaryInfo* TGridInfo::SettingOfState(int fact) const {
    // An index outside the fact states gives null.
    return fact >= 0 && size_t(fact) < stateSettings_.size() ? stateSettings_[size_t(fact)] : nullptr;
}

TDimensionState* TGridInfo::DimensionState(int dimension) const {
    if (!states_ || dimension < 0 || dimension >= states_->Count())
        return nullptr;
    return states_->Items(dimension);
}

// ---- active set and totals ----------------------------------------------------------

void TGridInfo::updateActiveSetAndTotals() {
    // Without an active cube or the axes, the active set is emptied and left stale, so it is
    // recomputed after the next reset.
    if (!IsActive() || !rows_ || !columns_ || !states_) {
        activePositions_.clear();
        activeStale_ = true;
        return;
    }
    const TCubeCache* cache = Cache();
    std::vector<int> candidate = toVector(rows_.get());
    const std::vector<int> columns = toVector(columns_.get());
    candidate.insert(candidate.end(), columns.begin(), columns.end());
    // The active set is the row and column dimensions ordered by member count, largest first; ties
    // keep rows before columns. Example: rows {A with 3 members}, columns {B with 10, C with 3}
    // give B, A, C.
    std::stable_sort(candidate.begin(), candidate.end(), [cache](int a, int b) {
        return cache->GetDimension(a)->GetMemberCount() > cache->GetDimension(b)->GetMemberCount();
    });
    const std::vector<int> filters = toVector(filters_.get());
    // Nothing is recomputed when the set is not stale and the ordered dimensions and filter
    // dimensions equal what the totals already hold.
    if (!activeStale_ && candidate == totals_.ActiveDimensions() && filters == totals_.FilterDimensions())
        return;
    try {
        attachVisibility();
        totals_.SetActiveDimensions(candidate);
        // activePositions_ maps each cube dimension to its place in the active set, or -1 when it
        // is not active.
        activePositions_.assign(size_t(cache->DimensionCount()), -1);
        for (size_t i = 0; i < candidate.size(); ++i)
            activePositions_[size_t(candidate[i])] = int(i);
        cellMembers_.assign(candidate.size(), -1);
        totals_.SetFilterDimensions(filters);
        totals_.ComputeTotals();
        for (int j = 0; j < totals_.FactCount(); ++j)
            totals_.EnsureHierarchyTotals(j);
        activeStale_ = false;
    } catch (...) {
        // A failed computation leaves the set stale, so the next attempt starts over.
        activeStale_ = true;
        // A layout the totals cannot hold closes the cube (the model then
        // resets to its inactive state).
        if (Cube() && Cube()->Active())
            Cube()->SetActive(false);
        throw;
    }
}

void TGridInfo::prepareTotalLines() {
    const int k = int(ActiveDimensions().size());
    if (k == 0 || !rows_ || !columns_)
        return;
    // Each active dimension is one bit at its position; the guard avoids shifting by 64 or more
    // when building the all-dimensions mask.
    const quint64 all = k >= 64 ? ~quint64(0) : (quint64(1) << k) - 1;
    const auto bit = [this](int dimension) { return quint64(1) << activePositions_[size_t(dimension)]; };
    std::vector<quint64> masks;
    const auto collect = [&masks](quint64 m) {
        if (m != 0 && std::find(masks.begin(), masks.end(), m) == masks.end())
            masks.push_back(m);
    };
    // The collected masks are the full set, the set without the second and without the first
    // dimension of each axis, the set without the first row and first column dimension, and the
    // intersection of all these. Example: rows {A,B}, columns {C} at positions 0,1,2 give 111,
    // 101, 110, 011 and 010; their intersection is 000, which collect drops.
    collect(all);
    for (const TIntegerArray* a : {rows_.get(), columns_.get()}) {
        if (a->Count() >= 2)
            collect(all & ~bit(a->items()[1]));
        if (a->Count() >= 1)
            collect(all & ~bit(a->items()[0]));
    }
    if (rows_->Count() > 0 && columns_->Count() > 0)
        collect(all & ~bit(rows_->items()[0]) & ~bit(columns_->items()[0]));
    quint64 common = all;
    for (quint64 m : masks)
        common &= m;
    collect(common);
    for (int j = 0; j < totals_.FactCount(); ++j) {
        const TSummaryInfo* s = SettingOfState(j);
        // Only visible facts with a ready hierarchy get total lines, and only the masks they lack
        // are computed.
        if (!totals_.State(j).HierarchyReady || !s || !s->Visible())
            continue;
        for (quint64 m : masks)
            if (totals_.State(j).TotalLines.IndexOf(m) < 0)
                totals_.ComputeTotalLine(j, m);
    }
}

bool TGridInfo::IsEmptyCombination(const std::vector<int>& members) {
    // The combination is empty when no fact with a ready hierarchy has an aggregate for these
    // members; the first value found ends the search.
    for (int j = 0; j < totals_.FactCount(); ++j) {
        if (!totals_.State(j).HierarchyReady)
            continue;
        double value = 0;
        if (totals_.GetAggregateValue(j, members, value, FunctionCount))
            return false;
    }
    return true;
}

// ---- rebuild and layout ---------------------------------------------------------------

void TGridInfo::rebuildLabelTrees() {
    // When inactive, the trees are left as they are and only the label counts are reset.
    if (!IsActive() || !rows_ || !columns_ || !states_) {
        rowLabelCount_ = columnLabelCount_ = 1;
        return;
    }
    // The open nodes of the old trees are captured before the rebuild and reopened in the new
    // ones, so expanded labels survive; clearAll empties the saved sets, so a reset starts
    // collapsed.
    savedOpenRows_.Capture(rowLabels_.get());
    savedOpenColumns_.Capture(columnLabels_.get());
    newLabelTrees();
    if (rowLabels_ && !savedOpenRows_.Empty())
        reopenNodes(false, savedOpenRows_);
    if (columnLabels_ && !savedOpenColumns_.Empty())
        reopenNodes(true, savedOpenColumns_);
    sortAndLayout();
}

void TGridInfo::newLabelTrees() {
    // Everything that points into the old trees goes with them.
    rowNodes_.clear();
    columnNodes_.clear();
    dataColumns_.clear();
    columnHeaders_.clear();
    rowLabels_.reset();
    columnLabels_.reset();
    rowLabelCount_ = columnLabelCount_ = 1;
    // Total lines are prepared after the old trees are dropped and before the new labels are
    // built.
    prepareTotalLines();
    if (rows_->Count() > 0)
        rowLabels_ = buildTopLabels(kAxisRows, rowLabelCount_);
    if (columns_->Count() > 0)
        columnLabels_ = buildTopLabels(kAxisColumns, columnLabelCount_);
}

void TGridInfo::sortAndLayout() {
    if (!IsActive())
        return;
    if (rowLabels_ && rows_) {
        // With value sort off, rows follow member order; with it on, a layout is done before
        // sortRowsByValue and another one after. Columns always follow member order.
        if (valueSort_.Direction == sdOff) {
            sortLabelsByMemberOrder(*rowLabels_);
        } else {
            layout();
            sortRowsByValue();
        }
    }
    if (columnLabels_ && columns_)
        sortLabelsByMemberOrder(*columnLabels_);
    layout();
}

void TGridInfo::layout() {
    // Flattening and label dimensions are derived even when inactive; captions and headers are
    // built only when active.
    flattenLabels();
    deriveLabelDimensions();
    rowCaptions_.clear();
    columnCaptions_.clear();
    if (IsActive())
        buildCaptions();
    // The header tree points into the column labels and the cells: both go
    // first, so a failing computation leaves no stale pointers behind.
    dataColumns_.clear();
    columnHeaders_.clear();
    for (TLabelNode* n : columnNodes_)
        n->Headers.clear();
    calculateCells();
    if (IsActive())
        buildHeaders();
}

// ---- queries --------------------------------------------------------------------

int TGridInfo::GetDataRowCount() const { return std::max<int>(1, int(rowNodes_.size())); }

// At least one data column and one data row are reported, even when the view has none.
int TGridInfo::GetDataColCount() const { return std::max<int>(1, int(dataColumns_.size())); }

int TGridInfo::GetRowLabelDepth() const {
    // The depth is the sum of the shown levels of every dimension on the axis.
    int depth = 0;
    for (int d : rowLabelDims_)
        depth += shownLevels(d);
    return depth;
}

int TGridInfo::GetColumnLabelDepth() const {
    int depth = 0;
    for (int d : columnLabelDims_)
        depth += shownLevels(d);
    return depth;
}

TLabelNode* TGridInfo::GetRowNode(int index) const {
    // An index outside the flattened nodes gives null.
    return index >= 0 && size_t(index) < rowNodes_.size() ? rowNodes_[size_t(index)] : nullptr;
}

TLabelNode* TGridInfo::GetColumnNode(int index) const {
    // A data column maps to the column label it lies under; an out-of-range index gives null.
    return index >= 0 && size_t(index) < dataColumns_.size() ? dataColumns_[size_t(index)]->ColumnLabel : nullptr;
}

bool TGridInfo::GetDataColumnInfo(int col, int& fact, int& function, int& subFunction) const {
    if (col < 0 || size_t(col) >= dataColumns_.size())
        return false;
    const TSubLevelNode* d = dataColumns_[size_t(col)];
    fact = d->Fact;
    function = d->Function;
    subFunction = d->SubFunction;
    return true;
}

bool TGridInfo::GetCellValue(int row, int col, double& value) const {
    int fact = 0, function = 0, sub = 0;
    // The cell grids are indexed by column label, so the data column is divided by the columns per
    // label: with 3 per label, column 7 reads label 2, using the fact, function and sub-function
    // of data column 7.
    if (!IsActive() || columnsPerLabel_ <= 0 || !GetDataColumnInfo(col, fact, function, sub))
        return false;
    return cells_.GetValue(row, col / columnsPerLabel_, fact, function, sub, value);
}

const std::vector<int>& TGridInfo::GetCellMembers(int row, int col) {
    // When a side has no nodes at all, null is passed for it and its dimensions stay -1.
    return GetNodeMembers(rowNodes_.empty() ? nullptr : GetRowNode(row),
                          columnNodes_.empty() ? nullptr : GetColumnNode(col));
}

const std::vector<int>& TGridInfo::GetNodeMembers(const TLabelNode* rowNode, const TLabelNode* columnLabel) {
    // Every active slot starts at -1 and is filled from the row node's chain of parents, then from
    // the column node's chain.
    cellMembers_.assign(ActiveDimensions().size(), -1);
    for (const TLabelNode* start : {rowNode, columnLabel}) {
        int previous = kNone;
        for (const TLabelNode* n = start; n; n = n->Parent) {
            // Only the deepest node of each run of same-dimension ancestors sets the member; its
            // parents in that run are skipped.
            if (n->Dimension == previous)
                continue;
            previous = n->Dimension;
            // A total closing the children of a node of its own dimension
            // stands for that node.
            const TLabelNode* m = n;
            while (m->IsTotal() && m->Parent && m->Parent->Dimension == m->Dimension)
                m = m->Parent;
            const int slot = m->Dimension >= 0 && size_t(m->Dimension) < activePositions_.size()
                                 ? activePositions_[size_t(m->Dimension)]
                                 : -1;
            // Dimensions that are not active have slot -1 and are ignored. The result is the
            // member vector itself, which the next call overwrites.
            if (slot >= 0)
                cellMembers_[size_t(slot)] = m->Member;
        }
    }
    return cellMembers_;
}

const TIntegerArray* TGridInfo::axis(int group) const {
    // Any group other than the three axes, dgNone included, gives null.
    switch (group) {
    case kAxisRows: return rows_.get();
    case kAxisColumns: return columns_.get();
    case kAxisFilters: return filters_.get();
    default: return nullptr;
    }
}

TIntegerArray* TGridInfo::axis(int group) {
    // The non-const form reuses the const lookup.
    return const_cast<TIntegerArray*>(static_cast<const TGridInfo*>(this)->axis(group));
}

int TGridInfo::GetDimensionAt(int group, int pos) const {
    const TIntegerArray* a = axis(group);
    // An unknown axis or a position outside it gives kNone.
    if (!a || pos < 0 || pos >= a->Count())
        return kNone;
    return a->items()[pos];
}

// ---- swaps and moves ------------------------------------------------------------------

void TGridInfo::checkCapacity(int joining, int leaving) const {
    const TCubeCache* cache = Cache();
    // The capacity loses the leaving dimension's factor of member count plus one and gains the
    // joining one's. Example: 12 with a leaving dimension of 2 members becomes 4, and a joining
    // one of 5 members makes 24; overflow or a negative result raises message 24.
    qint64 p = ActiveCapacity();
    if (leaving >= 0)
        p /= qint64(cache->GetDimension(leaving)->GetMemberCount()) + 1;
    if (__builtin_mul_overflow(p, qint64(cache->GetDimension(joining)->GetMemberCount()) + 1, &p) || p < 0)
        throw ECubeError(CubeMessage(24));
    // A dimension joining without one leaving must also fit under the active dimension limit.
    if (leaving < 0 && int(ActiveDimensions().size()) >= TCubeView::kMaxActiveDimensions)
        throw ECubeError(CubeMessage(23));
}

template <class Body>
void TGridInfo::rearrange(Body body) {
    // The body's own EndUpdate does the work and notifies; when the body changes nothing, the
    // bracket is closed without work or notification, and on failure it is closed before
    // rethrowing.
    BeginUpdate();
    try {
        body();
    } catch (...) {
        updateCount_ = 0;
        waitCursor_.reset();
        throw;
    }
    updateCount_ = 0;
    waitCursor_.reset();
}

void TGridInfo::SwapDimensionsAt(int groupA, int groupB, int posA, int posB) {
    // Positions are turned into dimension indexes, and SwapDimensions checks those.
    SwapDimensions(GetDimensionAt(groupA, posA), GetDimensionAt(groupB, posB));
}

void TGridInfo::SwapDimensions(int dimA, int dimB) {
    if (dimA == dimB)
        return;
    // Both dimensions must have a state; the Before callback can then veto the swap.
    for (int d : {dimA, dimB})
        if (!DimensionState(d))
            ArrayIndexError(d);
    bool allow = true;
    if (BeforeSwapDims)
        BeforeSwapDims(dimA, dimB, allow);
    if (!allow)
        return;
    rearrange([&] {
        TDimensionState& a = *DimensionState(dimA);
        TDimensionState& b = *DimensionState(dimB);
        TIntegerArray* axisA = axis(a.Group);
        TIntegerArray* axisB = axis(b.Group);
        const int pa = axisA ? axisIndexOf(*axisA, dimA) : -1;
        const int pb = axisB ? axisIndexOf(*axisB, dimB) : -1;
        // The swap happens only when both dimensions lie on an axis and are not in the same slot;
        // the capacity check is needed only when exactly one of them comes from the filters.
        if (pa >= 0 && pb >= 0 && !(axisA == axisB && pa == pb)) {
            // Only a filter dimension that joins the active set can exceed it.
            if (a.Group == kAxisFilters && b.Group != kAxisFilters)
                checkCapacity(dimA, dimB);
            if (b.Group == kAxisFilters && a.Group != kAxisFilters)
                checkCapacity(dimB, dimA);
            std::swap(axisA->items()[pa], axisB->items()[pb]);
            std::swap(a.Group, b.Group);
            EndUpdate(kUpdateLayout);
        }
    });
    // The After callback runs whenever the swap was not vetoed, even if nothing was exchanged.
    if (AfterSwapDims)
        AfterSwapDims(dimA, dimB);
}

void TGridInfo::MoveDimensionAt(int fromGroup, int toGroup, int fromPos, int toPos) {
    const int dim = GetDimensionAt(fromGroup, fromPos);
    if (dim != kNone)
        MoveDimension(dim, toGroup, toPos);
}

void TGridInfo::MoveDimension(int dim, int toGroup, int toPos) {
    // Moving a dimension to the place it already holds, or to a group outside the three axes, does
    // nothing.
    if (GetDimensionAt(toGroup, toPos) == dim)
        return;
    if (toGroup < kAxisRows || toGroup > kAxisFilters)
        return;
    if (!DimensionState(dim))
        ArrayIndexError(dim);
    bool allow = true;
    if (BeforeMoveDim)
        BeforeMoveDim(dim, toGroup, toPos, allow);
    if (!allow)
        return;
    rearrange([&] {
        TDimensionState& state = *DimensionState(dim);
        TIntegerArray* source = axis(state.Group);
        const int p = source ? axisIndexOf(*source, dim) : -1;
        if (p >= 0) {
            if (state.Group == toGroup) {
                // Within one axis the dimension is inserted first and its old copy deleted
                // afterwards; the old index moves by one when the insertion came before it.
                // Example: [A,B,C] moving C from 2 to 0 gives [C,A,B,C], then deleting index 3
                // leaves [C,A,B].
                const int at = std::clamp(toPos, 0, source->Count());
                source->Insert(at, dim);
                source->Delete(p < at ? p : p + 1);
            } else {
                // Only a dimension leaving the filters can enlarge the active set, so it is
                // checked as joining with none leaving.
                if (state.Group == kAxisFilters)
                    checkCapacity(dim, -1);
                TIntegerArray* target = axis(toGroup);
                target->Insert(std::clamp(toPos, 0, target->Count()), dim);
                source->Delete(p);
                state.Group = quint8(toGroup);
            }
            EndUpdate(kUpdateLayout);
        }
    });
    if (AfterMoveDim)
        AfterMoveDim(dim, toGroup, toPos);
}

void TGridInfo::SetShowTotals(bool value) {
    if (value == showTotals_)
        return;
    // The flag is stored even when inactive; layout and notification happen only when active.
    showTotals_ = value;
    if (IsActive()) {
        BeginUpdate();
        EndUpdate(kUpdateTotalsShown);
    }
}

void TGridInfo::SetWordWrap(bool value) {
    if (value == wordWrap_)
        return;
    // Unlike SetShowTotals, this lays out and notifies clients even when the view is inactive.
    BeginUpdate();
    wordWrap_ = value;
    EndUpdate(kUpdateTotalsShown);
}

// ---- saved views ------------------------------------------------------------------

bool TGridInfo::fitsCube(const TPivotState& state) const {
    const TCubeCache* cache = Cache();
    // A missing cache or dimension list never fits.
    return cache && cache->Dimensions && state.Fits(*cache->Dimensions);
}

void TGridInfo::ApplyPivotState(const TPivotState* state) {
    // A null state or an inactive view is ignored; a state that does not fit the cube throws
    // before anything changes.
    if (!state || !IsActive() || !states_)
        return;
    if (!fitsCube(*state))
        throw ECubeError(QStringLiteral("Вид Куба не соответствует данным Куба"));
    inUpdate(kUpdatePivotState, [this, state] { applyPivotStateParts(*state); });
}

void TGridInfo::applyPivotStateParts(const TPivotState& state) {
    const TCubeCache* cache = Cache();
    const auto copy = [](const std::unique_ptr<TIntegerArray>& from, std::unique_ptr<TIntegerArray>& to) {
        // Each axis gets a new array, so the saved state's arrays are never shared with the model.
        to = std::make_unique<TIntegerArray>();
        to->AssignArray(*from);
    };
    copy(state.RowDimensions, rows_);
    copy(state.ColumnDimensions, columns_);
    copy(state.FilterDimensions, filters_);
    totals_.SetCube(nullptr);  // detaches the visibility bits of the states being replaced
    states_->CopyFrom(*state.DimensionStates);
    // The states belong to this model's cube; the axis follows from where
    // the dimension lies and the shown levels stay within the hierarchy.
    for (int i = 0; i < states_->Count(); ++i) {
        TDimensionState& s = *states_->Items(i);
        s.ViewModel = this;
        s.Dimension = i;
        s.DimensionObject = cache->GetDimension(i);
        s.Group = dgNone;
        // The group comes from the axis that holds the dimension, the last one checked winning,
        // and is dgNone when no axis holds it.
        for (int g = kAxisRows; g <= kAxisFilters; ++g)
            if (axisIndexOf(*axis(g), i) >= 0)
                s.Group = quint8(g);
        // Levels are clamped to the hierarchy: a built hierarchy with MaxLevel 3 turns 5 shown
        // levels into 3, and without a hierarchy 1 level is shown.
        const int levels = s.DimensionObject->HierarchyBuilt ? std::max(1, s.DimensionObject->MaxLevel) : 1;
        s.ShownLevels = std::clamp(s.ShownLevels, 1, levels);
        s.BuildPositions();
        s.UpdateFiltered();
    }
    // The states were replaced, so the active set and totals are recomputed even if the axes look
    // the same.
    activeStale_ = true;
    updateActiveSetAndTotals();
    // The saved open sets are cleared so the only nodes reopened are those the state lists.
    savedOpenRows_.Clear();
    savedOpenColumns_.Clear();
    newLabelTrees();
    if (rowLabels_ && state.OpenRows)
        reopenNodes(false, *state.OpenRows);
    if (columnLabels_ && state.OpenColumns)
        reopenNodes(true, *state.OpenColumns);
}

}  // namespace tamsel::olap
