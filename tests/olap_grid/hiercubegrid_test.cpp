// The pivot grid control: its parts and their placement, panels rebuilt
// from the view model, drops that move and swap dimensions, the sort menu,
// the dialogs reached through handlers, saved views, the toggle button,
// events with the control as sender, and the cube going away.
#include "olap_engine/pivotfixture.h"

#include "olap/grid/dimpanels.h"
#include "olap/grid/griderrors.h"
#include "olap/grid/gridhooks.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/grid/internalgrid.h"

#include <QBuffer>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel::olap;
using namespace cubetest;

namespace {

std::vector<int> ItemsOf(const TIntegerArray* a) {
    std::vector<int> out;
    for (int i = 0; a && i < a->Count(); ++i)
        out.push_back(a->GetItem(i));
    return out;
}

QStringList ButtonCaptions(TPivotPanel* panel) {
    QStringList out;
    for (TDimPivotPanel* b : panel->Buttons())
        out << b->DimCaption;
    return out;
}

QStringList MenuNames(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << a->data().toString() + (a->isChecked() ? "*" : "");
    return out;
}

// The shop cube with goods on rows, colours on columns and months as a
// filter (sizes unused unless asked for), in a shown control.
struct Control {
    Shop shop;
    THierCubeGrid grid;
    explicit Control(std::vector<TDimGroup> groups = {dgRow, dgCol, dgPage, dgNone}) : shop(std::move(groups)) {
        grid.resize(800, 500);
        grid.SetHierCube(&shop.cube);
        grid.show();
    }
    TGridInfo& view() { return *grid.GridInfo(); }
};

// Installs dialog handlers for one test and removes them afterwards.
struct Hooks {
    Hooks() = default;
    ~Hooks() {
        CubeGridDialogs() = TCubeGridDialogs{};
        SetGridErrorHandler(nullptr);
    }
};

}  // namespace

TEST(PivotGridControl, PartsArePlacedAroundTheDrawingGrid) {
    Control c;
    EXPECT_EQ(c.grid.FilterPanel()->geometry(), QRect(0, 0, 800, 23));
    EXPECT_EQ(c.grid.TopStrip()->geometry(), QRect(0, 23, 800, 41));
    EXPECT_EQ(c.grid.AggPanel()->geometry(), QRect(0, 0, 152, 41));
    EXPECT_EQ(c.grid.ColumnPanel()->geometry(), QRect(152, 0, 800 - 152, 41));
    EXPECT_EQ(c.grid.RowPanel()->geometry(), QRect(0, 64, 152, 500 - 64));
    EXPECT_EQ(c.grid.InternalGrid()->geometry(), QRect(152, 64, 800 - 152, 500 - 64));
    EXPECT_EQ(c.grid.TogglePivotButton()->geometry(), QRect(2, 2, 16, 16));
    EXPECT_EQ(c.grid.SaveViewButton()->geometry(), QRect(152 - 21, 2, 19, 19));
    EXPECT_EQ(c.grid.DefaultColWidth(), 64);
    EXPECT_EQ(c.grid.InternalGrid()->DefaultColWidth(), 100);  // until the property is assigned

    // One button per dimension of each axis.
    EXPECT_EQ(ButtonCaptions(c.grid.RowPanel()), QStringList{"G"});
    EXPECT_EQ(ButtonCaptions(c.grid.ColumnPanel()), QStringList{"C"});
    EXPECT_EQ(ButtonCaptions(c.grid.FilterPanel()), QStringList{"M"});
    // A button in the filter panel shows only its name line.
    EXPECT_LT(c.grid.FilterPanel()->Buttons()[0]->height(), 20);
    EXPECT_EQ(c.grid.RowPanel()->Buttons()[0]->height(), TDimPivotPanel::kHeight);

    // A new pivot width: row panel, facts panel, buttons, save button.
    c.grid.SetPivotWidth(200);
    EXPECT_EQ(c.grid.RowPanel()->width(), 200);
    EXPECT_EQ(c.grid.AggPanel()->width(), 200);
    EXPECT_EQ(c.grid.RowPanel()->Buttons()[0]->width(), 200);
    EXPECT_EQ(c.grid.ColumnPanel()->Buttons()[0]->width(), 200);
    EXPECT_EQ(c.grid.SaveViewButton()->x(), 200 - 21);
}

