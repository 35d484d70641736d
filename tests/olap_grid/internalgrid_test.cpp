// The drawing grid: geometry from the view model, cell texts, the colour
// hint, word wrap, painting, and the mouse (expand buttons, value sort,
// context menus, hot buttons, the hint timer, column sizing).
#include "gridtestview.h"

#include "olap/grid/syscolors.h"
#include "olap/grid/xpcontrols.h"
#include "platform/report/repformat.h"
#include "support/shownnumbers.h"

#include <gtest/gtest.h>

using namespace tamsel::olap;
using namespace cubetest;
using gridtest::GridView;

namespace {

QStringList MenuCaptions(TQuickMenu* menu) {
    QStringList out;
    for (TQuickMenuItem* item : menu->Items())
        out << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return out;
}

// The centre of data cell (col, row) in viewport pixels.
QPoint DataCellCentre(TInternalGrid& g, int col, int row) {
    return g.CellRect(col + g.R() + g.FillerCol(), row + g.C() + 3).center();
}

}  // namespace

TEST(PivotGridDrawing, GeometryFollowsTheAxesOfTheView) {
    struct Case {
        std::vector<TDimGroup> groups;
        int r, c, filler, cols, rows;
    } cases[] = {
        // goods on rows (А, Б, total), colours on columns (3 + total)
        {{dgRow, dgCol, dgNone, dgNone}, 1, 1, 0, 1 + 4, 1 + 3 + 3},
        // only column dimensions: a filler column stands in for the row labels
        {{dgNone, dgCol, dgNone, dgNone}, 0, 1, 1, 1 + 4, 1 + 3 + 1},
        // no dimension on any axis: three header rows above one data row
        {{dgNone, dgNone, dgPage, dgNone}, 0, 0, 0, 1, 3 + 1},
    };
    for (const Case& k : cases) {
        GridView v(k.groups);
        EXPECT_TRUE(v.grid.ViewShown());
        EXPECT_EQ(v.grid.R(), k.r);
        EXPECT_EQ(v.grid.C(), k.c);
        EXPECT_EQ(v.grid.FillerCol(), k.filler);
        EXPECT_EQ(v.grid.ColCount(), k.cols);
        EXPECT_EQ(v.grid.RowCount(), k.rows);
        EXPECT_EQ(v.grid.FixedCols(), k.r + k.filler);
        EXPECT_EQ(v.grid.FixedRows(), k.c + 3);
        int col = k.r + k.filler, row = k.c + 3;
        v.grid.CellToDataCoord(col, row);
        EXPECT_EQ(QPoint(col, row), QPoint(0, 0));
    }
    // Unbinding the cube empties the grid.
    GridView v;
    v.view.SetCube(nullptr);
    v.grid.SetCube(nullptr);
    EXPECT_FALSE(v.grid.ViewShown());
    EXPECT_EQ(v.grid.ColCount(), 1);
    EXPECT_EQ(v.grid.RowCount(), 1);
    EXPECT_EQ(v.grid.FixedRows(), 0);
    EXPECT_FALSE(v.grid.CreateExportStructure());
}

TEST(PivotGridDrawing, CellZonesFollowTheirOrder) {
    GridView v;  // R = 1, C = 1, G = 1
    auto zone = [&](int x, int y) {
        int col = x, row = y;
        v.grid.CellToDataCoord(col, row);
        return v.grid.CellZone(col, row);
    };
    EXPECT_EQ(zone(1, 4), czData);
    EXPECT_EQ(zone(0, 1), czRowCaptions);
    EXPECT_EQ(zone(0, 3), czRowCaptions);
    EXPECT_EQ(zone(0, 0), czColumnCaptions);
    EXPECT_EQ(zone(0, 4), czRowLabels);
    EXPECT_EQ(zone(2, 0), czColumnLabels);
    EXPECT_EQ(zone(2, 1), czFactHeaders);
    EXPECT_EQ(zone(2, 2), czFunctionHeaders);
    EXPECT_EQ(zone(2, 3), czSubFunctionHeaders);
    EXPECT_EQ(v.grid.ZoneAt(QPoint(-5, -5)), czNone);
}

