// Totals and the aggregate functions on small cubes whose figures are easy
// to check by hand; the large comparison with SQL is differential_test.
#include "cubefixture.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubenames.h"

#include <array>
#include <cmath>
#include <numeric>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;
using dataset::ftFloat;
using dataset::ftInteger;
using dataset::ftString;

namespace {

// Empty cells come back as NaN, which EXPECT_EQ never matches, so CellOr maps them to this finite
// marker and the cases compare with plain equality.
constexpr double kEmpty = -12345.678;  // stands for an empty cell in tables

double CellOr(TCubeView& view, const std::vector<int>& v, int function, int fact = 0) {
    const double x = Cell(view, v, function, fact);
    return std::isnan(x) ? kEmpty : x;
}

// Goods G from a lookup (Все > A > A1, A2; Все > B) and colour C; one row
// is attached to A itself, one has a NULL fact.
struct Goods {
    std::unique_ptr<dataset::TDataSet> facts = MakeDataSet(
        {{"G", ftInteger}, {"C", ftString}, {"V", ftFloat}},
        {{4, "x", 1.0}, {5, "x", 3.0}, {3, "y", 2.0}, {2, "y", 10.0}, {4, "y", QVariant()}});
    std::unique_ptr<dataset::TDataSet> lookup = MakeDataSet(
        {{"ID", ftInteger}, {"NAME", ftString}, {"PARENT", ftInteger}},
        {{1, "Все", QVariant()}, {2, "A", 1}, {3, "B", 1}, {4, "A1", 2}, {5, "A2", 2}});
    THierCube cube;
    // Members of G: 0 Все, 1 A, 2 B, 3 A1, 4 A2; of C: 0 x, 1 y.
    enum { All = 0, A = 1, B = 2, A1 = 3, A2 = 4, x = 0, y = 1, T = -1 };

    // Lookup G is attached before the cube is activated; the NULL fact of the last row enters the
    // cells as 0 and is still counted.
    Goods() {
        Classify(cube, *facts, {"G", "C"}, {"V"});
        SetLookup(cube, "G", lookup.get());
        cube.SetActive(true);
    }
};

}  // namespace

TEST(CubeTotals, HierarchyTotalsCountRowsOfInnerMembersOnce) {
    Goods g;
    auto view = ViewOver(g.cube, {0, 1});
    ASSERT_EQ(view->ActiveDimensions(), (std::vector<int>{0, 1}));  // G has more members
    struct Case {
        std::vector<int> v;
        double sum;
        double count;
    };
    // For example, {A, T} adds A1 x 1, A2 x 3, A's own row y 10 and A1 y NULL as 0: sum 14, count
    // 4. Every row lies under Все, so its total equals the grand total, 16 over 5 rows, and A's
    // own row counts once even though it also lies under Все.
    const Case cases[] = {
        {{Goods::A1, Goods::x}, 1, 1},   {{Goods::A1, Goods::y}, 0, 1},   {{Goods::A, Goods::x}, 4, 2},
        {{Goods::A, Goods::y}, 10, 2},   {{Goods::All, Goods::y}, 12, 3}, {{Goods::A, Goods::T}, 14, 4},
        {{Goods::T, Goods::x}, 4, 2},    {{Goods::T, Goods::y}, 12, 3},   {{Goods::All, Goods::T}, 16, 5},
        {{Goods::T, Goods::T}, 16, 5},   {{Goods::B, Goods::x}, kEmpty, kEmpty},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CellOr(*view, c.v, FunctionSum), c.sum) << c.v[0] << "," << c.v[1];
        EXPECT_EQ(CellOr(*view, c.v, FunctionCount), c.count) << c.v[0] << "," << c.v[1];
    }
    // Statistics of A over all colours: values 0, 1, 3, 10.
    EXPECT_EQ(Cell(*view, {Goods::A, Goods::T}, FunctionMedian), 2.0);
    EXPECT_EQ(Cell(*view, {Goods::A, Goods::T}, FunctionMin), 0.0);
    EXPECT_EQ(Cell(*view, {Goods::A, Goods::T}, FunctionMax), 10.0);
    EXPECT_DOUBLE_EQ(Cell(*view, {Goods::A, Goods::T}, FunctionAverage), 3.5);
    EXPECT_DOUBLE_EQ(Cell(*view, {Goods::A, Goods::T}, FunctionVariance), (12.25 + 6.25 + 0.25 + 42.25) / 3);
}