TEST(PivotGridControl, TheToggleButtonHidesThePanels) {
    Control c;
    TXHButton* toggle = c.grid.TogglePivotButton();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Скрыть панели настройки Куба"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(c.grid.PivotVisible());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Показать панели настройки Куба"));
    // The drawing grid fills the control; the button stays in its corner.
    EXPECT_EQ(c.grid.InternalGrid()->geometry(), QRect(0, 0, 800, 500));
    EXPECT_FALSE(c.grid.RowPanel()->isVisible());
    EXPECT_EQ(toggle->geometry(), QRect(2, 2, 16, 16));
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(c.grid.PivotVisible());
    EXPECT_TRUE(c.grid.FilterPanel()->isVisible());
    // Hiding the toggle button and showing it again follows PivotVisible.
    c.grid.SetPivotVisible(false);
    c.grid.SetShowPivotControlButton(false);
    EXPECT_FALSE(toggle->isVisible());
    c.grid.SetShowPivotControlButton(true);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Показать панели настройки Куба"));
}

TEST(PivotGridControl, DropsMoveAndSwapDimensions) {
    const int w = 150, h = TDimPivotPanel::kHeight;
    struct Case {
        const char* what;
        int sourceGroup, dimension, targetGroup;
        QPoint at;
        std::vector<int> rows, columns, filters;
    } cases[] = {
        {"column to the filter panel: first filter", kAxisColumns, Shop::C, kAxisFilters, QPoint(3 * w, 5),
         {Shop::G, Shop::S}, {}, {Shop::C, Shop::M}},
        {"filter to the filter panel: nothing", kAxisFilters, Shop::M, kAxisFilters, QPoint(3 * w, 5),
         {Shop::G, Shop::S}, {Shop::C}, {Shop::M}},
        {"row beyond the last row: swapped with the last", kAxisRows, Shop::G, kAxisRows, QPoint(5, 6 * h),
         {Shop::S, Shop::G}, {Shop::C}, {Shop::M}},
        {"row onto itself: nothing", kAxisRows, Shop::S, kAxisRows, QPoint(5, h + 3),
         {Shop::G, Shop::S}, {Shop::C}, {Shop::M}},
        {"column onto the row panel: row under the point", kAxisColumns, Shop::C, kAxisRows, QPoint(5, h + 3),
         {Shop::G, Shop::C, Shop::S}, {}, {Shop::M}},
        {"filter onto the column panel", kAxisFilters, Shop::M, kAxisColumns, QPoint(w + 10, 5),
         {Shop::G, Shop::S}, {Shop::C, Shop::M}, {}},
    };
    for (const Case& k : cases) {
        Control c({dgRow, dgCol, dgPage, dgRow});
        c.grid.PanelOfGroup(k.targetGroup)->DropButton(k.sourceGroup, k.dimension, k.at);
        EXPECT_EQ(ItemsOf(c.view().RowDimensions()), k.rows) << k.what;
        EXPECT_EQ(ItemsOf(c.view().ColumnDimensions()), k.columns) << k.what;
        EXPECT_EQ(ItemsOf(c.view().FilterDimensions()), k.filters) << k.what;
        // The panels follow the model.
        EXPECT_EQ(int(c.grid.RowPanel()->Buttons().size()), int(k.rows.size())) << k.what;
        EXPECT_EQ(int(c.grid.FilterPanel()->Buttons().size()), int(k.filters.size())) << k.what;
    }
}

