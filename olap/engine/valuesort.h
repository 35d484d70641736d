// The value sort of a pivot view's rows and the colour hint of its cells.
//
// The value sort orders the row labels by the values of one data column:
// the column is named by its fact, function and sub-function and by the
// path of its column label (the member at each label depth from the top
// down to the clicked label), so it is found again after the column labels
// were rebuilt, expanded or collapsed. The grid cycles Direction 0
// (ascending), 1 (descending), 2 (off) on repeated clicks of one header.
//
// The colour hint lists the cells that belong with one cell (its siblings
// along its row or column, as the sub-functions compare them) with the
// smallest and largest of their values, so the grid can colour them.
#pragma once

#include "olap/engine/labelnodes.h"
#include "olap/engine/typedarrays.h"

#include <QHash>
#include <vector>

namespace tamsel::olap {

enum TSortDirection : quint8 { sdAscending = 0, sdDescending = 1, sdOff = 2 };

class TValueSortData {
public:
    TIntegerArray Path;  // member of the column label at each depth 0 .. n
    int Fact = 0;
    int Function = 0;
    int SubFunction = 0;
    quint8 Direction = sdOff;

    // The path of a column label (empty for null).
    void SetPath(const TLabelNode* node);
    // True when every node from node up to its root has a depth inside the
    // path and the path's member at that depth (an empty path for null).
    // Path entries deeper than node are not compared, so a collapsed
    // ancestor of the clicked column still matches.
    bool SamePath(const TLabelNode* node) const;
    // The first data column with the sort's fact, function and sub-function
    // under a column label that matches the path; -1 when there is none.
    int FindColumn(const std::vector<TSubLevelNode*>& dataColumns) const;
};

struct TColoredCell {
    int Col = 0;  // data column
    int Row = 0;  // data row
};

class TColoredCells {
public:
    double MinValue = 0;
    double MaxValue = 0;

    void Add(int col, int row);
    int Count() const { return int(cells_.size()); }
    const TColoredCell& Items(int i) const { return cells_.at(size_t(i)); }
    // The entry of a cell; null when the cell is not in the hint.
    const TColoredCell* FindCell(int col, int row) const;

private:
    static quint64 key(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }
    std::vector<TColoredCell> cells_;  // in list order
    QHash<quint64, int> index_;
};

}  // namespace tamsel::olap
