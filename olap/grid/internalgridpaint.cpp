// Painting of the drawing grid: the rectangles of every node are computed
// from the column widths and row heights (also for cells scrolled out of
// view, so spans stay whole), cut to the part of the scrolling area that can
// be seen, written into the nodes for the hit tests, and the parts are drawn
// in a fixed order: column-dimension captions, row-dimension captions, data
// headers and column labels, row labels, data cells, then the empty space.
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"
#include "olap/grid/internalgrid.h"
#include "olap/grid/labelspans.h"
#include "olap/grid/syscolors.h"
#include "olap/grid/xpcontrols.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <functional>

namespace tamsel::olap {

namespace {

QRect ToQRect(const TNodeRect& r) {
    // An empty node rectangle becomes a null QRect, which intersects nothing, so visible() in
    // paintView rejects it.
    if (r.IsEmpty())
        return QRect();
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
}

// A rectangle given by its left, top and exclusive right and bottom.
TNodeRect NodeLtrb(int left, int top, int right, int bottom) { return TNodeRect{left, top, right - 1, bottom - 1}; }

// The expand button sits in the top-left corner of the label's shown part.
void PlaceLabelButton(TLabelNode& node) {
    // The button is 15 by 15 at a 2-pixel inset: Rect {L, T} gives {L+2, T+2, L+16, T+16}.
    if (!node.Button)
        return;
    // A label with no shown part gets an empty button, so hit tests and the hot tracking miss it.
    node.Button->Rect = node.Rect.IsEmpty() ? TNodeRect{}
                                            : NodeLtrb(node.Rect.Left + 2, node.Rect.Top + 2, node.Rect.Left + 2 + 15,
                                                       node.Rect.Top + 2 + 15);
}

// The part of a rectangle inside an area (both given with inside bounds);
// empty when they do not meet.
TNodeRect ShownPart(const TNodeRect& r, const TNodeRect& area) {
    if (r.IsEmpty())
        return TNodeRect{};
    // Example: r {100, 0, 300, 20} inside area {150, 0, 400, 59} gives {150, 0, 300, 20}.
    const TNodeRect part{std::max(r.Left, area.Left), std::max(r.Top, area.Top), std::min(r.Right, area.Right),
                         std::min(r.Bottom, area.Bottom)};
    return part.IsEmpty() ? TNodeRect{} : part;
}

void SunkenOrRaised(QPainter& p, const TNodeRect& r, bool raised) {
    QRect q = ToQRect(r);
    if (!q.isEmpty())
        DrawFrame3D(p, q, raised, 1);
}

}  // namespace

void TInternalGrid::paintEvent(QPaintEvent* event) {
    // While paint is locked nothing is painted, not even the background.
    if (paintLock_ > 0)
        return;
    QPainter p(viewport());
    // Without a shown view and an active model, only the background is filled.
    if (!viewShown_ || !model_ || !model_->IsActive()) {
        p.fillRect(event->rect(), backgroundColor_);
        return;
    }
    paintView(p, event->rect());
}

// ---- node rectangles ----------------------------------------------------------

void TInternalGrid::layoutNodes(const std::vector<int>& xs, const std::vector<int>& ys) {
    // Order matters. Column labels span the header rectangles, so headers are placed first.
    // keepShownParts runs last, because spans must come from full rectangles before they are cut.
    placeColumnCaptions(ys);
    placeRowCaptions(xs, ys);
    placeHeaders(xs, ys);
    placeColumnLabels(ys);
    placeRowLabels(xs, ys);
    keepShownParts();
}

// Headers and labels span cells; those of the scrolling cells may lie
// partly under the fixed ones or beyond the viewport. Each keeps the part
// that can be seen, so that its face, text and button are drawn there (a
// label whose first cell has scrolled out still shows its caption and its
// button) and the hit tests find it there. The full extents are computed
// first: a parent spans its children's whole rectangles.
void TInternalGrid::keepShownParts() {
    const int fw = fixedWidth(), fh = fixedHeight();
    const int right = viewport()->width() - 1, bottom = viewport()->height() - 1;
    // The column area lies right of the fixed columns and within the fixed rows, covering headers
    // and column labels.
    const TNodeRect columnArea{fw, 0, right, fh - 1};
    // A std::function is needed so the lambda can call itself for child lists.
    std::function<void(const TSubLevelNodes&)> headers = [&](const TSubLevelNodes& list) {
        for (const auto& node : list) {
            node->Rect = ShownPart(node->Rect, columnArea);
            if (node->Children)
                headers(*node->Children);
        }
    };
    headers(model_->ColumnHeaders());
    auto labels = [&](const TLabelNodes* list, const TNodeRect& area) {
        if (list)
            ForEachShownLabel(*list, model_->ShowTotals(), [&](TLabelNode& node) {
                node.Rect = ShownPart(node.Rect, area);
                PlaceLabelButton(node);
            });
    };
    if (!model_->ColumnNodes().empty())
        labels(model_->ColumnLabels(), columnArea);
    if (r_ > 0 && !model_->RowNodes().empty())
        labels(model_->RowLabels(), TNodeRect{0, fh, fw - 1, bottom});
}

void TInternalGrid::placeCaptionButtons(TCaptionNode& node) {
    // right is the exclusive right end. Example: right = 200 puts the next-level button at
    // {188..197}, and edge becomes 186, putting the hide button at {176..185}. Without a
    // next-level button, the hide button takes the rightmost place.
    const int right = node.Rect.Right + 1, top = node.Rect.Top;
    int edge = right - 2;
    if (node.NextLevelButton) {
        node.NextLevelButton->Rect = NodeLtrb(right - 7 - 5, top + 2, right - 2, top + 15 + 4);
        edge = node.NextLevelButton->Rect.Left - 2;
    }
    if (node.HideLevelButton)
        node.HideLevelButton->Rect = NodeLtrb(edge - 7 - 3, top + 2, edge, top + 15 + 4);
}

void TInternalGrid::placeColumnCaptions(const std::vector<int>& ys) {
    const int fw = fixedWidth();
    int row = 0;
    for (const auto& node : model_->ColumnCaptions()) {
        // Captions stack downward, each taking ShownLevels rows (at least one) clamped to
        // RowCount(). ShownLevels 2 then 0 give rows 0 to 1, then row 2.
        const int rows = std::max(1, node->ShownLevels);
        const int bottomRow = std::min(row + rows, RowCount());
        node->Rect = NodeLtrb(0, ys[size_t(row)], fw, ys[size_t(bottomRow)]);
        placeCaptionButtons(*node);
        row = bottomRow;
    }
}

void TInternalGrid::placeRowCaptions(const std::vector<int>& xs, const std::vector<int>& ys) {
    // All row captions start at ys[c_] and are three rows of rowHeights_[0] plus a grid line tall.
    // They stand side by side, each ShownLevels columns wide (at least one), clamped at r_.
    const int top = ys[size_t(c_)];
    const int bottom = top + 3 * (rowHeights_[0] + gridLineWidth_);
    int col = 0;
    for (const auto& node : model_->RowCaptions()) {
        const int cols = std::max(1, node->ShownLevels);
        const int rightCol = std::min(col + cols, r_);
        node->Rect = NodeLtrb(xs[size_t(col)], top, fixedColumnEdge(xs, rightCol), bottom);
        placeCaptionButtons(*node);
        col = rightCol;
    }
}

void TInternalGrid::placeHeaders(const std::vector<int>& xs, const std::vector<int>& ys) {
    // Data column i is drawn in grid column r_ + fillerCol_ + i.
    const int g = r_ + fillerCol_;
    // The header rows are fixed: the last one ends at the fixed boundary,
    // wherever the first scrolling row has gone.
    auto rowSpan = [&](int kind) {
        // Each header kind takes the row c_ plus its Kind value, measured by fixedRowEdge.
        return std::pair{fixedRowEdge(ys, c_ + kind), fixedRowEdge(ys, c_ + kind + 1)};
    };
    const auto& columns = model_->DataColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t col = size_t(g) + i;
        // Data columns with no right edge in xs stop the placement.
        if (col + 1 >= xs.size())
            break;
        const auto [top, bottom] = rowSpan(slSubFunction);
        columns[i]->Rect = NodeLtrb(xs[col], top, xs[col + 1], bottom);
    }
    // Functions and facts span their children.
    auto span = [&](TSubLevelNode& node) {
        const auto [top, bottom] = rowSpan(node.Kind);
        if (!node.Children || node.Children->empty()) {
            node.Rect = TNodeRect{};
            return;
        }
        // A parent runs from its first child's left edge to its last child's right edge. Bottom is
        // inclusive, hence the -1. A childless parent gets an empty rectangle.
        node.Rect = TNodeRect{node.Children->front()->Rect.Left, top, node.Children->back()->Rect.Right, bottom - 1};
    };
    for (const auto& fact : model_->ColumnHeaders()) {
        if (fact->Children)
            for (const auto& function : *fact->Children)
                span(*function);
        // Functions are spanned before their fact, because the fact spans the function rectangles.
        span(*fact);
    }
}