TEST(PivotGridControl, PanelsAcceptOnlyDimensionButtonsOfTheirOwnGrid) {
    Control a, b;
    TDimPivotPanel* button = a.grid.ColumnPanel()->Buttons()[0];
    // A real drop event from the other grid is refused; from its own grid it
    // is carried out once the event loop runs.
    auto drop = [&](TCustomHierCubeGrid& from, TPivotPanel* target) {
        QMimeData data;
        data.setData(QString::fromLatin1(kDimensionMimeType),
                     QByteArray::number(quintptr(&from)) + ";1;" + QByteArray::number(button->DimIndex));
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject*>(target)->event(&enter);
        QDropEvent event(QPointF(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        // Delivered as the drag manager would, to the panel itself.
        static_cast<QObject*>(target)->event(&event);
        QApplication::processEvents();
        EXPECT_EQ(enter.isAccepted(), event.isAccepted());
        return event.isAccepted();
    };
    EXPECT_FALSE(drop(b.grid, a.grid.FilterPanel()));
    EXPECT_EQ(ItemsOf(a.view().FilterDimensions()), std::vector<int>{Shop::M});
    EXPECT_TRUE(drop(a.grid, a.grid.FilterPanel()));
    EXPECT_EQ(ItemsOf(a.view().FilterDimensions()), (std::vector<int>{Shop::C, Shop::M}));
}

TEST(PivotGridControl, TheSortMenuSetsTheMemberSort) {
    Control c;
    TDimPivotPanel* button = c.grid.RowPanel()->Buttons()[0];
    QList<QAction*> items = button->SortMenu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Соритовать по имени"));
    EXPECT_EQ(button->SortCaption, QStringLiteral("Не сортировать"));
    EXPECT_TRUE(items[2]->isChecked());
    items[1]->setChecked(true);  // by name, descending
    button->SortMenuClosed();
    TDimensionState* state = c.view().DimensionState(Shop::G);
    EXPECT_EQ(state->SortType, stCaptionDescending);
    EXPECT_EQ(button->SortCaption, QStringLiteral("Сортировать по имени по убыв."));
    EXPECT_EQ(CaptionsOf(c.view().RowNodes()), (QStringList{"Б", "А", "Итого"}));
    // Dismissed: the checked sort stays.
    button->SortMenuClosed();
    EXPECT_EQ(state->SortType, stCaptionDescending);
    items[2]->setChecked(true);
    button->SortMenuClosed();
    EXPECT_EQ(state->SortType, stNatural);
    EXPECT_EQ(button->SortCaption, QStringLiteral("Не сортировать"));
}

TEST(PivotGridControl, TheMembersDialogMayRebuildThePanelsUnderItsButton) {
    Control c;
    Hooks hooks;
    TDimensionState* seen = nullptr;
    int width = 0;
    CubeGridDialogs().ShowMembersDialog = [&](TCustomHierCubeGrid* grid, TDimensionState* state, const QPoint&, int w) {
        EXPECT_EQ(grid, &c.grid);
        seen = state;
        width = w;
        // The dialog hides a member of the filter dimension: a full rebuild
        // frees the button that opened it.
        state->HideMember(0);
        grid->GridInfo()->ApplyDimensionFilter(*state);
    };
    TDimPivotPanel* button = c.grid.FilterPanel()->Buttons()[0];
    const QPoint glyph = button->FilterDrop().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, glyph);
    ASSERT_EQ(seen, c.view().DimensionState(Shop::M));
    EXPECT_EQ(width, 150);
    QApplication::processEvents();
    TDimPivotPanel* rebuilt = c.grid.FilterPanel()->Buttons()[0];
    EXPECT_TRUE(rebuilt->Filtered);
    // Without a handler the user is told the dialog is missing.
    CubeGridDialogs().ShowMembersDialog = nullptr;
    QStringList errors;
    SetGridErrorHandler([&](const QString& m) { errors << m; });
    QTest::mouseClick(rebuilt, Qt::LeftButton, Qt::NoModifier, glyph);
    EXPECT_EQ(errors.size(), 1);
}

TEST(PivotGridControl, TheFactsGlyphOpensTheFactsDialog) {
    Control c;
    Hooks hooks;
    TCustomHierCubeGrid* opened = nullptr;
    CubeGridDialogs().ShowFactsDialog = [&](TCustomHierCubeGrid* grid, const QPoint&) { opened = grid; };
    TAggPanel* panel = c.grid.AggPanel();
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->FactsDrop().center());
    EXPECT_EQ(opened, &c.grid);
    // Nothing while the cube is not active.
    opened = nullptr;
    c.shop.cube.SetActive(false);
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->FactsDrop().center());
    EXPECT_EQ(opened, nullptr);
    EXPECT_TRUE(c.grid.RowPanel()->Buttons().empty());
}

