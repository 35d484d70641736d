// The pivot view model: layout from the cube, notifications, label trees,
// levels, swaps and moves, limits, and the lifetimes of cube, model and
// clients.
#include "pivotfixture.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubefile.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

namespace {

void ExpectEmptyAnswers(const TGridInfo& view) {
    EXPECT_EQ(view.GetDataRowCount(), 1);
    EXPECT_EQ(view.GetDataColCount(), 1);
    EXPECT_EQ(view.GetRowLabelDepth(), 0);
    EXPECT_EQ(view.GetColumnLabelDepth(), 0);
    EXPECT_EQ(view.GetRowNode(0), nullptr);
    EXPECT_EQ(view.GetColumnNode(0), nullptr);
    double v = 0;
    EXPECT_FALSE(view.GetCellValue(0, 0, v));
    EXPECT_EQ(view.RowDimensions(), nullptr);
}

}  // namespace

TEST(PivotView, UnboundAndInactiveModelsAnswerEmptyValues) {
    TGridInfo unbound;
    ExpectEmptyAnswers(unbound);
    Shop shop;
    shop.cube.SetActive(false);
    TGridInfo inactive;
    inactive.SetCube(&shop.cube);
    ExpectEmptyAnswers(inactive);
    // The facts of the dimension map are known, unlinked.
    ASSERT_EQ(inactive.SummarySettings().Count(), 2);
    EXPECT_EQ(inactive.SummarySettings().GetItem(0)->State, -1);
}

TEST(PivotView, AResetLaysTheCubeOutByTheGroupsOfTheDimensionMap) {
    Shop shop({dgRow, dgCol, dgPage, dgNone});
    Recorder grid;
    TGridInfo view(&grid);
    view.SetCube(&shop.cube);
    EXPECT_EQ(grid.kinds, (std::vector<int>{kUpdateReset, kUpdateCubeChanged}));
    EXPECT_EQ(grid.senders.front(), &view);
    EXPECT_EQ(Ints(view.RowDimensions()), std::vector<int>{Shop::G});
    EXPECT_EQ(Ints(view.ColumnDimensions()), std::vector<int>{Shop::C});
    EXPECT_EQ(Ints(view.FilterDimensions()), std::vector<int>{Shop::M});
    EXPECT_EQ(view.ActiveDimensions(), (std::vector<int>{Shop::G, Shop::C}));  // G has more members
    EXPECT_EQ(view.ActivePositions(), (std::vector<int>{0, 1, -1, -1}));
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А", "Б", "Итого"}));
    EXPECT_EQ(CaptionsOf(view.ColumnNodes()), (QStringList{"blue", "green", "red", "Итого"}));

    // Every fact shows the value of its sum: V and Q under each column label.
    const TSummarySettings& facts = view.SummarySettings();
    ASSERT_EQ(facts.Count(), 2);
    EXPECT_EQ(facts.GetItem(0)->FieldName, "V");
    EXPECT_EQ(facts.GetItem(0)->DimensionMapIndex, 4);
    EXPECT_EQ(facts.GetItem(1)->State, 1);
    EXPECT_EQ(view.ColumnsPerLabel(), 2);
    ASSERT_EQ(view.GetDataColCount(), 8);
    int fact = -1, function = -1, sub = -1;
    ASSERT_TRUE(view.GetDataColumnInfo(3, fact, function, sub));
    EXPECT_EQ(fact, 1);
    EXPECT_EQ(view.GetColumnNode(3)->GetCaption(), "green");
    ExpectValues(RowValues(view, 0), {30, 3, 50, 5, 30, 3, 110, 11}, "row А");
    ExpectValues(RowValues(view, 1), {40, 4, 70, 7, 60, 6, 170, 17}, "row Б (a row attached to Б itself counts)");
    ExpectValues(RowValues(view, 2), {70, 7, 120, 12, 90, 9, 280, 28}, "grand total row");

    // One header tree per column label: fact > function > sub-function.
    ASSERT_EQ(view.ColumnHeaders().size(), 8u);
    const TSubLevelNode& header = *view.ColumnHeaders()[0];
    EXPECT_EQ(header.GetCaption(), "V");
    EXPECT_EQ((*header.Children)[0]->GetCaption(), "Сумма");
    EXPECT_EQ((*(*header.Children)[0]->Children)[0]->GetCaption(), "значение");
    EXPECT_EQ(view.ColumnNodes()[0]->Headers.size(), 2u);

    ASSERT_EQ(view.RowCaptions().size(), 1u);
    EXPECT_TRUE(view.RowCaptions()[0]->CanShowNextLevel);
    EXPECT_FALSE(view.RowCaptions()[0]->CanHideLevel);
    EXPECT_EQ(view.GetRowLabelDepth(), 1);
    EXPECT_EQ(view.GetColumnLabelDepth(), 1);
}

