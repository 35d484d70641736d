/*
 * Turns a position on a 0..1 scale into an RGB colour by the HLS rule, colours chart points by
 * where each value lies between the smallest and the largest, and orders points by caption bytes
 * or by value. Both sorts are pairwise exchange loops, so points that compare equal always land in
 * the same places.
 */
#include "olap/chart/chartdata.h"

#include "olap/engine/cp1251.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tamsel::olap {

namespace {

// One channel of the HLS rule: hue in degrees (any range), m1 and m2 the
// low and high intensities.
double HlsChannel(double m1, double m2, double hue) {
    // fmod keeps the sign of its argument, so a negative hue such as -120 stays -120 and is
    // wrapped to 240 below.
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360.0;
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60.0;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240.0 - hue) / 60.0;
    return m1;
}

// Scales 0..1 to 0..255, rounding to nearest and clamping out-of-range channels.
int Byte(double v) { return std::clamp(int(std::nearbyint(v * 255.0)), 0, 255); }

}  // namespace

QColor ChartScaleColor(double x) {
    // For x = 0.5: hue 125, s = 0.75, m2 = 0.875, m1 = 0.125, giving RGB (32, 223, 48).
    const double hue = std::nearbyint((1.0 - x) * 250.0);
    const double l = 0.5;
    const double s = (std::trunc(x * 50.0) + 50.0) / 100.0;
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    return QColor(Byte(HlsChannel(m1, m2, hue + 120.0)), Byte(HlsChannel(m1, m2, hue)),
                  Byte(HlsChannel(m1, m2, hue - 120.0)));
}

void AssignChartColors(std::vector<TxhChartData>& points, TxhcColorSchema schema) {
    if (points.empty())
        return;
    double lo = points.front().Value, hi = lo;
    for (const TxhChartData& p : points) {
        lo = std::min(lo, p.Value);
        hi = std::max(hi, p.Value);
    }
    for (TxhChartData& p : points) {
        // Equal extremes would divide by zero below, so such points are all red.
        if (lo == hi) {
            p.Color = QColor(255, 0, 0);
            continue;
        }
        const double x = schema == xhcHighestIsHot ? (p.Value - lo) / (hi - lo) : (hi - p.Value) / (hi - lo);
        p.Color = ChartScaleColor(x);
    }
}

void SortChartPoints(std::vector<TxhChartData>& points, TxhcSortType sortType) {
    if (sortType == xhcGrid)
        return;
    const size_t n = points.size();
    if (sortType == xhcName) {
        std::vector<QByteArray> keys;
        keys.reserve(n);
        for (const TxhChartData& p : points)
            keys.push_back(EncodeCp1251(p.Caption));
        // The keys are swapped together with the points, so each key stays paired with its point.
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j)
                if (keys[i] > keys[j]) {
                    std::swap(keys[i], keys[j]);
                    std::swap(points[i], points[j]);
                }
        return;
    }
    // The largest value ends up first.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (points[i].Value < points[j].Value)
                std::swap(points[i], points[j]);
}

}  // namespace tamsel::olap
