// The cube window's grid with labels that span several cells (products
// with their months under them, regions over a sum and a count column),
// scrolled with the scroll bars' arrows and driven with the mouse: the
// spanning labels and headers are drawn over what can be seen of them and
// their buttons work there; the colour hint stays with its cells when a
// label is expanded or collapsed.
#include "cubewindowfixture.h"
#include "support/widgets/pixels.h"

#include "data/messageboxui.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/labelnodes.h"
#include "olap/engine/valuesort.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/grid/internalgrid.h"
#include "olap/grid/xpcontrols.h"
#include "olap/window/cubefm.h"
#include "support/deadline.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

// The cube window over MONTHLY on the screen, 900 x 600.
struct SpanWindow {
    cubewindowtest::MonthlySalesObjects objects{12, 40, 3};
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi scoped{boxes};
    TCubeFm* fm = new TCubeFm;

    SpanWindow() {
        fm->HierCube1.Options.ShowProgressBar = false;
        fm->OpenCube(3, QStringLiteral("Продажи"), 1, false, cubewindowtest::MonthlySalesDefinition());
        fm->setWindowState(Qt::WindowNoState);
        fm->resize(900, 600);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(fm, tamsel::test::kDeadlineMs));
        paint();
    }
    ~SpanWindow() { delete fm; }

    TInternalGrid& grid() const { return *fm->Grid->InternalGrid(); }
    TGridInfo& view() const { return *fm->Grid->GridInfo(); }
    // The grid as painted now (painting places the nodes the mouse finds).
    QImage paint() const { return grid().viewport()->grab().toImage(); }
    int fixedWidth() const {
        int w = 0;
        for (int c = 0; c < grid().FixedCols(); ++c)
            w += grid().ColWidth(c) + grid().GridLineWidth();
        return w;
    }
    int fixedHeight() const {
        int h = 0;
        for (int r = 0; r < grid().FixedRows(); ++r)
            h += grid().RowHeight(r) + grid().GridLineWidth();
        return h;
    }
    void click(const QPoint& at) { QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, at, 600); }
    // One click on an arrow of a scroll bar: the bottom or right one.
    void stepDown() {
        QScrollBar* v = grid().verticalScrollBar();
        QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(v->width() / 2, v->height() - 3));
    }
    void stepRight() {
        QScrollBar* h = grid().horizontalScrollBar();
        QTest::mouseClick(h, Qt::LeftButton, {}, QPoint(h->width() - 3, h->height() / 2));
    }
    TLabelNode& product(int i) const { return *(*view().RowLabels())[size_t(i)]; }
};

QRect ToQRect(const TNodeRect& r) { return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)); }
QPoint Centre(const TNodeRect& r) { return ToQRect(r).center(); }

// Pixels dark enough to be text (the faces are light grey, the text black).
int TextPixels(const QImage& image, const QRect& area) { return test::DarkPixels(image, area, 90); }

}  // namespace

TEST(CubeWindowSpans, SpanningLabelsAreDrawnAndAnswerOverTheirVisiblePart) {
    SpanWindow w;
    TInternalGrid& g = w.grid();
    const int fh = w.fixedHeight();
    ASSERT_TRUE(g.verticalScrollBar()->isVisible() && g.horizontalScrollBar()->isVisible());

    // "+" on Товар 001: its months and its total follow it.
    ASSERT_TRUE(w.product(0).Expandable && w.product(0).Button);
    w.click(Centre(w.product(0).Button->Rect));
    ASSERT_TRUE(w.product(0).Expanded);
    ASSERT_EQ(w.product(0).Children->size(), 4u);  // three months and "Итого"
    w.paint();

    // One step down: the product's first row has gone under the header,
    // its label shows over the rows left, with its caption and its button.
    w.stepDown();
    ASSERT_EQ(g.TopRow(), g.FixedRows() + 1);
    QImage shot = w.paint();
    TLabelNode& first = w.product(0);
    ASSERT_FALSE(first.Rect.IsEmpty());
    EXPECT_EQ(first.Rect.Top, fh);
    EXPECT_EQ(first.Rect.Bottom, ToQRect((*first.Children)[3]->Rect).bottom());
    const QRect button = ToQRect(first.Button->Rect);
    EXPECT_TRUE(ToQRect(first.Rect).contains(button));
    EXPECT_GT(TextPixels(shot, QRect(button.right() + 3, first.Rect.Top, 60, 16)), 10) << "no caption drawn";
    // The collapse button works there.
    w.click(button.center());
    EXPECT_FALSE(w.product(0).Expanded);
    shot = w.paint();
    EXPECT_GT(TextPixels(shot, ToQRect(w.product(1).Rect).adjusted(19, 0, 0, 0)), 10);

    // One step right: the first region's label and the fact header over its
    // two columns keep the part that can be seen, with their texts.
    w.stepRight();
    ASSERT_EQ(g.LeftCol(), g.FixedCols() + 1);
    shot = w.paint();
    const int fw = w.fixedWidth();
    TLabelNode& region = *(*w.view().ColumnLabels())[0];
    ASSERT_EQ(region.Headers.size(), 1u);
    EXPECT_EQ(region.Rect.Left, fw);
    EXPECT_GT(TextPixels(shot, ToQRect(region.Rect).adjusted(2, 0, 0, 0)), 10) << "no region caption drawn";
    TSubLevelNode& fact = *w.view().ColumnHeaders()[0];
    ASSERT_EQ(fact.Kind, slFact);
    EXPECT_EQ(fact.Rect.Left, fw);
    // The fact's icon and the start of its caption are in view.
    const QRect factRect = ToQRect(fact.Rect);
    EXPECT_GT(TextPixels(shot, QRect(factRect.left() + 2 + 16 + 2, factRect.top(), 24, factRect.height())), 10)
        << "the fact's caption is cut";
    // A right click on its visible part opens the fact's functions menu.
    QTest::mouseClick(g.viewport(), Qt::RightButton, {}, Centre(fact.Rect));
    TQuickMenu* menu = g.QuickMenu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, tamsel::test::kDeadlineMs));
    EXPECT_TRUE(menu->ItemByTag(100000));
    menu->hide();
    EXPECT_TRUE(w.boxes.shown.empty());
}

