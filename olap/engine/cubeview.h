// The totals of a pivot view: which dimensions the view shows (its active
// dimensions), which members it hides, and per fact the totals of every
// member vector over the active dimensions, with the eleven aggregate
// functions on top. The pivot view model owns one of these and lays it out.
//
// Design notes
// ------------
// Keys. A member vector has one slot per active dimension (in the order
// of ActiveDimensions: largest member count first) holding a member index
// or -1 for "all members". With Ci the member count of active dimension i,
// M(k-1) = 1 and M(i) = M(i+1) * (C(i+1) + 1); key(v) = sum of w(i) * M(i)
// with w(i) = v(i), or Ci for -1. Multipliers and keys are signed 64-bit and
// checked for overflow. The total mask of a vector has bit i set where v(i)
// is -1.
//
// Which rows count. A fact table row counts when every filter dimension
// shows its member and every active dimension shows its member. A row
// counts in the cell of every vector whose members are its own members or
// ancestors of them (on hierarchical dimensions), whether its own members
// are leaves or not; a total over a dimension counts each row once.
//
// Stores (per fact, TSummaryState):
//   LeafTotals[m]   rows grouped by their exact vector, split by the member
//                   m of the first active dimension (rows of hidden members
//                   of active dimensions included; lookups hide them);
//   HierarchyTotals every vector that holds at least one member with
//                   children: the counted rows below or at it;
//   TotalLines      per total mask asked for, the vectors with -1 at the
//                   mask's positions.
// A line is derived from the smallest existing line of a sub-mask when there
// is one, else from the two stores; in both cases each row is taken once by
// summing, at the positions being totalled, only entries whose member is a
// root (every member is a root of a flat dimension): roots partition the
// rows, also rows attached to members that have children.
//
// Leaf totals: one accumulator (a hash table) per member of the first active
// dimension; the rows are added in row order, so every key's sum adds its
// rows in row order, and a row costs the same however many sparse cells the
// cube has.
//
// Second pass. The statistical functions (Min .. Median) take the fact's
// values in ascending order (a stable radix sort, done once per fact); each
// key's accumulator receives the values of its rows in that order. Without
// hierarchies every row counts in one entry of a store, so the rows are
// grouped by entry once (a counting sort) and the entries are computed one
// after the other, all leaf entries in one pass and each total line in one
// pass. With hierarchies a row also adds to every ancestor vector, found
// with the same ancestor walk as the hierarchy totals, in one walk over the
// values per store. Either way every accumulator receives exactly the rows
// its count says, in ascending order, so the figures do not depend on how
// the rows were grouped.
#pragma once

#include "olap/engine/bitarray.h"
#include "olap/engine/hiercube.h"
#include "olap/engine/totals.h"
#include "olap/engine/twopass.h"

#include <memory>
#include <vector>

namespace tamsel::olap {

struct TSummaryState {
    TTotalLines TotalLines;
    std::unique_ptr<TTotals> HierarchyTotals;
    std::vector<std::unique_ptr<TTotals>> LeafTotals;
    std::unique_ptr<TDPFactData> FactData;
    bool TotalsReady = false;
    bool HierarchyReady = false;
    bool LeafStatsReady = false;  // every leaf store has its statistics
};

class TCubeView {
public:
    static constexpr int kMaxActiveDimensions = 32;

    explicit TCubeView(THierCube* cube = nullptr) : cube_(cube) {}

    THierCube* Cube() const { return cube_; }
    // Binds another cube; every total is dropped.
    void SetCube(THierCube* cube);

    // ---- layout ----
    // The active dimensions: the row then the column dimensions, ordered by
    // member count, largest first (stable). More than 32 raise ECubeError.
    // Totals must be computed again afterwards.
    void SetActiveDimensions(const std::vector<int>& rowsThenColumns);
    const std::vector<int>& ActiveDimensions() const { return active_; }
    int ActiveCount() const { return int(active_.size()); }
    // Position of a cache dimension among the active ones, -1 when inactive.
    int ActivePosition(int dimension) const;
    qint64 ActiveCapacity() const { return capacity_; }
    qint64 Multiplier(int position) const { return mult_[size_t(position)]; }
    // Dimensions on the filter axis: rows of members they hide do not count.
    void SetFilterDimensions(const std::vector<int>& dimensions) { filters_ = dimensions; }
    const std::vector<int>& FilterDimensions() const { return filters_; }
    // Visible members of a cache dimension; null means all are visible.
    TBitArray* Visible(int dimension) const;
    // The dimension's visibility bits, created (owned by the view) with
    // every member visible unless bits are attached.
    TBitArray& EnsureVisible(int dimension);
    // Lends the view a dimension's visibility bits (the pivot view model's
    // dimension state keeps them); null detaches them.
    void AttachVisible(int dimension, TBitArray* bits);
    void ClearVisibility();
    // After visibility bits of active dimensions changed: the hierarchy
    // totals are computed again, the total lines dropped and the second
    // pass prepared again. (Bits of filter dimensions need ComputeTotals.)
    void ActiveVisibilityChanged();

