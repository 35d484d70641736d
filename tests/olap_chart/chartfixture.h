// The shop cube of the engine tests in a view model owned by a stand-in
// pivot grid, and a chart bound to it.
#pragma once

#include "pivotfixture.h"

#include "olap/chart/chartgrid.h"
#include "olap/chart/hiercubechart.h"

#include <memory>

namespace charttest {

// What the chart needs of a pivot grid: a view model bound to a cube.
struct FakeGrid : tamsel::olap::TCubeChartGrid {
    cubetest::Recorder client;  // the model's grid client
    std::unique_ptr<tamsel::olap::TGridInfo> model = std::make_unique<tamsel::olap::TGridInfo>(&client);

    tamsel::olap::TGridInfo* ChartGridInfo() const override { return model.get(); }
    tamsel::olap::THierCube* ChartHierCube() const override { return model->Cube(); }
    // As a grid does in its destructor: model first, then the charts are told.
    ~FakeGrid() override { model.reset(); }
};

struct ShopChart {
    cubetest::Shop shop;
    FakeGrid grid;
    tamsel::olap::THierCubeChart chart;

    explicit ShopChart(std::vector<tamsel::olap::TDimGroup> groups = {tamsel::olap::dgRow, tamsel::olap::dgCol,
                                                                        tamsel::olap::dgNone, tamsel::olap::dgNone})
        : shop(std::move(groups)) {
        grid.model->SetCube(&shop.cube);
        chart.SetHierGrid(&grid);
    }
    tamsel::olap::TGridInfo& view() { return *grid.model; }
    tamsel::olap::TSummaryInfo& fact(const char* name) { return *view().SummarySettings().FindByFieldName(name); }
};

// The captions and values of the chart's points, in order.
QStringList Captions(const tamsel::olap::THierCubeChart& chart);
std::vector<double> Values(const tamsel::olap::THierCubeChart& chart);

}  // namespace charttest
