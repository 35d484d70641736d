// The computed data cells of a pivot view: for every shown fact, every
// computed function of it and every shown sub-function of that, a grid of
// column labels x row labels of values, each with a has-value flag.
//
// The view model computes them once per layout (TGridInfo::calculateCells):
// the functions' grids from the view totals, the sub-functions' grids from
// the function's grid. The value sub-function (0) has no grid of its own:
// it reads the function's.
#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

namespace tamsel::olap {

// Cols x Rows cells; cell (c, r) is entry c + r * Cols. New cells have no value.
class TFuncData {
public:
    TFuncData(int cols, int rows);

    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    bool HasValue(int c, int r) const { return has_[index(c, r)] != 0; }
    // The stored value (0 for a cell without value).
    double Value(int c, int r) const { return values_[index(c, r)]; }
    void Set(int c, int r, double value, bool has) {
        values_[index(c, r)] = value;
        has_[index(c, r)] = has ? 1 : 0;
    }
    bool InRange(int c, int r) const { return c >= 0 && c < cols_ && r >= 0 && r < rows_; }

private:
    size_t index(int c, int r) const { return size_t(c) + size_t(r) * size_t(cols_); }
    int cols_;
    int rows_;
    std::vector<double> values_;
    std::vector<char> has_;
};

// The shown sub-functions of one function: index and grid (null for 0).
class TGridSubFunctionArray {
public:
    std::vector<int> SubFunctions;
    std::vector<std::unique_ptr<TFuncData>> Data;
};

// The computed functions of one fact: index, grid and shown sub-functions.
class TGridFunctionArray {
public:
    std::vector<int> Functions;
    std::vector<std::unique_ptr<TFuncData>> Data;
    std::vector<std::unique_ptr<TGridSubFunctionArray>> SubFunctions;
};

// The shown facts: index in the view's fact settings and computed functions.
class TGridSummaryArray {
public:
    std::vector<int> Facts;
    std::vector<std::unique_ptr<TGridFunctionArray>> Functions;

    int Count() const { return int(Facts.size()); }
    void Clear() {
        Facts.clear();
        Functions.clear();
    }
    // The grid of a combination: the function's own for sub-function 0;
    // null when the fact is not shown or the combination not computed.
    const TFuncData* FindData(int fact, int function, int subFunction) const;
    // The value of cell (columnLabel, row) of a combination; false when the
    // combination is not computed, the cell is out of range or has no value.
    bool GetValue(int row, int columnLabel, int fact, int function, int subFunction, double& value) const;
};

}  // namespace tamsel::olap
