// The mouse in the drawing grid: clicks on expand and level buttons and on
// sub-function headers, context menus by zone, the hot button, the colour
// hint after the mouse rests on a data cell, selection and column sizing.
//
// Model commands rebuild the label trees and the header tree, so no node
// pointer is used after a command; the context menu's node slots are
// cleared at every notification of the model.
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"
#include "olap/grid/griderrors.h"
#include "olap/grid/internalgrid.h"
#include "olap/grid/xpcontrols.h"

#include <QMouseEvent>
#include <exception>

namespace tamsel::olap {

// ---- mouse down and up ------------------------------------------------------------

int TInternalGrid::sizingColumnAt(const QPoint& pos) const {
    // Sizing starts only from the fixed header rows (above fixedHeight()), only when hgColSizing
    // is set, and never at the left border.
    if (!(gridOptions_ & hgColSizing) || pos.x() <= 0 || pos.y() >= fixedHeight())
        return -1;
    const std::vector<int> xs = columnEdges();
    // Columns between fixedCols_ and leftCol_ have scrolled out, so their edges are skipped.
    for (int c = 0; c < ColCount(); ++c) {
        if (c >= fixedCols_ && c < leftCol_)
            continue;
        // The edge is the grid line at the column's right end. The last fixed column ends at
        // fixedWidth(), not at its xs entry. Example: xs[c+1] = 120 and gridLineWidth_ = 1 give an
        // edge of 119, so a press at any x from 116 to 122 grabs column c.
        const int edge = (c + 1 == fixedCols_ ? fixedWidth() : xs[size_t(c) + 1]) - gridLineWidth_;
        // The walk stops at the first edge lying more than the 3-pixel tolerance past the
        // viewport.
        if (edge > viewport()->width() + 3)
            break;
        // When two edges are within 3 pixels of the press, the leftmost column wins.
        if (std::abs(pos.x() - edge) <= 3)
            return c;
    }
    return -1;
}

void TInternalGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The hook sees every press before the grid acts, including presses that start sizing or
    // change the current cell.
    if (OnInternalGridMouseDown)
        OnInternalGridMouseDown(this, event->button(), event->modifiers(), pos.x(), pos.y());
    // Taking focus here lets drawDataCell show the focus frame, which it draws only while the grid
    // has focus.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const int sizing = sizingColumnAt(pos);
        // A press on a column edge does nothing else: mouseMoveEvent moves sizingPos_ and
        // mouseReleaseEvent applies the width.
        if (sizing >= 0) {
            state_ = gsColSizing;
            sizingCol_ = sizing;
            sizingPos_ = pos.x();
            viewport()->update();
            return;
        }
        const QPoint cell = MouseCoord(pos);
        // Only scrolling cells become current. Shift extends the selection, and gsSelecting lets
        // mouseMoveEvent drag it.
        if (cell.x() >= fixedCols_ && cell.y() >= fixedRows_) {
            SetCurrentCell(cell.x(), cell.y(), event->modifiers() & Qt::ShiftModifier);
            state_ = gsSelecting;
        }
    }
    // A left press on a scrolling cell has just left gsNormal, so it runs no zone action. Zone
    // actions also need a shown view.
    if (state_ != gsNormal || !viewShown_)
        return;
    const int zone = ZoneAt(pos);
    // Any button other than the right one, including the left button on fixed cells, goes to
    // clickAction.
    if (event->button() == Qt::RightButton)
        contextMenu(zone, pos);
    else
        clickAction(zone, pos);
}

void TInternalGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (OnInternalGridMouseUp)
        OnInternalGridMouseUp(this, event->button(), event->modifiers(), pos.x(), pos.y());
    // The width runs from the column's left edge to the last drag position. Example:
    // xs[sizingCol_] = 200 and sizingPos_ = 260 give 60. Widths of 1 or less leave the column
    // unchanged.
    if (state_ == gsColSizing) {
        const std::vector<int> xs = columnEdges();
        const int width = sizingPos_ - xs[size_t(sizingCol_)];
        // state_ is reset before the repaint so paintView no longer draws the dotted drag line.
        state_ = gsNormal;
        if (width > 1)
            SetColWidth(sizingCol_, width);
        viewport()->update();
        return;
    }
    // Any other release ends selecting.
    state_ = gsNormal;
}

