/*
 * Flattens a chart's points into captions or values, in the order Points() gives them, so a test
 * can compare the whole list at once.
 */
#include "chartfixture.h"

namespace charttest {

QStringList Captions(const tamsel::olap::THierCubeChart& chart) {
    QStringList out;
    for (const auto& p : chart.Points())
        out << p.Caption;
    return out;
}

std::vector<double> Values(const tamsel::olap::THierCubeChart& chart) {
    std::vector<double> out;
    for (const auto& p : chart.Points())
        out.push_back(p.Value);
    return out;
}

}  // namespace charttest
