// The cube chart over a small cube: what it reads from the view, when it
// rebuilds, its colours and sorts, and the empty cases.
#include "chartfixture.h"

#include "olap/engine/cubenames.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace charttest;
using chart::TAxisSide;
using chart::TSeriesKind;

namespace {

const QColor kRed(255, 0, 0), kGreen(32, 223, 48), kViolet(85, 64, 191);

}  // namespace

TEST(CubeChart, PlotsTheTopMembersOfTheFirstColumnDimension) {
    ShopChart s;
    EXPECT_EQ(s.chart.DefaultSeries(), csBar);
    EXPECT_EQ(s.chart.UseDimension(), xhcColumns);
    EXPECT_EQ(s.chart.SortType(), xhcGrid);
    EXPECT_EQ(s.chart.ColorSchema(), xhcHighestIsHot);
    EXPECT_EQ(s.chart.HierCube(), &s.shop.cube);

    // Colours over the row total: blue 30 + 40, green 50 + 70, red 10 + 20 + 60;
    // the fourth top-level label, the total, is no point.
    ASSERT_EQ(s.view().ColumnLabels()->size(), 4u);
    EXPECT_EQ(Captions(s.chart), QStringList({"blue", "green", "red"}));
    EXPECT_EQ(Values(s.chart), std::vector<double>({70, 120, 90}));
    EXPECT_EQ(s.chart.PlottedFunction(), FunctionSum);
    EXPECT_EQ(s.chart.ValueTitle(), "V (Сумма)");
    EXPECT_EQ(s.chart.CategoryTitle(), "C");

    ASSERT_TRUE(s.chart.HasSeries());
    EXPECT_EQ(s.chart.SeriesKind(), TSeriesKind::Bar);
    ASSERT_EQ(s.chart.SeriesPoints().size(), 3u);
    EXPECT_EQ(s.chart.SeriesPoints()[1].Label, "green");
    EXPECT_EQ(s.chart.SeriesPoints()[1].Value, 120);
    EXPECT_EQ(s.chart.SeriesPoints()[1].Color, kRed);
    EXPECT_EQ(s.chart.AxisTitle(TAxisSide::Bottom), "C");
    EXPECT_EQ(s.chart.AxisTitle(TAxisSide::Left), "V (Сумма)");

    // The rows: the two roots of the goods hierarchy, not their children.
    s.chart.SetUseDimension(xhcRows);
    EXPECT_EQ(Captions(s.chart), QStringList({"А", "Б"}));
    EXPECT_EQ(Values(s.chart), std::vector<double>({110, 170}));
    EXPECT_EQ(s.chart.CategoryTitle(), "G");
}

TEST(CubeChart, TheOtherAxisKeepsTheMembersOfTheFirstCell) {
    // Rows G then M, columns C: the first data cell is row А (collapsed, so
    // M is at its total) and column blue. The rows' first dimension goes to
    // its total, so the points are the colours over everything.
    ShopChart s({dgRow, dgCol, dgRow, dgNone});
    EXPECT_EQ(Values(s.chart), std::vector<double>({70, 120, 90}));

    // With А expanded, the first row is А / month 1: the goods go to their
    // total, the month stays, so the points are the colours in month 1
    // (green has no row there and counts 0).
    s.view().ToggleLabelNode(s.view().GetRowNode(0), false);
    ASSERT_EQ(s.view().GetRowNode(0)->Dimension, int(cubetest::Shop::M));
    s.chart.SetColorSchema(xhcHighestIsCold);
    EXPECT_EQ(Values(s.chart), std::vector<double>({30, 0, 70}));
}

TEST(CubeChart, FactByNameElseFirstShownFact) {
    ShopChart s;
    s.chart.SetControlSummaryName("q");
    EXPECT_EQ(s.chart.ValueTitle(), "Q (Сумма)");
    EXPECT_EQ(Values(s.chart), std::vector<double>({7, 12, 9}));

    // No such fact: the first shown one; V hidden, that is Q.
    s.chart.SetControlSummaryName("nothing");
    EXPECT_EQ(s.chart.ValueTitle(), "V (Сумма)");
    cubetest::ShowOnly(s.fact("V"), {});
    s.view().SummariesChanged(false);
    EXPECT_EQ(s.chart.ValueTitle(), "Q (Сумма)");

    // The first shown function of the fact, not the sum.
    cubetest::ShowOnly(s.fact("Q"), {{FunctionMax, SubFunctionRankByRow}, {FunctionCount, SubFunctionValue}});
    s.view().SummariesChanged(false);
    EXPECT_EQ(s.chart.PlottedFunction(), FunctionCount);
    EXPECT_EQ(s.chart.ValueTitle(), "Q (Колич)");
    EXPECT_EQ(Values(s.chart), std::vector<double>({2, 2, 3}));

    // A user fact is found by its display name, not by its field name.
    TSummaryInfo* user = s.view().SummarySettings().AddSummary("UF", "\"Q\" * 2");
    user->SetDisplayName("Двойное");
    s.view().SummariesChanged(false);
    s.chart.SetControlSummaryName("UF");
    EXPECT_EQ(s.chart.ValueTitle(), "Q (Колич)");  // UF is no name of it
    s.chart.SetControlSummaryName("двойное");
    EXPECT_EQ(s.chart.ValueTitle(), "Двойное (Сумма)");
    EXPECT_EQ(Values(s.chart), std::vector<double>({14, 24, 18}));
}