// ---- clicks ---------------------------------------------------------------------

void TInternalGrid::clickAction(int zone, const QPoint& pos) {
    const int x = pos.x(), y = pos.y();
    switch (zone) {
    // Captions act only when the press hits one of the node's buttons, not the caption text.
    case czRowCaptions:
    case czColumnCaptions: {
        TGridButton* button = nullptr;
        TCaptionNode* node = FindCaptionNodeAt(
            zone == czRowCaptions ? &model_->RowCaptions() : &model_->ColumnCaptions(), x, y, button);
        if (!node || !button)
            return;
        // Which button was hit is found by comparing pointers with the node's two buttons. A hit
        // on neither runs no command.
        const bool next = button == node->NextLevelButton.get();
        LockPaint();
        GuardedCommand([&] {
            if (next)
                model_->ShowNextLevel(node);
            else if (button == node->HideLevelButton.get())
                model_->HideLevel(node);
        });
        UnlockPaint();
        break;
    }
    // Any button hit on a label toggles it. The flag tells the model whether the label belongs to
    // the column axis.
    case czRowLabels:
    case czColumnLabels: {
        TGridButton* button = nullptr;
        TLabelNode* node = FindLabelNodeAt(zone == czRowLabels ? model_->RowLabels() : model_->ColumnLabels(), x, y, button);
        if (!node || !button)
            return;
        LockPaint();
        GuardedCommand([&] { model_->ToggleLabelNode(node, zone == czColumnLabels); });
        UnlockPaint();
        break;
    }
    // Only sub-function headers sort. Fact and function headers ignore the left click.
    case czSubFunctionHeaders: {
        const TSubLevelNode* header = FindSubLevelNodeAt(&model_->ColumnHeaders(), x, y);
        if (!header || header->Kind != slSubFunction)
            return;
        TValueSortData& sort = model_->ValueSort();
        // A click on the column already sorted by steps Direction through three values, wrapping
        // from 2 back to 0. A click on any other column starts it at sdAscending.
        if (sort.SamePath(header->ColumnLabel) && sort.Fact == header->Fact && sort.Function == header->Function &&
            sort.SubFunction == header->SubFunction) {
            sort.Direction = quint8((sort.Direction + 1) % 3);
        } else {
            sort.SetPath(header->ColumnLabel);
            sort.Fact = header->Fact;
            sort.Function = header->Function;
            sort.SubFunction = header->SubFunction;
            sort.Direction = sdAscending;
        }
        GuardedCommand([&] { model_->ApplyValueSort(); });
        break;
    }
    default:
        break;
    }
}

// ---- context menus ------------------------------------------------------------------