TEST(PivotGridDrawing, EmptyCellsShowNothingOrTheirFormatOfZero) {
    // Months on rows, colours on columns: month 1 has nothing green.
    GridView v({dgNone, dgCol, dgRow, dgNone});
    EXPECT_EQ(v.grid.DataCellText(1, 0), QString());
    EXPECT_EQ(v.grid.DataCellText(2, 0), tamsel::test::ShownNumber("70.00"));  // red in month 1: 10 + 60
    v.grid.SetFormatNulls(true);
    EXPECT_EQ(v.grid.DataCellText(1, 0), tamsel::test::ShownNumber("0.00"));
    // Cells follow the system's number settings, not the reports' own.
    const tamsel::report::TRepFormatSettings saved = tamsel::report::RepFormatSettings();
    tamsel::report::RepFormatSettings().DecimalSeparator =
        QLocale().decimalPoint() == QStringLiteral(",") ? QLatin1Char('.') : QLatin1Char(',');
    EXPECT_EQ(v.grid.DataCellText(2, 0), tamsel::test::ShownNumber("70.00"));
    tamsel::report::RepFormatSettings() = saved;
}

TEST(PivotGridDrawing, HintColourRunsFromRedOverGreenToBlue) {
    struct Case {
        double x;
        QColor colour;
    } cases[] = {
        // hue 240, saturation 0.5: q = 0.75, p = 0.25
        {0, QColor(191, 64, 64)},
        // hue 120, saturation 0.75
        {0.5, QColor(32, 223, 32)},
        {1, QColor(0, 0, 255)},
        // hue 180, saturation (50 + Trunc(12.5)) / 100 = 0.62: q = 0.81, p = 0.19
        {0.25, QColor(207, 207, 48)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(TInternalGrid::HintColor(k.x), k.colour) << k.x;
}

TEST(PivotGridDrawing, WrapTextBreaksAtBlanksAndInsideWordsTooLong) {
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(QStringLiteral("aaa bbb")) + 1;
    EXPECT_EQ(TInternalGrid::WrapText(QStringLiteral("aaa bbb ccc"), w, fm), (QStringList{"aaa bbb", "ccc"}));
    EXPECT_EQ(TInternalGrid::WrapText(QString(), w, fm), QStringList());
    // A word wider than the line is broken between characters; every piece
    // fits and nothing is lost.
    const QString word = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const int narrow = fm.horizontalAdvance(QStringLiteral("abcd")) + 1;
    const QStringList pieces = TInternalGrid::WrapText(word, narrow, fm);
    EXPECT_GT(pieces.size(), 3);
    EXPECT_EQ(pieces.join(QString()), word);
    for (const QString& piece : pieces)
        EXPECT_LT(fm.horizontalAdvance(piece), narrow) << piece.toStdString();
    // Not even one character fits: wrapping stops with what was made.
    EXPECT_EQ(TInternalGrid::WrapText(QStringLiteral("ab cdefgh"), fm.horizontalAdvance(QStringLiteral("ab")) + 1,
                                      fm)
                  .value(0),
              QStringLiteral("ab"));
    EXPECT_EQ(TInternalGrid::WrapText(word, 1, fm), QStringList());
}

TEST(PivotGridDrawing, WordWrapMakesRowsTallEnoughForTheirLabels) {
    GridView v({dgRow, dgNone, dgNone, dgNone});
    v.grid.SetColWidth(0, 12);  // narrower than a caption
    const int plain = v.grid.RowHeight(v.grid.FixedRows());
    EXPECT_EQ(plain, v.grid.DefaultRowHeight());
    v.view.SetWordWrap(true);
    EXPECT_GT(v.grid.RowHeight(v.grid.FixedRows() + 2), plain);  // "Итого" needs several lines
    v.view.SetWordWrap(false);
    EXPECT_EQ(v.grid.RowHeight(v.grid.FixedRows() + 2), plain);
}

TEST(PivotGridDrawing, PaintingWritesNodeRectanglesAndFillsCells) {
    GridView v;
    v.grid.show();
    const QImage image = v.Paint();
    // The row labels lie in the label column, one per data row.
    const auto& rows = v.view.RowNodes();
    ASSERT_EQ(rows.size(), 3u);
    const QRect first = v.grid.CellRect(0, v.grid.FixedRows());
    EXPECT_EQ(rows[0]->Rect.Left, 0);
    EXPECT_EQ(rows[0]->Rect.Top, first.top());
    TGridButton* button = nullptr;
    EXPECT_EQ(FindLabelNodeAt(v.view.RowLabels(), first.center().x(), first.center().y(), button), rows[0]);
    // A column label spans its data column; a data cell has the data colour
    // away from its right-aligned text.
    const QRect blue = v.grid.CellRect(1, 0);
    EXPECT_EQ(v.view.ColumnNodes()[0]->Rect.Left, blue.left());
    // (The current cell, the first one, is drawn selected.)
    const QRect cell = v.grid.CellRect(2, v.grid.FixedRows());
    EXPECT_EQ(QColor(image.pixel(cell.left() + 2, cell.top() + 3)), syscolors::clInfoBk);
    // A changed data colour is drawn.
    v.grid.SetDataColor(QColor(10, 200, 30));
    EXPECT_EQ(QColor(v.Paint().pixel(cell.left() + 2, cell.top() + 3)), QColor(10, 200, 30));
    // The draw event sees data coordinates and may change the colour.
    std::vector<QPoint> seen;
    v.grid.OnDrawDataCell = [&](QWidget*, int col, int row, QString&, QFont&, QColor& color, QColor&, const TGridDrawState&) {
        seen.push_back(QPoint(col, row));
        color = QColor(1, 2, 3);
    };
    EXPECT_EQ(QColor(v.Paint().pixel(cell.left() + 2, cell.top() + 3)), QColor(1, 2, 3));
    EXPECT_NE(std::find(seen.begin(), seen.end(), QPoint(1, 0)), seen.end());
    // The current cell is highlighted.
    const QRect current = v.grid.CellRect(1, v.grid.FixedRows());
    v.grid.OnDrawDataCell = nullptr;
    EXPECT_EQ(QColor(v.Paint().pixel(current.left() + 2, current.top() + 3)), syscolors::clHighlight);
}

TEST(PivotGridMouse, TheExpandButtonOfALabelOpensAndClosesIt) {
    GridView v;
    v.view.ShowNextLevel(v.view.RowCaptions()[0].get());  // goods by two levels
    v.grid.show();
    v.Paint();
    TLabelNode* a = v.view.RowNodes()[0];
    ASSERT_TRUE(a->Expandable && a->Button);
    v.Click(GridView::Centre(a->Button->Rect));
    EXPECT_EQ(CaptionsOf(v.view.RowNodes()), (QStringList{"А-1", "А-2", "Итого", "Б", "Итого"}));
    EXPECT_EQ(v.grid.RowCount(), 4 + 5);
    EXPECT_EQ(v.grid.R(), 2);
    // A click beside the button does nothing.
    v.Paint();
    TLabelNode* b = v.view.RowNodes()[3];
    v.Click(QPoint(b->Rect.Right - 3, b->Rect.Top + 3));
    EXPECT_EQ(v.view.RowNodes().size(), 5u);
    // Collapsing again: the parent's own button (a parent spans its rows).
    v.Paint();
    TLabelNode* parent = v.view.RowNodes()[0]->Parent;
    ASSERT_TRUE(parent);
    v.Click(GridView::Centre(parent->Button->Rect));
    EXPECT_EQ(CaptionsOf(v.view.RowNodes()), (QStringList{"А", "Б", "Итого"}));
}

TEST(PivotGridMouse, SubFunctionHeadersCycleTheValueSort) {
    GridView v;
    v.grid.show();
    auto header = [&](int col) {
        v.Paint();
        return GridView::Centre(v.view.DataColumns()[size_t(col)]->Rect);
    };
    TValueSortData& sort = v.view.ValueSort();
    EXPECT_EQ(sort.Direction, sdOff);
    v.Click(header(0));
    EXPECT_EQ(sort.Direction, sdAscending);
    v.Click(header(0));
    EXPECT_EQ(sort.Direction, sdDescending);
    // Descending by blue: Б (40) above А (30).
    EXPECT_EQ(CaptionsOf(v.view.RowNodes()).mid(0, 2), (QStringList{"Б", "А"}));
    v.Click(header(0));
    EXPECT_EQ(sort.Direction, sdOff);
    v.Click(header(0));
    EXPECT_EQ(sort.Direction, sdAscending);
    // Another column starts again at ascending.
    v.Click(header(1));
    EXPECT_EQ(sort.Direction, sdAscending);
    EXPECT_TRUE(sort.SamePath(v.view.DataColumns()[1]->ColumnLabel));
    EXPECT_FALSE(sort.SamePath(v.view.DataColumns()[0]->ColumnLabel));
}

TEST(PivotGridMouse, ContextMenusByZone) {
    GridView v;
    v.view.ShowNextLevel(v.view.RowCaptions()[0].get());  // goods by two levels
    v.grid.show();
    v.Paint();
    TQuickMenu* menu = v.grid.QuickMenu();
    auto rightClick = [&](const QPoint& p) {
        menu->Clear();
        v.Click(p, Qt::RightButton);
        menu->hide();
        return MenuCaptions(menu);
    };
    // Data cells and sub-function headers: no menu.
    EXPECT_EQ(rightClick(DataCellCentre(v.grid, 0, 0)), QStringList());
    EXPECT_EQ(rightClick(GridView::Centre(v.view.DataColumns()[0]->Rect)), QStringList());
    // A member label: expand, then hide the members below.
    EXPECT_EQ(rightClick(GridView::Centre(v.view.RowNodes()[0]->Rect)),
              (QStringList{"Развернуть узел", "-", "Скрыть всех членов измерения ниже"}));
    // A top-level total: no menu.
    EXPECT_EQ(rightClick(GridView::Centre(v.view.RowNodes()[2]->Rect)), QStringList());
    // A total inside an expanded node offers hiding the members below.
    v.view.ToggleLabelNode(v.view.RowNodes()[0], false);
    v.Paint();
    EXPECT_EQ(rightClick(GridView::Centre(v.view.RowNodes()[2]->Rect)),
              (QStringList{"Скрыть всех членов измерения ниже"}));
    // The fact header: the aggregate functions, the sum checked; three
    // without the statistic functions.
    const TSubLevelNode* fact = v.view.ColumnHeaders()[0].get();
    QStringList functions;
    for (int i = 0; i < kFunctionCount; ++i)
        functions << GetFunctionCaption(i);
    EXPECT_EQ(rightClick(GridView::Centre(fact->Rect)), functions);
    EXPECT_TRUE(menu->ItemByTag(100000)->isChecked());
    EXPECT_FALSE(menu->ItemByTag(100001)->isChecked());
    // The function header: nine sub-functions.
    EXPECT_EQ(rightClick(GridView::Centre((*fact->Children)[0]->Rect)).size(), 9);
    v.shop.cube.SetActive(false);
    v.shop.cube.Options.SetUseStatisticFunctions(false);
    v.shop.cube.SetActive(true);
    v.Paint();
    EXPECT_EQ(rightClick(GridView::Centre(v.view.ColumnHeaders()[0]->Rect)), functions.mid(0, 3));
}

TEST(PivotGridMouse, SwitchingFunctionsFromTheFactMenu) {
    GridView v({dgRow, dgNone, dgNone, dgNone});
    v.grid.show();
    v.Paint();
    TQuickMenu* menu = v.grid.QuickMenu();
    v.Click(GridView::Centre(v.view.ColumnHeaders()[0]->Rect), Qt::RightButton);
    menu->hide();
    menu->ItemClicked(menu->ItemByTag(100001));  // count on
    EXPECT_EQ(v.view.GetDataColCount(), 2);
    TSummaryInfo* fact = v.view.SummarySettings().FindByFieldName("V");
    EXPECT_TRUE(fact->Function(1).Visible());
    // Unchecking both: the last one brings back the value of the sum.
    for (int tag : {100000, 100001}) {
        v.Paint();
        v.Click(GridView::Centre(v.view.ColumnHeaders()[0]->Rect), Qt::RightButton);
        menu->hide();
        menu->ItemClicked(menu->ItemByTag(tag));
    }
    EXPECT_EQ(v.view.GetDataColCount(), 1);
    EXPECT_TRUE(fact->Function(0).SubFunction(0).Visible);
    EXPECT_FALSE(fact->Function(1).Visible());
}

TEST(PivotGridMouse, UserFactsHaveNoFunctionMenu) {
    GridView v({dgRow, dgNone, dgNone, dgNone});
    TSummaryInfo* user = v.view.SummarySettings().AddSummary(QStringLiteral("F"), QStringLiteral("\"V\" * 2"));
    ASSERT_TRUE(user->IsUserFact());
    v.view.SummariesChanged(true);
    v.grid.show();
    v.Paint();
    const TSubLevelNode* userHeader = nullptr;
    for (const auto& h : v.view.ColumnHeaders())
        if (h->Item == user)
            userHeader = h.get();
    ASSERT_TRUE(userHeader);
    v.grid.QuickMenu()->Clear();
    v.Click(GridView::Centre(userHeader->Rect), Qt::RightButton);
    EXPECT_TRUE(v.grid.QuickMenu()->Items().isEmpty());
}

TEST(PivotGridMouse, TheColourHintFollowsTheRestingMouse) {
    GridView v;
    v.grid.show();
    v.Paint();
    const QPoint a = DataCellCentre(v.grid, 0, 0), b = DataCellCentre(v.grid, 1, 0);
    v.Move(a);
    EXPECT_TRUE(v.grid.MouseOverData());
    EXPECT_TRUE(v.grid.HintTimer()->isActive());
    EXPECT_EQ(v.grid.HintTimer()->interval(), 2000);
    EXPECT_FALSE(v.grid.HintShown());
    v.grid.HintTimerTick();
    EXPECT_TRUE(v.grid.HintShown());
    EXPECT_EQ(v.grid.HintedCell(), QPoint(0, 0));
    ASSERT_TRUE(v.view.ColoredCells());
    EXPECT_TRUE(v.grid.HintedColor(0, 0).isValid());
    // Entering another data cell hides the hint.
    v.Move(b);
    EXPECT_FALSE(v.grid.HintShown());
    EXPECT_FALSE(v.grid.HintedColor(0, 0).isValid());
    // Back on the cell hinted last: no hint until another cell was hinted.
    v.Move(a);
    v.grid.HintTimerTick();
    EXPECT_FALSE(v.grid.HintShown());
    v.Move(b);
    v.grid.HintTimerTick();
    EXPECT_TRUE(v.grid.HintShown());
    EXPECT_EQ(v.grid.HintedCell(), QPoint(1, 0));
    // Off the data: no hint on the tick.
    v.Move(GridView::Centre(v.view.RowNodes()[0]->Rect));
    EXPECT_FALSE(v.grid.MouseOverData());
    // Switched off: the timer shows nothing.
    GridView off;
    off.grid.show();
    off.Paint();
    off.grid.SetShowColorHint(false);
    off.Move(DataCellCentre(off.grid, 0, 0));
    off.grid.HintTimerTick();
    EXPECT_FALSE(off.grid.HintShown());
}

TEST(PivotGridMouse, HintColoursFollowTheSchema) {
    GridView v;
    v.grid.show();
    v.Paint();
    v.Move(DataCellCentre(v.grid, 0, 0));
    v.grid.HintTimerTick();
    const TColoredCells* hint = v.view.ColoredCells();
    ASSERT_TRUE(hint && hint->Count() > 1);
    ASSERT_LT(hint->MinValue, hint->MaxValue);
    QPoint lowest(-1, -1), highest(-1, -1);
    for (int i = 0; i < hint->Count(); ++i) {
        double x = 0;
        const TColoredCell& c = hint->Items(i);
        if (!v.view.GetCellValue(c.Row, c.Col, x))
            continue;
        if (x == hint->MinValue)
            lowest = QPoint(c.Col, c.Row);
        if (x == hint->MaxValue)
            highest = QPoint(c.Col, c.Row);
    }
    ASSERT_GE(lowest.x(), 0);
    ASSERT_GE(highest.x(), 0);
    EXPECT_EQ(v.grid.HintedColor(highest.x(), highest.y()), QColor(0, 0, 255));
    EXPECT_EQ(v.grid.HintedColor(lowest.x(), lowest.y()), TInternalGrid::HintColor(0));
    v.grid.SetColorSchema(xhcHighestIsCold);
    EXPECT_EQ(v.grid.HintedColor(highest.x(), highest.y()), TInternalGrid::HintColor(0));
    EXPECT_EQ(v.grid.HintedColor(lowest.x(), lowest.y()), QColor(0, 0, 255));
}

TEST(PivotGridMouse, HotButtonFollowsTheMouse) {
    GridView v;
    v.grid.show();
    v.Paint();
    // The next-level button of the goods caption, then an expand button.
    TGridButton* level = v.view.RowCaptions()[0]->NextLevelButton.get();
    ASSERT_TRUE(level);
    v.Move(GridView::Centre(level->Rect));
    EXPECT_EQ(v.grid.HotButton(), level);
    EXPECT_TRUE(level->Hot);
    v.view.ShowNextLevel(v.view.RowCaptions()[0].get());
    EXPECT_EQ(v.grid.HotButton(), nullptr);  // forgotten at the layout
    v.Paint();
    TGridButton* button = v.view.RowNodes()[0]->Button.get();
    ASSERT_TRUE(button);
    v.Move(GridView::Centre(button->Rect));
    EXPECT_EQ(v.grid.HotButton(), button);
    EXPECT_TRUE(button->Hot);
    v.Move(DataCellCentre(v.grid, 0, 0));
    EXPECT_EQ(v.grid.HotButton(), nullptr);
    EXPECT_FALSE(button->Hot);
    // A layout forgets the hot button.
    v.Move(GridView::Centre(button->Rect));
    v.view.SetShowTotals(false);
    EXPECT_EQ(v.grid.HotButton(), nullptr);
}

TEST(PivotGridMouse, ColumnEdgesInTheHeaderAreaCanBeDragged) {
    GridView v;
    v.grid.show();
    v.Paint();
    // The row-label column's right edge, in the header rows.
    const QRect label = v.grid.CellRect(0, 1);
    const int edge = label.right();
    v.Press(QPoint(edge, label.center().y()));
    v.Move(QPoint(edge + 40, label.center().y()), Qt::LeftButton);
    v.Release(QPoint(edge + 40, label.center().y()));
    EXPECT_EQ(v.grid.ColWidth(0), 100 + 40);
    // A width of 1 pixel or less is not applied.
    const QRect data = v.grid.CellRect(1, 1);
    v.Press(QPoint(data.right(), data.center().y()));
    v.Move(QPoint(data.left() + 1, data.center().y()), Qt::LeftButton);
    v.Release(QPoint(data.left() + 1, data.center().y()));
    EXPECT_EQ(v.grid.ColWidth(1), 100);
    // Below the header area an edge is not grabbed.
    const QRect cell = v.grid.CellRect(1, v.grid.FixedRows());
    v.Press(QPoint(cell.right(), cell.center().y()));
    v.Move(QPoint(cell.right() + 30, cell.center().y()), Qt::LeftButton);
    v.Release(QPoint(cell.right() + 30, cell.center().y()));
    EXPECT_EQ(v.grid.ColWidth(1), 100);
}

TEST(PivotGridMouse, MouseEventsAreRaisedFirstWithTheGridAsSender) {
    GridView v;
    std::vector<QString> seen;
    v.grid.OnInternalGridMouseDown = [&](QWidget* s, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        seen.push_back(QStringLiteral("down %1 %2 %3").arg(s == &v.grid).arg(x).arg(y));
    };
    v.grid.OnInternalGridMouseUp = [&](QWidget*, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        seen.push_back(QStringLiteral("up %1 %2").arg(x).arg(y));
    };
    v.grid.OnInternalGridMouseMove = [&](QWidget*, Qt::KeyboardModifiers, int x, int y) {
        seen.push_back(QStringLiteral("move %1 %2").arg(x).arg(y));
    };
    v.Move(QPoint(3, 4));
    v.Click(QPoint(5, 6));
    EXPECT_EQ(seen, (std::vector<QString>{"move 3 4", "down 1 5 6", "up 5 6"}));
}

TEST(PivotGridKeys, ArrowsMoveTheCurrentCellAndShiftSelectsARange) {
    GridView v;
    v.grid.show();
    v.grid.setFocus();
    const QPoint start(v.grid.FixedCols(), v.grid.FixedRows());
    EXPECT_EQ(v.grid.CurrentCell(), start);
    QTest::keyClick(&v.grid, Qt::Key_Right);
    QTest::keyClick(&v.grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(v.grid.CurrentCell(), start + QPoint(1, 1));
    EXPECT_EQ(v.grid.Selection(), QRect(start + QPoint(1, 0), start + QPoint(1, 1)));
    // The current cell never enters the fixed cells.
    QTest::keyClick(&v.grid, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&v.grid, Qt::Key_Up);
    QTest::keyClick(&v.grid, Qt::Key_Left);
    EXPECT_EQ(v.grid.CurrentCell(), start);
}