TEST(PivotView, LevelsAndExpandingOwnLevels) {
    ShopView s;
    TGridInfo& view = s.view;
    // Without a second level or a second dimension nothing expands.
    EXPECT_FALSE(view.RowNodes()[0]->Expandable);
    view.SetShownLevels(s.State(Shop::G), 5);  // cut to the two levels G has
    EXPECT_EQ(s.State(Shop::G).ShownLevels, 2);
    EXPECT_EQ(s.grid.kinds, std::vector<int>{kUpdateLevels});
    TLabelNode* a = view.RowNodes()[0];
    EXPECT_TRUE(a->Expandable);
    EXPECT_TRUE(a->ExpandsOwnLevel);
    EXPECT_NE(a->Button, nullptr);
    EXPECT_FALSE(view.RowNodes()[2]->Expandable);  // a total never expands

    std::vector<std::tuple<int, int, bool>> expanded;
    view.OnExpandDimValue = [&](int d, int m, bool e) { expanded.emplace_back(d, m, e); };
    view.ToggleLabelNode(a, false);
    EXPECT_EQ(expanded.back(), std::make_tuple(int(Shop::G), int(Shop::A), true));
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-1", "А-2", "Итого", "Б", "Итого"}));
    EXPECT_EQ(view.RowNodes()[0]->Depth, 1);
    EXPECT_EQ(view.RowNodes()[0]->Level, 2);
    EXPECT_EQ(view.GetRowLabelDepth(), 2);
    // The total closing А's children stands for А.
    EXPECT_EQ(view.GetCellMembers(2, 0), (std::vector<int>{Shop::A, Shop::blue}));
    ExpectValues(RowValues(view, 2), {30, 50, 30, 110}, "А's total row");
    ExpectValues(RowValues(view, 0), {30, E, 10, 40}, "А-1");

    // Shown totals off: the child total and the grand total go.
    view.SetShowTotals(false);
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-1", "А-2", "Б"}));
    EXPECT_EQ(CaptionsOf(view.ColumnNodes()), (QStringList{"blue", "green", "red"}));
    EXPECT_EQ(s.grid.kinds.back(), kUpdateTotalsShown);
    view.SetShowTotals(true);

    // An expanded label stays expanded across a rebuild.
    view.MoveDimension(Shop::S, kAxisFilters, 0);  // S has no axis: nothing happens
    EXPECT_EQ(Ints(view.FilterDimensions()), std::vector<int>{});
    view.MoveDimension(Shop::C, kAxisRows, 1);
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-1", "А-2", "Итого", "Б", "Итого"}));
    view.MoveDimension(Shop::C, kAxisColumns, 0);

    view.ToggleLabelNode(view.RowNodes()[2]->Parent, false);
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А", "Б", "Итого"}));
    EXPECT_EQ(s.grid.kinds.back(), kUpdateNodeToggled);

    ASSERT_TRUE(view.RowCaptions()[0]->CanHideLevel);
    EXPECT_FALSE(view.RowCaptions()[0]->CanShowNextLevel);
    view.ShowNextLevel(view.RowCaptions()[0].get());  // already all levels: nothing
    EXPECT_EQ(s.State(Shop::G).ShownLevels, 2);
    view.HideLevel(view.RowCaptions()[0].get());
    EXPECT_EQ(s.State(Shop::G).ShownLevels, 1);
    view.HideLevel(view.RowCaptions()[0].get());  // never below one level
    view.SetShownLevels(s.State(Shop::G), 0);
    EXPECT_EQ(s.State(Shop::G).ShownLevels, 1);
}