void TInternalGrid::contextMenu(int zone, const QPoint& pos) {
    // Each popup starts with empty node slots, so QuickMenuAction acts only on the node found for
    // this zone. Tags: 1 and 2 for captions, 3 and 4 for expand and collapse, 5 for hiding members
    // below, 100000 plus a function index, 200000 plus a sub-function index, and -1 for the
    // separator.
    TQuickMenu& menu = *quickMenu_;
    menu.Clear();
    menu.CaptionNode = nullptr;
    menu.LabelNode = nullptr;
    menu.HeaderNode = nullptr;
    menu.IsColumn = false;
    const int x = pos.x(), y = pos.y();
    switch (zone) {
    case czNone:
    case czRowCaptions:
    case czColumnCaptions: {
        // czNone shares the caption case only to add nothing, so no menu pops up.
        if (zone == czNone)
            break;
        TGridButton* button = nullptr;
        TCaptionNode* node = FindCaptionNodeAt(
            zone == czRowCaptions ? &model_->RowCaptions() : &model_->ColumnCaptions(), x, y, button);
        // Unlike clickAction, the menu needs only the node, not a button hit. Its items follow
        // what the node allows.
        if (!node)
            break;
        menu.CaptionNode = node;
        if (node->CanShowNextLevel)
            menu.AddItem(QStringLiteral("Показать  следующий уровень иерархий"), 2, 1);
        if (node->CanHideLevel)
            menu.AddItem(QStringLiteral("Скрыть текущий уровень иерархий"), 2, 2);
        break;
    }
    case czRowLabels:
    case czColumnLabels: {
        TGridButton* button = nullptr;
        TLabelNode* node = FindLabelNodeAt(zone == czRowLabels ? model_->RowLabels() : model_->ColumnLabels(), x, y, button);
        if (!node)
            return;
        menu.LabelNode = node;
        menu.IsColumn = zone == czColumnLabels;
        if (node->Expandable)
            menu.AddItem(node->Expanded ? QStringLiteral("Свернуть узел") : QStringLiteral("Развернуть узел"), 2,
                         node->Expanded ? 4 : 3);
        // target is only tested for existence. The hide item still acts on the node kept in
        // LabelNode.
        const TLabelNode* target = node->IsTotal() ? node->Parent : node;
        if (!target)
            return;  // a total without a parent gets no menu
        // The separator appears only when the expand or collapse item came before it.
        if (!menu.Items().isEmpty())
            menu.AddItem(QStringLiteral("-"), 2, -1);
        menu.AddItem(QStringLiteral("Скрыть всех членов измерения ниже"), 2, 5);
        break;
    }
    case czFactHeaders: {
        TSubLevelNode* header = FindSubLevelNodeAt(&model_->ColumnHeaders(), x, y);
        if (!header || header->Kind != slFact)
            break;
        TSummaryInfo* fact = model_->SummarySettings().GetItem(header->Fact);
        // User facts get no function menu.
        if (fact->IsUserFact())
            break;
        menu.HeaderNode = header;
        // Without statistic functions only the first three are offered. The tag carries the index
        // back: i = 2 gives 100002.
        const int n = UseStatisticFunctions() ? kFunctionCount : 3;
        for (int i = 0; i < n; ++i)
            menu.AddItem(GetFunctionCaption(i), fact->Function(i).Visible() ? 0 : 2, 100000 + i);
        break;
    }
    case czFunctionHeaders: {
        TSubLevelNode* header = FindSubLevelNodeAt(&model_->ColumnHeaders(), x, y);
        if (!header || header->Kind != slFunction)
            break;
        menu.HeaderNode = header;
        const TFunctionInfo& function = model_->SummarySettings().GetItem(header->Fact)->Function(header->Function);
        // Every sub-function of the header's function is offered, tagged 200000 plus its index.
        for (int i = 0; i < kSubFunctionCount; ++i)
            menu.AddItem(GetSubFunctionCaption(i), function.SubFunction(i).Visible ? 0 : 2, 200000 + i);
        break;
    }
    default:
        break;
    }
    // With no items added, no menu pops up.
    if (!menu.Items().isEmpty())
        menu.PopupAt(viewport(), x, y);
}

void TInternalGrid::QuickMenuAction(int tag) {
    // The slots are read into locals before the command runs, because the command can rebuild the
    // trees.
    TQuickMenu& menu = *quickMenu_;
    TCaptionNode* caption = menu.CaptionNode;
    TLabelNode* label = menu.LabelNode;
    TSubLevelNode* header = menu.HeaderNode;
    const bool isColumn = menu.IsColumn;
    GuardedCommand([&] {
        // Each branch checks its slot as well as the tag, so a tag whose node slot is empty does
        // nothing.
        if ((tag == 1 || tag == 2) && caption) {
            if (tag == 1)
                model_->ShowNextLevel(caption);
            else
                model_->HideLevel(caption);
        } else if ((tag == 3 || tag == 4) && label) {
            model_->ToggleLabelNode(label, isColumn);
        } else if (tag == 5 && label) {
            model_->HideMembersBelow(label, isColumn);
        } else if (tag >= 100000 && tag < 200000 && header) {
            TSummaryInfo* fact = model_->SummarySettings().GetItem(header->Fact);
            TFunctionInfo& function = fact->Function(tag - 100000);
            // The fact is made visible whichever way the function was toggled.
            function.SetVisible(!function.Visible());
            fact->SetVisible(true);
            model_->SummariesChanged(false);
        } else if (tag >= 200000 && header) {
            TSummaryInfo* fact = model_->SummarySettings().GetItem(header->Fact);
            TFunctionInfo& function = fact->Function(header->Function);
            TSubFunctionInfo& sub = function.SubFunction(tag - 200000);
            sub.Visible = !sub.Visible;
            function.SetVisible(true);
            model_->SummariesChanged(false);
        }
    });
}

