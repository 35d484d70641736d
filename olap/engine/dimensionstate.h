// What a pivot view keeps per dimension: the order in which its members are
// listed and the sort type that produced it, which members are visible
// (the member filter), how many hierarchy levels it shows, and its axis.
//
// The view model creates one state per dimension of the cube when it is
// reset (natural order, every member visible, one level) and lends each
// state's visibility bits to its totals, so hiding a member acts on the
// totals as soon as the view applies the filter (TGridInfo::
// ApplyDimensionFilter). Saved views keep copies of the states.
#pragma once

#include "olap/engine/bitarray.h"
#include "olap/engine/typedarrays.h"

#include <memory>
#include <vector>

namespace tamsel::olap {

class TDimension;
class TGridInfo;

// Member sort types.
enum TDimSortType : quint8 { stCustom = 0, stCaptionAscending = 1, stCaptionDescending = 2, stNatural = 3 };

class TDimensionState {
public:
    // A state in its initial form: natural order, every member visible, one
    // level shown. viewModel may be null (a state read from a stream, or
    // one being set up); then no notification is sent.
    TDimensionState(TDimension* dimensionObject, TGridInfo* viewModel, int dimension);

    TGridInfo* ViewModel;
    int Dimension;  // index in the cube's dimension list
    TDimension* DimensionObject;
    TIntegerArray Order;  // members in display order: a permutation of 0 .. n - 1
    quint8 SortType = stNatural;
    // The position of each member in Order; rebuilt before each sort of the
    // labels (BuildPositions).
    std::unique_ptr<TIntegerArray> Positions;
    int ShownLevels = 1;
    quint8 Group = 0;  // 0 rows, 1 columns, 2 filters, 3 none
    bool Filtered = false;  // at least one member is hidden
    TBitArray Visible{0, 1};  // one bit per member, set = visible

    int MemberCount() const { return Order.Count(); }

    // Order, sort type, positions, shown levels, group, filter flag and
    // visibility bits of another state (not the dimension it belongs to).
    void CopyFrom(const TDimensionState& source);
    // Sorts Order: 1 and 2 by caption (compared as the cube file stores
    // them, byte by byte: case-sensitive, numbers as text), 3 back to member
    // index order; 0 keeps Order as edited. Then a row or column dimension
    // of an attached view re-sorts that axis' labels.
    void SetSortType(int value);
    void UpdateFiltered();
    // Clears the member's bit and, in a hierarchy, the bits of all its
    // descendants. EArrayError for a member out of range.
    void HideMember(int member);
    void BuildPositions();

    // The dimension state object of the cube file (opener 0x12000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);

private:
    void sortOrder(int value);
};

class TDimensionStates {
public:
    explicit TDimensionStates(TGridInfo* viewModel = nullptr) : ViewModel(viewModel) {}

    TGridInfo* ViewModel;

    int Count() const { return int(items_.size()); }
    TDimensionState* Items(int i) const { return items_.at(size_t(i)).get(); }
    void Append(std::unique_ptr<TDimensionState> state) { items_.push_back(std::move(state)); }
    void Clear() { items_.clear(); }
    // One new state per source state (same dimension), each a copy, bound
    // to this list's view model.
    void Assign(const TDimensionStates& source);
    // State by state in place when the counts agree, else Assign.
    void CopyFrom(const TDimensionStates& source);

    // The dimension state list object of the cube file (opener 0x13000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);

private:
    std::vector<std::unique_ptr<TDimensionState>> items_;
};

}  // namespace tamsel::olap
