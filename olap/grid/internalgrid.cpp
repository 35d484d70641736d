// The drawing grid: its cells and scrolling, its settings, the layout from
// the view model, keys and the small routines its painting shares (hint
// colour, word wrap, data cell texts). Painting is in internalgridpaint.cpp,
// the mouse in internalgridmouse.cpp.
#include "olap/grid/internalgrid.h"

#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"
#include "olap/grid/cellnumbers.h"
#include "olap/grid/syscolors.h"
#include "olap/grid/wraptext.h"
#include "olap/grid/xpcontrols.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace tamsel::olap {

// Member initialisers give every colour the button-face system colour except the data cells, which
// take the info-background colour; the export options, quick menu and hint timer are made as
// children of the grid.
TInternalGrid::TInternalGrid(TGridInfo* model, QWidget* parent)
    : QAbstractScrollArea(parent),
      model_(model),
      exportOptions_(new TExportOptions(this)),
      captionColor_(syscolors::clBtnFace),
      labelColor_(syscolors::clBtnFace),
      labelSumColor_(syscolors::clBtnFace),
      dataColor_(syscolors::clInfoBk),
      gridLineColor_(syscolors::clBtnFace),
      backgroundColor_(syscolors::clBtnFace),
      quickMenu_(new TQuickMenu(this)),
      hintTimer_(new QTimer(this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    // Mouse tracking makes move events arrive with no button held, which the hot-button tracking
    // and the colour hint rely on.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    captionFont_.setBold(true);
    // The menu's callback passes the clicked item's tag to QuickMenuAction.
    quickMenu_->OnItemClick = [this](TQuickMenu* menu) { QuickMenuAction(menu->SelectedTag); };
    // The hint timer fires every two seconds once started; its tick runs HintTimerTick.
    hintTimer_->setInterval(2000);
    connect(hintTimer_, &QTimer::timeout, this, &TInternalGrid::HintTimerTick);
    // The images are kept in the order of this list, so code reading buttonImages_ by index
    // depends on it.
    for (const char* name : {"xhLeftArrow", "xhRightArrow", "xhPivot", "xhDimOpen", "xhDimClose", "xhValueOpen",
                             "xhValueClose", "xhHierValueOpen", "xhHierValueClose", "xhSortingDown", "xhSortingUp",
                             "xhDimensionIcon", "xhExpandDim", "xhCollapseDim"})
        buttonImages_.push_back(LoadResBitmap(QString::fromLatin1(name)));
    for (const char* name : {"AGGREGATIONS", "SUB_RANKBYROW", "SUB_RANKBYCOL", "SUB_PERCBYROW", "SUB_PERCBYCOL",
                             "SUB_COMPAREBYROW", "SUB_COMPAREBYCOL", "SUB_CUMULATROW", "SUB_CUMULATCOL", "SUMMARIES",
                             "AGGREGATIONS", "DIMACTIVE"})
        headerImages_.push_back(LoadResBitmap(QString::fromLatin1(name)));
    // SetGridOptions ends in LayoutGrid, so a grid with no active model is laid out empty from the
    // start.
    SetGridOptions(kAllGridOptions);
}

TInternalGrid::~TInternalGrid() = default;

void TInternalGrid::SetCube(THierCube* cube) {
    cube_ = cube;
    // Only a null cube lays the grid out here; a non-null cube is just stored.
    if (!cube)
        LayoutGrid();
}

// ---- layout ------------------------------------------------------------------

void TInternalGrid::LayoutGrid() {
    // An inactive or missing model collapses the grid to one cell, but only once: later inactive
    // layouts find viewShown_ false and leave the sizes alone.
    if (!model_ || !model_->IsActive()) {
        if (viewShown_) {
            setGridSize(1, 1, 0, 0);
            viewShown_ = false;
        }
        r_ = c_ = fillerCol_ = 0;
        // The hot button points into model nodes that a rebuild may free, so every layout drops
        // it.
        hotButton_ = nullptr;
    } else {
        hotButton_ = nullptr;
        r_ = model_->GetRowLabelDepth();
        c_ = model_->GetColumnLabelDepth();
        // With no row labels but some column labels, one filler column stands in for the row-label
        // area.
        fillerCol_ = (r_ == 0 && c_ > 0) ? 1 : 0;
        // The first call sets the counts with no fixed cells; the second, using those counts, sets
        // the fixed ones. Going through zero makes the second call see a change whenever the fixed
        // counts are non-zero, so each layout scrolls back to the first scrolling cell. Example: R
        // 2, C 1, 5 data columns and 8 data rows give 7 columns, 12 rows, 2 fixed columns and 4
        // fixed rows.
        setGridSize(model_->GetDataColCount() + r_ + fillerCol_, model_->GetDataRowCount() + c_ + 3, 0, 0);
        setGridSize(ColCount(), RowCount(), r_ + fillerCol_, c_ + 3);
        viewShown_ = true;
        // Row heights are measured after the sizes are set, since they index rows past the fixed
        // ones.
        updateRowHeights();
    }
    updateScrollBars();
    viewport()->update();
}

void TInternalGrid::setGridSize(int cols, int rows, int fixedCols, int fixedRows) {
    const bool fixedChanged = fixedCols != fixedCols_ || fixedRows != fixedRows_;
    // At least one column and one row are kept, so ColCount() - 1 and RowCount() - 1 are never
    // negative in the clamps below.
    colWidths_.resize(size_t(std::max(1, cols)), defaultColWidth_);
    rowHeights_.resize(size_t(std::max(1, rows)), defaultRowHeight_);
    fixedCols_ = std::min(fixedCols, ColCount());
    fixedRows_ = std::min(fixedRows, RowCount());
    // A change of the fixed counts puts the scroll position back at the fixed boundary; otherwise
    // the old position is only clamped.
    if (fixedChanged) {
        leftCol_ = fixedCols_;
        topRow_ = fixedRows_;
    }
    leftCol_ = std::clamp(leftCol_, fixedCols_, std::max(fixedCols_, ColCount() - 1));
    topRow_ = std::clamp(topRow_, fixedRows_, std::max(fixedRows_, RowCount() - 1));
    const int firstCol = std::min(fixedCols_, ColCount() - 1), firstRow = std::min(fixedRows_, RowCount() - 1);
    current_.setX(std::clamp(current_.x(), firstCol, ColCount() - 1));
    current_.setY(std::clamp(current_.y(), firstRow, RowCount() - 1));
    // The selection anchor collapses onto the current cell at each resize, dropping any range.
    anchor_ = current_;
}

void TInternalGrid::updateRowHeights() {
    // Every scrolling row first goes back to the default height, so switching word wrap off undoes
    // earlier measured heights.
    if (!viewShown_ || model_->RowNodes().empty())
        return;
    for (int row = fixedRows_; row < RowCount(); ++row)
        rowHeights_[size_t(row)] = defaultRowHeight_;
    if (!model_->WordWrap())
        return;
    // The label font is the one row heights are measured in.
    const QFontMetrics fm(labelFont_);
    const int h = fm.height();
    // g is the gap left above and below one line in a default row; with a 20-pixel row and a
    // 14-pixel font, g = 3.
    const int g = (defaultRowHeight_ - h) / 2;
    const std::vector<int> xs = columnEdges();
    const auto& nodes = model_->RowNodes();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TLabelNode* node = nodes[i];
        // A label starts at the column of its depth and runs to the end of the row-label area;
        // fixedColumnEdge gives the true boundary, since the edge list holds the scrolled first
        // cell there.
        const int left = fixedColumnEdge(xs, std::min(node->Depth, r_));
        int width = fixedColumnEdge(xs, r_) - left;
        // A label with an expand button loses 19 pixels of wrapping width to it.
        if (node->Expandable && node->Button)
            width -= 15 + 4;
        const QStringList lines = WrapText(node->GetCaption().trimmed(), width, fm);
        const int row = c_ + 3 + int(i);
        if (row < RowCount())
            rowHeights_[size_t(row)] = lines.isEmpty() ? defaultRowHeight_ : g + int(lines.size()) * (h + g);
    }
}

