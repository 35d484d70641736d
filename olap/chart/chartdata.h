// The points of the cube chart and the two things done to them without
// reading the view: colouring by value and sorting.
#pragma once

#include "olap/engine/colorschema.h"

#include <QColor>
#include <QString>
#include <vector>

namespace tamsel::olap {

// Kind of the chart's one series.
enum TxhSeries { csLine, csBar, csHorBar, csArea, csPoint, csPie };
// The axis whose first dimension gives the points.
enum TxhDimensionType { xhcRows, xhcColumns };
// Order of the points: by caption, by value (largest first), as in the grid.
enum TxhcSortType { xhcName, xhcValue, xhcGrid };

struct TxhChartData {
    QString Caption;
    double Value = 0;
    QColor Color;
};

// The colour of a position x in 0..1 on the scale from violet blue (0)
// through green (0.5) to red (1): hue Round((1 - x) * 250) degrees,
// lightness 50 %, saturation Trunc(x * 50) + 50 %, turned into RGB by the
// usual HLS rule.
QColor ChartScaleColor(double x);

// Colours every point by its place between the smallest and the largest
// value (hot = red at the largest value, cold = red at the smallest). When
// all values are equal every point is red.
void AssignChartColors(std::vector<TxhChartData>& points, TxhcColorSchema schema);

// Sorts the points by caption (ascending, comparing the Windows-1251 bytes
// of the texts) or by value (descending); xhcGrid leaves them as they are.
// Both sorts exchange pairs in the order the chart always has, so points
// that compare equal end up in the same places every time.
void SortChartPoints(std::vector<TxhChartData>& points, TxhcSortType sortType);

}  // namespace tamsel::olap