TEST(PivotGridControl, SavedViewsAndTheirMenu) {
    Control c;
    Hooks hooks;
    QString answer;
    bool accept = true;
    CubeGridDialogs().InputQuery = [&](QWidget*, const QString& caption, const QString& prompt, QString& value) {
        EXPECT_EQ(caption, QStringLiteral("Сохранение вида Куба"));
        EXPECT_EQ(prompt, QStringLiteral("Сохранить вид Куба как..."));
        EXPECT_TRUE(value.isEmpty());
        value = answer;
        return accept;
    };
    answer = "V1";
    c.grid.SaveView();
    EXPECT_EQ(c.grid.CurrentViewName, QStringLiteral("V1"));
    EXPECT_EQ(MenuNames(c.grid.ViewsMenu()), QStringList{"V1*"});
    // A second view goes on top; saving under an existing name adds no item.
    c.grid.SwapDimensionsAt(kAxisRows, kAxisColumns, 0, 0);  // rows C, columns G
    answer = "A & B";
    c.grid.SaveView();
    EXPECT_EQ(c.grid.ViewsMenu()->actions()[0]->text(), QStringLiteral("A && B"));
    answer = "V1";
    c.grid.SaveView();
    EXPECT_EQ(MenuNames(c.grid.ViewsMenu()), (QStringList{"A & B", "V1*"}));
    // Cancelled: nothing; an empty name is a name like any other.
    accept = false;
    c.grid.SaveView();
    accept = true;
    answer = "";
    c.grid.SaveView();
    EXPECT_EQ(c.view().PivotStates().Names, (QStringList{"V1", "A & B", ""}));
    // V1 now holds the swapped layout; a full rebuild clears the shown name
    // and the checks.
    c.grid.SwapDimensionsAt(kAxisRows, kAxisColumns, 0, 0);  // back: rows G
    EXPECT_EQ(c.grid.CurrentViewName, QString());
    EXPECT_EQ(MenuNames(c.grid.ViewsMenu()), (QStringList{"", "A & B", "V1"}));
    // Choosing a view applies it.
    c.grid.ChooseView(c.grid.ViewsMenu()->actions()[2]);
    EXPECT_EQ(c.grid.CurrentViewName, QStringLiteral("V1"));
    EXPECT_EQ(ItemsOf(c.view().RowDimensions()), std::vector<int>{Shop::C});
    EXPECT_EQ(ButtonCaptions(c.grid.RowPanel()), QStringList{"C"});
    EXPECT_TRUE(c.grid.ViewsMenu()->actions()[2]->isChecked());
}

TEST(PivotGridControl, EventsCarryTheControlAsSender) {
    Control c;
    std::vector<QString> seen;
    bool allow = false;
    c.grid.SetBeforeSwapDims([&](QWidget* s, int a, int b, bool& allowSwap) {
        seen.push_back(QStringLiteral("before %1 %2 %3").arg(s == &c.grid).arg(a).arg(b));
        allowSwap = allow;
    });
    c.grid.SetAfterSwapDims([&](QWidget* s, int a, int b) {
        seen.push_back(QStringLiteral("after %1 %2 %3").arg(s == &c.grid).arg(a).arg(b));
    });
    c.grid.SwapDimensionsAt(kAxisRows, kAxisColumns, 0, 0);
    EXPECT_EQ(ItemsOf(c.view().RowDimensions()), std::vector<int>{Shop::G});
    allow = true;
    c.grid.SwapDimensionsAt(kAxisRows, kAxisColumns, 0, 0);
    EXPECT_EQ(ItemsOf(c.view().RowDimensions()), std::vector<int>{Shop::C});
    EXPECT_EQ(seen, (std::vector<QString>{"before 1 0 1", "before 1 0 1", "after 1 0 1"}));

    // The HTML export's cell event too.
    int cells = 0;
    c.grid.OnExportHTMLCell = [&](QWidget* s, QString&, TExportNode*, QString&, QString&, QString&) {
        EXPECT_EQ(s, &c.grid);
        ++cells;
    };
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    c.grid.ExportHTMLTable(out, QStringLiteral("border=1"));
    EXPECT_TRUE(out.data().startsWith("<table border=1>\r\n"));
    EXPECT_GT(cells, 0);
}