void TInternalGrid::ModelUpdated(int kind) {
    // The nodes an open context menu was made for may be gone.
    quickMenu_->CaptionNode = nullptr;
    quickMenu_->LabelNode = nullptr;
    quickMenu_->HeaderNode = nullptr;
    if (quickMenu_->isVisible())
        quickMenu_->hide();
    switch (kind) {
    case kUpdateReset:
    case kUpdateLayout:
    case kUpdatePivotState:
    case 7:
    case kUpdatePageFilter:
        LayoutGrid();
        break;
    case kUpdateTotalsShown:
    case kUpdateNodeToggled:
    // These updates keep the scroll offset: it is saved relative to the fixed boundary, because
    // LayoutGrid scrolls back to it and the fixed counts may change.
    case kUpdateLevels: {
        // The paint lock brackets the layout and both scroll calls; UnlockPaint then requests one
        // repaint.
        LockPaint();
        const int scrolledRows = topRow_ - fixedRows_, scrolledCols = leftCol_ - fixedCols_;
        LayoutGrid();
        SetTopRow(fixedRows_ + scrolledRows);
        SetLeftCol(fixedCols_ + scrolledCols);
        UnlockPaint();
        break;
    }
    case kUpdateRowOrder:
    case kUpdateColumnOrder:
        // A new row or column order needs only a repaint: the grid's sizes do not change.
        viewport()->update();
        break;
    default:
        break;
    }
    // Every notification, handled or not, re-seeks the hinted cell after the switch.
    followColorHint();
}