TEST(PivotView, ExpandingIntoTheNextDimension) {
    ShopView s({dgRow, dgNone, dgRow, dgNone});  // rows G, M
    TGridInfo& view = s.view;
    EXPECT_EQ(view.GetRowLabelDepth(), 1);  // M is not labelled until a node opens it
    TLabelNode* a = view.RowNodes()[0];
    ASSERT_TRUE(a->Expandable);
    EXPECT_FALSE(a->ExpandsOwnLevel);  // one level of G shown: the next dimension opens
    view.ToggleLabelNode(a, false);
    // Month 3 has no row of А: no label.
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"1", "2", "Итого", "Б", "Итого"}));
    EXPECT_EQ(view.RowLabelDimensions(), (std::vector<int>{Shop::G, Shop::M}));
    EXPECT_EQ(view.GetRowLabelDepth(), 2);
    // A month on the last level of the last dimension never expands.
    EXPECT_FALSE(view.RowNodes()[0]->Expandable);
    // The total of M under А leaves M's slot -1.
    const std::vector<int>& m = view.GetCellMembers(2, 0);
    EXPECT_EQ(m[size_t(view.ActivePositions()[Shop::G])], Shop::A);
    EXPECT_EQ(m[size_t(view.ActivePositions()[Shop::M])], -1);
    ExpectValues(ColumnValues(view, 0), {40, 70, 110, 170, 280}, "V by row");
}

TEST(PivotView, FlatAxesHaveNoButtons) {
    ShopView s({dgNone, dgRow, dgNone, dgNone});  // rows C only
    for (const TLabelNode* n : s.view.RowNodes()) {
        EXPECT_FALSE(n->Expandable);
        EXPECT_EQ(n->Button, nullptr);
    }
    // No column dimensions: one column label less, every row a single cell.
    EXPECT_EQ(s.view.ColumnNodes().size(), 0u);
    EXPECT_EQ(s.view.GetDataColCount(), 1);
    EXPECT_EQ(s.view.GetColumnNode(0), nullptr);
    ExpectValues(ColumnValues(s.view, 0), {70, 120, 90, 280}, "by colour");
}

