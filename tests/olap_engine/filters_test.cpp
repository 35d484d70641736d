// Member order, member filters, hiding the members below a label, the value
// sort of the rows, reopening expanded labels and the colour hint.
#include "pivotfixture.h"

#include "olap/engine/cubeerrors.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

TEST(PivotOrder, SortTypesOrderTheLabels) {
    auto ds = MakeDataSet({{"N", dataset::ftInteger}, {"K", dataset::ftInteger}, {"V", dataset::ftFloat}},
                          {{9, 1, 1.0}, {10, 2, 2.0}, {2, 1, 3.0}});
    THierCube cube;
    Classify(cube, *ds, {"N", "K"}, {"V"});
    cube.DimensionMap.FindByFieldName("K")->DimGroup = dgCol;
    cube.SetActive(true);
    Recorder grid;
    TGridInfo view(&grid);
    view.SetCube(&cube);
    TDimensionState& n = *view.DimensionState(0);
    ASSERT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"2", "9", "10", "Итого"}));
    n.SetSortType(stCaptionAscending);  // captions compared as text
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"10", "2", "9", "Итого"}));
    EXPECT_EQ(grid.kinds.back(), kUpdateRowOrder);
    ExpectValues(ColumnValues(view, 0), {E, 3, 1, 4}, "column 1 follows the rows");
    n.SetSortType(stCaptionDescending);
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"9", "2", "10", "Итого"}));
    n.SetSortType(stNatural);
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"2", "9", "10", "Итого"}));
    // A custom order, edited in place, applies with sort type 0.
    const int custom[] = {2, 0, 1};
    std::copy(std::begin(custom), std::end(custom), n.Order.items());
    n.SetSortType(stCustom);
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"10", "2", "9", "Итого"}));
    // Equal captions keep their members' order.
    auto names = MakeDataSet({{"ID", dataset::ftInteger}, {"NAME", dataset::ftString}, {"PARENT", dataset::ftInteger}},
                             {{2, "Б", QVariant()}, {9, "Б", QVariant()}, {10, "А", QVariant()}});
    cube.SetActive(false);
    SetLookup(cube, "N", names.get());
    cube.SetActive(true);
    view.DimensionState(0)->SetSortType(stCaptionAscending);
    EXPECT_EQ(std::vector<int>(view.DimensionState(0)->Order.items(), view.DimensionState(0)->Order.items() + 3),
              (std::vector<int>{2, 0, 1}));
    view.DimensionState(1)->SetSortType(stCaptionDescending);
    EXPECT_EQ(CaptionsOf(view.ColumnNodes()), (QStringList{"2", "1", "Итого"}));
    EXPECT_EQ(grid.kinds.back(), kUpdateColumnOrder);
}

TEST(PivotOrder, FiltersOnRowsColumnsAndPages) {
    ShopView s({dgRow, dgCol, dgPage, dgNone});
    TGridInfo& view = s.view;
    s.Hide(Shop::C, Shop::red);
    EXPECT_EQ(s.grid.kinds, std::vector<int>{kUpdateLayout});
    EXPECT_TRUE(s.State(Shop::C).Filtered);
    EXPECT_EQ(CaptionsOf(view.ColumnNodes()), (QStringList{"blue", "green", "Итого"}));
    ExpectValues(RowValues(view, 0), {30, 50, 80}, "А without red");
    // A page filter drops the rows of its hidden members from every total.
    s.Hide(Shop::M, 0);
    EXPECT_EQ(s.grid.kinds.back(), kUpdatePageFilter);
    ExpectValues(RowValues(view, 0), {E, 50, 50}, "А without red and month 1");
    ExpectValues(RowValues(view, 2), {40, 120, 160}, "the grand total too");
    // Hiding a member with children hides its descendants.
    s.State(Shop::G).HideMember(Shop::A);
    view.ApplyDimensionFilter(s.State(Shop::G));
    EXPECT_FALSE(s.State(Shop::G).Visible.GetBit(Shop::A2));
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"Б", "Итого"}));
    // Every member of a filter dimension hidden: no cell has a value.
    s.Hide(Shop::M, 1);
    s.Hide(Shop::M, 2);
    EXPECT_TRUE(view.RowNodes().empty());
    EXPECT_EQ(view.GetDataRowCount(), 1);
    double v = 0;
    EXPECT_FALSE(view.GetCellValue(0, 0, v));
    EXPECT_THROW(s.State(Shop::M).HideMember(3), EArrayError);
}

TEST(PivotOrder, HidingTheMembersBelowALabel) {
    ShopView s({dgNone, dgRow, dgNone, dgNone});  // rows C
    TGridInfo& view = s.view;
    view.HideMembersBelow(view.RowNodes()[1], false);  // below green
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"blue", "green", "Итого"}));
    s.grid.kinds.clear();
    view.HideMembersBelow(view.RowNodes()[1], false);  // green is last now: hides nothing, filters again
    EXPECT_EQ(s.grid.kinds, std::vector<int>{kUpdateLayout});
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"blue", "green", "Итого"}));
    view.HideMembersBelow(view.RowNodes()[2], false);  // a grand total has no parent: nothing
    EXPECT_EQ(s.grid.kinds.size(), 1u);
}