// ---- cells and scrolling ------------------------------------------------------

int TInternalGrid::fixedWidth() const {
    int w = 0;
    for (int c = 0; c < fixedCols_; ++c)
        w += colWidths_[size_t(c)] + gridLineWidth_;
    return w;
}

int TInternalGrid::fixedHeight() const {
    int h = 0;
    for (int r = 0; r < fixedRows_; ++r)
        h += rowHeights_[size_t(r)] + gridLineWidth_;
    return h;
}

int TInternalGrid::fixedColumnEdge(const std::vector<int>& xs, int i) const {
    // At i equal to the fixed count the edge list holds the scrolled first cell, so the fixed
    // area's real end is computed instead.
    return i == fixedCols_ ? fixedWidth() : xs[size_t(i)];
}

int TInternalGrid::fixedRowEdge(const std::vector<int>& ys, int i) const {
    return i == fixedRows_ ? fixedHeight() : ys[size_t(i)];
}

namespace {

// Edges of cells along one axis: fixed cells from 0, the first shown
// scrolling cell at the fixed boundary, scrolled-out cells before it.
std::vector<int> Edges(const std::vector<int>& sizes, int fixed, int first, int line) {
    std::vector<int> e(sizes.size() + 1);
    int x = 0;
    for (int i = 0; i < fixed; ++i) {
        e[size_t(i)] = x;
        x += sizes[size_t(i)] + line;
    }
    const int boundary = x;
    for (int i = first; i < int(sizes.size()); ++i) {
        e[size_t(i)] = x;
        x += sizes[size_t(i)] + line;
    }
    e[sizes.size()] = x;
    x = boundary;
    // Cells scrolled out before the first shown one are placed backwards from the boundary, so
    // they keep their full extents at negative or fixed-area positions.
    for (int i = first - 1; i >= fixed; --i) {
        x -= sizes[size_t(i)] + line;
        e[size_t(i)] = x;
    }
    return e;
}

}  // namespace

std::vector<int> TInternalGrid::columnEdges() const { return Edges(colWidths_, fixedCols_, leftCol_, gridLineWidth_); }

std::vector<int> TInternalGrid::rowEdges() const { return Edges(rowHeights_, fixedRows_, topRow_, gridLineWidth_); }

QRect TInternalGrid::CellRect(int col, int row) const {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return QRect();
    const std::vector<int> xs = columnEdges(), ys = rowEdges();
    // The last fixed cell ends at the fixed boundary, not where the first
    // scrolling cell (perhaps scrolled out) begins.
    const int right = col + 1 == fixedCols_ ? fixedWidth() : xs[size_t(col) + 1];
    const int bottom = row + 1 == fixedRows_ ? fixedHeight() : ys[size_t(row) + 1];
    // Both corners are inclusive, so the rectangle excludes the grid line after the cell.
    return QRect(QPoint(xs[size_t(col)], ys[size_t(row)]), QPoint(right - 1, bottom - 1));
}

