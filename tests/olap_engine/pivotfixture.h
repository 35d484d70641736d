// A small cube laid out in a pivot view model, and a client that records
// the model's notifications.
#pragma once

#include "cubefixture.h"

#include "olap/engine/gridinfo.h"

#include <limits>
#include <utility>

namespace cubetest {

struct Recorder : tamsel::olap::TGridInfoClient {
    std::vector<int> kinds;
    std::vector<tamsel::olap::TGridInfo*> senders;
    void GridInfoUpdated(tamsel::olap::TGridInfo* sender, int kind) override {
        kinds.push_back(kind);
        senders.push_back(sender);
    }
};

// Goods G from a lookup with two roots (А > А-1, А-2; Б > Б-1; one row is
// attached to Б itself), colour C, month M and size S; facts V and Q.
//
//   G    C      M  S  V   Q
//   А-1  red    1  x  10  1
//   А-2  red    2  y  20  2
//   А-1  blue   1  x  30  3
//   Б-1  blue   3  y  40  4
//   А-2  green  2  x  50  5
//   Б-1  red    1  y  60  6
//   Б    green  3  x  70  7
struct Shop {
    // Members: G 0 А, 1 Б, 2 А-1, 3 А-2, 4 Б-1; C 0 blue, 1 green, 2 red;
    // M 0..2 for months 1..3; S 0 x, 1 y.
    enum { G = 0, C = 1, M = 2, S = 3 };
    enum { A = 0, B = 1, A1 = 2, A2 = 3, B1 = 4, blue = 0, green = 1, red = 2 };

    std::unique_ptr<tamsel::dataset::TDataSet> facts;
    std::unique_ptr<tamsel::dataset::TDataSet> lookup;
    tamsel::olap::THierCube cube;

    // groups: the axis of G, C, M and S (dgRow, dgCol, dgPage, dgNone).
    explicit Shop(std::vector<tamsel::olap::TDimGroup> groups = {tamsel::olap::dgRow, tamsel::olap::dgCol,
                                                                   tamsel::olap::dgNone, tamsel::olap::dgNone});
};

// An empty cell in the expected values of a row or column.
constexpr double E = std::numeric_limits<double>::quiet_NaN();

// A view of the shop showing only the sum of V.
struct ShopView {
    Shop shop;
    Recorder grid;
    tamsel::olap::TGridInfo view{&grid};

    explicit ShopView(std::vector<tamsel::olap::TDimGroup> groups = {tamsel::olap::dgRow, tamsel::olap::dgCol,
                                                                       tamsel::olap::dgNone, tamsel::olap::dgNone})
        : shop(std::move(groups)) {
        view.SetCube(&shop.cube);
        view.SummarySettings().FindByFieldName("Q")->SetVisible(false);
        view.SummariesChanged(false);
        grid.kinds.clear();
    }
    tamsel::olap::TDimensionState& State(int dimension) { return *view.DimensionState(dimension); }
    // Hides one member of a dimension through the view's filter.
    void Hide(int dimension, int member) {
        State(dimension).Visible.SetBit(member, false);
        view.ApplyDimensionFilter(State(dimension));
    }
};

// The captions of a list of label nodes ("Итого" for totals).
QStringList CaptionsOf(const std::vector<tamsel::olap::TLabelNode*>& nodes);
QStringList CaptionsOf(const tamsel::olap::TLabelNodes* nodes);
// The node of a list with this caption; null when none.
tamsel::olap::TLabelNode* NodeNamed(const std::vector<tamsel::olap::TLabelNode*>& nodes, const QString& caption);
// Every data cell of one data column, row by row; NaN for an empty cell.
std::vector<double> ColumnValues(const tamsel::olap::TGridInfo& view, int col);
// Every data cell of one data row; NaN for an empty cell.
std::vector<double> RowValues(const tamsel::olap::TGridInfo& view, int row);
// Shows exactly one (function, sub-function) of a fact.
void ShowOnly(tamsel::olap::TSummaryInfo& fact, std::vector<std::pair<int, int>> switches);
// Expects equal lists where NaN matches NaN.
void ExpectValues(const std::vector<double>& actual, const std::vector<double>& expected, const char* what);

}  // namespace cubetest