void TInternalGrid::placeColumnLabels(const std::vector<int>& ys) {
    const TLabelNodes* labels = model_->ColumnLabels();
    if (!labels || model_->ColumnNodes().empty())
        return;
    // Column labels end one pixel above ys[c_], where the header band starts. A label's top comes
    // from its Depth, clamped at c_.
    const int labelBottom = ys[size_t(c_)] - 1;
    auto top = [&](const TLabelNode& node) { return ys[size_t(std::min(node.Depth, c_))]; };
    SpanLabelTree(
        *labels, model_->ShowTotals(), &TLabelNode::Rect,
        [&](const TLabelNode& node) {
            // A leaf label spans its own headers horizontally. A label with no headers gets an
            // empty rectangle.
            if (node.Headers.empty())
                return TNodeRect{};
            return TNodeRect{node.Headers.front()->Rect.Left, top(node), node.Headers.back()->Rect.Right, labelBottom};
        },
        [&](const TLabelNode& node, const TNodeRect& first, const TNodeRect& last) {
            // A parent spans the first and last rectangles given, ending one pixel above the first
            // one's top.
            return TNodeRect{first.Left, top(node), last.Right, first.Top - 1};
        },
        [](TLabelNode&) {});
}

void TInternalGrid::placeRowLabels(const std::vector<int>& xs, const std::vector<int>& ys) {
    const TLabelNodes* labels = model_->RowLabels();
    if (r_ <= 0 || !labels || model_->RowNodes().empty())
        return;
    // boundary is the inclusive right end of the fixed columns. A label's left edge comes from its
    // Depth, clamped at r_.
    const int boundary = fixedColumnEdge(xs, r_) - 1;
    // Row labels begin below the three rows the header band takes. Example: c_ = 2 and FlatIndex 4
    // give row 9.
    const int firstRow = c_ + 3;
    auto left = [&](const TLabelNode& node) { return fixedColumnEdge(xs, std::min(node.Depth, r_)); };
    SpanLabelTree(
        *labels, model_->ShowTotals(), &TLabelNode::Rect,
        [&](const TLabelNode& node) {
            // A negative FlatIndex, or one past RowCount(), gives an empty rectangle.
            if (node.FlatIndex < 0 || firstRow + node.FlatIndex >= RowCount())
                return TNodeRect{};
            const size_t row = size_t(firstRow + node.FlatIndex);
            return TNodeRect{left(node), ys[row], boundary, ys[row + 1] - 1};
        },
        [&](const TLabelNode& node, const TNodeRect& first, const TNodeRect& last) {
            // A parent stands left of the first rectangle given and spans from its top to the last
            // one's bottom.
            return TNodeRect{left(node), first.Top, first.Left - 1, last.Bottom};
        },
        [](TLabelNode&) {});
}