QPoint TInternalGrid::MouseCoord(const QPoint& pos) const {
    // The fixed cells are tested first, so a point over the fixed area never hits a scrolled-out
    // cell lying beneath it.
    auto find = [](const std::vector<int>& e, int fixed, int first, int v) {
        // Fixed cells run to the next one, the last to the fixed boundary
        // (where the first shown scrolling cell begins).
        for (int i = 0; i < fixed; ++i)
            if (v >= e[size_t(i)] && v < (i + 1 == fixed ? e[size_t(first)] : e[size_t(i) + 1]))
                return i;
        for (int i = first; i + 1 < int(e.size()); ++i) {
            // Edges rise with the index from the first shown cell, so the search stops at the
            // first edge past the point.
            if (e[size_t(i)] > v)
                break;
            if (v < e[size_t(i) + 1])
                return i;
        }
        // A point past the last edge, or inside a scrolled-out cell, finds nothing.
        return -1;
    };
    const std::vector<int> xs = columnEdges(), ys = rowEdges();
    if (pos.x() < 0 || pos.y() < 0)
        return {-1, -1};
    const int col = find(xs, fixedCols_, leftCol_, pos.x());
    const int row = find(ys, fixedRows_, topRow_, pos.y());
    // A point that misses on either axis gives (-1, -1) for both.
    if (col < 0 || row < 0)
        return {-1, -1};
    return {col, row};
}

int TInternalGrid::maxTopRow() const {
    const int avail = viewport()->height() - fixedHeight();
    // Walking up from the last row, t keeps the highest row from which the remaining rows still
    // fit whole. Example: 100 pixels free and rows of 20 plus a line: four rows use 84, a fifth
    // would use 105, so t is RowCount() - 4.
    int used = 0, t = RowCount() - 1;
    for (int r = RowCount() - 1; r >= fixedRows_; --r) {
        used += rowHeights_[size_t(r)] + gridLineWidth_;
        if (used > avail)
            break;
        t = r;
    }
    // The result never goes below the first scrolling row, even when no row fits.
    return std::max(fixedRows_, std::min(t, RowCount() - 1));
}

// maxLeftCol follows maxTopRow with columns and widths.
int TInternalGrid::maxLeftCol() const {
    const int avail = viewport()->width() - fixedWidth();
    int used = 0, l = ColCount() - 1;
    for (int c = ColCount() - 1; c >= fixedCols_; --c) {
        used += colWidths_[size_t(c)] + gridLineWidth_;
        if (used > avail)
            break;
        l = c;
    }
    return std::max(fixedCols_, std::min(l, ColCount() - 1));
}

// The bars' signals stay connected: the scroll area shows and hides its
// "as needed" bars when their ranges change. A bar that appears or goes
// resizes the viewport, and with it the ranges, so they are set again until
// the viewport keeps its size (a bar changes it at most twice). While the
// bars are set, the value changes they report are the grid's own.
void TInternalGrid::updateScrollBars() {
    if (settingBars_)
        return;
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // The guard resets settingBars_ when the function leaves, also by an exception, so
    // scrollContentsBy ignores only the bars' own changes.
    settingBars_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{settingBars_};
    // At most three passes: each bar can appear or vanish once, and a third pass confirms the size
    // held.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize before = viewport()->size();
        v->setRange(fixedRows_, maxTopRow());
        h->setRange(fixedCols_, maxLeftCol());
        topRow_ = std::clamp(topRow_, v->minimum(), v->maximum());
        leftCol_ = std::clamp(leftCol_, h->minimum(), h->maximum());
        v->setValue(topRow_);
        h->setValue(leftCol_);
        // Page steps count default-sized cells in the free area, not the actual heights and
        // widths.
        v->setPageStep(std::max(1, (viewport()->height() - fixedHeight()) / (defaultRowHeight_ + gridLineWidth_)));
        h->setPageStep(std::max(1, (viewport()->width() - fixedWidth()) / (defaultColWidth_ + gridLineWidth_)));
        v->setSingleStep(1);
        h->setSingleStep(1);
        if (viewport()->size() == before)
            break;
    }
}

void TInternalGrid::SetTopRow(int row) {
    // SetTopRow and SetLeftCol clamp between the first scrolling cell and the furthest position
    // that still fills the viewport.
    topRow_ = std::clamp(row, fixedRows_, maxTopRow());
    updateScrollBars();
    viewport()->update();
}

void TInternalGrid::SetLeftCol(int col) {
    leftCol_ = std::clamp(col, fixedCols_, maxLeftCol());
    updateScrollBars();
    viewport()->update();
}

void TInternalGrid::scrollContentsBy(int, int) {
    if (settingBars_)
        return;
    // The user moved a bar: the bars' values become the first shown row and column.
    topRow_ = verticalScrollBar()->value();
    leftCol_ = horizontalScrollBar()->value();
    viewport()->update();
}

void TInternalGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new size changes how many cells fit, so the ranges are set again.
    updateScrollBars();
}

void TInternalGrid::SetColWidth(int col, int width) {
    // A negative width or an out-of-range column is ignored.
    if (col < 0 || col >= ColCount() || width < 0)
        return;
    colWidths_[size_t(col)] = width;
    // A wider or narrower column changes where wrapped labels break, so rows are measured again.
    if (model_ && model_->WordWrap())
        updateRowHeights();
    updateScrollBars();
    viewport()->update();
}

void TInternalGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = std::max(0, width);
    // Every column, custom or not, takes the new default width.
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
    updateScrollBars();
    viewport()->update();
}

QRect TInternalGrid::Selection() const {
    // Only with range select does the anchor span a rectangle; otherwise the selection is the
    // current cell alone.
    if (gridOptions_ & hgRangeSelect)
        return QRect(anchor_, current_).normalized();
    return QRect(current_, current_);
}

void TInternalGrid::SetCurrentCell(int col, int row, bool extend) {
    // A grid with no scrolling cell has no place for a current cell.
    if (ColCount() <= fixedCols_ || RowCount() <= fixedRows_)
        return;
    current_ = QPoint(std::clamp(col, fixedCols_, ColCount() - 1), std::clamp(row, fixedRows_, RowCount() - 1));
    // Without range select, or without extend, the anchor follows the current cell.
    if (!extend || !(gridOptions_ & hgRangeSelect))
        anchor_ = current_;
    scrollToCurrent();
    viewport()->update();
}

void TInternalGrid::scrollToCurrent() {
    if (current_.y() < topRow_) {
        topRow_ = current_.y();
    } else {
        const int avail = viewport()->height() - fixedHeight();
        int used = 0;
        // Walking up from the current row, the first row that no longer fits marks the top: the
        // row after it. Example: 60 pixels free, rows of 21, current row 10: rows 10, 9, 8 use 63,
        // so the top becomes 9. The top never moves up here, and never past the current row.
        for (int r = current_.y(); r >= fixedRows_; --r) {
            used += rowHeights_[size_t(r)] + gridLineWidth_;
            if (used > avail) {
                topRow_ = std::max(topRow_, std::min(current_.y(), r + 1));
                break;
            }
        }
    }
    if (current_.x() < leftCol_) {
        leftCol_ = current_.x();
    } else {
        const int avail = viewport()->width() - fixedWidth();
        int used = 0;
        for (int c = current_.x(); c >= fixedCols_; --c) {
            used += colWidths_[size_t(c)] + gridLineWidth_;
            if (used > avail) {
                leftCol_ = std::max(leftCol_, std::min(current_.x(), c + 1));
                break;
            }
        }
    }
    updateScrollBars();
}

void TInternalGrid::keyPressEvent(QKeyEvent* event) {
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Page up and down move by the vertical bar's page step, at least one row.
    const int page = std::max(1, verticalScrollBar()->pageStep());
    QPoint c = current_;
    switch (event->key()) {
    case Qt::Key_Left: c.rx() -= 1; break;
    case Qt::Key_Right: c.rx() += 1; break;
    case Qt::Key_Up: c.ry() -= 1; break;
    case Qt::Key_Down: c.ry() += 1; break;
    case Qt::Key_PageUp: c.ry() -= page; break;
    case Qt::Key_PageDown: c.ry() += page; break;
    // Home goes to the first scrolling column, End to the last column; with Ctrl they also move to
    // the first or last row.
    case Qt::Key_Home:
        c.setX(fixedCols_);
        if (ctrl)
            c.setY(fixedRows_);
        break;
    case Qt::Key_End:
        c.setX(ColCount() - 1);
        if (ctrl)
            c.setY(RowCount() - 1);
        break;
    default:
        // Other keys go to the scroll area unhandled.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // SetCurrentCell clamps the moved position into the scrolling cells, so moves past an edge
    // stop there.
    SetCurrentCell(c.x(), c.y(), extend);
}

// ---- settings -----------------------------------------------------------------

void TInternalGrid::SetGridOptions(THierCubeGridOptions value) {
    gridOptions_ = value;
    // With thumb tracking the bars report values while their thumb is dragged, not only when
    // released.
    verticalScrollBar()->setTracking(value & hgThumbTracking);
    horizontalScrollBar()->setTracking(value & hgThumbTracking);
    // Dropping range select collapses any selected range.
    if (!(value & hgRangeSelect))
        anchor_ = current_;
    LayoutGrid();
}

// Each generated setter stores the value and repaints; none lays out again or measures rows.
#define TAMSEL_GRID_SETTER(Name, member, Type) \
    void TInternalGrid::Set##Name(const Type& v) { \
        member = v; \
        viewport()->update(); \
    }