TEST(CubeChart, EmptyCases) {
    {
        // Nothing on the columns: no points, and no titles of another axis.
        ShopChart s({dgRow, dgNone, dgNone, dgNone});
        EXPECT_TRUE(s.chart.HasSeries());
        EXPECT_TRUE(s.chart.Points().empty());
        EXPECT_TRUE(s.chart.SeriesPoints().empty());
        s.chart.SetUseDimension(xhcRows);
        EXPECT_EQ(s.chart.Points().size(), 2u);
        s.chart.SetUseDimension(xhcColumns);
        EXPECT_TRUE(s.chart.Points().empty());
        EXPECT_EQ(s.chart.CategoryTitle(), "");
        EXPECT_EQ(s.chart.AxisTitle(TAxisSide::Bottom), "");
    }
    {
        // A fact without a shown function, no other shown fact.
        ShopChart s;
        s.chart.SetControlSummaryName("V");
        cubetest::ShowOnly(s.fact("Q"), {});
        s.fact("V").Function(FunctionSum).SubFunction(SubFunctionValue).Visible = false;
        s.view().SummariesChanged(false);
        EXPECT_TRUE(s.chart.Points().empty());
        EXPECT_EQ(s.chart.PlottedFunction(), -1);
        EXPECT_EQ(s.chart.ValueTitle(), "");
    }
    {
        // An inactive cube, and no grid at all: no series.
        ShopChart s;
        s.shop.cube.SetActive(false);
        EXPECT_FALSE(s.chart.HasSeries());
        THierCubeChart lone;
        lone.SetHierGrid(nullptr);
        EXPECT_FALSE(lone.HasSeries());
        EXPECT_TRUE(lone.Points().empty());
    }
}

TEST(CubeChart, ScaleColours) {
    struct Case {
        double x;
        QColor color;
    } cases[] = {{1.0, kRed},
                 {0.5, kGreen},
                 {0.0, kViolet},
                 {0.25, QColor(48, 185, 207)},
                 // hue Round(62.5) = 62: halves go to the even degree
                 {0.75, QColor(231, 238, 17)}};
    for (const Case& c : cases)
        EXPECT_EQ(ChartScaleColor(c.x), c.color) << c.x;
}

TEST(CubeChart, ColoursFollowTheValues) {
    ShopChart s;
    s.chart.SetUseDimension(xhcRows);  // А 110, Б 170
    ASSERT_EQ(s.chart.Points().size(), 2u);
    EXPECT_EQ(s.chart.Points()[0].Color, kViolet);
    EXPECT_EQ(s.chart.Points()[1].Color, kRed);
    s.chart.SetColorSchema(xhcHighestIsCold);
    EXPECT_EQ(s.chart.Points()[0].Color, kRed);
    EXPECT_EQ(s.chart.Points()[1].Color, kViolet);
    EXPECT_EQ(s.chart.SeriesPoints()[0].Color, kRed);

    // Three points: the middle one by its place between the two others.
    s.chart.SetColorSchema(xhcHighestIsHot);
    s.chart.SetUseDimension(xhcColumns);  // 70, 120, 90
    EXPECT_EQ(s.chart.Points()[2].Color, ChartScaleColor(0.4));

    // Equal values: every point red.
    std::vector<TxhChartData> equal{{"a", 5, {}}, {"b", 5, {}}};
    AssignChartColors(equal, xhcHighestIsCold);
    EXPECT_EQ(equal[0].Color, kRed);
    EXPECT_EQ(equal[1].Color, kRed);
}

TEST(CubeChart, SortOrders) {
    auto captions = [](const std::vector<TxhChartData>& points) {
        QStringList out;
        for (const auto& p : points)
            out << p.Caption;
        return out;
    };
    // By the code page's bytes: Latin before Ё before А..Я before а..я.
    std::vector<TxhChartData> names{{"яблоко", 1, {}}, {"Ёж", 2, {}}, {"Арбуз", 3, {}}, {"zebra", 4, {}},
                                    {"Банан", 5, {}}};
    SortChartPoints(names, xhcName);
    EXPECT_EQ(captions(names), QStringList({"zebra", "Ёж", "Арбуз", "Банан", "яблоко"}));

    // Largest first; the exchange sort moves equal values as it always
    // did: a and b (both 1) change places when c goes to the front.
    std::vector<TxhChartData> values{{"a", 1, {}}, {"b", 1, {}}, {"c", 2, {}}};
    SortChartPoints(values, xhcValue);
    EXPECT_EQ(captions(values), QStringList({"c", "b", "a"}));
    SortChartPoints(values, xhcGrid);
    EXPECT_EQ(captions(values), QStringList({"c", "b", "a"}));
}

