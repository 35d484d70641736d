// The dimension panels, their buttons (painting, hover, sort menu, members
// dialog, dragging) and the drop that moves or swaps dimensions; the facts
// panel with the saved views menu.
#include "olap/grid/dimpanels.h"

#include "olap/engine/cubenames.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"
#include "olap/grid/griderrors.h"
#include "olap/grid/gridhooks.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/grid/xpcontrols.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <cmath>
#include <exception>

namespace tamsel::olap {

namespace {

// A rectangle given by its left, top and exclusive right and bottom.
QRect RectLtrb(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

// Frame colour of the hover highlight on the dimension buttons and the facts panel.
const QColor kHotFrame(160, 96, 64);

// An empty rectangle means there is no hover area, so nothing is drawn.
void DrawHotRect(QPainter& p, const QRect& r) {
    if (r.isEmpty())
        return;
    p.save();
    p.setPen(kHotFrame);
    p.setBrush(Qt::NoBrush);
    // Shrinking the rectangle by one pixel keeps the one-pixel frame inside r.
    p.drawRoundedRect(r.adjusted(0, 0, -1, -1), 1, 1);
    p.restore();
}

// The drag payload is the grid's address, the source group and the dimension, separated by
// semicolons. The address lets a panel refuse drags that come from another grid.
QByteArray DragData(const TCustomHierCubeGrid* grid, int group, int dimension) {
    return QByteArray::number(quintptr(grid)) + ';' + QByteArray::number(group) + ';' +
           QByteArray::number(dimension);
}

// Fails on any other format, on a part count other than three, or on a part that is not a number,
// so foreign drops are ignored.
bool ReadDragData(const QMimeData* data, quintptr& grid, int& group, int& dimension) {
    if (!data || !data->hasFormat(QString::fromLatin1(kDimensionMimeType)))
        return false;
    const QList<QByteArray> parts = data->data(QString::fromLatin1(kDimensionMimeType)).split(';');
    if (parts.size() != 3)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    grid = quintptr(parts[0].toULongLong(&ok1));
    group = parts[1].toInt(&ok2);
    dimension = parts[2].toInt(&ok3);
    return ok1 && ok2 && ok3;
}

// A single line centred in rect, or, when it is too wide, left-aligned and
// cut with an ellipsis so that its start stays readable.
void DrawCentredLine(QPainter& p, const QRect& rect, const QString& text) {
    const QFontMetrics fm(p.font());
    if (fm.horizontalAdvance(text) <= rect.width()) {
        p.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs, text);
        return;
    }
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace

// ---- dimension panel ----------------------------------------------------------------

TPivotPanel::TPivotPanel(TCustomHierCubeGrid* grid, int group, QWidget* parent)
    : TxhPanel(parent), grid_(grid), group_(group), buttonWidth_(grid->PivotWidth()) {
    SetBevelOuter(bvRaised);
    SetBevelInner(bvLowered);
    setAcceptDrops(true);
    // The scroll area holds the strip that carries the buttons. The rows panel scrolls vertically
    // and the other groups scroll horizontally, matching how ArrangeButtons lays the buttons out.
    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(false);
    if (group == kAxisRows) {
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    strip_ = new QWidget;
    strip_->setAutoFillBackground(true);
    scroller_->setWidget(strip_);
    scroller_->viewport()->setAutoFillBackground(false);
}

std::vector<TDimPivotPanel*> TPivotPanel::Buttons() const { return buttons_; }

TDimPivotPanel* TPivotPanel::ButtonOf(int dimension) const {
    for (TDimPivotPanel* b : buttons_)
        if (b->DimIndex == dimension)
            return b;
    return nullptr;
}

// Does nothing while the model is inactive, which leaves the current buttons in place. Otherwise
// it replaces them with one button per dimension of this panel's axis, in axis order.
void TPivotPanel::BuildPivotPanel() {
    TGridInfo* model = grid_->GridInfo();
    if (!model->IsActive())
        return;
    ClearButtons();
    const TIntegerArray* axis = group_ == kAxisRows      ? model->RowDimensions()
                                : group_ == kAxisColumns ? model->ColumnDimensions()
                                                         : model->FilterDimensions();
    if (!axis)
        return;
    for (int i = 0; i < axis->Count(); ++i) {
        const int dimension = axis->GetItem(i);
        auto* button = new TDimPivotPanel(this, grid_);
        button->Setup(dimension, model->DimensionState(dimension));
        buttons_.push_back(button);
        button->show();
    }
    ArrangeButtons();
}

// buttons_ is emptied before the buttons are released, so a button still busy in a menu, dialog or
// drag is no longer listed. Release deletes each button now, or later once it is idle.
void TPivotPanel::ClearButtons() {
    std::vector<TDimPivotPanel*> old;
    old.swap(buttons_);
    for (TDimPivotPanel* b : old)
        b->Release();
    ArrangeButtons();
}

// Rows stack buttons kHeight pixels high one under another; for example, three buttons make the
// strip 3 * kHeight high. The strip's size sets the scroll range.
void TPivotPanel::ArrangeButtons() {
    const int n = int(buttons_.size());
    if (group_ == kAxisRows) {
        for (int i = 0; i < n; ++i)
            buttons_[size_t(i)]->setGeometry(0, i * TDimPivotPanel::kHeight, buttonWidth_, TDimPivotPanel::kHeight);
        strip_->resize(buttonWidth_, n * TDimPivotPanel::kHeight);
    } else {
        // Side by side, as high as the strip: the 23-pixel filter panel
        // shows only the name line.
        const int h = std::max(1, InnerRect().height());
        for (int i = 0; i < n; ++i)
            buttons_[size_t(i)]->setGeometry(i * buttonWidth_, 0, buttonWidth_, h);
        strip_->resize(n * buttonWidth_, h);
    }
}

void TPivotPanel::resizeEvent(QResizeEvent* event) {
    TxhPanel::resizeEvent(event);
    // The scroller fills the area inside the bevels.
    scroller_->setGeometry(InnerRect());
    ArrangeButtons();
}

void TPivotPanel::SetButtonWidth(int width) {
    buttonWidth_ = width;
    ArrangeButtons();
}

// The strip is painted with the panel colour too, because it covers the panel's inner area.
void TPivotPanel::SetPanelColor(const QColor& color) {
    SetColor(color);
    QPalette pal = strip_->palette();
    pal.setColor(QPalette::Window, color);
    strip_->setPalette(pal);
    for (TDimPivotPanel* b : buttons_)
        b->update();
}

void TPivotPanel::SetButtonColor(const QColor& color) {
    dimColor_ = color;
    for (TDimPivotPanel* b : buttons_)
        b->SetColor(color);
}

void TPivotPanel::SetButtonsXP(bool on) {
    buttonsXP_ = on;
    for (TDimPivotPanel* b : buttons_)
        b->SetXPStyle(on);
}

void TPivotPanel::SetPanelFont(const QFont& font) {
    buttonFont_ = font;
    setFont(font);
    for (TDimPivotPanel* b : buttons_)
        b->setFont(font);
}

void TPivotPanel::RefreshButtons() {
    for (TDimPivotPanel* b : buttons_)
        b->RefreshSort();
}

// Disabling the scroller also disables its scroll bars.
void TPivotPanel::EnableButtons(bool on) {
    scroller_->setEnabled(on);
    for (TDimPivotPanel* b : buttons_)
        b->setEnabled(on);
}

// Accepts only drags that come from this grid's own buttons.
bool TPivotPanel::acceptsDrag(const QMimeData* data) const {
    quintptr grid = 0;
    int group = 0, dimension = 0;
    return ReadDragData(data, grid, group, dimension) && grid == quintptr(grid_);
}

void TPivotPanel::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPivotPanel::dragMoveEvent(QDragMoveEvent* event) {
    if (acceptsDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TPivotPanel::dropEvent(QDropEvent* event) {
    quintptr grid = 0;
    int group = 0, dimension = 0;
    // A payload from another grid is refused here as well as on drag enter and drag move.
    if (!ReadDragData(event->mimeData(), grid, group, dimension) || grid != quintptr(grid_)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The command rebuilds the panels, which frees the dragged button: it
    // runs once the drag is over.
    const QPoint pos = event->position().toPoint();
    // The QPointer makes the queued call do nothing if the panel was destroyed before it runs.
    QPointer<TPivotPanel> self(this);
    QMetaObject::invokeMethod(
        this, [self, group, dimension, pos] {
            if (self)
                self->DropButton(group, dimension, pos);
        },
        Qt::QueuedConnection);
}

// Turns the dragged button's place and the drop point into axis positions and runs the matching
// move or swap. Each position is the coordinate divided by the button width (columns, filters) or
// the button height (rows), rounded by RoundHalfEven.
void TPivotPanel::DropButton(int sourceGroup, int dimension, const QPoint& pos) {
    if (!grid_->HierCube())
        return;
    const int target = group_;
    // Dropping a filter onto the filter panel never changes anything.
    if (sourceGroup == kAxisFilters && target == kAxisFilters)
        return;
    TPivotPanel* source = grid_->PanelOfGroup(sourceGroup);
    TDimPivotPanel* button = source ? source->ButtonOf(dimension) : nullptr;
    if (!button)
        return;
    // max keeps the divisor at 1 or more when the pivot width is 0.
    const double w = std::max(1, grid_->PivotWidth());
    auto across = [](int group) { return group == kAxisColumns || group == kAxisFilters; };
    int ps = across(sourceGroup) ? RoundHalfEven(button->x() / w) : RoundHalfEven(button->y() / double(TDimPivotPanel::kHeight));
    // The drop point in the strip's coordinates, so a scrolled strip counts.
    const QPoint at = strip_->mapFrom(this, pos);
    int pt = across(target) ? RoundHalfEven(at.x() / w) : RoundHalfEven(at.y() / double(TDimPivotPanel::kHeight));
    // Dimensions dropped onto the filter panel always go in at position 0.
    if (target == kAxisFilters)
        pt = 0;
    // Dropping a button back onto its own place is no change.
    if (sourceGroup == target && ps == pt)
        return;
    TGridInfo* model = grid_->GridInfo();
    GuardedCommand([&] {
        // A filter button's screen position is not used here. Its position is looked up in the
        // filter list by dimension, and nothing happens when the dimension is not found.
        if (sourceGroup == kAxisFilters) {
            const TIntegerArray* filters = model->FilterDimensions();
            ps = -1;
            for (int i = 0; filters && i < filters->Count(); ++i)
                if (filters->GetItem(i) == dimension)
                    ps = i;
            if (ps >= 0)
                grid_->MoveDimensionAt(kAxisFilters, target, ps, pt);
        } else if (sourceGroup != target) {
            grid_->MoveDimensionAt(sourceGroup, target, ps, pt);
        } else {
            // Within one axis the target is clamped to the last position, and the two dimensions
            // swap places rather than move.
            const TIntegerArray* axis = sourceGroup == kAxisRows ? model->RowDimensions() : model->ColumnDimensions();
            const int n = axis ? axis->Count() : 0;
            pt = std::min(pt, n - 1);
            if (pt != ps)
                grid_->SwapDimensionsAt(sourceGroup, sourceGroup, ps, pt);
        }
    });
}

// ---- dimension button ----------------------------------------------------------------

TDimPivotPanel::TDimPivotPanel(TPivotPanel* panel, TCustomHierCubeGrid* grid)
    : TxhPanel(panel->ButtonStrip()), panel_(panel), grid_(grid) {
    // Mouse tracking delivers move events without a pressed button, which the hover rectangles
    // need.
    setMouseTracking(true);
    SetColor(panel->DimColor());
    SetXPStyle(panel->ButtonsXP());
    setFont(panel->ButtonFont());
    setToolTip(QStringLiteral("Перетащите"));
    sortMenu_ = new QMenu(this);
    sortGroup_ = new QActionGroup(sortMenu_);
    // ExclusiveOptional allows at most one sort item to be checked, and also allows none.
    sortGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const char* caption : {"Соритовать по имени", "Сортировать по имени по убыв.", "Не сортировать"}) {
        QAction* item = sortMenu_->addAction(QString::fromUtf8(caption));
        item->setCheckable(true);
        sortGroup_->addAction(item);
    }
    dropDown_ = LoadResBitmap(QStringLiteral("DROPDOWN"));
}

// Filter buttons load their own pair of icons. The caption is the dimension's display name, or its
// name when the display name is empty; without a cube the caption stays as it was.
void TDimPivotPanel::Setup(int dimension, TDimensionState* state) {
    const bool filter = panel_->Group() == kAxisFilters;
    stateIcon_ = LoadResBitmap(filter ? QStringLiteral("DIMINACTIVE") : QStringLiteral("DIMACTIVE"));
    filteredIcon_ = LoadResBitmap(filter ? QStringLiteral("DIMINDRILL") : QStringLiteral("DIMDRILL"));
    DimIndex = dimension;
    DimState = state;
    Filtered = state && state->Filtered;
    if (THierCube* cube = grid_->HierCube()) {
        DimCaption = cube->GetDimensionDisplayName(dimension);
        if (DimCaption.isEmpty())
            DimCaption = cube->GetDimensionName(dimension);
    }
    RefreshSort();
}

// Menu item i is checked when SortType equals i + 1, so the item order must follow the sort type
// numbers; any other sort type leaves every item unchecked.
void TDimPivotPanel::RefreshSort() {
    if (!grid_->HierCube() || !DimState)
        return;
    SortCaption = GetDimSortCaption(DimState->SortType);
    const QList<QAction*> items = sortMenu_->actions();
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i + 1 == DimState->SortType);
    update();
}

// Applies the first checked item's sort type under GuardedCommand; when no item is checked,
// nothing is applied. The enter/leave pair keeps the button alive while the command may rebuild
// the panels, and the button refreshes only if it was not released meanwhile.
void TDimPivotPanel::SortMenuClosed() {
    enter();
    const QList<QAction*> items = sortMenu_->actions();
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->isChecked()) {
            GuardedCommand([&] { DimState->SetSortType(i + 1); });
            break;
        }
    }
    if (leave())
        RefreshSort();
}

// Without a registered dialog hook it reports an error and stops. The dialog runs between enter
// and leave, and a button released meanwhile returns without touching its state.
void TDimPivotPanel::OpenMembersDialog() {
    const auto& show = CubeGridDialogs().ShowMembersDialog;
    if (!show) {
        ShowGridError(QStringLiteral("Диалог членов измерения недоступен"));
        return;
    }
    enter();
    // The dialog is placed just below the caption line and given the button's width.
    GuardedCommand([&] { show(grid_, DimState, mapToGlobal(QPoint(0, 17)), width()); });
    if (!leave())
        return;
    Filtered = DimState && DimState->Filtered;
    update();
}

// Hides the button at once. Deletion waits while busy_ is above 0, and the last leave then
// schedules deleteLater.
void TDimPivotPanel::Release() {
    released_ = true;
    hide();
    if (busy_ == 0)
        delete this;
}

// Returns true only while the button is still in use. False means it was released, and the caller
// must not touch it again.
bool TDimPivotPanel::leave() {
    if (--busy_ == 0 && released_) {
        deleteLater();
        return false;
    }
    return !released_;
}

// The icon shows whether the dimension is filtered. The top line is the bold caption, centred; the
// second line is the sort caption, cut at the right.
void TDimPivotPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintPanel(p);
    const int w = width();
    p.drawPixmap(2, 2, Filtered ? filteredIcon_ : stateIcon_);
    p.drawPixmap(w - 18, 3, dropDown_);
    p.drawPixmap(w - 18, 21, dropDown_);
    QFont bold = font();
    bold.setBold(true);
    // The height of a line of the font (a "W" with its leading).
    const int h = QFontMetrics(bold).height();
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(bold);
    DrawCentredLine(p, RectLtrb(19, 2, w - 18, 2 + h), DimCaption);
    p.setFont(font());
    const QRect sortLine = RectLtrb(5, 20, w - 18, 20 + h);
    p.drawText(sortLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetrics(p.font()).elidedText(SortCaption, Qt::ElideRight, sortLine.width()));
    DrawHotRect(p, HotRect);
}

void TDimPivotPanel::setHotRect(const QRect& r) {
    if (r == HotRect)
        return;
    HotRect = r;
    update();
}

// A press on either drop-down area does not arm a drag, so clicking one of them only acts on
// release.
void TDimPivotPanel::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    pressed_ = event->button() == Qt::LeftButton && !SortDrop().contains(pos) && !FilterDrop().contains(pos);
    pressPos_ = pos;
}

void TDimPivotPanel::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // After an armed left press, moving the start-drag distance starts one drag; pressed_ is
    // cleared so the drag does not start again.
    if (pressed_ && (event->buttons() & Qt::LeftButton)) {
        if ((pos - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
            pressed_ = false;
            startDrag();
        }
        return;
    }
    if (!grid_->HierCube())
        return;
    const int w = width();
    const QString sortHint = QStringLiteral("Щелкните по заголовку колонки для сортировки по значению");
    // The hover rectangles enclose the two text lines that paintEvent draws at y 2 and y 20.
    if (RectLtrb(4, 2, w - 5, 17).contains(pos)) {
        setHotRect(RectLtrb(3, 1, w - 3, 18));
        setToolTip(sortHint);
    } else if (RectLtrb(4, 20, w - 5, 35).contains(pos)) {
        setHotRect(RectLtrb(3, 19, w - 3, 36));
        setToolTip(sortHint);
    } else {
        setHotRect(QRect());
        setToolTip(QStringLiteral("Перетащите"));
    }
}

void TDimPivotPanel::leaveEvent(QEvent* event) {
    TxhPanel::leaveEvent(event);
    setHotRect(QRect());
}

// Handles only left clicks while there is a cube: the filter drop-down opens the members dialog,
// and the sort drop-down runs the sort menu modally.
void TDimPivotPanel::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    if (event->button() != Qt::LeftButton || !grid_->HierCube())
        return;
    const QPoint pos = event->position().toPoint();
    if (FilterDrop().contains(pos)) {
        OpenMembersDialog();
    } else if (SortDrop().contains(pos)) {
        enter();
        sortMenu_->exec(QCursor::pos());
        HotRect = QRect();
        update();
        // SortMenuClosed runs only if the button survived the menu.
        if (leave())
            SortMenuClosed();
    }
}

