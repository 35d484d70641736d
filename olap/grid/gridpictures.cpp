// The pictures of the pivot grid and the cube dialogs, painted at their
// fixed sizes: check glyphs 13 x 13, grid buttons 15 x 15, header and
// panel icons 16 x 16. Each is drawn once and kept.
#include "olap/grid/xpcontrols.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace tamsel::olap {

namespace {

// Draws the small fixed-size pictures used by the grid's check boxes, buttons and panels, and
// hands them out by name as pixmaps. Pictures() holds a table from each name to a side length and
// a drawing function. LoadResBitmap first looks in its cache of finished images; on a miss it
// paints the table entry once onto a transparent square image, stores the image and returns a
// pixmap made from it. The drawing helpers share two habits: one-pixel lines sit on half-pixel
// coordinates so they cover whole pixels, and Triangle leaves the pen cleared, so anything drawn
// with lines afterwards needs a pen set again.
const QColor kInk(0x20, 0x20, 0x20);
const QColor kBlue(0x1F, 0x4E, 0xA8);
const QColor kLightBlue(0x6F, 0x9F, 0xE8);
const QColor kGreen(0x21, 0x8A, 0x2E);
const QColor kGray(0x80, 0x80, 0x80);
const QColor kLightGray(0xC8, 0xC8, 0xC8);
const QColor kOrange(0xE0, 0x7A, 0x1F);
const QColor kRed(0xC0, 0x30, 0x30);

using Painter = std::function<void(QPainter&)>;

// Square caps and mitre joins keep line ends and corners square on the pixel grid instead of
// rounding them; the width defaults to one pixel.
void Pen(QPainter& p, const QColor& c, double width = 1.0) {
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

// Fills the triangle a, b, d with no outline. It leaves the pen at NoPen and clears the brush, so
// a line drawn afterwards needs Pen first; this is why the arrow pictures draw their shafts before
// their heads.
void Triangle(QPainter& p, const QColor& c, QPointF a, QPointF b, QPointF d) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QPointF pts[3] = {a, b, d};
    p.drawPolygon(pts, 3);
    p.setBrush(Qt::NoBrush);
}

// A 13 x 13 check box face.
void CheckBox(QPainter& p) {
    // The white interior covers pixels 1 to 11; the frame at 0.5 with side 12 lays its one-pixel
    // stroke on rows and columns 0 and 12, enclosing the fill exactly.
    p.fillRect(QRect(1, 1, 11, 11), Qt::white);
    Pen(p, QColor(0x1C, 0x51, 0x80));
    p.drawRect(QRectF(0.5, 0.5, 12, 12));
}

// A 15 x 15 expand box with a plus or a minus; the hierarchy variants are
// blue and carry a small branch on the left.
void ExpandBox(QPainter& p, bool plus, bool hierarchy) {
    const QColor frame = hierarchy ? kBlue : kGray;
    // The box covers pixels 3 to 11 and is centred on 7.5 in the 15 x 15 square; the bars run from
    // 5.5 to 9.5, so the minus and the plus are 5 pixels long.
    p.fillRect(QRect(3, 3, 9, 9), Qt::white);
    Pen(p, frame);
    p.drawRect(QRectF(3.5, 3.5, 8, 8));
    Pen(p, hierarchy ? kBlue : kInk);
    p.drawLine(QPointF(5.5, 7.5), QPointF(9.5, 7.5));
    if (plus)
        p.drawLine(QPointF(7.5, 5.5), QPointF(7.5, 9.5));
    // The light blue stubs run from the box's left side to the left edge (x 0.5 to 2.5) and from
    // its bottom to the lower edge (y 12.5 to 14.5).
    if (hierarchy) {
        Pen(p, kLightBlue);
        p.drawLine(QPointF(0.5, 7.5), QPointF(2.5, 7.5));
        p.drawLine(QPointF(7.5, 12.5), QPointF(7.5, 14.5));
    }
}

// A 16 x 16 small cube, coloured for active or inactive dimensions.
void Cube(QPainter& p, const QColor& face) {
    // The antialiasing hint stays on for the rest of this painter's drawing; the slanted cube
    // edges need it.
    p.setRenderHint(QPainter::Antialiasing);
    // All three faces meet at (8, 8): the top is a rhombus from y 2 to 8, and the left and right
    // faces hang from it down to y 14.
    const QPointF top[4] = {{8, 2}, {14, 5}, {8, 8}, {2, 5}};
    const QPointF left[4] = {{2, 5}, {8, 8}, {8, 14}, {2, 11}};
    const QPointF right[4] = {{8, 8}, {14, 5}, {14, 11}, {8, 14}};
    Pen(p, kInk, 0.8);
    // From one colour come three shades: lighter(150) raises brightness by half for the top, the
    // left face keeps the colour, and darker(130) divides it by 1.3 for the right.
    p.setBrush(face.lighter(150));
    p.drawPolygon(top, 4);
    p.setBrush(face);
    p.drawPolygon(left, 4);
    p.setBrush(face.darker(130));
    p.drawPolygon(right, 4);
}

// A 16 x 16 funnel: a dimension with hidden members.
void Funnel(QPainter& p, const QColor& face) {
    p.setRenderHint(QPainter::Antialiasing);
    // The rim runs across y 3 from x 2 to 14 and narrows to a 3-pixel neck at y 8.5; the spout's
    // right side drops to y 14 and its left side to y 12.5.
    const QPointF pts[6] = {{2, 3}, {14, 3}, {9.5, 8.5}, {9.5, 14}, {6.5, 12.5}, {6.5, 8.5}};
    Pen(p, kInk, 0.8);
    p.setBrush(face);
    p.drawPolygon(pts, 6);
}

// The sigma of the aggregate functions, 16 x 16.
void Sigma(QPainter& p, const QColor& c) {
    p.setRenderHint(QPainter::Antialiasing);
    Pen(p, c, 1.6);
    // The stroke runs from the top bar's right end leftwards, in to the vertex at (8.5, 8), back
    // out to (4, 12), then along the bottom bar to the right.
    const QPointF pts[5] = {{12, 4}, {4, 4}, {8.5, 8}, {4, 12}, {12, 12}};
    p.drawPolyline(pts, 5);
}

// A small arrow in the lower right corner of a 16 x 16 header icon: along
// the row (pointing right) or along the column (pointing down).
void AxisArrow(QPainter& p, bool byRow) {
    // The arrow sits in the lower right corner, x and y from about 8 to 16, where the icon bodies
    // leave room. For byRow the shaft runs from x 8 to 14 at y 13.5, and the head has its tip at x
    // 15.5 and its base from y 11 to 16.
    Pen(p, kOrange, 1.2);
    if (byRow) {
        p.drawLine(QPointF(8, 13.5), QPointF(14, 13.5));
        Triangle(p, kOrange, {15.5, 13.5}, {12.5, 11}, {12.5, 16});
    } else {
        p.drawLine(QPointF(13.5, 8), QPointF(13.5, 14));
        Triangle(p, kOrange, {13.5, 15.5}, {11, 12.5}, {16, 12.5});
    }
}

void RankIcon(QPainter& p, bool byRow) {
    // Three blue bars of heights 4, 7 and 10, all ending at y 12.
    p.fillRect(QRect(1, 8, 3, 4), kBlue);
    p.fillRect(QRect(5, 5, 3, 7), kBlue);
    p.fillRect(QRect(9, 2, 3, 10), kBlue);
    AxisArrow(p, byRow);
}

void PercentIcon(QPainter& p, bool byRow) {
    // Two small circles and a slash form a percent sign in the upper left part of the icon.
    p.setRenderHint(QPainter::Antialiasing);
    Pen(p, kBlue, 1.2);
    p.drawEllipse(QRectF(1.5, 1.5, 3, 3));
    p.drawEllipse(QRectF(7.5, 7.5, 3, 3));
    p.drawLine(QPointF(9.5, 1.5), QPointF(2.5, 10.5));
    AxisArrow(p, byRow);
}

void CompareIcon(QPainter& p, bool byRow) {
    // A plus above a bar, drawn from three lines.
    Pen(p, kBlue, 1.4);
    p.drawLine(QPointF(2, 4.5), QPointF(9, 4.5));
    p.drawLine(QPointF(5.5, 1), QPointF(5.5, 8));
    p.drawLine(QPointF(2, 10.5), QPointF(9, 10.5));
    AxisArrow(p, byRow);
}

void CumulativeIcon(QPainter& p, bool byRow) {
    // Three green bars of heights 3, 6 and 9 stand on a one-pixel baseline at y 12.5.
    p.fillRect(QRect(1, 9, 3, 3), kGreen);
    p.fillRect(QRect(4, 6, 3, 6), kGreen);
    p.fillRect(QRect(7, 3, 3, 9), kGreen);
    Pen(p, kInk);
    p.drawLine(QPointF(0.5, 12.5), QPointF(10.5, 12.5));
    AxisArrow(p, byRow);
}

// size is the side of the square image in pixels, and paint draws in that image's own coordinates.
struct Picture {
    int size;
    Painter paint;
};

const QHash<QString, Picture>& Pictures() {
    // A function-local static: the table is built on the first call and shared afterwards. Names
    // are matched case-sensitively, and some names share a drawing, for example xhDimOpen and
    // xhValueOpen.
    static const QHash<QString, Picture> pictures = {
        // Check glyphs.
        {"XPUNCHECK", {13, [](QPainter& p) { CheckBox(p); }}},
        {"XPCHECK", {13, [](QPainter& p) {
             CheckBox(p);
             // Antialiasing is turned on only after the box is drawn, so the frame stays crisp and
             // only the tick is smoothed.
             p.setRenderHint(QPainter::Antialiasing);
             Pen(p, kGreen, 1.8);
             const QPointF pts[3] = {{3.5, 6.5}, {5.5, 9}, {9.5, 3.5}};
             p.drawPolyline(pts, 3);
         }}},
        {"XPGRAY", {13, [](QPainter& p) {
             CheckBox(p);
             // The grey state fills a 7 x 7 square inside the box, leaving a white margin 2 pixels
             // wide.
             p.fillRect(QRect(3, 3, 7, 7), QColor(0x73, 0xB0, 0x7A));
         }}},
        {"DROPDOWN", {13, [](QPainter& p) { Triangle(p, kInk, {3, 5}, {10, 5}, {6.5, 8.5}); }}},
        // Grid buttons.
        {"xhLeftArrow", {15, [](QPainter& p) { Triangle(p, kInk, {10, 3}, {10, 12}, {5, 7.5}); }}},
        {"xhRightArrow", {15, [](QPainter& p) { Triangle(p, kInk, {5, 3}, {5, 12}, {10, 7.5}); }}},
        {"xhPivot", {15, [](QPainter& p) {
             // Each axis line is drawn before its arrowhead because Triangle clears the pen.
             Pen(p, kBlue, 1.2);
             p.drawLine(QPointF(3, 3), QPointF(3, 10));
             p.drawLine(QPointF(3, 11), QPointF(10, 11));
             Triangle(p, kBlue, {3, 1}, {0.5, 4.5}, {5.5, 4.5});
             Triangle(p, kBlue, {13, 11}, {9.5, 8.5}, {9.5, 13.5});
         }}},
        {"xhDimOpen", {15, [](QPainter& p) { ExpandBox(p, false, false); }}},
        {"xhDimClose", {15, [](QPainter& p) { ExpandBox(p, true, false); }}},
        {"xhValueOpen", {15, [](QPainter& p) { ExpandBox(p, false, false); }}},
        {"xhValueClose", {15, [](QPainter& p) { ExpandBox(p, true, false); }}},
        {"xhHierValueOpen", {15, [](QPainter& p) { ExpandBox(p, false, true); }}},
        {"xhHierValueClose", {15, [](QPainter& p) { ExpandBox(p, true, true); }}},
        {"xhSortingDown", {15, [](QPainter& p) {
             Pen(p, kBlue, 1.4);
             p.drawLine(QPointF(7.5, 2), QPointF(7.5, 9));
             Triangle(p, kBlue, {3, 8}, {12, 8}, {7.5, 13});
         }}},
        {"xhSortingUp", {15, [](QPainter& p) {
             Pen(p, kBlue, 1.4);
             p.drawLine(QPointF(7.5, 6), QPointF(7.5, 13));
             Triangle(p, kBlue, {3, 7}, {12, 7}, {7.5, 2});
         }}},
        {"xhDimensionIcon", {15, [](QPainter& p) { Cube(p, kLightBlue); }}},
        {"xhExpandDim", {15, [](QPainter& p) {
             Triangle(p, kBlue, {3, 3}, {3, 12}, {7.5, 7.5});
             Triangle(p, kBlue, {8, 3}, {8, 12}, {12.5, 7.5});
         }}},
        {"xhCollapseDim", {15, [](QPainter& p) {
             Triangle(p, kBlue, {12, 3}, {12, 12}, {7.5, 7.5});
             Triangle(p, kBlue, {7, 3}, {7, 12}, {2.5, 7.5});
         }}},
        {"xhTogglePivot", {15, [](QPainter& p) {
             // White square with light blue strips 3 pixels wide along its top and left sides,
             // then a one-pixel frame over the whole.
             p.fillRect(QRect(1, 1, 13, 13), Qt::white);
             p.fillRect(QRect(1, 1, 13, 3), kLightBlue);
             p.fillRect(QRect(1, 1, 3, 13), kLightBlue);
             Pen(p, kBlue);
             p.drawRect(QRectF(0.5, 0.5, 13, 13));
         }}},
        // Header and panel icons.
        {"AGGREGATIONS", {16, [](QPainter& p) { Sigma(p, kBlue); }}},
        {"SUMMARIES", {16, [](QPainter& p) {
             p.fillRect(QRect(2, 9, 3, 5), kOrange);
             p.fillRect(QRect(6, 5, 3, 9), kBlue);
             p.fillRect(QRect(10, 2, 3, 12), kGreen);
             Pen(p, kInk);
             p.drawLine(QPointF(1, 14.5), QPointF(14, 14.5));
         }}},
        {"SUB_RANKBYROW", {16, [](QPainter& p) { RankIcon(p, true); }}},
        {"SUB_RANKBYCOL", {16, [](QPainter& p) { RankIcon(p, false); }}},
        {"SUB_PERCBYROW", {16, [](QPainter& p) { PercentIcon(p, true); }}},
        {"SUB_PERCBYCOL", {16, [](QPainter& p) { PercentIcon(p, false); }}},
        {"SUB_COMPAREBYROW", {16, [](QPainter& p) { CompareIcon(p, true); }}},
        {"SUB_COMPAREBYCOL", {16, [](QPainter& p) { CompareIcon(p, false); }}},
        {"SUB_CUMULATROW", {16, [](QPainter& p) { CumulativeIcon(p, true); }}},
        {"SUB_CUMULATCOL", {16, [](QPainter& p) { CumulativeIcon(p, false); }}},
        {"DIMACTIVE", {16, [](QPainter& p) { Cube(p, kLightBlue); }}},
        {"DIMINACTIVE", {16, [](QPainter& p) { Cube(p, kLightGray); }}},
        {"DIMDRILL", {16, [](QPainter& p) { Funnel(p, kLightBlue); }}},
        {"DIMINDRILL", {16, [](QPainter& p) { Funnel(p, kLightGray); }}},
        {"SavePivotState", {16, [](QPainter& p) {
             p.fillRect(QRect(2, 2, 12, 12), kBlue);
             p.fillRect(QRect(4, 2, 8, 5), Qt::white);
             p.fillRect(QRect(9, 3, 2, 3), kBlue);
             p.fillRect(QRect(4, 9, 8, 5), kLightGray);
             Pen(p, kInk);
             p.drawRect(QRectF(1.5, 1.5, 12, 12));
         }}},
    };
    return pictures;
}

}  // namespace

// A known name is painted only on its first request. An unknown name returns a null pixmap and
// caches nothing, so it is looked up in the table again on every call.
QPixmap LoadResBitmap(const QString& name) {
    // Images, not pixmaps, are kept: they may outlive the application.
    static QHash<QString, QImage> cache;
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return QPixmap::fromImage(*found);
    const auto picture = Pictures().constFind(name);
    if (picture == Pictures().constEnd())
        return QPixmap();
    QImage image(picture->size, picture->size, QImage::Format_ARGB32_Premultiplied);
    // Premultiplied ARGB cleared to transparent: pixels that are not painted let the button's
    // background show through.
    image.fill(Qt::transparent);
    {
        // The painter lives only in this block, so painting has ended before the image is stored
        // and converted.
        QPainter p(&image);
        picture->paint(p);
    }
    // Later calls build a fresh pixmap from this cached image.
    cache.insert(name, image);
    return QPixmap::fromImage(image);
}

}  // namespace tamsel::olap
