/*
 * Builds the ordered-choice frame: a list with a vertical tool bar, four actions shared by the
 * tool bar, the pop-up menu and the keys, and the multiple-choice picker, made once and kept for
 * the frame's life. Every change of the value touches ids_ and the list's entries together
 * (SetValues, AppendValue, Exchange, RemoveAt), and then UpdateActions recomputes what may be
 * done. The list's key and focus events reach the frame through eventFilter, and the drops it
 * takes reach it through MoveEntry. While nothing is chosen the list may still hold one EmptyText
 * entry, so the list's row count is not the number of chosen values.
 */
#include "workbench/mxselectorder.h"

#include "data/messagebox.h"
#include "data/registry.h"
#include "data/sqlobjectexec.h"
#include "data/toolbarutils.h"
#include "platform/dataset/dataset.h"
#include "workbench/mxdbtree.h"
#include "workbench/pickerutils.h"
#include "workbench/selectlistfm.h"

#include <QAction>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QToolBar>

namespace tamsel::workbench {

namespace {

// The frame's list: an entry dragged onto another entry moves there (the
// frame moves it in its ids as well); every drag over the list is welcome.
class TOrderListBox : public QListWidget {
public:
    // Single selection makes the dragged entry the frame's selected one, which dropEvent takes as
    // the place to move from.
    TOrderListBox(TMxSelectMoreOrder* frame) : QListWidget(frame), frame_(frame) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::CopyAction);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override {
        // A copy, so the view never removes the dragged entry itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // Drops from other widgets, or onto a read-only frame, are accepted but change nothing.
        if (event->source() != this || frame_->ReadOnly())
            return;
        // A drop below the last entry hits no item, so the row is -1 and MoveEntry ignores it.
        const int target = indexAt(event->position().toPoint()).row();
        const int selected = frame_->SelectedIndex();
        RunGuarded([&] { frame_->MoveEntry(selected, target); });
    }

private:
    TMxSelectMoreOrder* frame_;
};

} // namespace

