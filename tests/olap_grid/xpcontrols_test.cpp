// The shared small controls: gradients, the panel face, the tagged menu,
// the check tree and list.
#include "olap/grid/syscolors.h"
#include "olap/grid/xpcontrols.h"
#include "support/deadline.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel::olap;

namespace {

QImage Paint(const QSize& size, const std::function<void(QPainter&)>& paint) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    paint(p);
    return image;
}

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

}  // namespace

// XPVerticalGradient splits the rectangle into horizontal bands of the height divided by the band
// count, each band a step from first to last colour. With 3 bands on 10 rows that is 10 / 3 = 3
// rows per band, and the tenth row left over takes the last colour.
TEST(XPGradient, BandsRunFromFirstToLastAndTheRestTakesLast) {
    const QColor first(0, 100, 200), last(90, 10, 20);
    struct Case {
        int bands;
        std::vector<QRgb> rows;  // expected colour of each of the 10 rows
    };
    // The middle band of three is halfway between the ends: (0 + 90) / 2 = 45, (100 + 10) / 2 = 55
    // and (200 + 20) / 2 = 110.
    const QRgb f = first.rgb(), l = last.rgb(), mid = Rgb(45, 55, 110);
    const std::vector<Case> cases = {
        {0, std::vector<QRgb>(10, f)},  // fewer than two bands: a plain fill
        {1, std::vector<QRgb>(10, f)},
        // three bands of 3 rows, the tenth row in the last colour
        {3, {f, f, f, mid, mid, mid, l, l, l, l}},
        // more bands than rows: one band per row
        {40, {}},
    };
    for (const Case& c : cases) {
        // Each case paints a fresh 4 by 10 image, so no band from an earlier case can show
        // through.
        const QImage img = Paint({4, 10}, [&](QPainter& p) { XPVerticalGradient(p, QRect(0, 0, 4, 10), first, last, c.bands); });
        // With 40 bands on 10 rows only the ends and the step between rows 4 and 5 are checked, as
        // each row is its own band.
        if (c.rows.empty()) {
            EXPECT_EQ(img.pixel(0, 0), f);
            EXPECT_EQ(img.pixel(0, 9), l);
            EXPECT_NE(img.pixel(0, 4), img.pixel(0, 5)) << "one band per row";
            continue;
        }
        // Column 2 lies inside the 4 pixel width, away from either edge.
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(img.pixel(2, y), c.rows[size_t(y)]) << "bands " << c.bands << " row " << y;
    }
}

TEST(XPGradient, ShadesAndTheFaceOfAPanel) {
    // 255 * (c / 255)^k rounded: 240 gives 247 for k = 0.5 and 231 for 1.6.
    EXPECT_EQ(XPShade(QColor(240, 240, 240), 0.5), QColor(247, 247, 247));
    EXPECT_EQ(XPShade(QColor(240, 240, 240), 1.6), QColor(231, 231, 231));
    // The zero and full channels stay fixed under the power; 128 gives 255 * (128 / 255)^0.8,
    // about 146.9, so 147.
    EXPECT_EQ(XPShade(QColor(0, 255, 128), 0.8), QColor(0, 255, 147));

    const QColor base(240, 240, 240);
    // The face is checked at the top row, the bottom row, row 4 (a fifth of 20, where the middle
    // part starts) and a strip near the right edge at x = 28.
    const QImage img = Paint({30, 20}, [&](QPainter& p) { XPGradient(p, QRect(0, 0, 30, 20), base); });
    EXPECT_EQ(img.pixel(5, 0), XPShade(base, 0.5).rgb()) << "lightest at the top";
    EXPECT_EQ(img.pixel(5, 19), XPShade(base, 1.6).rgb()) << "darkest at the bottom";
    EXPECT_EQ(img.pixel(5, 4), XPShade(base, 0.8).rgb()) << "the middle part starts at a fifth";
    EXPECT_EQ(img.pixel(28, 0), XPShade(base, 0.5).rgb()) << "right strip";
    EXPECT_EQ(img.pixel(28, 19), XPShade(base, 1.6).rgb());
}

