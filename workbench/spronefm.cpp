/*
 * Implements the picker window that shows a reference book's rows in a grid. The constructor
 * builds the toolbar, a filter line (ComboBox1 with Edit1), the grid and a status panel, then
 * wires the actions. SetSource attaches the owner's SQL object and SetFilterDefs fills the filter
 * choices. RefreshAExecute writes the chosen filter into the source's #FILTER macro, opens the
 * source and copies its rows into a temporary SQL object that the grid shows. Entering the grid
 * triggers that refresh while refreshImage_ is 6. MakeResultAExecute reads FieldId and FieldName
 * from the copy's current row. Both datasets are held through free notifications, which reset the
 * pointers if a dataset goes away first.
 */
#include "workbench/spronefm.h"

#include "data/datamd.h"
#include "data/messagebox.h"
#include "data/placement.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectcopy.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/param.h"
#include "platform/widgets/datasetgrid.h"
#include "workbench/gridhelper.h"
#include "workbench/mxdbtree.h"
#include "workbench/pickerutils.h"
#include "workbench/sqlfilter.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace tamsel::workbench {

namespace {

const QString WrongFilterText = QStringLiteral("Не верно заданы условия фильтра! Повторите ввод.");

// Whether a focus change came from another window (an activation, a box,
// a pop-up menu) rather than from a move inside this one.
bool FromOutside(Qt::FocusReason reason) {
    // Moving focus with Tab, a click or a shortcut counts as a move inside the window; only
    // activation and pop-up reasons count as outside.
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

} // namespace

TSprOneFm::TSprOneFm(QWidget* parent) : TPickerFm(parent) {
    setObjectName(QStringLiteral("SprOneFm"));
    setWindowTitle(QStringLiteral("Выберите значение"));

    using data::NewAction;
    SelectA = NewAction(this, "SelectA", QStringLiteral("Сохранить"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    ExitA = NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    LoadNewA = NewAction(this, "LoadNewA", QStringLiteral("Загрузить список и очистить значения"));
    RefreshA = NewAction(this, "RefreshA", QStringLiteral("Обновить список"), QKeySequence(Qt::Key_F10));
    MakeResultA = NewAction(this, "MakeResultA", QStringLiteral("Заполнение результатов выборки"));
    FirstA = NewAction(this, "FirstA", QStringLiteral("Перейти на первую строку"),
                       QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    LastA = NewAction(this, "LastA", QStringLiteral("Перейти на последнюю строку"),
                      QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    // LocateA has no text and appears in no menu; it goes only to GridHelper below.
    LocateA = NewAction(this, "LocateA", QString());
    ActionList1 = {SelectA, ExitA, LoadNewA, RefreshA, MakeResultA, FirstA, LastA, LocateA};
    SelectA->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    ExitA->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    FirstA->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    LastA->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    data::AddActionGroups(ToolBar1, {{SelectA}, {RefreshA}, {FirstA, LastA}, {ExitA}});
    ClientLayout()->addWidget(ToolBar1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* line = new QHBoxLayout(Panel1);
    line->setContentsMargins(4, 4, 4, 4);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(140);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    line->addWidget(ComboBox1);
    line->addWidget(Edit1, 1);
    ClientLayout()->addWidget(Panel1);

    DBGrid1 = new widgets::TDataSetGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter lets eventFilter catch plain Enter and focus-in on the grid.
    DBGrid1->installEventFilter(this);
    ClientLayout()->addWidget(DBGrid1, 1);
    data::SetPopupMenu(DBGrid1, {{SelectA}, {RefreshA}, {FirstA, LastA}, {ExitA}});

    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(120);
    StatusBar1->addPermanentWidget(StatusPanel1);
    GridHelper = new TGridHelper(DBGrid1, StatusPanel1, LocateA, this);

    ConnectGuarded(SelectA, this, [this] { SelectAExecute(); });
    ConnectGuarded(ExitA, this, [this] { ExitAExecute(); });
    ConnectGuarded(LoadNewA, this, [this] { LoadNewAExecute(); });
    ConnectGuarded(RefreshA, this, [this] { RefreshAExecute(); });
    ConnectGuarded(MakeResultA, this, [this] { MakeResultAExecute(); });
    ConnectGuarded(FirstA, this, [this] { FirstAExecute(); });
    ConnectGuarded(LastA, this, [this] { LastAExecute(); });
    connect(LocateA, &QAction::triggered, this, [this] {
        try {
            // Without a loaded copy there are no rows to search.
            if (copy_ && copy_->active())
                GridHelper->LocateTyped();
        } catch (...) {
            // A text the column cannot take finds nothing.
        }
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, SelectA, &QAction::trigger);
    connect(DBGrid1, &widgets::TDataSetGrid::currentRecordChanged, this, [this] {
        ShowRecordStatus();
        UpdateActions();
    });
    // A change of filter or of the typed text both mark a refresh as due through ComboBox1Change.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int) { ComboBox1Change(); });
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString&) { ComboBox1Change(); });

    data::SetActionHints(ActionList1);
    data::SetupToolBar(ToolBar1, false, true);
    // The combo is still empty here (index -1), so Edit1 starts read-only.
    ComboBox1Change();
    SetRefreshImage(6);
    UpdateActions();
    ShowRecordStatus();
    resize(520, 420);
}

TSprOneFm::~TSprOneFm() {
    // Widths are saved while the grid still has its columns. SetSource(-1) removes the source's
    // notification, so its lambda, which captures this, cannot run after destruction.
    data::SaveFormPlacement(this);
    data::SaveGridColumnWidths(this, DBGrid1);
    FreeCopy();
    SetSource(-1);
}

// ---------------------------------------------------------------------------
// Source, copy and definitions

void TSprOneFm::SetSource(int handle) {
    // The old source's notification is removed first, so freeing that dataset later cannot reset
    // the new source.
    if (source_)
        source_->removeFreeNotification(this);
    source_ = nullptr;
    sourceHandle_ = -1;
    // Without TDataMd no object is looked up, and the window stays without a source (handle -1).
    data::TSQLObject* object = data::TDataMd::Instance() ? data::SQLObjectOrNull(handle) : nullptr;
    if (!object)
        return;
    sourceHandle_ = handle;
    source_ = &object->DataSet;
    source_->addFreeNotification(this, [this](dataset::TDataSet*) {
        source_ = nullptr;
        sourceHandle_ = -1;
    });
}

void TSprOneFm::FreeCopy() {
    // The grid is detached before the dataset behind it goes away.
    DBGrid1->SetDataSet(nullptr);
    const int h = copyHandle_;
    // The notification is removed before FreeSQL, so freeing the copy here does not run its
    // lambda. The handle was saved at the line above because copyHandle_ is reset before the free.
    if (copy_)
        copy_->removeFreeNotification(this);
    copy_ = nullptr;
    copyHandle_ = -1;
    if (h >= 0 && data::TDataMd::Instance())
        data::FreeSQL(h);
    ShowRecordStatus();
}

void TSprOneFm::SetColumnDefs(const QString& text) {
    columnDefs_ = text;
    QList<widgets::TGridColumn> columns;
    // Pairs with an empty field are skipped. For example, "Code=ID,Name=" gives one column, ID,
    // titled Code.
    for (const QString& pair : ItemsOfCommaText(text)) {
        const QString title = data::NameValuePart(pair, false);
        const QString field = data::NameValuePart(pair, true).trimmed();
        if (!field.isEmpty())
            columns.append({field, title, -1});
    }
    DBGrid1->SetColumns(columns);
}

void TSprOneFm::SetFilterDefs(const QString& text) {
    filterPairs_.clear();
    ComboBox1->clear();
    filterDefs_ = text;
    // filterPairs_ and the combo items are appended together, so combo index i names
    // filterPairs_[i]; RefreshAExecute relies on this.
    for (const QString& pair : ItemsOfCommaText(text)) {
        filterPairs_.append(pair);
        ComboBox1->addItem(data::NameValuePart(pair, false));
        if (filterNumber_ < 0 && ComboBox1->count() == 1)
            ComboBox1->setCurrentIndex(0);
    }
    // A preset filter number is applied after all items exist.
    if (filterNumber_ >= 0)
        SelectFilter(filterNumber_);
}

void TSprOneFm::SelectFilter(int i) {
    // An out-of-range index is ignored. For example, 5 with three filters keeps the current
    // choice.
    if (i >= 0 && i < ComboBox1->count())
        ComboBox1->setCurrentIndex(i);
}

// ---------------------------------------------------------------------------
// Showing

void TSprOneFm::FirstShowSetUp() { data::LoadGridColumnWidths(this, DBGrid1); }

void TSprOneFm::showEvent(QShowEvent* event) {
    // Each showing resets these, so the first entry into the grid after showing may refresh again.
    Selected = false;
    enteredSinceShow_ = false;
    PrepareFirstShow();
    UpdateActions();
    TPickerFm::showEvent(event);
    // With the filter line visible, the edit gets the focus; the grid is entered later by Tab or a
    // click.
    if (!Panel1->isHidden()) {
        Edit1->setFocus();
    } else if (DBGrid1->hasFocus()) {
        // The grid kept the focus from the last showing (the window was
        // hidden before its deactivation came), so no focus event will say
        // that it is entered: it is entered once the window is up.
        QTimer::singleShot(0, this, [this] {
            // The check is repeated because the window may have closed, the focus moved, or a real
            // focus-in already entered the grid.
            if (isVisible() && DBGrid1->hasFocus() && !enteredSinceShow_)
                EnterGrid(Qt::ActiveWindowFocusReason);
        });
    }
}

void TSprOneFm::ShowRecordStatus() { SetStatusText(RecordText()); }

QString TSprOneFm::RecordText() const { return RecordCountText(DBGrid1); }

void TSprOneFm::SetRefreshImage(int image) {
    refreshImage_ = image;
    // 6 gets the reload icon; any other value gets the OK icon.
    RefreshA->setIcon(style()->standardIcon(image == 6 ? QStyle::SP_BrowserReload : QStyle::SP_DialogOkButton));
}

void TSprOneFm::ComboBox1Change() {
    SetRefreshImage(6);
    if (ComboBox1->currentIndex() >= 0) {
        Edit1->setReadOnly(false);
    } else {
        Edit1->setReadOnly(true);
        // Clearing fires textChanged, which calls back into this method; the second pass finds the
        // text empty and stops.
        if (!Edit1->text().isEmpty())
            Edit1->clear();
    }
}

void TSprOneFm::UpdateActions() {
    RefreshA->setEnabled(source_ != nullptr);
    // A closed source means its rows must be read again.
    if (source_ && !source_->active())
        SetRefreshImage(6);
    const dataset::TDataSet* ds = DBGrid1->DataSet();
    const bool rows = ds && ds->active() && ds->recordCount() > 0;
    // recNo counts from 1. With 5 rows at record 1, First is disabled and Last is enabled; at
    // record 5 it is the reverse.
    FirstA->setEnabled(rows && ds->recNo() > 1);
    LastA->setEnabled(rows && ds->recNo() < ds->recordCount());
}

// ---------------------------------------------------------------------------
// Actions

void TSprOneFm::LoadNewAExecute() {
    if (copy_ && copy_->active())
        return; // the rows of the last refresh stay
    // Without filters the panel is hidden, and RefreshAExecute then ignores the edit.
    if (filterPairs_.isEmpty()) {
        Panel1->hide();
        return;
    }
    Panel1->show();
    SetRefreshImage(6);
    if (filterNumber_ >= 0 && filterNumber_ < filterPairs_.size()) {
        SelectFilter(filterNumber_);
        // The typed text starts from the name chosen last time.
        Edit1->setText(VarToStrOrEmpty(ChosenName));
    }
}

void TSprOneFm::RefreshAExecute() {
    if (refreshing_)
        return;
    // The guard stops a nested refresh: setting the grid's focus below leads to EnterGrid, which
    // would trigger RefreshA again. The destructor clears the flag on every return and on
    // exceptions.
    refreshing_ = true;
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{refreshing_};

    GridHelper->ClearSort();
    FreeCopy();
    if (!source_) {
        SetRefreshImage(6);
        return;
    }
    // The source is closed so that SQLOpen below runs its text with the new #FILTER.
    if (source_->active())
        data::SQLClose(sourceHandle_);

    TFilterCondition condition;
    const QString typed = Edit1->text().trimmed();
    const int filter = ComboBox1->currentIndex();
    // The condition applies only with the line visible, a non-empty text and a valid choice;
    // otherwise its empty Sql clears #FILTER.
    if (!Panel1->isHidden() && !typed.isEmpty() && filter >= 0 && filter < filterPairs_.size())
        condition = BuildFilterCondition(data::NameValuePart(filterPairs_.at(filter), true), typed);
    data::PrepareMacro(sourceHandle_);
    // The macro is always set, so a filter from a previous refresh does not linger.
    data::SetMacroAsIs(sourceHandle_, QStringLiteral("FILTER"), condition.Sql);
    // The parameter is assigned only if the final SQL text actually contains it.
    if (condition.UsesParam &&
        dataset::ScanSQLParams(data::GetSQLText(sourceHandle_)).names.contains(FilterTextParam, Qt::CaseInsensitive))
        data::SetParamAs(sourceHandle_, FilterTextParam, typed, data::vAsString);

    auto fail = [this](const QString& text) {
        SetRefreshImage(6);
        data::ShowError(text);
        // The focus goes back to the edit so the user can correct the filter text.
        if (!Panel1->isHidden() && Edit1->isVisible() && Edit1->isEnabled())
            Edit1->setFocus();
    };
    try {
        data::SQLOpen(sourceHandle_);
    } catch (const std::exception& e) {
        // The condition is what the user changes: a failure with one applied
        // is most likely the filter's.
        fail(condition.Sql.trimmed().isEmpty() ? ExceptionText(e) : WrongFilterText + QLatin1Char(' ') + ExceptionText(e));
        return;
    }
    try {
        const int h = data::CopyToTempCreate(sourceHandle_, QString(), -1);
        if (h < 0)
            throw data::EDataError(QStringLiteral("No free SQL object for the rows of the reference book"));
        copyHandle_ = h;
        copy_ = &data::SQLObjectOf(h).DataSet;
        // If the copy is freed elsewhere, the grid is detached and a refresh is marked as due.
        copy_->addFreeNotification(this, [this](dataset::TDataSet*) {
            copy_ = nullptr;
            copyHandle_ = -1;
            DBGrid1->SetDataSet(nullptr);
            SetRefreshImage(6);
        });
    } catch (const std::exception& e) {
        // A copy that was partly set up is released before the error is shown.
        FreeCopy();
        fail(ExceptionText(e));
        return;
    }
    DBGrid1->SetDataSet(copy_);
    if (!columnsFitted_) {
        // The first rows size the columns; widths the user gave them before
        // (kept in the local ini file) win.
        columnsFitted_ = true;
        DBGrid1->resizeColumnsToContents();
        data::LoadGridColumnWidths(this, DBGrid1);
    }
    // With 3, later entries into the grid no longer refresh until the filter changes again.
    SetRefreshImage(3);
    FirstAExecute();
    if (isVisible())
        DBGrid1->setFocus();
    ShowRecordStatus();
    UpdateActions();
}

void TSprOneFm::MakeResultAExecute() {
    // Without loaded rows, nothing can be chosen, so both values are emptied.
    if (!copy_ || !copy_->active()) {
        ChosenId = QVariant();
        ChosenName = QVariant();
        return;
    }
    // Both fields first: a missing one changes neither value.
    const QVariant id = copy_->fieldByName(FieldId).value();
    const QVariant name = copy_->fieldByName(FieldName).value();
    ChosenId = id;
    ChosenName = name;
}

void TSprOneFm::FirstAExecute() {
    // The grid's current row is synced after the dataset moves.
    if (dataset::TDataSet* ds = DBGrid1->DataSet(); ds && ds->active()) {
        ds->first();
        DBGrid1->SyncFromDataSet();
    }
    UpdateActions();
}

void TSprOneFm::LastAExecute() {
    if (dataset::TDataSet* ds = DBGrid1->DataSet(); ds && ds->active()) {
        ds->last();
        DBGrid1->SyncFromDataSet();
    }
    UpdateActions();
}

// Moving into the grid loads the rows when a refresh is due; a return from
// another window (an error box) does not.
void TSprOneFm::EnterGrid(Qt::FocusReason reason) {
    UpdateActions();
    // With image 6, Tab into the grid refreshes. A return after an error box (outside, already
    // entered) does not. The first entry after showing refreshes even from outside. The flag is
    // set before the trigger so a nested focus-in sees it.
    if (refreshImage_ == 6 && (!FromOutside(reason) || !enteredSinceShow_)) {
        enteredSinceShow_ = true;
        RefreshA->trigger();
    }
    enteredSinceShow_ = true;
}

bool TSprOneFm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only plain Return or Enter selects and is consumed. Shift or Alt combinations reach
            // the grid, and Ctrl+Enter is already SelectA's shortcut.
            const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
            if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                SelectA->trigger();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // Focus-in is only observed, not consumed; it still goes on to the base filter.
            EnterGrid(static_cast<QFocusEvent*>(event)->reason());
        }
    }
    return TPickerFm::eventFilter(watched, event);
}

} // namespace tamsel::workbench