// ---- the pass ---------------------------------------------------------------------

void TInternalGrid::paintView(QPainter& p, const QRect& clip) {
    // The layout runs on every pass, so hit tests use the rectangles of the last paint.
    const std::vector<int> xs = columnEdges(), ys = rowEdges();
    layoutNodes(xs, ys);
    const int fw = fixedWidth(), fh = fixedHeight();
    const int g = r_ + fillerCol_;
    // A node is drawn only when its rectangle meets the region being repainted.
    auto visible = [&clip](const TNodeRect& r) { return !r.IsEmpty() && ToQRect(r).intersects(clip); };
    auto drawLabel = [&](TLabelNode& node) {
        if (visible(node.Rect))
            drawLabelCell(p, node);
    };

    // 1. Column-dimension captions, stacked in the label rows at the left.
    if (c_ > 0 && g > 0) {
        const QRect area(0, 0, fw, ys[size_t(c_)]);
        p.save();
        p.setClipRect(area & clip);
        p.fillRect(area, backgroundColor_);
        for (const auto& node : model_->ColumnCaptions())
            if (visible(node->Rect))
                drawCaptionCell(p, *node, true);
        p.restore();
    }
    // 2. Row-dimension captions in the band of the three header rows.
    const QRect band(0, ys[size_t(c_)], fw, fh - ys[size_t(c_)]);
    if (r_ > 0) {
        p.save();
        p.setClipRect(band & clip);
        p.fillRect(band, backgroundColor_);
        for (const auto& node : model_->RowCaptions())
            if (visible(node->Rect))
                drawCaptionCell(p, *node, false);
        p.restore();
    } else if (fillerCol_) {
        p.fillRect(band & clip, backgroundColor_);
    }
    // 3. Data column headers, then column labels, right of the fixed columns.
    {
        p.save();
        // Clipping to the right of the fixed columns keeps header faces off the fixed part.
        p.setClipRect(QRect(fw, 0, viewport()->width() - fw, fh) & clip);
        std::function<void(const TSubLevelNodes&)> headers = [&](const TSubLevelNodes& list) {
            for (const auto& node : list) {
                if (visible(node->Rect))
                    drawHeaderCell(p, *node);
                if (node->Children)
                    headers(*node->Children);
            }
        };
        headers(model_->ColumnHeaders());
        if (model_->ColumnLabels() && !model_->ColumnNodes().empty()) {
            ForEachShownLabel(*model_->ColumnLabels(), model_->ShowTotals(), drawLabel);
        }
        p.restore();
    }
    // 4. Row labels below the fixed rows (or the empty filler column).
    {
        const QRect area(0, fh, fw, viewport()->height() - fh);
        p.save();
        p.setClipRect(area & clip);
        // With no row labels to draw, the area is filled instead.
        if (r_ > 0 && model_->RowLabels() && !model_->RowNodes().empty()) {
            ForEachShownLabel(*model_->RowLabels(), model_->ShowTotals(), drawLabel);
        } else {
            p.fillRect(area, backgroundColor_);
        }
        p.restore();
    }
    // 5. Data cells that can be seen.
    {
        p.save();
        const QRect area(fw, fh, viewport()->width() - fw, viewport()->height() - fh);
        p.setClipRect(area & clip);
        // Data cells start at topRow_ and leftCol_. Rows starting below the clip end the loop, and
        // rows ending above it are skipped.
        for (int row = topRow_; row < RowCount(); ++row) {
            if (ys[size_t(row)] > clip.bottom())
                break;
            if (ys[size_t(row) + 1] <= clip.top())
                continue;
            for (int col = leftCol_; col < ColCount(); ++col) {
                if (xs[size_t(col)] > clip.right())
                    break;
                if (xs[size_t(col) + 1] <= clip.left())
                    continue;
                // The cell rectangle is inclusive, so it ends one pixel before the next edge.
                drawDataCell(p, col, row, QRect(QPoint(xs[size_t(col)], ys[size_t(row)]),
                                                QPoint(xs[size_t(col) + 1] - 1, ys[size_t(row) + 1] - 1)));
            }
        }
        p.restore();
    }
    // 6. The space right of the last column and below the last row.
    const int right = xs.back(), bottom = ys.back();
    if (right < viewport()->width())
        p.fillRect(QRect(right, 0, viewport()->width() - right, viewport()->height()) & clip, backgroundColor_);
    if (bottom < viewport()->height())
        p.fillRect(QRect(0, bottom, viewport()->width(), viewport()->height() - bottom) & clip, backgroundColor_);
    // The line that shows where a column edge is being dragged to.
    if (state_ == gsColSizing) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawLine(sizingPos_, 0, sizingPos_, viewport()->height());
    }
}

