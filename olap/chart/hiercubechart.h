// THierCubeChart: a chart bound to a pivot grid. It shows one series: for
// each top-level member of the first dimension of the rows or of the
// columns, the value of one fact and aggregate function, coloured from
// violet blue (low) through green to red (high).
//
// Design notes
// ------------
// Data. The chart reads the grid's view model directly: the fact is found
// by name in the view's fact settings, the function is the fact's first
// shown one, and the points are the top-level labels of the chosen axis,
// each valued over the member vector of data cell (0, 0) with the other
// axis' first dimension set to its total. The points (caption, value,
// colour) are kept, so that a new sort order or colour direction can be
// drawn again without reading the view.
//
// Rebuilding. The chart registers with the view model as a client and
// rebuilds by update kind: 0, 1, 6 and 7 rebuild; 4 and 5 (a new member or
// value order) rebuild only while the points follow the grid's order; 10
// (another cube) takes the model's cube and rebuilds; 2, 3, 8 and 9 leave
// the points as they are, until the next rebuild. Each property setter
// rebuilds when its value changes, except SortType, which re-sorts the
// points it has unless the new order is the grid's.
//
// Errors. A fact that cannot be computed (a malformed formula) leaves the
// chart empty: a notification swallows the error (the grid, notified
// first, reports it), a property setter passes it on to its caller.
//
// Lifetime. The grid tells the chart when it goes away (TCubeChartGrid);
// the chart then forgets grid and view model without touching them. A
// chart that goes first leaves its grid and its view model.
#pragma once

#include "olap/chart/chartdata.h"
#include "olap/engine/gridinfo.h"
#include "platform/chart/chartcontrol.h"

#include <QString>
#include <vector>

namespace tamsel::olap {

class TCubeChartGrid;

class THierCubeChart : public chart::TChartControl, public TGridInfoClient {
    Q_OBJECT
public:
    explicit THierCubeChart(QWidget* parent = nullptr);
    ~THierCubeChart() override;

    // ---- properties (defaults: bar, columns, the grid's order, highest is hot) ----
    TCubeChartGrid* HierGrid() const { return hierGrid_; }
    void SetHierGrid(TCubeChartGrid* grid);
    TxhSeries DefaultSeries() const { return defaultSeries_; }
    void SetDefaultSeries(TxhSeries value);
    TxhDimensionType UseDimension() const { return useDimension_; }
    void SetUseDimension(TxhDimensionType value);
    TxhcSortType SortType() const { return sortType_; }
    void SetSortType(TxhcSortType value);
    TxhcColorSchema ColorSchema() const { return colorSchema_; }
    void SetColorSchema(TxhcColorSchema value);
    QString ControlSummaryName() const { return controlSummaryName_; }
    void SetControlSummaryName(const QString& value);

    // ---- what the chart shows ----
    TGridInfo* GridInfo() const { return gridInfo_; }
    THierCube* HierCube() const { return cube_; }
    const std::vector<TxhChartData>& Points() const { return points_; }
    // "<fact> (<function>)" of the plotted values.
    QString ValueTitle() const { return valueTitle_; }
    // The display name of the dimension whose members are the points.
    QString CategoryTitle() const { return categoryTitle_; }
    // The aggregate function plotted (0 .. 10); -1 when none.
    int PlottedFunction() const { return function_; }

    // The view model's notification.
    void GridInfoUpdated(TGridInfo* sender, int kind) override;

private:
    friend class TCubeChartGrid;
    // The grid is going away: forget it and its view model, then empty.
    void gridFreed();
    // Draws the points again (after reading the view when rebuild is set).
    void Redraw(bool rebuild);
    // Reads the points from the view, colours and sorts them, then draws.
    void Rebuild();
    void readPoints();
    // The fact to plot: the one named ControlSummaryName, else the first
    // shown one; null when none.
    TSummaryInfo* plottedFact() const;

    TCubeChartGrid* hierGrid_ = nullptr;
    TGridInfo* gridInfo_ = nullptr;
    THierCube* cube_ = nullptr;
    TxhSeries defaultSeries_ = csBar;
    TxhDimensionType useDimension_ = xhcColumns;
    TxhcSortType sortType_ = xhcGrid;
    TxhcColorSchema colorSchema_ = xhcHighestIsHot;
    QString controlSummaryName_;

    std::vector<TxhChartData> points_;
    QString valueTitle_;
    QString categoryTitle_;
    int function_ = -1;
};

}  // namespace tamsel::olap