TAMSEL_GRID_SETTER(CaptionColor, captionColor_, QColor)
TAMSEL_GRID_SETTER(CaptionFont, captionFont_, QFont)
TAMSEL_GRID_SETTER(LabelColor, labelColor_, QColor)
TAMSEL_GRID_SETTER(LabelSumColor, labelSumColor_, QColor)
TAMSEL_GRID_SETTER(DataColor, dataColor_, QColor)
TAMSEL_GRID_SETTER(DataFont, dataFont_, QFont)
TAMSEL_GRID_SETTER(GridLineColor, gridLineColor_, QColor)
TAMSEL_GRID_SETTER(BackgroundColor, backgroundColor_, QColor)
#undef TAMSEL_GRID_SETTER

void TInternalGrid::SetLabelFont(const QFont& f) {
    labelFont_ = f;
    // The label font measures wrapped row heights, so a change re-measures them while a view is
    // shown.
    if (viewShown_ && model_->WordWrap()) {
        updateRowHeights();
        updateScrollBars();
    }
    viewport()->update();
}

void TInternalGrid::SetColorSchema(TxhcColorSchema s) {
    if (colorSchema_ == s)
        return;
    colorSchema_ = s;
    viewport()->update();
}

void TInternalGrid::SetXPLook(bool on) {
    if (xpLook_ == on)
        return;
    xpLook_ = on;
    viewport()->update();
}

void TInternalGrid::SetShowColorHint(bool on) {
    if (showColorHint_ == on)
        return;
    showColorHint_ = on;
    viewport()->update();
}

void TInternalGrid::SetFormatNulls(bool on) {
    formatNulls_ = on;
    viewport()->update();
}

void TInternalGrid::SetShowTotals(bool on) {
    if (showTotals_ == on)
        return;
    showTotals_ = on;
    // The flag is stored in every case, but passed to the model only when a cube and a model are
    // both set.
    if (cube_ && model_)
        model_->SetShowTotals(on);
}

void TInternalGrid::SetExportOptions(TExportOptions* options) {
    // Null, or the options already held, change nothing.
    if (!options || options == exportOptions_)
        return;
    // The grid frees only the options it made itself; assigned ones belong
    // to whoever made them.
    if (exportOptions_ && exportOptions_->parent() == this)
        exportOptions_->deleteLater();
    exportOptions_ = options;
}

std::unique_ptr<TGridExportStructure> TInternalGrid::CreateExportStructure() const {
    if (!viewShown_ || !model_ || !model_->IsActive())
        return nullptr;
    // The filler column is passed so the export's columns line up with the grid's.
    return TGridExportStructure::Build(*model_, fillerCol_);
}

bool TInternalGrid::UseStatisticFunctions() const {
    // Without a cube the statistic functions count as used.
    return cube_ ? cube_->Options.UseStatisticFunctions() : true;
}

// ---- painting helpers -----------------------------------------------------------

void TInternalGrid::LockPaint() { ++paintLock_; }

void TInternalGrid::UnlockPaint() {
    // An unlock at zero is ignored; the last unlock requests one repaint.
    if (paintLock_ > 0 && --paintLock_ == 0)
        viewport()->update();
}

QColor TInternalGrid::HintColor(double x) {
    // The hue runs from 240 at x 0 down to 0 at x 1, and saturation rises from 0.5 to 1. Example:
    // x 0 gives (191, 64, 64), x 0.5 gives (32, 223, 32), x 1 gives (0, 0, 255).
    const double hue = RoundHalfEven((1 - x) * 240);
    const double lightness = 0.5;
    const double saturation = (50 + std::trunc(50 * x)) / 100;
    const double q = lightness * (1 + saturation);
    const double p = 2 * lightness - q;
    // channel maps a hue onto one colour channel between p and q, wrapping hues outside 0 .. 360
    // once.
    auto channel = [p, q](double h) {
        if (h < 0)
            h += 360;
        if (h > 360)
            h -= 360;
        if (h < 60)
            return p + (q - p) * h / 60;
        if (h < 180)
            return q;
        if (h < 240)
            return p + (q - p) * (240 - h) / 60;
        return p;
    };
    return QColor(RoundHalfEven(channel(hue - 120) * 255), RoundHalfEven(channel(hue) * 255),
                  RoundHalfEven(channel(hue + 120) * 255));
}