TEST(PivotView, MovingAndSwappingDimensions) {
    ShopView s({dgRow, dgRow, dgRow, dgRow});
    TGridInfo& view = s.view;
    ASSERT_EQ(Ints(view.RowDimensions()), (std::vector<int>{0, 1, 2, 3}));
    QStringList events;
    view.BeforeMoveDim = [&](int d, int g, int i, bool&) { events << QStringLiteral("before %1 %2 %3").arg(d).arg(g).arg(i); };
    view.AfterMoveDim = [&](int d, int g, int i) { events << QStringLiteral("after %1 %2 %3").arg(d).arg(g).arg(i); };
    view.MoveDimension(1, kAxisRows, 3);
    EXPECT_EQ(Ints(view.RowDimensions()), (std::vector<int>{0, 2, 1, 3}));
    view.MoveDimensionAt(kAxisRows, kAxisRows, 2, 0);
    EXPECT_EQ(Ints(view.RowDimensions()), (std::vector<int>{1, 0, 2, 3}));
    EXPECT_EQ(events, (QStringList{"before 1 0 3", "after 1 0 3", "before 1 0 0", "after 1 0 0"}));
    EXPECT_EQ(s.grid.kinds, (std::vector<int>{kUpdateLayout, kUpdateLayout}));

    // Onto its own position, or a swap with itself: nothing, no event.
    events.clear();
    view.MoveDimension(1, kAxisRows, 0);
    view.SwapDimensions(2, 2);
    EXPECT_TRUE(events.empty());
    // A refusing before-event: nothing changes, no after-event.
    view.BeforeMoveDim = [&](int, int, int, bool& allow) { allow = false; };
    view.MoveDimension(3, kAxisColumns, 0);
    EXPECT_EQ(Ints(view.ColumnDimensions()), std::vector<int>{});
    EXPECT_TRUE(events.empty());
    view.BeforeMoveDim = nullptr;

    // Between axes: the group follows; a swap exchanges places and groups.
    view.MoveDimension(3, kAxisColumns, 9);
    EXPECT_EQ(Ints(view.ColumnDimensions()), std::vector<int>{3});
    EXPECT_EQ(s.State(3).Group, kAxisColumns);
    view.SwapDimensionsAt(kAxisRows, kAxisColumns, 0, 0);
    EXPECT_EQ(Ints(view.RowDimensions()), (std::vector<int>{3, 0, 2}));
    EXPECT_EQ(Ints(view.ColumnDimensions()), std::vector<int>{1});
    EXPECT_EQ(s.State(1).Group, kAxisColumns);
    EXPECT_EQ(s.State(3).Group, kAxisRows);
    EXPECT_THROW(view.SwapDimensions(0, 7), EArrayError);

    // The last row dimensions to the filters: one data row of column totals.
    view.MoveDimension(3, kAxisFilters, 0);
    view.MoveDimension(0, kAxisFilters, 0);
    view.MoveDimension(2, kAxisFilters, 0);
    EXPECT_EQ(Ints(view.RowDimensions()), std::vector<int>{});
    EXPECT_EQ(view.GetDataRowCount(), 1);
    EXPECT_EQ(view.GetRowLabelDepth(), 0);
    ExpectValues(RowValues(view, 0), {70, 120, 90, 280}, "column totals");
    EXPECT_EQ(view.GetDimensionAt(kAxisRows, 0), kNone);
    EXPECT_EQ(view.GetDimensionAt(7, 0), kNone);
    EXPECT_EQ(view.UpdateCount(), 0);
}

TEST(PivotView, ActiveDimensionAndCapacityLimitsRefuseAMoveBeforeAnythingChanges) {
    // 33 dimensions of one member: 32 on the rows, one filter.
    std::vector<Column> columns;
    QVariantList row;
    QStringList names;
    for (int i = 0; i < 33; ++i) {
        columns.push_back({QStringLiteral("D%1").arg(i), dataset::ftInteger});
        names << columns.back().name;
        row << i;
    }
    columns.push_back({"V", dataset::ftFloat});
    row << 1.0;
    auto wide = MakeDataSet(columns, {row});
    THierCube cube;
    Classify(cube, *wide, names, {"V"});
    cube.DimensionMap.FindByFieldName("D32")->DimGroup = dgPage;
    cube.SetActive(true);
    Recorder grid;
    TGridInfo view(&grid);
    view.SetCube(&cube);
    ASSERT_EQ(view.ActiveDimensions().size(), 32u);
    grid.kinds.clear();
    bool after = false;
    view.AfterMoveDim = [&](int, int, int) { after = true; };
    try {
        view.MoveDimension(32, kAxisRows, 0);
        FAIL();
    } catch (const ECubeError& e) {
        EXPECT_EQ(e.message(), CubeMessage(23));
    }
    EXPECT_EQ(view.RowDimensions()->Count(), 32);
    EXPECT_TRUE(grid.kinds.empty());
    EXPECT_FALSE(after);
    EXPECT_EQ(view.UpdateCount(), 0);
    view.MoveDimension(31, kAxisFilters, 0);
    after = false;
    view.MoveDimension(32, kAxisRows, 0);
    EXPECT_EQ(view.ActiveDimensions().size(), 32u);
    EXPECT_TRUE(after);

    // Eleven dimensions of 64 members: 65^11 exceeds the 64-bit keys.
    std::vector<Column> c11;
    QStringList n11;
    for (int i = 0; i < 11; ++i) {
        c11.push_back({QStringLiteral("K%1").arg(i), dataset::ftInteger});
        n11 << c11.back().name;
    }
    c11.push_back({"V", dataset::ftFloat});
    std::vector<QVariantList> rows;
    for (int r = 0; r < 64; ++r) {
        QVariantList values;
        for (int i = 0; i < 11; ++i)
            values << r;
        values << 1.0;
        rows.push_back(values);
    }
    auto big = MakeDataSet(c11, rows);
    THierCube bigCube;
    Classify(bigCube, *big, n11, {"V"});
    bigCube.DimensionMap.FindByFieldName("K10")->DimGroup = dgPage;
    bigCube.SetActive(true);
    TGridInfo bigView;
    bigView.SetCube(&bigCube);
    EXPECT_THROW(bigView.MoveDimension(10, kAxisColumns, 0), ECubeError);
    EXPECT_EQ(bigView.ColumnDimensions()->Count(), 0);
    EXPECT_TRUE(bigCube.Active());
    bigView.SwapDimensions(10, 0);  // one joins, one leaves: fits
    EXPECT_EQ(bigView.GetDimensionAt(kAxisRows, 0), 10);
}