// exec blocks until the drag ends. The drop itself is queued, so the panels are rebuilt only after
// this returns, and leave decides whether the button still exists to be enabled again.
void TDimPivotPanel::startDrag() {
    enter();
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDimensionMimeType), DragData(grid_, panel_->Group(), DimIndex));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(grab());
    drag->setHotSpot(QPoint(width() / 2, height() / 2));
    // The buttons step aside so that the panels themselves take the drop.
    setEnabled(false);
    grid_->EnableDimButtons(false);
    drag->exec(Qt::MoveAction);
    grid_->EnableDimButtons(true);
    if (leave())
        setEnabled(true);
}

// ---- facts panel ---------------------------------------------------------------------

TAggPanel::TAggPanel(TCustomHierCubeGrid* grid, QWidget* parent) : TxhPanel(parent), grid_(grid) {
    SetBevelOuter(bvNone);
    SetBevelInner(bvLowered);
    setMouseTracking(true);
    icon_ = LoadResBitmap(QStringLiteral("AGGREGATIONS"));
    dropDown_ = LoadResBitmap(QStringLiteral("DROPDOWN"));
}

// The upper line shows the current view name, or "<Нет>" when it is blank; the lower line shows
// the facts caption beside the icon.
void TAggPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintPanel(p);
    const int w = width();
    p.drawPixmap(4, 22, icon_);
    p.drawPixmap(w - 18, 24, dropDown_);
    p.drawPixmap(w - 36, 5, dropDown_);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(palette().color(QPalette::WindowText));
    DrawCentredLine(p, RectLtrb(23, 23, w - 19, 39), QStringLiteral("Настройка фактов"));
    const QString view = grid_->CurrentViewName.trimmed();
    p.drawText(RectLtrb(3, 4, w - 37, 20), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs,
               view.isEmpty() ? QStringLiteral("<Нет>") : view);
    DrawHotRect(p, HotRect);
}

