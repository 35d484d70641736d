/*
 * Tells every bound chart once when the grid goes away, taking the list out before the calls.
 */
#include "olap/chart/chartgrid.h"

#include "olap/chart/hiercubechart.h"

namespace tamsel::olap {

TCubeChartGrid::~TCubeChartGrid() { ChartGridFreed(); }

void TCubeChartGrid::ChartGridFreed() {
    const std::vector<THierCubeChart*> charts = std::move(charts_);
    charts_.clear();
    for (THierCubeChart* c : charts)
        c->gridFreed();
}

}  // namespace tamsel::olap
