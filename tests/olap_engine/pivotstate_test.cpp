// Saved pivot views: storing a layout under a name and applying it again.
#include "pivotfixture.h"

#include "olap/engine/cubeerrors.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

namespace {

// What the grid does when the user saves the view under a name.
void SaveView(TGridInfo& view, const QString& name) {
    TPivotStates& views = view.PivotStates();
    // An existing state whose name matches, ignoring case as the later "ДРУГОЙ" and "вид" calls
    // show, is overwritten in place and keeps its first spelling; otherwise a new state is
    // appended under this name.
    const int i = views.IndexOfName(name);
    (i >= 0 ? views.Items(i) : views.AddState(name))->StoreLayout(view);
}

}  // namespace

TEST(SavedViews, ApplyingAViewRestoresItsLayout) {
    Shop shop;
    Recorder grid;
    TGridInfo view(&grid);
    view.SetCube(&shop.cube);
    view.SummarySettings().FindByFieldName("Q")->SetVisible(false);
    view.SummariesChanged(false);
    TDimensionState& g = *view.DimensionState(Shop::G);
    TDimensionState& c = *view.DimensionState(Shop::C);
    view.SetShownLevels(g, 2);
    view.ToggleLabelNode(view.RowNodes()[0], false);
    c.Visible.SetBit(Shop::green, false);
    view.ApplyDimensionFilter(c);
    c.SetSortType(stCaptionDescending);
    // The stored layout has two shown levels of G, the first row node toggled, green hidden from C
    // and C sorted descending by caption; the captions and first row taken next are what applying
    // "Вид" must bring back.
    SaveView(view, "Вид");
    const QStringList rows = CaptionsOf(view.RowNodes());
    const QStringList columns = CaptionsOf(view.ColumnNodes());
    ASSERT_EQ(rows, (QStringList{"А-1", "А-2", "Итого", "Б", "Итого"}));
    ASSERT_EQ(columns, (QStringList{"red", "blue", "Итого"}));
    const std::vector<double> firstRow = RowValues(view, 0);

    // Another layout; saving under the same name in other letters replaces it.
    SaveView(view, "Другой");
    c.Visible.SetBit(Shop::green, true);
    view.ApplyDimensionFilter(c);
    c.SetSortType(stNatural);
    view.SwapDimensions(Shop::G, Shop::C);
    SaveView(view, "ДРУГОЙ");
    EXPECT_EQ(view.PivotStates().Count(), 2);
    EXPECT_EQ(view.PivotStates().Names, (QStringList{"Вид", "Другой"}));

    // Cleared so that only the notifications of the apply are seen; the apply sends exactly one
    // kUpdatePivotState.
    grid.kinds.clear();
    view.ApplyPivotState(view.PivotStates().Items(view.PivotStates().IndexOfName("вид")));
    EXPECT_EQ(grid.kinds, std::vector<int>{kUpdatePivotState});
    EXPECT_EQ(CaptionsOf(view.RowNodes()), rows);
    EXPECT_EQ(CaptionsOf(view.ColumnNodes()), columns);
    ExpectValues(RowValues(view, 0), firstRow, "first row");
    EXPECT_EQ(view.DimensionState(Shop::G)->ShownLevels, 2);
    EXPECT_EQ(view.DimensionState(Shop::C)->SortType, stCaptionDescending);
    EXPECT_TRUE(view.DimensionState(Shop::C)->Filtered);
    EXPECT_EQ(view.DimensionState(Shop::C)->Group, kAxisColumns);

    // The second state holds the swapped layout, so C is now the first row dimension and its green
    // member is visible again.
    view.ApplyPivotState(view.PivotStates().Items(1));
    EXPECT_EQ(view.GetDimensionAt(kAxisRows, 0), Shop::C);
    EXPECT_FALSE(view.DimensionState(Shop::C)->Filtered);

    grid.kinds.clear();
    // A null state is ignored: the view changes nothing and sends no notification.
    view.ApplyPivotState(nullptr);
    EXPECT_TRUE(grid.kinds.empty());
}

TEST(SavedViews, AViewWithoutRowsAndViewsThatDoNotFit) {
    Shop shop;
    TGridInfo view;
    view.SetCube(&shop.cube);
    // With G on the filter axis the saved layout has no row dimension; moving G back gives А, Б
    // and the total as row nodes.
    view.MoveDimension(Shop::G, kAxisFilters, 0);
    SaveView(view, "Без строк");
    view.MoveDimension(Shop::G, kAxisRows, 0);
    ASSERT_EQ(view.RowNodes().size(), 3u);
    view.ApplyPivotState(view.PivotStates().Items(0));
    EXPECT_TRUE(view.RowNodes().empty());
    // Without row dimensions there is still one data row, the grand total, and no label columns.
    EXPECT_EQ(view.GetDataRowCount(), 1);
    EXPECT_EQ(view.GetRowLabelDepth(), 0);

    // A view of another cube (other member counts), or one without axes, is
    // refused before anything changes.
    auto ds = MakeDataSet({{"A", dataset::ftInteger}, {"B", dataset::ftInteger}, {"C", dataset::ftInteger},
                           {"D", dataset::ftInteger}, {"V", dataset::ftFloat}},
                          {{1, 1, 1, 1, 1.0}});
    // A cube of four one-member dimensions, whose stored layout cannot fit the shop's member
    // counts.
    THierCube other;
    Build(other, *ds, {"A", "B", "C", "D"}, {"V"});
    TGridInfo otherView;
    otherView.SetCube(&other);
    TPivotState foreign;
    foreign.StoreLayout(otherView);
    EXPECT_THROW(view.ApplyPivotState(&foreign), ECubeError);
    // A freshly added state has no stored layout, so applying it also throws.
    EXPECT_THROW(view.ApplyPivotState(view.PivotStates().AddState("пустой")), ECubeError);
    // Both refusals left the layout applied earlier in place.
    EXPECT_TRUE(view.RowNodes().empty());
}