TEST(CubeTotals, HiddenMembersLeaveEmptyCellsAndHiddenAncestorsDoNotBreakStatistics) {
    Goods g;
    auto view = std::make_unique<TCubeView>(&g.cube);
    view->SetActiveDimensions({0, 1});
    // A is hidden, its children stay visible: A's own row no longer counts.
    view->EnsureVisible(0).SetBit(Goods::A, false);
    view->ComputeTotals();
    EXPECT_EQ(CellOr(*view, {Goods::A, Goods::x}, FunctionSum), kEmpty);
    EXPECT_EQ(CellOr(*view, {Goods::All, Goods::x}, FunctionSum), 4.0);
    EXPECT_EQ(CellOr(*view, {Goods::All, Goods::y}, FunctionSum), 2.0);
    EXPECT_EQ(CellOr(*view, {Goods::T, Goods::T}, FunctionCount), 4.0);
    // Every function of every cell answers (no internal computation error).
    for (int f = 0; f < kFunctionCount; ++f)
        for (int gm : {-1, 0, 1, 2, 3, 4})
            for (int cm : {-1, 0, 1})
                EXPECT_NO_THROW(Cell(*view, {gm, cm}, f)) << f << " " << gm << " " << cm;
    EXPECT_EQ(Cell(*view, {Goods::All, Goods::T}, FunctionMedian), 1.5);  // 0 1 2 3
}

TEST(CubeTotals, FilterDimensionsDropRows) {
    Goods g;
    TCubeView view(&g.cube);
    view.SetActiveDimensions({0});
    view.SetFilterDimensions({1});
    // Only rows of colour x remain (A1 1 and A2 3), so All sums to 4 over 2 rows, and B, whose
    // only row is y, has an empty cell.
    view.EnsureVisible(1).SetBit(Goods::y, false);
    view.ComputeTotals();
    EXPECT_EQ(Cell(view, {Goods::All}, FunctionSum), 4.0);
    EXPECT_EQ(Cell(view, {-1}, FunctionCount), 2.0);
    EXPECT_EQ(CellOr(view, {Goods::B}, FunctionSum), kEmpty);
    // Hiding every member of a filter dimension leaves every cell empty.
    view.EnsureVisible(1).SetBit(Goods::x, false);
    view.ComputeTotals();
    EXPECT_EQ(CellOr(view, {-1}, FunctionSum), kEmpty);
}

TEST(CubeTotals, WithoutActiveDimensionsTheOnlyCellIsTheGrandTotal) {
    Goods g;
    // With no active dimension the empty vector addresses the grand total; all five rows give 0 1
    // 2 3 10 and a median of 2.
    auto view = ViewOver(g.cube, {});
    EXPECT_EQ(view->ActiveCapacity(), 1);
    EXPECT_EQ(Cell(*view, {}, FunctionSum), 16.0);
    EXPECT_EQ(Cell(*view, {}, FunctionCount), 5.0);
    EXPECT_EQ(Cell(*view, {}, FunctionMedian), 2.0);  // 0 1 2 3 10
}

TEST(CubeTotals, StatisticalFunctionsOfSmallCells) {
    auto ds = MakeDataSet({{"K", ftInteger}, {"V", ftFloat}},
                          {{1, 5.0}, {2, 1.0}, {3, 2.0}, {2, 3.0}, {3, 2.0}, {3, 2.0}});
    THierCube cube;
    Build(cube, *ds, {"K"}, {"V"});
    auto view = ViewOver(cube, {0});
    // Per function: one value 5; values 1 and 3; three values 2.
    const std::vector<std::array<double, 3>> expected = {
        {5, 4, 6},           {1, 2, 3},         {5, 2, 2},  {5, 1, 2}, {5, 3, 2}, {0, 2, 0},
        {0, std::sqrt(2.0), 0}, {0, 1, 0}, {0, 0, 0}, {0, -2.75, 0}, {5, 2, 2},
    };
    // Rows of expected follow the function indices and columns the members K = 1, 2, 3. A cell of
    // one value has variance 0, not empty; for 1 and 3 the kurtosis is 2 / (2 * 2 * 2) - 3 =
    // -2.75.
    for (int f = 0; f < kFunctionCount; ++f)
        for (int m = 0; m < 3; ++m)
            EXPECT_DOUBLE_EQ(Cell(*view, {m}, f), expected[size_t(f)][size_t(m)]) << GetFunctionCaption(f).toStdString() << m;
}