// ---- mouse move, hot button, colour hint --------------------------------------------------

TGridButton* TInternalGrid::buttonAt(int zone, const QPoint& pos) const {
    TGridButton* button = nullptr;
    // Only caption and label zones have buttons. Every other zone gives null, which clears the hot
    // button.
    if (zone == czRowCaptions || zone == czColumnCaptions)
        FindCaptionNodeAt(zone == czRowCaptions ? &model_->RowCaptions() : &model_->ColumnCaptions(), pos.x(), pos.y(),
                          button);
    else if (zone == czRowLabels || zone == czColumnLabels)
        FindLabelNodeAt(zone == czRowLabels ? model_->RowLabels() : model_->ColumnLabels(), pos.x(), pos.y(), button);
    return button;
}

void TInternalGrid::hideHint() {
    // The repaint happens only when a hint was shown.
    if (!hintShown_)
        return;
    hintShown_ = false;
    viewport()->update();
}

void TInternalGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (OnInternalGridMouseMove)
        OnInternalGridMouseMove(this, event->modifiers(), pos.x(), pos.y());
    // While sizing, only the drag line follows the mouse. Selecting extends only while the left
    // button is held and only onto scrolling cells.
    if (state_ == gsColSizing) {
        sizingPos_ = pos.x();
        viewport()->update();
    } else if (state_ == gsSelecting && (event->buttons() & Qt::LeftButton)) {
        const QPoint cell = MouseCoord(pos);
        if (cell.x() >= fixedCols_ && cell.y() >= fixedRows_)
            SetCurrentCell(cell.x(), cell.y(), true);
    }
    // The split cursor shows while dragging and also over any edge sizingColumnAt would grab.
    viewport()->setCursor(state_ == gsColSizing || sizingColumnAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (!viewShown_)
        return;
    const QPoint global = event->globalPosition().toPoint();
    // The global position is packed as x*65536+y in 64 bits: (10, 20) gives 655380. The timer
    // restarts only when the pointer has moved, so HintTimerTick fires after it rests.
    const qint64 tag = qint64(global.x()) * 65536 + global.y();
    if (tag != hintTimerTag_) {
        hintTimer_->stop();
        hintTimer_->start();
        hintTimerTag_ = tag;
    }
    // While paint is locked the hint timer is still restarted, but zone and hot-button tracking
    // wait.
    if (paintLock_ > 0)
        return;
    const int zone = ZoneAt(pos);
    if (zone == czData) {
        QPoint cell = MouseCoord(pos);
        int col = cell.x(), row = cell.y();
        // mouseCell_ holds data coordinates, the same ones HintTimerTick and cellIdentity use.
        // Moving to another data cell hides the current hint until the next tick.
        CellToDataCoord(col, row);
        if (QPoint(col, row) != mouseCell_)
            hideHint();
        mouseCell_ = QPoint(col, row);
        mouseOverData_ = true;
    } else {
        mouseOverData_ = false;
    }
    trackHotButton(zone, pos);
}

void TInternalGrid::trackHotButton(int zone, const QPoint& pos) {
    TGridButton* button = buttonAt(zone, pos);
    // With the same button nothing is repainted. Otherwise the old button loses Hot before the new
    // one gains it.
    if (button == hotButton_)
        return;
    auto invalidate = [this](TGridButton* b) {
        // A button with an empty rectangle is not repainted. Otherwise only its own rectangle is.
        if (b && !b->Rect.IsEmpty())
            viewport()->update(QRect(QPoint(b->Rect.Left, b->Rect.Top), QPoint(b->Rect.Right, b->Rect.Bottom)));
    };
    if (hotButton_) {
        hotButton_->Hot = false;
        invalidate(hotButton_);
    }
    if (button) {
        button->Hot = true;
        invalidate(button);
    }
    hotButton_ = button;
}

void TInternalGrid::leaveEvent(QEvent* event) { QAbstractScrollArea::leaveEvent(event); }