    // ---- totals ----
    // Totals (and the operations below) always belong to the cube's current
    // content: when the cube was rebuilt, loaded or closed since, the totals
    // are computed again first.
    int FactCount() const { return int(states_.size()); }
    TSummaryState& State(int fact) { return state(fact); }
    // Multipliers and capacity, then the leaf totals of every fact.
    void ComputeTotals();
    void EnsureHierarchyTotals(int fact);
    // Computes the line of a total mask (again) and returns its index.
    int ComputeTotalLine(int fact, quint64 mask);
    void ComputeLineStatistics(int fact, TTotals& line, quint64 mask);
    // The value of a fact for a member vector under an aggregate function
    // (0 .. 10); false when the vector has no rows (an empty cell), also for
    // a vector with a hidden member.
    bool GetAggregateValue(int fact, const std::vector<int>& vector, double& value, int function);

    // ---- keys ----
    qint64 EncodeKey(const int* v) const;
    // Decodes into a vector owned by the view (valid until the next decode).
    const std::vector<int>& DecodeKey(qint64 key);
    // Decodes; false as soon as a member of the vector is hidden.
    bool DecodeVisibleKey(qint64 key);
    bool IsVectorVisible(const int* v) const;
    bool IsLeafVector(const int* v) const;
    quint64 TotalMask(const int* v) const;
    qint64 MaskedKey(const int* v, quint64 mask) const;

private:
    TDimension& activeDimension(int position) const { return *dims_[size_t(position)]; }
    void decodeInto(qint64 key, int* v) const;
    bool passesFilters(int row) const;
    void rowVector(int row, int* v) const;
    bool nextAncestor(int* v, const int* start) const;
    bool isRoot(int position, int member) const { return dims_[size_t(position)]->Parent(member) < 0; }
    void computeHierarchyTotals(TSummaryState& st);
    int findSourceLine(const TSummaryState& st, quint64 mask) const;
    TDPFactData& prepareFactData(int fact);
    void computeLeafStatistics(int fact);
    template <class Keys>
    void accumulateStatistics(int fact, TTotals& totals, Keys keysOf);
    template <class Store>
    void groupedStatistics(int entries, const std::vector<int>& start, const std::vector<double>& values,
                           const Store& totalsOf);
    void finishStatistics(TTotals& totals, const std::vector<TDoTwoPassHelper>& helpers) const;
    static std::vector<TDoTwoPassHelper> helpersFor(const TTotals& totals);

    void refreshIfStale();
    TSummaryState& state(int fact);

    THierCube* cube_;
    quint64 generation_ = 0;           // the cube's content the totals belong to
    std::vector<int> active_;          // cache dimension per active position
    std::vector<TDimension*> dims_;    // dimension per active position (at the last ComputeTotals)
    std::vector<qint32> counts_;       // member count per active position
    std::vector<qint64> mult_;         // multiplier per active position
    std::vector<int> hier_;            // active positions whose dimension has a hierarchy
    qint64 capacity_ = 1;
    std::vector<int> filters_;
    std::vector<TBitArray*> visible_;  // per cache dimension, null: all visible
    std::vector<std::unique_ptr<TBitArray>> ownVisible_;
    std::vector<TSummaryState> states_;
    std::vector<int> decoded_;
    // The leaf entries of the last ComputeTotals are numbered across the
    // members of the first active dimension: member m's entries start at
    // leafEntryStart_[m] (all facts share them).
    std::vector<int> leafEntryStart_;
    // Scratch of the statistics: values grouped by entry (kept for reuse).
    std::vector<int> groupStart_;
    std::vector<double> groupValues_;
};

}  // namespace tamsel::olap