TEST(PivotView, ModelsClientsAndCubesLeaveEachOtherSafely) {
    auto shop = std::make_unique<Shop>();
    Recorder grid;
    auto view = std::make_unique<TGridInfo>(&grid);
    view->SetCube(&shop->cube);
    {
        Recorder chart;
        view->AddChart(&chart);
        EXPECT_EQ(chart.kinds, std::vector<int>{kUpdateReset});
        EXPECT_EQ(chart.senders, std::vector<TGridInfo*>{nullptr});
        view->SetShowTotals(false);
        EXPECT_EQ(chart.kinds.back(), kUpdateTotalsShown);
    }
    view->SetShowTotals(true);  // the chart is gone and not called
    EXPECT_EQ(grid.kinds.back(), kUpdateTotalsShown);

    // Deactivating the cube resets the model to its inactive state.
    view->PivotStates().AddState("вид")->StoreLayout(*view);
    shop->cube.SetActive(false);
    EXPECT_FALSE(view->IsActive());
    EXPECT_EQ(view->RowDimensions(), nullptr);
    EXPECT_EQ(view->PivotStates().Count(), 0);
    EXPECT_EQ(view->SummarySettings().Count(), 2);
    shop->cube.SetActive(true);
    EXPECT_EQ(view->PivotStates().Count(), 0);  // saved views do not come back
    EXPECT_EQ(view->RowNodes().size(), 3u);

    // The cube freed first: the model lets go of everything and says so.
    grid.kinds.clear();
    shop.reset();
    EXPECT_EQ(grid.kinds, std::vector<int>{kUpdateCubeChanged});
    EXPECT_EQ(view->Cube(), nullptr);
    ExpectEmptyAnswers(*view);
    view->SetShowTotals(false);
    // The model freed before its grid: the grid is not called afterwards.
    view.reset();
}

TEST(PivotView, ACubeActivatedFromAFileBringsItsOwnFacts) {
    Shop shop;
    QTemporaryDir dir;
    const QString path = dir.filePath("cube.hc");
    TChunkWriter w;
    shop.cube.WriteToStream(w);
    WriteCompressedFile(path, w.bytes());

    Shop other({dgCol, dgRow, dgNone, dgNone});
    Recorder grid;
    TGridInfo view(&grid);
    view.SetCube(&other.cube);
    view.SummarySettings().AddSummary("Доля", "\"V\" / 2");
    ASSERT_EQ(view.SummarySettings().Count(), 3);
    grid.kinds.clear();
    other.cube.SetActive(false);
    other.cube.ActivateFromFile = true;
    other.cube.FileName = path;
    other.cube.SetActive(true);
    // The facts are the cube's, with their defaults; the layout follows the
    // groups stored with the cube's dimensions.
    ASSERT_EQ(view.SummarySettings().Count(), 2);
    EXPECT_EQ(view.SummarySettings().GetItem(0)->FieldName, "V");
    EXPECT_EQ(grid.kinds.back(), kUpdateReset);
    EXPECT_EQ(Ints(view.RowDimensions()), std::vector<int>{Shop::G});
    ExpectValues(ColumnValues(view, 0), {30, 40, 70}, "V in blue");
}