// The outer bevel is raised without being set and the inner one is set lowered, so each ring takes
// one pixel per side. That leaves InnerRect at 20 - 4 by 12 - 4 from (2, 2).
TEST(TxhPanel, BevelsFrameTheFace) {
    TxhPanel panel;
    panel.resize(20, 12);
    panel.SetColor(QColor(10, 20, 30));
    panel.SetBevelInner(bvLowered);
    const QImage img = panel.grab().toImage();
    EXPECT_EQ(img.pixel(0, 0), syscolors::clBtnHighlight.rgb()) << "raised outer: light top-left";
    EXPECT_EQ(img.pixel(19, 11), syscolors::clBtnShadow.rgb()) << "raised outer: dark bottom-right";
    EXPECT_EQ(img.pixel(1, 1), syscolors::clBtnShadow.rgb()) << "lowered inner: dark top-left";
    EXPECT_EQ(img.pixel(18, 10), syscolors::clBtnHighlight.rgb());
    EXPECT_EQ(img.pixel(10, 6), QColor(10, 20, 30).rgb()) << "plain face";
    EXPECT_EQ(panel.InnerRect(), QRect(2, 2, 16, 8));

    // In XP style the face becomes the gradient, so row 2, the top of the inner rectangle, takes
    // the lightest shade.
    panel.SetXPStyle(true);
    const QImage xp = panel.grab().toImage();
    EXPECT_EQ(xp.pixel(5, 2), XPShade(QColor(10, 20, 30), 0.5).rgb()) << "gradient face";
}

TEST(TQuickMenu, ItemsCarryTagsAndSeparatorsDoNothing) {
    TQuickMenu menu;
    std::vector<int> clicked;
    menu.OnItemClick = [&](TQuickMenu* m) { clicked.push_back(m->SelectedTag); };
    // In these calls the second argument 0 gives a checked item, 2 a plain one that cannot be
    // checked, and 1 a radio item. The caption "-" makes a separator.
    TQuickMenuItem* checked = menu.AddItem("Сумма", 0, 100000);
    TQuickMenuItem* plain = menu.AddItem("Количество", 2, 100001);
    TQuickMenuItem* sep = menu.AddItem("-", 2, -1);
    TQuickMenuItem* r1 = menu.AddItem("Вид 1", 1, 7);
    // Of the two radio items only the one added last stays checked.
    TQuickMenuItem* r2 = menu.AddItem("Вид 2", 1, 8);
    EXPECT_TRUE(checked->isChecked());
    EXPECT_FALSE(plain->isCheckable());
    EXPECT_TRUE(sep->isSeparator());
    EXPECT_FALSE(r1->isChecked()) << "radio items exclude each other";
    EXPECT_TRUE(r2->isChecked());

    // ItemClicked on a separator leaves the handler uncalled and SelectedTag at -1.
    menu.ItemClicked(sep);
    EXPECT_TRUE(clicked.empty()) << "a separator calls nothing";
    EXPECT_EQ(menu.SelectedTag, -1);
    // The handler reads SelectedTag, so triggering an item must set the tag before OnItemClick
    // runs.
    plain->trigger();
    r1->trigger();
    EXPECT_EQ(clicked, (std::vector<int>{100001, 7}));
    EXPECT_TRUE(r1->isChecked());
    EXPECT_FALSE(r2->isChecked());
    EXPECT_EQ(menu.ItemByTag(8), r2);

    // Clear empties both the tagged item list and the widget's own actions.
    menu.Clear();
    EXPECT_TRUE(menu.Items().isEmpty());
    EXPECT_TRUE(menu.actions().isEmpty());
}

class CheckTree : public ::testing::Test {
protected:
    // root ─ a ─ a1, a2 ; root ─ b
    void SetUp() override {
        // The tree is shown and awaited so that StateIconRect and the item rectangles hold real
        // positions for the clicks.
        tree.resize(300, 200);
        root = tree.AddNode(nullptr, "root");
        a = tree.AddNode(root, "a");
        a1 = tree.AddNode(a, "a1");
        a2 = tree.AddNode(a, "a2");
        b = tree.AddNode(root, "b");
        tree.expandAll();
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree, tamsel::test::kDeadlineMs));
    }
    // Clicks the centre of the node's state icon in viewport coordinates; an empty rectangle fails
    // the test before any click is sent.
    void ClickState(TXPCheckTreeNode* node) {
        const QRect r = tree.StateIconRect(node);
        ASSERT_FALSE(r.isEmpty());
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    }
    // The states come in the fixed order root, a, a1, a2, b, as the expected vectors assume.
    std::vector<int> States() {
        return {root->CheckState(), a->CheckState(), a1->CheckState(), a2->CheckState(), b->CheckState()};
    }

    TXPCheckTreeView tree;
    TXPCheckTreeNode *root, *a, *a1, *a2, *b;
};

TEST_F(CheckTree, ClickingAGrayedNodeChecksItsSubtreeAndRecomputesAncestors) {
    SetNodeState(a1, csChecked);
    tree.UpdateParentStates();
    // One checked child greys its parent a and root; a grayed node has state index 3 and shows as
    // partially checked.
    EXPECT_EQ(States(), (std::vector<int>{csGrayed, csGrayed, csChecked, csUnchecked, csUnchecked}));
    EXPECT_EQ(a->StateIndex(), 3);
    EXPECT_EQ(a->data(0, Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));

    ClickState(a);
    // Checking a fills its subtree, while root stays grayed because b is still unchecked.
    EXPECT_EQ(States(), (std::vector<int>{csGrayed, csChecked, csChecked, csChecked, csUnchecked}));
    ClickState(b);
    EXPECT_EQ(States(), (std::vector<int>{csChecked, csChecked, csChecked, csChecked, csChecked}));
    ClickState(root);
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0, 0})) << "a checked node unchecks its subtree";

    // A click beside the check box changes nothing.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(b).center() + QPoint(40, 0));
    EXPECT_EQ(b->CheckState(), csUnchecked);
}

