// TCubeChartGrid: the pivot grid as the cube chart sees it — a control that
// owns a view model bound to a cube, and tells the charts that show it when
// it goes away.
//
// A grid derives from this class and answers the two questions. Its charts
// are told of its destruction by this class's destructor (after the grid's
// own members, its view model among them, are gone: the charts then touch
// neither); a grid may tell them earlier with ChartGridFreed.
#pragma once

#include <vector>

namespace tamsel::olap {

class TGridInfo;
class THierCube;
class THierCubeChart;

class TCubeChartGrid {
public:
    TCubeChartGrid() = default;
    virtual ~TCubeChartGrid();
    TCubeChartGrid(const TCubeChartGrid&) = delete;
    TCubeChartGrid& operator=(const TCubeChartGrid&) = delete;

    // The grid's view model; null when it has none.
    virtual TGridInfo* ChartGridInfo() const = 0;
    // The cube the grid shows; null when unbound.
    virtual THierCube* ChartHierCube() const = 0;

protected:
    // Tells every chart bound to this grid that it is going away; each
    // chart lets go of it (and of its view model) and empties itself.
    void ChartGridFreed();

private:
    friend class THierCubeChart;
    std::vector<THierCubeChart*> charts_;
};

}  // namespace tamsel::olap
