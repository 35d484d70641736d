// Fact settings, functions and sub-functions of a pivot view: defaults,
// visibility, copies written back, and the sub-functions on small layouts
// whose figures are easy to check by hand (the large comparison with SQL is
// pivot_differential_test).
#include "pivotfixture.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/formula.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

namespace {

// Shows the given (function, sub-function) pairs of V only.
void ShowV(TGridInfo& view, std::vector<std::pair<int, int>> switches) {
    ShowOnly(*view.SummarySettings().FindByFieldName("V"), std::move(switches));
    view.SummarySettings().FindByFieldName("Q")->SetVisible(false);
    view.SummariesChanged(false);
}

}  // namespace

TEST(PivotFacts, DefaultSwitchesAndVisibility) {
    TSummaryInfo fact(nullptr);
    EXPECT_FALSE(fact.Visible());
    EXPECT_EQ(fact.Function(FunctionMedian).SubFunction(SubFunctionCumulativeSumByCol).FormatString, "0.00");
    EXPECT_EQ(fact.Function(0).SubFunction(0).Alignment, taRightJustify);
    EXPECT_EQ(fact.Id, kNone);
    EXPECT_TRUE(fact.IsUserFact());
    fact.SetDefaultSwitches();
    EXPECT_TRUE(fact.Visible());
    EXPECT_TRUE(fact.Function(FunctionSum).SubFunction(SubFunctionValue).Visible);
    EXPECT_FALSE(fact.Function(FunctionCount).Visible());
    EXPECT_EQ(fact.Function(FunctionAverage).SubFunction(SubFunctionPercentByRow).FormatString, "0.0\"%\"");
    EXPECT_EQ(fact.Function(FunctionCount).SubFunction(SubFunctionValue).FormatString, "0");
    EXPECT_EQ(fact.Function(FunctionMax).SubFunction(SubFunctionRankByCol).FormatString, "0");
    EXPECT_EQ(fact.Function(FunctionMax).SubFunction(SubFunctionCumulativeSumByRow).FormatString, "0.00");

    fact.SetVisible(false);
    EXPECT_FALSE(fact.Visible());
    fact.Function(FunctionMedian).SetVisible(true);  // shows its value only
    EXPECT_TRUE(fact.Function(FunctionMedian).SubFunction(SubFunctionValue).Visible);
    EXPECT_TRUE(fact.Visible());
    fact.SetVisible(true);  // already visible: unchanged
    EXPECT_FALSE(fact.Function(FunctionSum).Visible());
    fact.SetVisible(false);
    fact.SetVisible(true);  // makes the value of the sum visible
    EXPECT_TRUE(fact.Function(FunctionSum).SubFunction(SubFunctionValue).Visible);
    EXPECT_THROW(fact.Function(11), EArrayError);
    EXPECT_THROW(fact.Function(0).SubFunction(9), EArrayError);

    fact.SetFormula("  \"V\" * 2 \r\n");
    EXPECT_EQ(fact.Formula(), "\"V\" * 2");
}