TEST(CubeTotals, KeyCapacityAndActiveDimensionLimits) {
    // Four dimensions of 70000 members: 70001^4 does not fit 64 bits.
    std::vector<QVariantList> rows;
    for (int i = 0; i < 70000; ++i)
        rows.push_back({i, i, i, i, 1.0});
    auto ds = MakeDataSet({{"A", ftInteger}, {"B", ftInteger}, {"C", ftInteger}, {"D", ftInteger}, {"V", ftFloat}}, rows);
    THierCube cube;
    Build(cube, *ds, {"A", "B", "C", "D"}, {"V"});
    TCubeView view(&cube);
    view.SetActiveDimensions({0, 1, 2});
    // Each dimension takes its 70000 members plus one total slot: 70001^3 (about 3.4e14) fits, and
    // the fourth factor raises it to about 2.4e19.
    EXPECT_NO_THROW(view.ComputeTotals());
    view.SetActiveDimensions({0, 1, 2, 3});
    try {
        // The overflow is reported when totals are computed, not when the dimensions are set.
        view.ComputeTotals();
        FAIL();
    } catch (const ECubeError& e) {
        EXPECT_EQ(e.message(), CubeMessage(24));
    }

    std::vector<Column> columns;
    QVariantList row;
    QStringList names;
    for (int i = 0; i < 33; ++i) {
        columns.push_back({QStringLiteral("D%1").arg(i), ftInteger});
        names << columns.back().name;
        row << i;
    }
    columns.push_back({"V", ftFloat});
    row << 1.0;
    auto wide = MakeDataSet(columns, {row});
    THierCube wideCube;
    Build(wideCube, *wide, names, {"V"});
    std::vector<int> all(33);
    std::iota(all.begin(), all.end(), 0);
    TCubeView wideView(&wideCube);
    // Each of the 33 dimensions has one member, so the refusal here is over the count of active
    // dimensions, and it comes already from SetActiveDimensions; 32 are accepted.
    EXPECT_THROW(wideView.SetActiveDimensions(all), ECubeError);
    all.pop_back();
    wideView.SetActiveDimensions(all);
    wideView.ComputeTotals();
    EXPECT_EQ(Cell(wideView, std::vector<int>(32, -1), FunctionSum), 1.0);
    EXPECT_EQ(Cell(wideView, std::vector<int>(32, 0), FunctionCount), 1.0);
}

TEST(CubeTotals, ACellWithoutItsStatisticsIsEmptyNotZero) {
    Goods g;
    auto view = ViewOver(g.cube, {0, 1});
    ASSERT_EQ(Cell(*view, {Goods::T, Goods::x}, FunctionMax), 3.0);
    // A line whose statistics are marked done but missing.
    TTotalLines& lines = view->State(0).TotalLines;
    // The {-1, 0} line sits under mask 1, G taken as total; dropping its Stats takes away only the
    // statistics of that total.
    lines.LineAt(lines.IndexOf(view->TotalMask(std::vector<int>{-1, 0}.data()))).Stats.reset();
    EXPECT_TRUE(std::isnan(Cell(*view, {Goods::T, Goods::x}, FunctionMax)));
    // The sum survives because it does not come from the dropped Stats.
    EXPECT_EQ(Cell(*view, {Goods::T, Goods::x}, FunctionSum), 4.0);
}

TEST(CubeTotals, TotalsFollowTheCubeWhenItIsBuiltAgain) {
    Goods g;
    auto view = ViewOver(g.cube, {0, 1});
    ASSERT_EQ(Cell(*view, {-1, -1}, FunctionSum), 16.0);
    g.cube.SetActive(false);
    // An inactive cube answers empty cells rather than the totals computed before.
    EXPECT_TRUE(std::isnan(Cell(*view, {-1, -1}, FunctionSum)));
    // Rebuilt from changed rows: the old totals are not served.
    g.facts->close();
    g.facts = MakeDataSet({{"G", ftInteger}, {"C", ftString}, {"V", ftFloat}}, {{3, "x", 5.0}, {4, "z", 1.0}});
    g.cube.SetDataSet(g.facts.get());
    g.cube.SetActive(true);
    // New rows 5 and 1 give a sum of 6 and a median of (1 + 5) / 2 = 3.
    EXPECT_EQ(Cell(*view, {-1, -1}, FunctionSum), 6.0);
    EXPECT_EQ(Cell(*view, {-1, -1}, FunctionMedian), 3.0);
}

TEST(CubeTotals, KeysEncodeAndDecode) {
    Goods g;
    auto view = ViewOver(g.cube, {0, 1});
    // C = (5, 2): M = (3, 1), capacity 6 * 3.
    EXPECT_EQ(view->Multiplier(0), 3);
    // Each dimension has its member count plus one slot for the total, so the total of C encodes
    // as 2 and G's multiplier is C's three slots: capacity 6 * 3.
    EXPECT_EQ(view->ActiveCapacity(), 18);
    const std::vector<int> v{Goods::A2, -1};
    const qint64 key = view->EncodeKey(v.data());
    // A2 is 4 and C's total 2: 4 * 3 + 2 = 14; the total mask sets bit 1 for C.
    EXPECT_EQ(key, 4 * 3 + 2);
    EXPECT_EQ(view->DecodeKey(key), v);
    EXPECT_EQ(view->TotalMask(v.data()), 2u);
    // Mask 1 replaces G by its total slot 5: 5 * 3 + 2 = 17.
    EXPECT_EQ(view->MaskedKey(v.data(), 1), 5 * 3 + 2);
    EXPECT_FALSE(view->IsLeafVector(std::vector<int>{Goods::A, 0}.data()));
    // A has children in the lookup, so a vector with A is no leaf; B has none.
    EXPECT_TRUE(view->IsLeafVector(std::vector<int>{Goods::B, 0}.data()));
}
