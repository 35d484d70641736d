// The statistical functions to the last bit: every cell and total of a
// cube against a plain computation in the order the second pass fixes: the
// mean is the total's sum over its count, and the deviations from it are
// added up over the values in ascending order. A leaf cell's sum adds its
// rows in row order; a total's sum is made of the sums it is derived from,
// so its own is taken as the cube gives it. With hidden members of active
// and filter dimensions, repeated values, NULLs, cells of one value, one
// row and none.
#include "cubefixture.h"

#include "olap/engine/cubenames.h"

#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

namespace {

using StatFigures = std::array<double, kFunctionCount>;

// The figures of a cell whose rows have these values (in row order), with
// this sum.
StatFigures Reference(const std::vector<double>& inRowOrder, double sum) {
    StatFigures f{};
    const qint32 n = qint32(inRowOrder.size());
    f[FunctionSum] = sum;
    f[FunctionCount] = n;
    f[FunctionAverage] = sum / n;
    std::vector<double> x = inRowOrder;
    std::stable_sort(x.begin(), x.end());
    const double mean = sum / n;
    double sumAbs = 0, sumD = 0, sumD2 = 0, sumD3 = 0, sumD4 = 0;
    for (double v : x) {
        const double d = v - mean;
        const double d2 = d * d;
        const double d3 = d2 * d;
        sumAbs += std::fabs(d);
        sumD += d;
        sumD2 += d2;
        sumD3 += d3;
        sumD4 += d3 * d;
    }
    f[FunctionMin] = x.front();
    f[FunctionMax] = x.back();
    f[FunctionMedian] = n % 2 ? x[size_t(n / 2)] : (x[size_t(n / 2 - 1)] + x[size_t(n / 2)]) / 2;
    if (n >= 2) {
        const double variance = (sumD2 - sumD * sumD / n) / (n - 1);
        f[FunctionVariance] = variance;
        f[FunctionStdDev] = std::sqrt(variance);
        f[FunctionMeanAbsDev] = sumAbs / n;
        if (variance != 0) {
            f[FunctionSkewness] = sumD3 / (std::sqrt(variance) * (n * variance));
            f[FunctionKurtosis] = sumD4 / (n * variance * variance) - 3;
        }
    }
    return f;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every figure of every cell and total of the view's active dimensions
// (at most three) against the reference, fact by fact. Rows for which
// dropped() holds count nowhere (a filter dimension's hidden member); rows
// of a hidden active member count in no total, and its cells are no cells.
// Answers how many figures were checked.
template <class Dropped>
int ExpectEveryFigure(THierCube& cube, TCubeView& view, int facts, const Dropped& dropped, int hiddenDimension = -1,
                      int hiddenMember = -1) {
    const TFactTable& table = *cube.FactTable();
    const std::vector<int>& active = view.ActiveDimensions();
    const int k = int(active.size());
    int checked = 0, differing = 0;
    for (int fact = 0; fact < facts; ++fact)
        for (quint64 mask = 0; mask < (quint64(1) << k); ++mask) {
            // The cells of this mask, with their rows' values in row order.
            std::map<std::vector<int>, std::vector<double>> cells;
            for (int row = 0; row < table.Count(); ++row) {
                if (dropped(row))
                    continue;
                std::vector<int> v(static_cast<size_t>(k));
                bool hidden = false;
                for (int p = 0; p < k; ++p) {
                    const int m = table.DimAt(row, active[size_t(p)]);
                    hidden = hidden || (active[size_t(p)] == hiddenDimension && m == hiddenMember);
                    v[size_t(p)] = (mask >> p) & 1 ? -1 : m;
                }
                if (!hidden)
                    cells[v].push_back(table.ValueAt(row, fact));
            }
            for (const auto& [v, values] : cells) {
                double sum = 0;
                if (mask == 0) {
                    for (double x : values)
                        sum += x;
                } else {
                    sum = Cell(view, v, FunctionSum, fact);
                }
                const StatFigures expected = Reference(values, sum);
                for (int f = 0; f < kFunctionCount; ++f) {
                    const double got = Cell(view, v, f, fact);
                    ++checked;
                    if (!SameBits(got, expected[size_t(f)]) && ++differing <= 5)
                        ADD_FAILURE() << "fact " << fact << " mask " << mask << " cell " << ::testing::PrintToString(v)
                                      << " " << GetFunctionCaption(f).toStdString() << ": " << got
                                      << " != " << expected[size_t(f)];
                }
            }
        }
    EXPECT_EQ(differing, 0) << "of " << checked;
    return checked;
}

auto kNoRowDropped = [](int) { return false; };

// Rows over dimensions S (text), B and C with two facts: X in quarters
// (values repeat) with a tenth NULL (0 in the cube), and Y whole numbers
// from a narrow range (many ties, whole cells of one value).
std::unique_ptr<dataset::TDataSet> RandomRows(int count, int s, int b, int c) {
    QRandomGenerator rng(31);
    std::vector<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        const QVariant x = rng.bounded(10) == 0 ? QVariant() : QVariant((int(rng.bounded(4001)) - 2000) / 4.0 + 1e-3);
        const QVariant y = int(rng.bounded(3)) - 1;
        rows.push_back({QStringLiteral("S%1").arg(rng.bounded(s)), int(rng.bounded(b)), int(rng.bounded(c)), x, y});
    }
    return MakeDataSet({{"S", dataset::ftString}, {"B", dataset::ftInteger}, {"C", dataset::ftInteger},
                        {"X", dataset::ftFloat}, {"Y", dataset::ftInteger}},
                       rows);
}

TEST(CubeStatistics, EveryCellAndTotalToTheLastBit) {
    // Most leaf cells hold a few rows, many only one.
    auto ds = RandomRows(20000, 7, 30, 40);
    THierCube cube;
    Build(cube, *ds, {"S", "B", "C"}, {"X", "Y"});
    auto view = ViewOver(cube, {0, 1, 2});
    // Member B = 3 hidden: no total counts its rows.
    const int hidden = cube.GetDimension(1)->IndexOfKey(3);
    view->EnsureVisible(1).SetBit(hidden, false);
    view->ActiveVisibilityChanged();
    EXPECT_GT(ExpectEveryFigure(cube, *view, 2, kNoRowDropped, 1, hidden), 2 * 11 * 7 * 30);
}

TEST(CubeStatistics, FilterDimensionsAndOtherLayouts) {
    auto ds = RandomRows(3000, 5, 12, 9);
    THierCube cube;
    Build(cube, *ds, {"S", "B", "C"}, {"X", "Y"});
    const TFactTable& table = *cube.FactTable();
    // C on the page with two members hidden; B before S.
    auto view = ViewOver(cube, {1, 0});
    view->SetFilterDimensions({2});
    const int c1 = cube.GetDimension(2)->IndexOfKey(1), c4 = cube.GetDimension(2)->IndexOfKey(4);
    view->EnsureVisible(2).SetBit(c1, false);
    view->EnsureVisible(2).SetBit(c4, false);
    view->ComputeTotals();
    ExpectEveryFigure(cube, *view, 2, [&](int row) {
        const int c = table.DimAt(row, 2);
        return c == c1 || c == c4;
    });
    // The figures follow when the layout changes: one dimension, then none.
    view->SetFilterDimensions({});
    view->EnsureVisible(2).SetBit(c1, true);
    view->EnsureVisible(2).SetBit(c4, true);
    view->SetActiveDimensions({2});
    view->ComputeTotals();
    ExpectEveryFigure(cube, *view, 2, kNoRowDropped);
    view->SetActiveDimensions({});
    view->ComputeTotals();
    EXPECT_EQ(ExpectEveryFigure(cube, *view, 2, kNoRowDropped), 2 * kFunctionCount);
}

TEST(CubeStatistics, OneRowAllNullAndNoRows) {
    // One row: every cell holds one value.
    {
        auto ds = MakeDataSet({{"K", dataset::ftInteger}, {"X", dataset::ftFloat}}, {{7, 2.5}});
        THierCube cube;
        Build(cube, *ds, {"K"}, {"X"});
        auto view = ViewOver(cube, {0});
        EXPECT_EQ(ExpectEveryFigure(cube, *view, 1, kNoRowDropped), 2 * kFunctionCount);
        EXPECT_EQ(Cell(*view, {-1}, FunctionMedian), 2.5);
    }
    // Every value NULL.
    {
        auto ds = MakeDataSet({{"K", dataset::ftInteger}, {"X", dataset::ftFloat}},
                              {{1, QVariant()}, {2, QVariant()}, {1, QVariant()}});
        THierCube cube;
        Build(cube, *ds, {"K"}, {"X"});
        auto view = ViewOver(cube, {0});
        ExpectEveryFigure(cube, *view, 1, kNoRowDropped);
    }
    // No rows: no cell, the grand total empty under every function.
    {
        auto ds = MakeDataSet({{"K", dataset::ftInteger}, {"X", dataset::ftFloat}}, {});
        THierCube cube;
        Build(cube, *ds, {"K"}, {"X"});
        auto view = ViewOver(cube, {0});
        for (int f = 0; f < kFunctionCount; ++f)
            EXPECT_TRUE(std::isnan(Cell(*view, {-1}, f))) << GetFunctionCaption(f).toStdString();
    }
}

}  // namespace