void TInternalGrid::HintTimerTick() {
    // A hint is built once per resting cell. Because hintedCell_ equals mouseCell_ after a build,
    // later ticks on that cell return.
    if (!viewShown_ || !showColorHint_ || !mouseOverData_ || mouseCell_ == hintedCell_)
        return;
    hintedCell_ = mouseCell_;
    hintShown_ = true;
    // The identity is kept so that followColorHint can find the same cell after the layout
    // changes.
    hintedIdentity_ = cellIdentity(mouseCell_.x(), mouseCell_.y());
    GuardedCommand([&] { model_->BuildColorHint(mouseCell_.y(), mouseCell_.x()); });
    viewport()->update();
}

// ---- the colour hint across layouts ----------------------------------------------------

std::vector<std::pair<int, int>> TInternalGrid::labelIdentity(const TLabelNode* rowNode,
                                                              const TLabelNode* columnLabel) const {
    // Pairs each active dimension with the member at its position in the node's member list. The
    // member is -1 when the dimension has no position or the list is too short. Example:
    // ActiveDimensions {3, 5}, positions[3] = 0, positions[5] = 1 and members {42} give {(3, 42),
    // (5, -1)}.
    const std::vector<int>& members = model_->GetNodeMembers(rowNode, columnLabel);
    const std::vector<int>& positions = model_->ActivePositions();
    std::vector<std::pair<int, int>> out;
    for (const int dim : model_->ActiveDimensions()) {
        const int slot = dim >= 0 && size_t(dim) < positions.size() ? positions[size_t(dim)] : -1;
        out.emplace_back(dim, slot >= 0 && size_t(slot) < members.size() ? members[size_t(slot)] : -1);
    }
    return out;
}

TInternalGrid::TCellIdentity TInternalGrid::cellIdentity(int dataCol, int dataRow) const {
    TCellIdentity id;
    // A column with no data info gives an empty identity.
    if (!model_->GetDataColumnInfo(dataCol, id.Fact, id.Function, id.SubFunction))
        return TCellIdentity{};
    // Rows and columns are identified apart: the row side with no column label, the column side
    // with no row node.
    id.Row = labelIdentity(model_->GetRowNode(dataRow), nullptr);
    id.Column = labelIdentity(nullptr, model_->GetColumnNode(dataCol));
    return id;
}

// Expanding, collapsing, sorting or moving labels moves the cells: the
// cells the hint coloured by their old positions would now be others. The
// hinted cell is looked for by what it shows, rows and columns apart.
void TInternalGrid::followColorHint() {
    if (!hintShown_)
        return;
    QPoint found(-1, -1);
    if (model_ && model_->IsActive() && hintedIdentity_.Fact >= 0) {
        // The first row whose identity matches is taken.
        for (int row = 0; row < model_->GetDataRowCount() && found.y() < 0; ++row)
            if (labelIdentity(model_->GetRowNode(row), nullptr) == hintedIdentity_.Row)
                found.setY(row);
        // Columns are searched only once a row is found. A column must match the fact, function,
        // sub-function and label identity.
        for (int col = 0; col < model_->GetDataColCount() && found.x() < 0 && found.y() >= 0; ++col) {
            int fact = 0, function = 0, sub = 0;
            if (model_->GetDataColumnInfo(col, fact, function, sub) && fact == hintedIdentity_.Fact &&
                function == hintedIdentity_.Function && sub == hintedIdentity_.SubFunction &&
                labelIdentity(nullptr, model_->GetColumnNode(col)) == hintedIdentity_.Column)
                found.setX(col);
        }
    }
    // When the cell is gone, the hint is dropped and the model is told with (-1, -1). hintedCell_
    // is moved away from any data cell, so the next tick can hint the cell under the mouse again.
    if (found.x() < 0 || found.y() < 0) {
        hintShown_ = false;
        hintedCell_ = QPoint(-9, -9);
        hintedIdentity_ = TCellIdentity{};
        GuardedCommand([&] { model_->BuildColorHint(-1, -1); });
        return;
    }
    // hintedCell_ follows the cell to its new place, so a mouse still resting there does not
    // rebuild the hint.
    hintedCell_ = found;
    GuardedCommand([&] { model_->BuildColorHint(found.y(), found.x()); });
}

}  // namespace tamsel::olap