TEST_F(CheckTree, SingleModeAndTheHandlerThatRefuses) {
    // In single mode a click changes only the clicked node, with no spread to its children.
    tree.CheckMode = cmSingle;
    ClickState(a);
    EXPECT_EQ(States(), (std::vector<int>{0, csChecked, 0, 0, 0}));
    tree.UpdateParentStates();
    EXPECT_EQ(root->CheckState(), csUnchecked) << "parents are not recomputed in single mode";

    tree.CheckMode = cmTree;
    std::vector<std::pair<QString, int>> seen;
    // The handler gets the new state already stored and may overwrite it. Setting csUnchecked here
    // makes the tree apply that state again, so a2 and its ancestors end unchecked.
    tree.OnCheckTreeItem = [&](TXPCheckTreeView* sender, TXPCheckTreeNode* item, int& state) {
        EXPECT_EQ(sender, &tree);
        seen.emplace_back(item->text(0), state);
        EXPECT_EQ(item->CheckState(), state) << "the new state is stored before the handler";
        state = csUnchecked;  // refuse: back to the old state
    };
    ClickState(a2);
    EXPECT_EQ(seen, (std::vector<std::pair<QString, int>>{{"a2", csChecked}}));
    EXPECT_EQ(States(), (std::vector<int>{0, 0, 0, 0, 0})) << "the refused state is applied again";
}

TEST(TXPCheckListBox, ClicksToggleItemsDrawnWithTheProgramGlyphs) {
    TXPCheckListBox list;
    list.resize(200, 120);
    list.AddItem("first", Qt::Checked);
    list.AddItem("second");
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, tamsel::test::kDeadlineMs));
    // The list draws its own 13 by 13 glyphs.
    EXPECT_EQ(list.GlyphWidth(), 13);
    EXPECT_EQ(list.GlyphHeight(), 13);
    EXPECT_TRUE(list.Checked(0));
    EXPECT_FALSE(list.Checked(1));
    list.SetState(1, Qt::PartiallyChecked);
    EXPECT_EQ(list.State(1), Qt::PartiallyChecked);
    list.SetChecked(0, false);
    EXPECT_FALSE(list.Checked(0));

    // The glyph of a checked item: its green tick lies inside the check box.
    list.SetChecked(0, true);
    const QImage img = list.viewport()->grab().toImage();
    const QRect row = list.visualItemRect(list.item(0));
    // The first 30 pixels of the row are scanned for any greenish pixel (green above 100, red and
    // blue below 80) as the tick.
    bool green = false;
    for (int x = row.left(); x < row.left() + 30; ++x)
        for (int y = row.top(); y <= row.bottom(); ++y) {
            const QColor c = img.pixelColor(x, y);
            green = green || (c.green() > 100 && c.red() < 80 && c.blue() < 80);
        }
    EXPECT_TRUE(green);
}

TEST(LoadResBitmap, EveryPictureHasItsSize) {
    // Pictures are grouped by their square size: 13, 15 or 16 pixels.
    const std::vector<std::pair<QStringList, int>> sizes = {
        {{"XPCHECK", "XPUNCHECK", "XPGRAY", "DROPDOWN"}, 13},
        {{"xhLeftArrow", "xhRightArrow", "xhPivot", "xhDimOpen", "xhDimClose", "xhValueOpen", "xhValueClose",
          "xhHierValueOpen", "xhHierValueClose", "xhSortingDown", "xhSortingUp", "xhDimensionIcon", "xhExpandDim",
          "xhCollapseDim", "xhTogglePivot"},
         15},
        {{"AGGREGATIONS", "SUB_RANKBYROW", "SUB_RANKBYCOL", "SUB_PERCBYROW", "SUB_PERCBYCOL", "SUB_COMPAREBYROW",
          "SUB_COMPAREBYCOL", "SUB_CUMULATROW", "SUB_CUMULATCOL", "SUMMARIES", "DIMACTIVE", "DIMINACTIVE", "DIMDRILL",
          "DIMINDRILL", "SavePivotState"},
         16},
    };
    for (const auto& [names, size] : sizes)
        for (const QString& name : names) {
            const QPixmap pm = LoadResBitmap(name);
            EXPECT_EQ(pm.size(), QSize(size, size)) << name.toStdString();
        }
    // An unknown name yields a null pixmap.
    EXPECT_TRUE(LoadResBitmap("NOSUCHPICTURE").isNull());
}