void TAggPanel::setHotRect(const QRect& r) {
    if (r == HotRect)
        return;
    HotRect = r;
    update();
}

// Hover works only while the model is active, the same condition the click handler checks.
void TAggPanel::mouseMoveEvent(QMouseEvent* event) {
    if (!grid_->GridInfo()->IsActive())
        return;
    const QPoint pos = event->position().toPoint();
    const int w = width();
    if (RectLtrb(4, 23, w - 5, 38).contains(pos))
        setHotRect(RectLtrb(2, 22, w - 3, 39));
    else if (RectLtrb(4, 4, w - 23, 19).contains(pos))
        setHotRect(RectLtrb(2, 3, w - 21, 20));
    else
        setHotRect(QRect());
}

void TAggPanel::leaveEvent(QEvent* event) {
    TxhPanel::leaveEvent(event);
    setHotRect(QRect());
}

// A missing facts dialog hook is reported as an error instead of opening the dialog.
void TAggPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !grid_->GridInfo()->IsActive())
        return;
    const QPoint pos = event->position().toPoint();
    if (FactsDrop().contains(pos)) {
        const auto& show = CubeGridDialogs().ShowFactsDialog;
        if (!show) {
            ShowGridError(QStringLiteral("Диалог настройки фактов недоступен"));
            return;
        }
        // The dialog opens just below the facts line.
        GuardedCommand([&] { show(grid_, mapToGlobal(QPoint(0, 38))); });
    } else if (ViewsDrop().contains(pos)) {
        // Without saved views there is nothing to choose: an empty menu
        // would still open (a few pixels large) and take the next click.
        if (!grid_->ViewsMenu()->isEmpty())
            grid_->ViewsMenu()->exec(QCursor::pos());
        setHotRect(QRect());
    }
}

}  // namespace tamsel::olap