TEST(PivotGridControl, FollowsItsCubeAndItsFreeing) {
    auto shop = std::make_unique<Shop>(std::vector<TDimGroup>{dgRow, dgCol, dgPage, dgNone});
    THierCubeGrid grid;
    grid.resize(600, 400);
    grid.SetHierCube(&shop->cube);
    EXPECT_TRUE(grid.InternalGrid()->ViewShown());
    EXPECT_TRUE(grid.GridInfo()->IsActive());
    int col = 1, row = 4;
    grid.CellToDataCoord(col, row);
    EXPECT_EQ(QPoint(col, row), QPoint(0, 0));
    // Unbinding empties the panels and the grid.
    grid.SetHierCube(nullptr);
    EXPECT_TRUE(grid.RowPanel()->Buttons().empty());
    EXPECT_FALSE(grid.InternalGrid()->ViewShown());
    EXPECT_FALSE(grid.CreateExportStructure());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    grid.ExportHTMLTable(out, QString());
    EXPECT_TRUE(out.data().isEmpty());
    // Bound again, then the cube is freed under the control.
    grid.SetHierCube(&shop->cube);
    EXPECT_EQ(ButtonCaptions(grid.ColumnPanel()), QStringList{"C"});
    shop.reset();
    EXPECT_EQ(grid.HierCube(), nullptr);
    EXPECT_TRUE(grid.ColumnPanel()->Buttons().empty());
    EXPECT_FALSE(grid.InternalGrid()->ViewShown());
}

TEST(PivotGridControl, VisualSettingsReachTheirParts) {
    Control c;
    TVisualSettings& v = c.grid.VisualSettings();
    EXPECT_EQ(c.grid.InternalGrid()->DataColor(), QColor(0xFF, 0xFF, 0xE1));
    v.SetDataColor(Qt::yellow);
    v.SetDimPanelColor(Qt::cyan);
    v.SetVisualStyle(vsXP);
    v.SetColorSchema(xhcHighestIsCold);
    EXPECT_EQ(c.grid.InternalGrid()->DataColor(), QColor(Qt::yellow));
    EXPECT_EQ(c.grid.AggPanel()->Color(), QColor(Qt::cyan));
    EXPECT_EQ(c.grid.RowPanel()->Buttons()[0]->Color(), QColor(Qt::cyan));
    EXPECT_TRUE(c.grid.RowPanel()->Buttons()[0]->XPStyle());
    EXPECT_TRUE(c.grid.InternalGrid()->XPLook());
    EXPECT_EQ(c.grid.InternalGrid()->ColorSchema(), xhcHighestIsCold);
    // Buttons made later take the colour and the look too.
    c.grid.SwapDimensionsAt(kAxisRows, kAxisColumns, 0, 0);
    EXPECT_EQ(c.grid.RowPanel()->Buttons()[0]->Color(), QColor(Qt::cyan));
    EXPECT_TRUE(c.grid.RowPanel()->Buttons()[0]->XPStyle());
    v.SetWordWrap(true);
    EXPECT_TRUE(c.view().WordWrap());
    c.grid.SetDefaultColWidth(70);
    EXPECT_EQ(c.grid.InternalGrid()->ColWidth(c.grid.InternalGrid()->ColCount() - 1), 70);
}

TEST(PivotGridControl, CubeFilesKeepTheLayout) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shop.cube"));
    Control c;
    c.grid.SwapDimensionsAt(kAxisRows, kAxisColumns, 0, 0);  // rows C, columns G
    c.grid.SaveToFile(file);
    c.grid.SwapDimensionsAt(kAxisRows, kAxisColumns, 0, 0);
    EXPECT_EQ(ButtonCaptions(c.grid.RowPanel()), QStringList{"G"});
    c.grid.LoadFromFile(file);
    EXPECT_EQ(ItemsOf(c.view().RowDimensions()), std::vector<int>{Shop::C});
    EXPECT_EQ(ButtonCaptions(c.grid.RowPanel()), QStringList{"C"});
    EXPECT_TRUE(c.grid.InternalGrid()->ViewShown());
}