// ---- cells ------------------------------------------------------------------------

void TInternalGrid::drawNodeFace(QPainter& p, const QRect& r, const QColor& color) {
    // Faces are an XP gradient or a flat fill, then get a raised one-pixel frame.
    if (xpLook_)
        XPGradient(p, r, color);
    else
        p.fillRect(r, color);
    QRect edge = r;
    DrawFrame3D(p, edge, true, 1);
}

void TInternalGrid::drawDataCell(QPainter& p, int col, int row, const QRect& rect) {
    const QRect sel = Selection();
    TGridDrawState state;
    // The focused cell shows the focus frame instead of the selection colours.
    state.Focused = hasFocus() && current_ == QPoint(col, row);
    state.Selected = sel.contains(col, row) && !state.Focused;
    QFont font = dataFont_;
    QColor brush = dataColor_;
    QColor pen = syscolors::clWindowText;
    // Selection colours apply only to default drawing.
    if (defaultDrawing_ && state.Selected) {
        brush = syscolors::clHighlight;
        pen = syscolors::clHighlightText;
    }
    int dataCol = col, dataRow = row;
    // Alignment, text and hint colour all use data coordinates.
    CellToDataCoord(dataCol, dataRow);
    int fact = 0, function = 0, sub = 0;
    quint8 alignment = taRightJustify;
    // Columns without data info stay right-justified.
    if (model_->GetDataColumnInfo(dataCol, fact, function, sub))
        alignment = model_->SummarySettings().GetItem(fact)->Function(function).SubFunction(sub).Alignment;
    QString text = DataCellText(dataCol, dataRow);
    const QColor hint = HintedColor(dataCol, dataRow);
    // A valid hint colour overrides the selection colour.
    if (hint.isValid())
        brush = hint;
    // The hook may change text, font and colours. When it draws itself, defaultDrawing_ is false
    // and drawing stops here.
    if (OnDrawDataCell) {
        OnDrawDataCell(this, dataCol, dataRow, text, font, brush, pen, state);
        if (!defaultDrawing_)
            return;
    }
    if (!defaultDrawing_)
        return;
    // The last gridLineWidth_ pixels on the right and bottom are left for grid lines. Example: an
    // 80 by 20 rect with a 1-pixel line gives a 79 by 19 cell.
    const QRect cell(rect.left(), rect.top(), rect.width() - gridLineWidth_, rect.height() - gridLineWidth_);
    p.fillRect(cell, brush);
    // The grid lines along the right and bottom edges.
    p.fillRect(QRect(cell.right() + 1, rect.top(), gridLineWidth_, rect.height()), gridLineColor_);
    p.fillRect(QRect(rect.left(), cell.bottom() + 1, rect.width(), gridLineWidth_), gridLineColor_);
    if (!text.isEmpty()) {
        const QRect area = cell.adjusted(2, 0, -2, 0);
        // Any alignment other than right-justify or centre draws left.
        const int h = alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
        p.save();
        p.setClipRect(cell, Qt::IntersectClip);
        p.setFont(font);
        p.setPen(pen);
        p.drawText(area, h | Qt::AlignVCenter | Qt::TextSingleLine, text);
        p.restore();
    }
    if (state.Focused) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = cell;
        o.backgroundColor = brush;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void TInternalGrid::drawWrapped(QPainter& p, const QRect& area, const QString& text) {
    const QFontMetrics fm(p.font());
    const int h = fm.height();
    // g is half the spare height of a default row. Example: row 20 and font 14 give g = 3, so
    // lines fall every 17 pixels.
    const int g = (defaultRowHeight_ - h) / 2;
    p.save();
    p.setClipRect(area, Qt::IntersectClip);
    // An area lower than two lines plus the gap gets one unwrapped line.
    if (area.height() < 2 * h + g) {
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    } else {
        const QStringList lines = WrapText(text, area.width(), fm);
        for (int i = 0; i < lines.size(); ++i) {
            const QRect band(area.left(), area.top() + i * (h + g), area.width(), h + g);
            // A line that would overrun the bottom, and all after it, are dropped.
            if (band.bottom() > area.bottom())
                break;
            p.drawText(band, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[i]);
        }
    }
    p.restore();
}

void TInternalGrid::drawLabelCell(QPainter& p, TLabelNode& node) {
    QString text = node.GetCaption().trimmed();
    QFont font = labelFont_;
    // Totals use labelSumColor_, and the hook may change that.
    QColor color = node.IsTotal() ? labelSumColor_ : labelColor_;
    QColor textColor = syscolors::clWindowText;
    if (OnDrawLabelCell)
        OnDrawLabelCell(this, text, font, color, textColor, &node);
    if (!defaultDrawing_)
        return;
    const QRect r = ToQRect(node.Rect);
    drawNodeFace(p, r, color);
    QRect area = r;
    if (node.Expandable && node.Button) {
        const TNodeRect& b = node.Button->Rect;
        // The image depends on both Expanded and ExpandsOwnLevel.
        const int image = node.Expanded ? (node.ExpandsOwnLevel ? 7 : 5) : (node.ExpandsOwnLevel ? 8 : 6);
        p.drawPixmap(b.Left, b.Top, buttonImages_[size_t(image)]);
        // Text starts past the 15-pixel button and a 2-pixel gap.
        area.setLeft(area.left() + 15 + 2);
        // An expanded button is drawn sunken. A collapsed one is raised only while hot.
        if (node.Expanded)
            SunkenOrRaised(p, b, false);
        else if (node.Button->Hot)
            SunkenOrRaised(p, b, true);
    }
    // The text area moves 2 pixels down and is inset, then drawWrapped clips it to the face.
    area.translate(0, 2);
    area.adjust(2, 1, -2, -1);
    p.setFont(font);
    p.setPen(textColor);
    drawWrapped(p, area & r, text);
}

void TInternalGrid::drawCaptionCell(QPainter& p, TCaptionNode& node, bool isColumn) {
    // The display name falls back to the dimension name when it is empty.
    QString text = cube_ ? cube_->GetDimensionDisplayName(node.Dimension) : QString();
    if (text.isEmpty() && cube_)
        text = cube_->GetDimensionName(node.Dimension);
    QFont font = captionFont_;
    QColor color = captionColor_;
    if (OnDrawCaptionCell)
        OnDrawCaptionCell(this, text, font, color, node.CanShowNextLevel, node.CanHideLevel);
    if (!defaultDrawing_)
        return;
    const QRect r = ToQRect(node.Rect);
    drawNodeFace(p, r, color);
    QRect area = r;
    // Each drawn button pulls the text area's right end left of itself. The hide button lies left
    // of the next-level one, so it sets the final limit.
    auto button = [&](TGridButton* b, bool can, int image) {
        if (!can || !b)
            return;
        p.save();
        p.setClipRect(ToQRect(b->Rect), Qt::IntersectClip);
        // The image sits 1 pixel inside the button and is clipped to it.
        p.drawPixmap(b->Rect.Left + 1, b->Rect.Top + 1, buttonImages_[size_t(image)]);
        p.restore();
        if (b->Hot)
            SunkenOrRaised(p, b->Rect, true);
        area.setRight(std::min(area.right(), b->Rect.Left - 1));
    };
    button(node.NextLevelButton.get(), node.CanShowNextLevel, 12);
    button(node.HideLevelButton.get(), node.CanHideLevel, 13);
    area.translate(0, 2);
    const QPixmap& icon = headerImages_[11];
    p.setFont(font);
    p.setPen(syscolors::clWindowText);
    // Row captions have the icon at the left and text left-aligned after it. Column captions have
    // the icon at the right end of the text area and text right-aligned before it.
    if (!isColumn) {
        p.drawPixmap(r.left() + 2, r.top() + 2, icon);
        area.setLeft(area.left() + 2 + 15);
        area.adjust(2, 1, -2, -1);
        p.save();
        p.setClipRect(area & r, Qt::IntersectClip);
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        p.restore();
    } else {
        // Example: right end 199 with buttons cutting the area to 175 gives iconLeft 159 and text
        // ending at 156.
        const int iconLeft = std::min(r.right() + 1, area.right() + 1) - 15 - 2;
        p.drawPixmap(iconLeft, r.top() + 2, icon);
        area.setRight(iconLeft - 2 - 1);
        area.adjust(2, 1, -2, -1);
        p.save();
        p.setClipRect(area & r, Qt::IntersectClip);
        p.drawText(area, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
        p.restore();
    }
}

void TInternalGrid::drawHeaderCell(QPainter& p, TSubLevelNode& node) {
    const QRect r = ToQRect(node.Rect);
    // Only the face depends on defaultDrawing_. Icon, text and sort arrow are always drawn.
    if (defaultDrawing_)
        drawNodeFace(p, r, labelColor_);
    QString text;
    int image = 0;
    switch (node.Kind) {
    case slFact:
        // A fact with an empty display name shows its field name.
        text = node.Item ? node.Item->DisplayName() : QString();
        if (text.isEmpty() && node.Item)
            text = node.Item->FieldName;
        image = 9;
        break;
    case slFunction:
        text = node.Item && node.Item->IsUserFact() ? QStringLiteral("Формула") : GetFunctionCaption(node.Function);
        image = 10;
        break;
    default:
        text = GetSubFunctionCaption(node.SubFunction);
        // The sub-function index also picks the image, clamped below to 0..11.
        image = node.SubFunction;
        break;
    }
    p.setFont(labelFont_);
    p.setPen(syscolors::clWindowText);
    const QFontMetrics fm(labelFont_);
    // Icon and text are centred together, never starting closer than 2 pixels to the left edge.
    // Example: width 100 and text width 40 give left + 21.
    const int left = std::max(r.left() + 2, r.left() + (r.width() - fm.horizontalAdvance(text) - 16 - 2) / 2);
    p.drawPixmap(left, r.top() + 2, headerImages_[size_t(std::clamp(image, 0, 11))]);
    QRect area(left + 16 + 2, r.top(), r.right() - (left + 16 + 2) + 1, r.height());
    area.adjust(2, 1, -2, -1);
    p.save();
    p.setClipRect(area & r, Qt::IntersectClip);
    p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    p.restore();
    // The sort arrow of the column the rows are sorted by.
    TValueSortData& sort = model_->ValueSort();
    // The arrow appears only on the sub-function column sorted by, for the same label path, while
    // Direction is not off.
    if (node.Kind == slSubFunction && sort.Direction != sdOff && node.Fact == sort.Fact &&
        node.Function == sort.Function && node.SubFunction == sort.SubFunction && sort.SamePath(node.ColumnLabel)) {
        const QRect textArea = r.adjusted(2, 1, -2, -1);
        // The 15 by 15 arrow sits 2 pixels inside the bottom-right corner of the inset area.
        const TNodeRect arrow = NodeLtrb(textArea.right() + 1 - 2 - 15, textArea.bottom() + 1 - 2 - 15,
                                     textArea.right() + 1 - 2, textArea.bottom() + 1 - 2);
        // Image 9 is used for descending and image 10 for any other active direction.
        p.drawPixmap(arrow.Left, arrow.Top, buttonImages_[sort.Direction == sdDescending ? 9 : 10]);
        SunkenOrRaised(p, arrow, false);
    }
}

}  // namespace tamsel::olap