QStringList TInternalGrid::WrapText(const QString& text, int width, const QFontMetrics& fm) {
    return WrapTextLines(text, width, [&fm](const QString& s) { return fm.horizontalAdvance(s); });
}

QString TInternalGrid::DataCellText(int dataCol, int dataRow) const {
    int fact = 0, function = 0, sub = 0;
    // A column the model cannot map to a fact, function and sub-function shows nothing.
    if (!model_ || !model_->GetDataColumnInfo(dataCol, fact, function, sub))
        return QString();
    const TSubFunctionInfo& info = model_->SummarySettings().GetItem(fact)->Function(function).SubFunction(sub);
    double v = 0;
    if (model_->GetCellValue(dataRow, dataCol, v))
        return CellValueText(info.FormatString, v);
    // An empty cell shows nothing, or with nulls formatted the text of 0 in the cell's format.
    return formatNulls_ ? CellValueText(info.FormatString, 0) : QString();
}

QColor TInternalGrid::HintedColor(int dataCol, int dataRow) const {
    const TColoredCells* hint = model_ ? model_->ColoredCells() : nullptr;
    double v = 0;
    // A cell is hinted only with the hint turned on and shown, a hint set in the model, a value in
    // the cell, and the cell among the hint's cells.
    if (!showColorHint_ || !hintShown_ || !hint || !model_->GetCellValue(dataRow, dataCol, v) ||
        !hint->FindCell(dataCol, dataRow))
        return QColor();
    const double lo = hint->MinValue, hi = hint->MaxValue;
    // Equal bounds would divide by zero, so such a hint is plain red.
    if (lo == hi)
        return syscolors::clRed;
    // Example: bounds 10 and 20, value 15 give x 0.5 under either schema; with highest-is-hot, 20
    // gives x 1, otherwise x 0.
    const double x = colorSchema_ == xhcHighestIsHot ? (v - lo) / (hi - lo) : (hi - v) / (hi - lo);
    return HintColor(x);
}

void TInternalGrid::CellToDataCoord(int& col, int& row) const {
    // Example: R 2, no filler column, C 1: grid cell (2, 4) is data cell (0, 0); fixed cells come
    // out negative.
    col -= r_ + fillerCol_;
    row -= c_ + 3;
}

int TInternalGrid::CellZone(int dataCol, int dataRow) const {
    const int g = r_ + fillerCol_;
    // The data coordinates are turned back into grid cells, and the tests are ordered so the data
    // area wins first.
    const int x = dataCol + g, y = dataRow + c_ + 3;
    if (x >= g && y >= c_ + 3)
        return czData;
    // The row-label columns in the three header rows hold the row captions; with no row labels,
    // the filler column there belongs to no zone.
    if (r_ > 0 && x >= 0 && x < g && y >= c_ && y <= c_ + 2)
        return czRowCaptions;
    if (c_ > 0 && x >= 0 && x < g && y >= 0 && y < c_)
        return czColumnCaptions;
    if (r_ > 0 && x >= 0 && x < g && y >= c_ + 3)
        return czRowLabels;
    if (c_ > 0 && x >= g && y >= 0 && y < c_)
        return czColumnLabels;
    // The three header rows follow the column labels: fact, then function, then sub-function.
    if (x >= g && y == c_)
        return czFactHeaders;
    if (x >= g && y == c_ + 1)
        return czFunctionHeaders;
    if (x >= g && y == c_ + 2)
        return czSubFunctionHeaders;
    return czNone;
}

int TInternalGrid::ZoneAt(const QPoint& pos) const {
    QPoint cell = MouseCoord(pos);
    // A point outside every cell, or a grid with no shown view, is in no zone.
    if (cell.x() < 0 || !viewShown_)
        return czNone;
    int col = cell.x(), row = cell.y();
    CellToDataCoord(col, row);
    return CellZone(col, row);
}

}  // namespace tamsel::olap
