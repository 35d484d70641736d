// Saved layouts of a pivot view: which dimensions are on rows, columns and
// filters and in which order, every dimension's state (member order, sort
// type, visible members, shown levels, axis) and the expanded row and
// column labels. The view model keeps a named list of them (the grid's
// "saved views" menu); the cube file stores that list and, as one more
// state, the layout current when the file was written.
//
// A state refers to dimensions by their index in the cube and to members by
// their index in a dimension, so it belongs to the cube it was taken from.
// Fits tells whether it can be applied to a cube: the view model refuses
// one that does not fit instead of indexing past a dimension's members.
#pragma once

#include "olap/engine/dimension.h"
#include "olap/engine/dimensionstate.h"
#include "olap/engine/opennodes.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace tamsel::olap {

class TGridInfo;

class TPivotState {
public:
    std::unique_ptr<TIntegerArray> RowDimensions;
    std::unique_ptr<TIntegerArray> ColumnDimensions;
    std::unique_ptr<TIntegerArray> FilterDimensions;
    std::unique_ptr<TOpenDimNodes> OpenRows;
    std::unique_ptr<TOpenDimNodes> OpenColumns;
    std::unique_ptr<TDimensionStates> DimensionStates;

    // Frees the six parts.
    void Clear();
    // Captures the view's current layout (axes, dimension states, expanded
    // labels) into this object.
    void StoreLayout(const TGridInfo& viewModel);
    void Assign(const TPivotState& source);

    // True when the state holds all three axes and one dimension state per
    // dimension of the cube, in order, whose member order, positions and
    // visibility bits match the dimension's member count, and no dimension
    // sits on two axes or outside the cube.
    bool Fits(const TDimensions& dimensions) const;

    // The pivot view object of the cube file (opener 0xD000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);
};

class TPivotStates {
public:
    explicit TPivotStates(TGridInfo* viewModel = nullptr) : ViewModel(viewModel) {}

    TGridInfo* ViewModel;
    // Names[i] names view i.
    QStringList Names;

    int Count() const { return int(states_.size()); }
    TPivotState* Items(int i) const { return states_.at(size_t(i)).get(); }
    // Appends a new empty view under the name; repeated names are not
    // refused here (the grid looks the name up first).
    TPivotState* AddState(const QString& name);
    // The position of a name, compared without regard to case; -1.
    int IndexOfName(const QString& name) const;
    void Clear();
    void Assign(const TPivotStates& source);
    bool Fits(const TDimensions& dimensions) const;

    // The saved views object of the cube file (opener 0x10000).
    void WriteToStream(TChunkWriter& w) const;
    void ReadFromStream(TChunkReader& r);

private:
    std::vector<std::unique_ptr<TPivotState>> states_;
};

}  // namespace tamsel::olap