// The hint of a product's cell compares the products' values. Expanding
// and collapsing another product moves the rows: the same cells stay
// coloured at their new places and no other cell is.
TEST(CubeWindowSpans, TheColourHintStaysWithItsCellsWhenLabelsOpenAndClose) {
    SpanWindow w;
    TInternalGrid& g = w.grid();
    TGridInfo& view = w.view();
    // What the coloured cells show: their members and their values.
    auto hinted = [&] {
        std::set<std::pair<std::vector<int>, double>> cells;
        const TColoredCells* hint = view.ColoredCells();
        for (int i = 0; hint && i < hint->Count(); ++i) {
            const TColoredCell& c = hint->Items(i);
            double v = 0;
            if (view.GetCellValue(c.Row, c.Col, v))
                cells.insert({view.GetCellMembers(c.Row, c.Col), v});
        }
        return cells;
    };
    // The mouse rests on Товар 003's sum in the first region.
    const QPoint cell = g.CellRect(g.FixedCols(), g.FixedRows() + 2).center();
    QTest::mouseMove(g.viewport(), cell);
    ASSERT_TRUE(QTest::qWaitFor([&] { return g.HintShown(); }, tamsel::test::kDeadlineMs))
        << "the hint timer did not fire";
    ASSERT_EQ(g.HintedCell(), QPoint(0, 2));
    const auto before = hinted();
    ASSERT_GT(before.size(), 10u);
    ASSERT_TRUE(g.HintedColor(0, 2).isValid());

    // "+" on Товар 001 (three months and its total in its place) moves
    // Товар 003 three rows down.
    w.paint();
    w.click(Centre(w.product(0).Button->Rect));
    ASSERT_TRUE(w.product(0).Expanded);
    EXPECT_TRUE(g.HintShown());
    EXPECT_EQ(g.HintedCell(), QPoint(0, 5));
    EXPECT_EQ(hinted(), before);
    EXPECT_TRUE(g.HintedColor(0, 5).isValid());
    for (int month = 0; month < 3; ++month)
        EXPECT_FALSE(g.HintedColor(0, month).isValid()) << "a month of Товар 001 is coloured";
    EXPECT_TRUE(g.HintedColor(0, 3).isValid()) << "Товар 001's total compares with the products";

    // Collapsed again: back where they were.
    w.paint();
    w.click(Centre(w.product(0).Button->Rect));
    ASSERT_FALSE(w.product(0).Expanded);
    EXPECT_EQ(g.HintedCell(), QPoint(0, 2));
    EXPECT_EQ(hinted(), before);

    // The hinted product's own months opened and closed: its row is the
    // product's total then, and the hint stays with its value.
    w.paint();
    w.click(Centre(w.product(2).Button->Rect));
    ASSERT_TRUE(w.product(2).Expanded);
    EXPECT_EQ(g.HintedCell(), QPoint(0, 5));  // the total below its three months
    EXPECT_EQ(hinted(), before);
    EXPECT_TRUE(w.boxes.shown.empty());
}