TEST(CubeChart, SortingWithoutReadingTheView) {
    // Month M on the filters: hiding a month changes the values, but a
    // filter-dimension change (kind 9) leaves the chart as it was.
    ShopChart s({dgRow, dgCol, dgPage, dgNone});
    EXPECT_EQ(Values(s.chart), std::vector<double>({70, 120, 90}));
    TDimensionState& month = *s.view().DimensionState(cubetest::Shop::M);
    month.Visible.SetBit(0, false);  // month 1: rows of 10, 30 and 60
    s.view().ApplyDimensionFilter(month);
    EXPECT_EQ(s.grid.client.kinds.back(), kUpdatePageFilter);
    EXPECT_EQ(Values(s.chart), std::vector<double>({70, 120, 90}));

    // By value or by name: the points the chart has, sorted.
    s.chart.SetSortType(xhcValue);
    EXPECT_EQ(Captions(s.chart), QStringList({"green", "red", "blue"}));
    EXPECT_EQ(Values(s.chart), std::vector<double>({120, 90, 70}));
    EXPECT_EQ(s.chart.SeriesPoints()[0].Label, "green");
    s.chart.SetSortType(xhcName);
    EXPECT_EQ(Values(s.chart), std::vector<double>({70, 120, 90}));

    // Back to the grid's order: the view is read again.
    s.chart.SetSortType(xhcGrid);
    EXPECT_EQ(Values(s.chart), std::vector<double>({40, 120, 20}));
}

TEST(CubeChart, RebuildsByUpdateKind) {
    ShopChart s;
    // Each kind is sent after the fact's function was switched behind the
    // chart's back: a rebuild shows the new function.
    struct Case {
        int kind;
        TxhcSortType sort;
        bool rebuilds;
    } cases[] = {
        {kUpdateReset, xhcGrid, true},         {kUpdateLayout, xhcGrid, true},
        {kUpdateTotalsShown, xhcGrid, false},  {kUpdateNodeToggled, xhcGrid, false},
        {kUpdateRowOrder, xhcGrid, true},      {kUpdateRowOrder, xhcValue, false},
        {kUpdateColumnOrder, xhcGrid, true},   {kUpdateColumnOrder, xhcName, false},
        {kUpdatePivotState, xhcGrid, true},    {7, xhcGrid, true},
        {kUpdateLevels, xhcGrid, false},       {kUpdatePageFilter, xhcGrid, false},
        {kUpdateCubeChanged, xhcGrid, true},
    };
    s.chart.SetControlSummaryName("V");
    for (const Case& c : cases) {
        cubetest::ShowOnly(s.fact("V"), {{FunctionSum, SubFunctionValue}});
        s.chart.SetSortType(c.sort);
        s.chart.GridInfoUpdated(&s.view(), kUpdateReset);
        ASSERT_EQ(s.chart.ValueTitle(), "V (Сумма)");
        cubetest::ShowOnly(s.fact("V"), {{FunctionCount, SubFunctionValue}});
        s.chart.GridInfoUpdated(&s.view(), c.kind);
        EXPECT_EQ(s.chart.ValueTitle(), c.rebuilds ? "V (Колич)" : "V (Сумма)") << "kind " << c.kind;
    }
}

TEST(CubeChart, FollowsTheViewsCommands) {
    ShopChart s;
    // Swapping rows and columns (kind 1): the goods are on the columns now.
    s.view().SwapDimensions(cubetest::Shop::G, cubetest::Shop::C);
    EXPECT_EQ(Captions(s.chart), QStringList({"А", "Б"}));

    // Expanding a label (kind 3) changes nothing.
    s.chart.SetUseDimension(xhcRows);
    const QStringList before = Captions(s.chart);
    s.view().ToggleLabelNode(s.view().GetRowNode(0), false);
    EXPECT_EQ(Captions(s.chart), before);

    // Another cube (kind 10): the chart takes it; its loss empties the chart.
    auto other = std::make_unique<cubetest::Shop>();
    s.view().SetCube(&other->cube);
    EXPECT_EQ(s.chart.HierCube(), &other->cube);
    EXPECT_EQ(Values(s.chart), std::vector<double>({110, 170}));
    other.reset();
    EXPECT_EQ(s.chart.HierCube(), nullptr);
    EXPECT_FALSE(s.chart.HasSeries());
}