TMxSelectMoreOrder::TMxSelectMoreOrder(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("MxSelectMoreOrder"));
    resize(207, 106);
    Selecta = data::NewAction(this, "Selecta", QStringLiteral("Вызов справочника (F2)"));
    DeleteA = data::NewAction(this, "DeleteA", QStringLiteral("Удалить (Del)"));
    MoveUpA = data::NewAction(this, "MoveUpA", QStringLiteral("Переместить Вверх (Ctrl+Up)"));
    MoveDownA = data::NewAction(this, "MoveDownA", QStringLiteral("Переместить Вниз (Ctrl+Down)"));
    Selecta->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    DeleteA->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    MoveUpA->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    MoveDownA->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    // The list is given to SetActionHints below.
    ActionList1 = {Selecta, DeleteA, MoveUpA, MoveDownA};
    ConnectGuarded(Selecta, this, [this] { SelectaExecute(); });
    ConnectGuarded(DeleteA, this, [this] { DeleteAExecute(); });
    ConnectGuarded(MoveUpA, this, [this] { MoveUpAExecute(); });
    ConnectGuarded(MoveDownA, this, [this] { MoveDownAExecute(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ListBox1 = new TOrderListBox(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // Keys and focus changes of the list go through eventFilter before the list sees them.
    ListBox1->installEventFilter(this);
    layout->addWidget(ListBox1, 1);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setOrientation(Qt::Vertical);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setFixedWidth(29);
    data::AddActionGroups(ToolBar1, {{Selecta, DeleteA}, {MoveUpA, MoveDownA}});
    layout->addWidget(ToolBar1);
    data::SetPopupMenu(ListBox1, {{Selecta, DeleteA}, {MoveUpA, MoveDownA}});
    // Focusing the frame focuses the list, so the list's focus-in handling (FrameEnter) runs.
    setFocusProxy(ListBox1);
    // A change of the current row can change which actions apply.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int) { UpdateActions(); });

    data::SetActionHints(ActionList1);
    data::SetupToolBar(ToolBar1, false, true);
    // Tight buttons, so all four fit beside a list of a few lines.
    ToolBar1->setStyleSheet(ToolBar1->styleSheet() +
                            QStringLiteral(" QToolBar { spacing: 0px; padding: 0px; } QToolButton { padding: 1px; }"));
    // UpdateActions does not touch form_, so it can run before the picker exists.
    UpdateActions();
    form_ = new TMxSelectMoreFm(this);
    form_->setObjectName(QStringLiteral("_Spr"));
    SQLChanged();
}

// The callbacks are dropped first, so nothing raised while the picker and the SQL object go can
// reach the owner.
TMxSelectMoreOrder::~TMxSelectMoreOrder() {
    OnChangeValue = nullptr;
    OnBeforeDelete = nullptr;
    OnBeforeSelect = nullptr;
    delete form_;
    sql_.Release();
}

// ---------------------------------------------------------------------------
// Values

QStringList TMxSelectMoreOrder::Names() const {
    QStringList names;
    // While nothing is chosen the list may hold the EmptyText entry; returning no names keeps that
    // entry out of the value.
    if (ids_.isEmpty())
        return names;
    for (int i = 0; i < ListBox1->count(); ++i)
        names.append(ListBox1->item(i)->text());
    return names;
}

void TMxSelectMoreOrder::SetValues(const QStringList& ids, const QStringList& names) {
    // The check runs before anything changes, so a refused call leaves the frame as it was.
    if (ids.size() != names.size())
        throw data::EDataError(
            QStringLiteral("%1 ids and %2 names were given: each chosen id needs its name").arg(ids.size()).arg(names.size()));
    // Unlike ClearValues this neither runs OnChangeValue nor sets emptyShown_, so EmptyText shows
    // only if it has been shown before.
    if (ids.isEmpty()) {
        ids_.clear();
        ShowEmpty();
        UpdateActions();
        return;
    }
    ListBox1->clear();
    ids_ = ids;
    ListBox1->addItems(names);
    UpdateActions();
}

void TMxSelectMoreOrder::AppendValue(const QString& id, const QString& name) {
    // Only while nothing is chosen can the list hold a non-value entry. Nothing is checked here
    // and no change is notified.
    if (ids_.isEmpty())
        ListBox1->clear(); // the EmptyText entry goes
    ids_.append(id);
    ListBox1->addItem(name);
    UpdateActions();
}

void TMxSelectMoreOrder::ShowEmpty() {
    ListBox1->clear();
    // emptyShown_ stays false until the first ClearValues, so a new frame shows an empty list.
    if (emptyShown_)
        ListBox1->addItem(emptyText_);
}

void TMxSelectMoreOrder::ClearValues() {
    ids_.clear();
    emptyShown_ = true;
    ShowEmpty();
    // With the focus, row 0 (the EmptyText entry) is selected and remembered. Without it, the list
    // has no selection.
    if (ListBox1->hasFocus()) {
        SelectRow(0);
        remembered_ = 0;
    } else {
        SelectRow(-1);
    }
    UpdateActions();
    // The change is notified even when nothing was chosen before.
    NotifyChange();
}

QString TMxSelectMoreOrder::IdsText() const { return CommaTextOf(ids_); }

void TMxSelectMoreOrder::SetIdsText(const QString& text) {
    // A name is found by the id's place in the old ids. For example, old ids 1,2 with names A,B
    // and the text "2,5" give the names B and 5. For a repeated id the first match wins. Going
    // through SetValues means no OnChangeValue runs.
    const QStringList ids = ItemsOfCommaText(text);
    const QStringList oldIds = ids_;
    const QStringList oldNames = Names();
    QStringList names;
    for (const QString& id : ids) {
        const qsizetype at = oldIds.indexOf(id);
        names.append(at >= 0 ? oldNames.at(at) : id);
    }
    SetValues(ids, names);
}

QString TMxSelectMoreOrder::ShownText() const {
    // While nothing is chosen this is the EmptyText entry, or nothing.
    QStringList entries;
    for (int i = 0; i < ListBox1->count(); ++i)
        entries.append(ListBox1->item(i)->text());
    return CommaTextOf(entries);
}

void TMxSelectMoreOrder::SetShownText(const QString& text) {
    const QStringList names = ItemsOfCommaText(text);
    // Only the texts change: ids_ and the selection stay, and no change is notified.
    if (names.size() != ids_.size())
        throw data::EDataError(QStringLiteral("The list cannot show %1 names for %2 chosen values")
                                   .arg(names.size())
                                   .arg(ids_.size()));
    for (int i = 0; i < names.size(); ++i)
        ListBox1->item(i)->setText(names.at(i));
}

int TMxSelectMoreOrder::SelectedIndex() const {
    const int row = ListBox1->currentRow();
    // The current row alone is not enough, since a row can be current without being selected.
    return row >= 0 && ListBox1->item(row)->isSelected() ? row : -1;
}

QString TMxSelectMoreOrder::SelectedId() const {
    const int row = SelectedIndex();
    // The bound check gives an empty id for the EmptyText entry at row 0 while ids_ is empty.
    return row >= 0 && row < ids_.size() ? ids_.at(row) : QString();
}

void TMxSelectMoreOrder::SelectRow(int row) {
    if (row >= 0 && row < ListBox1->count()) {
        ListBox1->setCurrentRow(row);
    } else {
        // Any row out of range, -1 included, leaves the list with neither a current row nor a
        // selection.
        ListBox1->setCurrentRow(-1);
        ListBox1->clearSelection();
    }
}

void TMxSelectMoreOrder::SetEmptyText(const QString& text) {
    emptyText_ = text;
    // Going through ClearValues also sets emptyShown_ and runs OnChangeValue.
    if (ids_.isEmpty())
        ClearValues();
}

void TMxSelectMoreOrder::SetReadOnly(bool on) {
    readOnly_ = on;
    UpdateActions();
}

void TMxSelectMoreOrder::NotifyChange() {
    if (OnChangeValue)
        OnChangeValue(this);
}

// ---------------------------------------------------------------------------
// Properties by name

void TMxSelectMoreOrder::SetPropValue(const QString& name, const QVariant& value) {
    const QString n = PropName(name);
    // Assumed found, and reset in the last branch when no name matched.
    PropFound = true;
    if (n == QLatin1String("WIDTH"))
        resize(PropInteger(value), height());
    else if (n == QLatin1String("HEIGHT"))
        resize(width(), PropInteger(value));
    else if (n == QLatin1String("EMPTYTEXT"))
        SetEmptyText(VarToStrOrEmpty(value));
    else if (n == QLatin1String("SQLINDEX"))
        ; // read only
    else if (n == QLatin1String("READONLY"))
        SetReadOnly(PropBoolean(value));
    else if (n == QLatin1String("ISEMPTY"))
        ClearValues();
    else
        PropFound = false;
}

// PropFound tells the caller whether an invalid QVariant is a value or an unknown name.
QVariant TMxSelectMoreOrder::GetPropValue(const QString& name) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == QLatin1String("WIDTH"))
        return width();
    if (n == QLatin1String("HEIGHT"))
        return height();
    if (n == QLatin1String("EMPTYTEXT"))
        return emptyText_;
    if (n == QLatin1String("SQLINDEX"))
        return SQLIndex();
    if (n == QLatin1String("READONLY"))
        return readOnly_;
    if (n == QLatin1String("ISEMPTY"))
        return IsEmpty();
    PropFound = false;
    return QVariant();
}

void TMxSelectMoreOrder::GetPropList(QStringList& list) const {
    list << QStringLiteral("Width=integer") << QStringLiteral("Height=integer") << QStringLiteral("EmptyText=string")
         << QStringLiteral("ReadOnly=boolean") << QStringLiteral("IsEmpty=boolean")
         << QStringLiteral("SQLIndex=integer");
}

// ---------------------------------------------------------------------------
// Actions

void TMxSelectMoreOrder::UpdateActions() {
    // For example, with three ids and row 2 selected, MoveDownA is off (2 < 2 fails) while MoveUpA
    // and DeleteA are on.
    const int selection = SelectedIndex();
    const bool chosen = !ids_.isEmpty();
    MoveDownA->setEnabled(!readOnly_ && chosen && selection >= 0 && selection < ids_.size() - 1);
    MoveUpA->setEnabled(!readOnly_ && chosen && selection > 0);
    DeleteA->setEnabled(!readOnly_ && chosen && selection >= 0);
    // The picker can be opened whatever is chosen or selected.
    Selecta->setEnabled(!readOnly_);
}

void TMxSelectMoreOrder::Exchange(int a, int b) {
    // The texts are swapped rather than the items, so the ids and names move together and the
    // selected row stays where it is. Both rows must exist.
    ids_.swapItemsAt(a, b);
    const QString text = ListBox1->item(a)->text();
    ListBox1->item(a)->setText(ListBox1->item(b)->text());
    ListBox1->item(b)->setText(text);
}

void TMxSelectMoreOrder::RemoveAt(int row) {
    ids_.removeAt(row);
    // takeItem hands the item over, so it is deleted here.
    delete ListBox1->takeItem(row);
}

void TMxSelectMoreOrder::DeleteAExecute() {
    const int selection = SelectedIndex();
    // Checked again because the method can be called directly, without the action's enabled state.
    if (readOnly_ || ids_.isEmpty() || selection < 0)
        return;
    bool allow = true;
    if (OnBeforeDelete) {
        // The callback may destroy the frame, so its survival is checked before this object is
        // touched again.
        QPointer<TMxSelectMoreOrder> self(this);
        OnBeforeDelete(this, allow);
        if (!self)
            return;
    }
    // The callback may have changed the values, so the selection is checked against ids_ once
    // more.
    if (!allow || selection >= ids_.size())
        return;
    RemoveAt(selection);
    // Removing the last value clears, which shows EmptyText and runs OnChangeValue (which may also
    // destroy the frame). Removing one of several values notifies nothing.
    if (ids_.isEmpty()) {
        QPointer<TMxSelectMoreOrder> self(this);
        ClearValues();
        if (!self)
            return;
    }
    // The entry before the removed one is selected. For example, removing row 2 of three selects
    // row 1, and removing row 0 selects the new row 0.
    SelectRow(std::max(selection - 1, 0));
    UpdateActions();
}

void TMxSelectMoreOrder::MoveUpAExecute() {
    const int selection = SelectedIndex();
    // For example, row 2 of four moves to row 1 and stays selected there.
    if (readOnly_ || ids_.isEmpty() || selection <= 0)
        return;
    Exchange(selection, selection - 1);
    SelectRow(selection - 1);
    NotifyChange();
}

void TMxSelectMoreOrder::MoveDownAExecute() {
    const int selection = SelectedIndex();
    if (readOnly_ || ids_.isEmpty() || selection < 0 || selection >= ids_.size() - 1)
        return;
    Exchange(selection, selection + 1);
    SelectRow(selection + 1);
    NotifyChange();
}

void TMxSelectMoreOrder::MoveEntry(int from, int to) {
    // Rows outside the chosen values, or a drop on the same row, change nothing.
    if (ids_.isEmpty() || from < 0 || to < 0 || from == to || from >= ids_.size() || to >= ids_.size())
        return;
    const int step = from < to ? 1 : -1;
    // Each step exchanges neighbours. For example, from 0 to 3 runs (0,1), (1,2), (2,3): the entry
    // ends at row 3 and rows 1 to 3 each move up one.
    for (int i = from; i != to; i += step)
        Exchange(i, i + step);
    SelectRow(to);
    NotifyChange();
}

void TMxSelectMoreOrder::SelectaExecute() {
    if (readOnly_)
        return;
    // The picker reads its rows from this frame's data set.
    form_->SetSourceDataSet(DataSet());
    form_->setObjectName(objectName() + QStringLiteral("_Spr"));
    // Only with a data set is the picker loaded, and it starts from the frame's own ids and names.
    if (DataSet()) {
        // Read again from its first row: a one-way query runs again.
        data::SQLRewind(SQLIndex());
        form_->ChosenIds = ids_;
        form_->ChosenNames = Names();
        form_->LoadNewAExecute();
    }
    form_->PrepareFirstShow();
    const QList<QAction*> tools = ToolBar1->actions();
    // The picker goes below the first tool button (that of Selecta), or below the tool bar when it
    // has no actions.
    PlaceBelowControl(form_, tools.isEmpty() ? ToolBar1 : ToolBar1->widgetForAction(tools.first()));
    // exec runs a nested event loop in which the frame may be destroyed.
    QPointer<TMxSelectMoreOrder> self(this);
    const int result = form_->exec();
    // Cancel, or a closed picker, changes nothing.
    if (!self || result != data::mrOk)
        return;
    bool allow = true;
    if (OnBeforeSelect) {
        OnBeforeSelect(this, allow);
        if (!self || !allow)
            return;
    }
    // Copies are taken only after the veto, which may itself have used the picker.
    const QStringList chosenIds = form_->ChosenIds;
    const QStringList chosenNames = form_->ChosenNames;
    // An empty choice clears, which notifies.
    if (chosenIds.isEmpty()) {
        ClearValues();
        return;
    }
    // Before the first value the list may hold the EmptyText entry.
    if (ids_.isEmpty())
        ListBox1->clear();
    // Values the picker no longer has go, one by one by their ids.
    QStringList gone;
    // The gone ids are gathered first, so removing them does not disturb the loop over ids_.
    for (const QString& id : std::as_const(ids_))
        if (!chosenIds.contains(id))
            gone.append(id);
    for (const QString& id : gone)
        RemoveAt(int(ids_.indexOf(id)));
    // Kept values keep their places (and take the picker's names); new ones
    // follow in the picker's order.
    for (int k = 0; k < chosenIds.size(); ++k) {
        const QString& id = chosenIds.at(k);
        const QString name = k < chosenNames.size() ? chosenNames.at(k) : id;
        const qsizetype at = ids_.indexOf(id);
        if (at < 0) {
            ids_.append(id);
            ListBox1->addItem(name);
        } else {
            ListBox1->item(int(at))->setText(name);
        }
        // Keeps a selection on row 0 when none is left.
        const int selection = SelectedIndex();
        if (selection < 0 || selection >= ListBox1->count())
            SelectRow(0);
    }
    UpdateActions();
    NotifyChange();
}

// ---------------------------------------------------------------------------
// Keys and focus

bool TMxSelectMoreOrder::eventFilter(QObject* watched, QEvent* event) {
    // Only the list's events are handled here.
    if (watched != ListBox1)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A read-only frame leaves every key to the list.
        if (readOnly_)
            break;
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        QAction* action = nullptr;
        // Del acts only without Ctrl, whereas F2 acts with any modifiers.
        if (key->key() == Qt::Key_Delete && !ctrl)
            action = DeleteA;
        else if (key->key() == Qt::Key_F2)
            action = Selecta;
        else if (ctrl && key->key() == Qt::Key_Down)
            action = MoveDownA;
        else if (ctrl && key->key() == Qt::Key_Up)
            action = MoveUpA;
        if (!action)
            break;
        // The selection may have changed without a currentRowChanged signal, so the enabled states
        // are brought up to date before they are tested.
        UpdateActions();
        if (action->isEnabled())
            action->trigger();
        // The key is consumed even when its action is off, so for example Ctrl+Up never reaches
        // the list as a move of its current row.
        return true;
    }
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Window activation and pop-up menus do not count as entering, so right-clicking for the
        // menu keeps the selection the menu's actions need.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            FrameEnter();
        break;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            FrameExit();
        break;
    }
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void TMxSelectMoreOrder::FrameEnter() {
    UpdateActions();
    // A selection that is still there is kept.
    if (SelectedIndex() >= 0)
        return;
    // remembered_ starts at 0, so the first focus selects the first entry whenever the list has
    // one. A remembered row that no longer exists is forgotten.
    if (remembered_ >= 0 && remembered_ < ListBox1->count())
        SelectRow(remembered_);
    else
        remembered_ = -1;
    UpdateActions();
}

void TMxSelectMoreOrder::FrameExit() {
    // Without a selection, DeleteA and the move actions are off until the frame has the focus
    // again.
    remembered_ = SelectedIndex();
    SelectRow(-1);
    UpdateActions();
}

} // namespace tamsel::workbench