TEST(PivotOrder, AnExpandedLabelWhoseMemberWasHiddenIsNotReopened) {
    ShopView s({dgRow, dgNone, dgNone, dgNone});
    TGridInfo& view = s.view;
    view.SetShownLevels(s.State(Shop::G), 2);
    view.ToggleLabelNode(view.RowNodes()[0], false);
    view.ToggleLabelNode(NodeNamed(view.RowNodes(), "Б"), false);
    ASSERT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-1", "А-2", "Итого", "Б-1", "Итого", "Итого"}));
    s.Hide(Shop::G, Shop::A1);
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-2", "Итого", "Б-1", "Итого", "Итого"}));
    s.State(Shop::G).HideMember(Shop::B);
    view.ApplyDimensionFilter(s.State(Shop::G));
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-2", "Итого", "Итого"}));
    s.State(Shop::G).Visible.SetBit(Shop::A1, true);
    s.State(Shop::G).Visible.SetBit(Shop::B, true);
    s.State(Shop::G).Visible.SetBit(Shop::B1, true);
    view.ApplyDimensionFilter(s.State(Shop::G));
    // А stayed open; Б was hidden in between and comes back collapsed.
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А-1", "А-2", "Итого", "Б", "Итого"}));
    EXPECT_FALSE(s.State(Shop::G).Filtered);
}

TEST(PivotOrder, ValueSortOfTheRows) {
    ShopView s({dgNone, dgRow, dgCol, dgNone});  // rows C, columns M
    TGridInfo& view = s.view;
    // V by colour:  1   2   3  total
    //   blue       30   -  40   70
    //   green       -  50  70  120
    //   red        70  20   -   90
    TValueSortData& sort = view.ValueSort();
    sort.Fact = 0;
    sort.SetPath(view.ColumnNodes()[3]);  // the total column
    sort.Direction = sdDescending;
    view.ApplyValueSort();
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"green", "red", "blue", "Итого"}));
    EXPECT_EQ(s.grid.kinds.back(), kUpdateRowOrder);
    // Month 2: rows without a value first when ascending, last when descending.
    sort.SetPath(NodeNamed(view.ColumnNodes(), "2"));
    sort.Direction = sdAscending;
    view.ApplyValueSort();
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"blue", "red", "green", "Итого"}));
    ExpectValues(ColumnValues(view, 1), {E, 20, 50, 70}, "month 2 ascending");
    sort.Direction = sdDescending;
    view.ApplyValueSort();
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"green", "red", "blue", "Итого"}));
    // A column that no longer exists leaves the rows as they are.
    sort.Fact = 5;
    view.ApplyValueSort();
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"green", "red", "blue", "Итого"}));
    // Off: member order again.
    sort.Direction = sdOff;
    view.ApplyValueSort();
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"blue", "green", "red", "Итого"}));
}

TEST(PivotOrder, ValueSortPathsMatchCollapsedAncestors) {
    TLabelNode top, child;
    top.Member = 4;
    top.Depth = 0;
    child.Member = 7;
    child.Depth = 2;
    child.Parent = &top;
    TValueSortData sort;
    EXPECT_TRUE(sort.SamePath(nullptr));
    sort.SetPath(&child);
    EXPECT_EQ(sort.Path.Count(), 3);
    EXPECT_TRUE(sort.SamePath(&child));
    EXPECT_TRUE(sort.SamePath(&top));  // a collapsed ancestor of the column
    EXPECT_FALSE(sort.SamePath(nullptr));
    child.Member = 8;
    EXPECT_FALSE(sort.SamePath(&child));
}

TEST(PivotOrder, ColourHints) {
    ShopView s({dgNone, dgCol, dgRow, dgNone});  // rows M, columns C
    TGridInfo& view = s.view;
    // Value cells compare along the column: months 1 and 3 have blue values.
    view.BuildColorHint(0, 0);
    ASSERT_NE(view.ColoredCells(), nullptr);
    const TColoredCells& hint = *view.ColoredCells();
    EXPECT_EQ(hint.Count(), 2);
    EXPECT_EQ(hint.MinValue, 30);
    EXPECT_EQ(hint.MaxValue, 40);
    EXPECT_NE(hint.FindCell(0, 2), nullptr);
    EXPECT_EQ(hint.FindCell(0, 1), nullptr);
    EXPECT_EQ(hint.FindCell(0, 3), nullptr);  // the total row is no sibling
    // A grand total cell has no siblings.
    view.BuildColorHint(3, 0);
    EXPECT_EQ(view.ColoredCells(), nullptr);
    // Places by row compare along the row: blue and red in month 1.
    ShowOnly(*view.SummarySettings().FindByFieldName("V"), {{0, SubFunctionValue}, {0, SubFunctionRankByRow}});
    view.SummariesChanged(false);
    view.BuildColorHint(0, 1);
    ASSERT_NE(view.ColoredCells(), nullptr);
    EXPECT_EQ(view.ColoredCells()->Count(), 2);
    EXPECT_NE(view.ColoredCells()->FindCell(1, 0), nullptr);
    EXPECT_NE(view.ColoredCells()->FindCell(5, 0), nullptr);
    EXPECT_EQ(view.ColoredCells()->MinValue, 1);
    EXPECT_EQ(view.ColoredCells()->MaxValue, 2);
    view.BuildColorHint(0, 99);
    EXPECT_EQ(view.ColoredCells(), nullptr);
}