TEST(CubeChart, DrawsEachSeriesKind) {
    ShopChart s;
    s.chart.SetUseDimension(xhcRows);
    struct Case {
        TxhSeries series;
        TSeriesKind kind;
        const char* bottom;
        const char* left;
    } cases[] = {
        {csLine, TSeriesKind::Line, "G", "V (Сумма)"},
        {csHorBar, TSeriesKind::HorizontalBar, "V (Сумма)", "G"},
        {csPie, TSeriesKind::Pie, "V (Сумма)", "G"},  // a pie leaves the axes alone
        {csArea, TSeriesKind::Area, "G", "V (Сумма)"},
        {csPoint, TSeriesKind::Point, "G", "V (Сумма)"},
        {csBar, TSeriesKind::Bar, "G", "V (Сумма)"},
    };
    for (const Case& c : cases) {
        s.chart.SetDefaultSeries(c.series);
        EXPECT_EQ(s.chart.SeriesKind(), c.kind) << c.series;
        EXPECT_EQ(s.chart.SeriesPoints().size(), 2u) << c.series;
        EXPECT_EQ(s.chart.AxisTitle(TAxisSide::Bottom), c.bottom) << c.series;
        EXPECT_EQ(s.chart.AxisTitle(TAxisSide::Left), c.left) << c.series;
    }
}

TEST(CubeChart, GridsComeAndGo) {
    auto s = std::make_unique<ShopChart>();
    // A second grid over the same cube, with rows and columns swapped.
    FakeGrid second;
    second.model->SetCube(&s->shop.cube);
    second.model->SwapDimensions(cubetest::Shop::G, cubetest::Shop::C);
    s->chart.SetHierGrid(&second);
    EXPECT_EQ(Captions(s->chart), QStringList({"А", "Б"}));
    // The first grid's changes no longer reach the chart.
    s->view().SwapDimensions(cubetest::Shop::G, cubetest::Shop::C);
    EXPECT_EQ(Captions(s->chart), QStringList({"А", "Б"}));

    // The grid goes first: the chart lets go and empties.
    {
        THierCubeChart chart;
        {
            FakeGrid third;
            third.model->SetCube(&s->shop.cube);
            chart.SetHierGrid(&third);
            EXPECT_EQ(chart.Points().size(), 3u);
        }
        EXPECT_EQ(chart.HierGrid(), nullptr);
        EXPECT_EQ(chart.GridInfo(), nullptr);
        EXPECT_FALSE(chart.HasSeries());
    }
    // The chart goes first: its grid and model go on without it.
    s->chart.SetHierGrid(&s->grid);
    s.reset();
    SUCCEED();
}

TEST(CubeChart, AFactThatCannotBeComputedLeavesTheChartEmpty) {
    ShopChart s;
    // A malformed formula, shown behind the grid's back: the notification
    // must not throw into the view model.
    TSummaryInfo* bad = s.view().SummarySettings().Add();
    bad->FieldName = "BAD";
    bad->SetDisplayName("BAD");
    bad->SetFormula("(\"V\" +");
    bad->Function(FunctionSum).SubFunction(SubFunctionValue).Visible = true;
    // Chosen, it plots nothing (not zeros).
    EXPECT_NO_THROW(s.chart.SetControlSummaryName("BAD"));
    EXPECT_TRUE(s.chart.Points().empty());
    EXPECT_TRUE(s.chart.SeriesPoints().empty());
    EXPECT_NO_THROW(s.chart.GridInfoUpdated(&s.view(), kUpdateReset));
    EXPECT_TRUE(s.chart.Points().empty());
    EXPECT_TRUE(s.chart.SeriesPoints().empty());
}

// A pie shows shares: a point below zero gets no slice (drawn by its size it
// would pass for a positive share); the other kinds show it below the axis.
TEST(CubeChart, APieLeavesOutValuesBelowZero) {
    ShopChart s;
    // V less 100 by colour: blue -30, green 20, red -10.
    TSummaryInfo* less = s.view().SummarySettings().AddSummary("Меньше", "\"V\" - 100");
    s.fact("V").SetVisible(false);
    s.fact("Q").SetVisible(false);
    s.view().SummariesChanged(false);
    s.chart.SetControlSummaryName(less->DisplayName());
    EXPECT_EQ(Values(s.chart), std::vector<double>({-30, 20, -10}));
    ASSERT_EQ(s.chart.SeriesPoints().size(), 3u);
    s.chart.SetDefaultSeries(csPie);
    ASSERT_EQ(s.chart.SeriesPoints().size(), 1u);
    EXPECT_EQ(s.chart.SeriesPoints()[0].Label, "green");
    EXPECT_EQ(s.chart.SeriesPoints()[0].Value, 20);
    EXPECT_EQ(Values(s.chart), std::vector<double>({-30, 20, -10})) << "the points themselves stay";
}