TEST(PivotFacts, CopiesWrittenBackReportWhetherTheFactsChanged) {
    Shop shop;
    TGridInfo view;
    view.SetCube(&shop.cube);
    TSummarySettings& facts = view.SummarySettings();
    facts.GetItem(1)->Function(FunctionSum).SubFunction(SubFunctionValue).Alignment = taCenter;

    TSummarySettings copy(&view);
    copy.Assign(facts);
    bool changed = true;
    copy.GetItem(0)->Function(FunctionMax).SetVisible(true);
    copy.CopyTo(facts, changed);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(facts.GetItem(0)->Function(FunctionMax).Visible());
    EXPECT_EQ(facts.GetItem(1)->Function(FunctionSum).SubFunction(SubFunctionValue).Alignment, taCenter);
    EXPECT_EQ(facts.GetItem(1)->Id, 1);

    // A fact added in the copy is appended; one removed is freed; ids renumbered.
    copy.Delete(0);
    TSummaryInfo* added = copy.Add();
    added->FieldName = "Доля";
    added->SetDisplayName("Доля");
    added->SetFormula("\"V\" / \"Q\"");
    copy.CopyTo(facts, changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(facts.Count(), 2);
    EXPECT_EQ(facts.GetItem(0)->FieldName, "Q");
    EXPECT_EQ(facts.GetItem(1)->FieldName, "Доля");
    EXPECT_EQ(facts.GetItem(0)->Id, 0);
    EXPECT_EQ(facts.GetItem(1)->Id, 1);
    // Reloading brings V back (it is a fact of the cube) and keeps the user fact.
    view.SummariesChanged(true);
    view.SyncFactsWithDimensionMap();
    EXPECT_NE(facts.FindByFieldName("v"), nullptr);
    EXPECT_NE(facts.FindByFieldName("Доля"), nullptr);
}

TEST(PivotFacts, UserFactsAreComputedFromTheirFormulas) {
    Shop shop({dgNone, dgRow, dgNone, dgNone});  // rows C
    Recorder grid;
    TGridInfo view(&grid);
    view.SetCube(&shop.cube);
    TSummarySettings& facts = view.SummarySettings();
    TSummaryInfo* ratio = facts.AddSummary("Цена", "\"V\" / \"Q\".\"Колич\"");
    ASSERT_EQ(facts.Count(), 3);
    EXPECT_EQ(ratio->Id, 2);
    EXPECT_TRUE(ratio->IsUserFact());
    facts.FindByFieldName("V")->SetVisible(false);
    facts.FindByFieldName("Q")->SetVisible(false);
    // Only function 0 counts for a user fact.
    ratio->Function(FunctionMax).SetVisible(true);
    view.SummariesChanged(false);
    EXPECT_EQ(view.ColumnsPerLabel(), 1);
    // V divided by the number of rows of each colour.
    ExpectValues(ColumnValues(view, 0), {70.0 / 2, 120.0 / 2, 90.0 / 3, 40}, "V / count of Q by colour");

    // A formula over another user fact, and two that refer to each other.
    facts.AddSummary("Двойная", "\"Цена\" * 2");
    ratio->SetVisible(false);
    view.SummariesChanged(false);
    ExpectValues(ColumnValues(view, 0), {70, 120, 60, 80}, "twice the price");
    for (const char* name : {"П1", "П2"}) {
        TSummaryInfo* f = facts.Add();
        f->FieldName = name;
        f->SetDisplayName(name);
        f->SetFormula(QStringLiteral("\"%1\" + 1").arg(name == QString("П1") ? "П2" : "П1"));
    }
    facts.FindByFieldName("П1")->Function(FunctionSum).SetVisible(true);
    view.SummariesChanged(true);
    ExpectValues(ColumnValues(view, 1), {E, E, E, E}, "a cycle has no value");

    // A malformed formula has no values: the layout goes on, its column is
    // empty and the fact keeps the parser's message, which the view lists
    // with the fact's name.
    grid.kinds.clear();
    facts.FindByFieldName("П1")->SetVisible(false);
    TSummaryInfo* broken = nullptr;
    EXPECT_NO_THROW(broken = facts.AddSummary("Сломанная", "\"V\" +"));
    EXPECT_EQ(grid.kinds, std::vector<int>{kUpdateReset});
    ASSERT_TRUE(broken);
    ExpectValues(ColumnValues(view, 1), {E, E, E, E}, "a malformed formula has no value");
    EXPECT_EQ(broken->FormulaError(), QStringLiteral("Не корректная строка символов"));
    EXPECT_EQ(facts.FormulaErrors(), QStringLiteral("Формула факта \"Сломанная\": Не корректная строка символов"));
    broken->SetFormula(QStringLiteral("\"Цена\" + 1"));
    view.SummariesChanged(false);
    ExpectValues(ColumnValues(view, 1), {36, 61, 31, 41}, "mended, it has values again");
    EXPECT_EQ(facts.FormulaErrors(), QString());
}

TEST(PivotFacts, SubFunctionsAlongRowsAndColumns) {
    Shop shop({dgNone, dgCol, dgRow, dgNone});  // rows M, columns C
    TGridInfo view;
    view.SetCube(&shop.cube);
    // Sums of V:        blue green red  total
    //   month 1          30    -    70   100
    //   month 2           -   50    20    70
    //   month 3          40   70     -   110
    //   total            70  120    90   280
    ShowV(view, {{0, SubFunctionRankByRow},
                 {0, SubFunctionPercentByRow},
                 {0, SubFunctionCompareWithPrevByCol},
                 {0, SubFunctionCumulativeSumByCol},
                 {0, SubFunctionRankByCol},
                 {0, SubFunctionPercentByCol},
                 {0, SubFunctionCompareWithPrevByRow},
                 {0, SubFunctionCumulativeSumByRow}});
    ASSERT_EQ(view.ColumnsPerLabel(), 8);
    const auto column = [&](int label, int sub) {
        for (int c = label * 8; c < label * 8 + 8; ++c) {
            int f = 0, fn = 0, s = 0;
            view.GetDataColumnInfo(c, f, fn, s);
            if (s == sub)
                return ColumnValues(view, c);
        }
        return std::vector<double>{};
    };
    const auto row = [&](int r, int sub) {
        std::vector<double> out;
        for (int label = 0; label < 4; ++label)
            out.push_back(column(label, sub)[size_t(r)]);
        return out;
    };
    ExpectValues(row(0, SubFunctionRankByRow), {2, E, 1, E}, "place in month 1 (the total column has none)");
    ExpectValues(row(0, SubFunctionPercentByRow), {30, E, 70, 100}, "share of month 1");
    ExpectValues(row(1, SubFunctionPercentByRow), {E, 50 * 100.0 / 70, 20 * 100.0 / 70, 100}, "share of month 2");
    ExpectValues(row(2, SubFunctionCompareWithPrevByRow), {E, 30, E, E}, "month 3 against the colour before");
    ExpectValues(row(1, SubFunctionCumulativeSumByRow), {E, 50, 70, E}, "running sum of month 2");
    ExpectValues(column(1, SubFunctionCompareWithPrevByCol), {E, E, 20, E}, "green against the month before");
    ExpectValues(column(0, SubFunctionCompareWithPrevByCol), {E, E, E, E}, "blue: month 2 has no value");
    ExpectValues(column(0, SubFunctionCumulativeSumByCol), {30, 30, 70, E}, "running sum of blue");
    ExpectValues(column(3, SubFunctionRankByCol), {2, 3, 1, E}, "place of each month's total");
    ExpectValues(column(2, SubFunctionPercentByCol), {70 * 100.0 / 90, 20 * 100.0 / 90, E, 100}, "share of red");
}

TEST(PivotFacts, SubFunctionsOfExpandedLabelsAndOfASingleColumn) {
    Shop shop({dgRow, dgNone, dgNone, dgNone});  // rows G, no columns
    TGridInfo view;
    view.SetCube(&shop.cube);
    view.SetShownLevels(*view.DimensionState(Shop::G), 2);
    view.ToggleLabelNode(view.RowNodes()[0], false);  // А
    ASSERT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-1", "А-2", "Итого", "Б", "Итого"}));
    ShowV(view, {{0, SubFunctionValue},
                 {0, SubFunctionRankByCol},
                 {0, SubFunctionCompareWithPrevByCol},
                 {0, SubFunctionCumulativeSumByCol},
                 {0, SubFunctionPercentByCol},
                 {0, SubFunctionRankByRow},
                 {0, SubFunctionPercentByRow},
                 {0, SubFunctionCompareWithPrevByRow},
                 {0, SubFunctionCumulativeSumByRow}});
    // Data columns come in sub-function order.
    ExpectValues(ColumnValues(view, SubFunctionValue), {40, 70, 110, 170, 280}, "values");
    // А's total competes with Б; А's children among themselves; the grand
    // total has no place, difference or running sum.
    ExpectValues(ColumnValues(view, SubFunctionRankByCol), {2, 1, 2, 1, E}, "places");
    ExpectValues(ColumnValues(view, SubFunctionCompareWithPrevByCol), {E, 30, E, 60, E}, "differences");
    ExpectValues(ColumnValues(view, SubFunctionCumulativeSumByCol), {40, 110, 110, 280, E}, "running sums");
    ExpectValues(ColumnValues(view, SubFunctionPercentByCol), {40 / 2.8, 70 / 2.8, 110 / 2.8, 170 / 2.8, 100},
                 "shares of the total");
    // No column dimensions: by row, places 1, shares 100, no differences,
    // running sums equal the value.
    ExpectValues(ColumnValues(view, SubFunctionRankByRow), {1, 1, 1, 1, 1}, "places by row");
    ExpectValues(ColumnValues(view, SubFunctionPercentByRow), {100, 100, 100, 100, 100}, "shares by row");
    ExpectValues(ColumnValues(view, SubFunctionCompareWithPrevByRow), {E, E, E, E, E}, "differences by row");
    ExpectValues(ColumnValues(view, SubFunctionCumulativeSumByRow), {40, 70, 110, 170, 280}, "running sums by row");

    // Totals hidden: the share is of the last ordinary row.
    view.SetShowTotals(false);
    ASSERT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-1", "А-2", "Б"}));
    ExpectValues(ColumnValues(view, SubFunctionPercentByCol), {40 * 100.0 / 170, 70 * 100.0 / 170, 100},
                 "shares of Б");
}

TEST(PivotFacts, EqualValuesShareAPlace) {
    auto ds = MakeDataSet({{"X", dataset::ftString}, {"V", dataset::ftFloat}},
                          {{"a", 5.0}, {"b", 7.0}, {"c", 3.0}, {"c", 4.0}, {"d", 1.0}});
    THierCube cube;
    Build(cube, *ds, {"X"}, {"V"});
    TGridInfo view;
    view.SetCube(&cube);
    ShowOnly(*view.SummarySettings().GetItem(0), {{0, SubFunctionRankByCol}, {0, SubFunctionPercentByCol}});
    view.SummariesChanged(false);
    ExpectValues(ColumnValues(view, 0), {3, 1, 1, 4, E}, "places of 5, 7, 7, 1");
    ExpectValues(ColumnValues(view, 1), {25, 35, 35, 5, 100}, "shares of 20");
}
