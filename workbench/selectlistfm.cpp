/*
 * Builds the list picker windows: the base class creates the actions, tool bar, list and
 * type-ahead timer, fills one entry per dataset record in LoadNewAExecute, and keeps the selected
 * row and the actions' enabled states in step through SetCurrentIndex and UpdateActions. Key
 * presses reach the window through its event filter, which feeds printable characters to
 * TypeAhead, and Timer1's timeout clears the collected text. The single-choice subclass turns the
 * selection into ChosenId and ChosenName. The multiple-choice subclass adds check actions and
 * turns checked rows into ChosenIds and ChosenNames, which also decide the check marks of the next
 * load.
 */
#include "workbench/selectlistfm.h"

#include "data/messagebox.h"
#include "data/placement.h"
#include "data/toolbarutils.h"
#include "platform/dataset/dataset.h"
#include "workbench/mxdbtree.h"
#include "workbench/pickerutils.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tamsel::workbench {

namespace {

// The list of a picker: its own one-letter search is off, the window's
// type-ahead searches instead.
class TPickerList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Left empty so the list's own letter search never moves the row; only TypeAhead reacts to
    // typed characters, and the two cannot pull the selection in different directions.
    void keyboardSearch(const QString&) override {}
};

QIcon StyleIcon(QWidget* w, QStyle::StandardPixmap p) { return w->style()->standardIcon(p); }

} // namespace

TMxSelectListFm::TMxSelectListFm(QWidget* parent, bool checkMarks) : TPickerFm(parent), checkMarks_(checkMarks) {
    setObjectName(QStringLiteral("MxSelectListFm"));
    SelectA = data::NewAction(this, "SelectA", QStringLiteral("Сохранить"));
    ExitA = data::NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    LoadNewA = data::NewAction(this, "LoadNewA", QStringLiteral("Загрузить список и очистить значения"));
    RefreshA = data::NewAction(this, "RefreshA", QStringLiteral("Обновить список"), QKeySequence(Qt::Key_F10));
    MakeResultA = data::NewAction(this, "MakeResultA", QStringLiteral("Заполнение результатов выборки"));
    FirstA = data::NewAction(this, "FirstA", QStringLiteral("Перейти на первую строку"),
                             QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    LastA = data::NewAction(this, "LastA", QStringLiteral("Перейти на последнюю строку"),
                            QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    SelectA->setIcon(StyleIcon(this, QStyle::SP_DialogApplyButton));
    ExitA->setIcon(StyleIcon(this, QStyle::SP_DialogCloseButton));
    RefreshA->setIcon(StyleIcon(this, QStyle::SP_BrowserReload));
    FirstA->setIcon(StyleIcon(this, QStyle::SP_ArrowUp));
    LastA->setIcon(StyleIcon(this, QStyle::SP_ArrowDown));
    // SetUpBars passes this list to SetActionHints, so a subclass that adds actions must replace
    // it before calling SetUpBars, as TMxSelectMoreFm does.
    ActionList1 = {SelectA, ExitA, LoadNewA, RefreshA, MakeResultA, FirstA, LastA};
    ConnectGuarded(SelectA, this, [this] { SelectAExecute(); });
    ConnectGuarded(ExitA, this, [this] { ExitAExecute(); });
    ConnectGuarded(LoadNewA, this, [this] { LoadNewAExecute(); });
    ConnectGuarded(RefreshA, this, [this] { RefreshAExecute(); });
    ConnectGuarded(MakeResultA, this, [this] { MakeResultAExecute(); });
    ConnectGuarded(FirstA, this, [this] { FirstAExecute(); });
    ConnectGuarded(LastA, this, [this] { LastAExecute(); });

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ClientLayout()->addWidget(ToolBar1);
    CheckListBox1 = new TPickerList(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets eventFilter see the list's key presses before the list handles them.
    CheckListBox1->installEventFilter(this);
    ClientLayout()->addWidget(CheckListBox1, 1);
    connect(CheckListBox1, &QListWidget::currentRowChanged, this, [this](int) { UpdateActions(); });
    connect(CheckListBox1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem*) { SelectA->trigger(); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each key restarts the timer in TypeAhead, so a pause of more than 500 ms clears SearchText
    // and the next key starts a new search.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, [this] { SearchTimeout(); });
    resize(320, 420);
}

TMxSelectListFm::~TMxSelectListFm() {
    // Saves the window's placement, then detaches from the dataset so its free notification no
    // longer calls back into a destroyed window.
    data::SaveFormPlacement(this);
    SetSourceDataSet(nullptr);
}

void TMxSelectListFm::SetUpBars(const QList<QList<QAction*>>& toolGroups,
                                const QList<QList<QAction*>>& menuGroups) {
    data::AddActionGroups(ToolBar1, toolGroups);
    data::SetPopupMenu(CheckListBox1, menuGroups);
    data::SetActionHints(ActionList1);
    data::SetupToolBar(ToolBar1, false, true);
    // Gives the actions their first enabled states once the bars exist.
    UpdateActions();
}

void TMxSelectListFm::SetSourceDataSet(dataset::TDataSet* dataSet) {
    // The same dataset returns early, so the free notification is never registered twice; a new
    // one first unregisters from the old.
    if (dataSet == source_)
        return;
    if (source_)
        source_->removeFreeNotification(this);
    source_ = dataSet;
    if (source_)
        source_->addFreeNotification(this, [this](dataset::TDataSet*) { source_ = nullptr; });
}

int TMxSelectListFm::EntryCount() const { return CheckListBox1->count(); }

QVariant TMxSelectListFm::EntryId(int index) const {
    // Out-of-range indexes, such as the -1 that Selection gives for none, yield a Null id.
    return index >= 0 && index < ids_.size() ? ids_.at(index) : QVariant();
}

int TMxSelectListFm::Selection() const {
    const int row = CheckListBox1->currentRow();
    // A current row counts only while its item is also selected; a current row without a selection
    // gives -1.
    return row >= 0 && CheckListBox1->item(row)->isSelected() ? row : -1;
}

// With 5 entries, i = 3 selects row 3, i = 7 selects row 4, and i = 5 or i = -1 selects none. The
// stored index keeps the unclamped i, and LoadNewAExecute applies it again to the new list.
void TMxSelectListFm::SetCurrentIndex(int i) {
    const int count = EntryCount();
    if (i >= 0 && i < count)
        CheckListBox1->setCurrentRow(i);
    else if (i > count)
        CheckListBox1->setCurrentRow(count - 1);
    else
        CheckListBox1->setCurrentRow(-1);
    currentIndex_ = i;
    UpdateActions();
}

void TMxSelectListFm::showEvent(QShowEvent* event) {
    // Clears Selected on every showing, before PrepareFirstShow and the base handling.
    Selected = false;
    PrepareFirstShow();
    TPickerFm::showEvent(event);
}

void TMxSelectListFm::LoadNewAExecute() {
    dataset::TDataSet* ds = source_;
    if (!ds)
        return;
    // The fields first: a missing one fails before the list is touched.
    const int nameField = ds->fieldByName(FieldName).index();
    const int idField = ds->fieldByName(FieldId).index();
    CheckListBox1->clear();
    ids_.clear();
    // Reads from the dataset's current record on to its end, so the list starts at the record the
    // owner placed it on and leaves the dataset at eof.
    for (; !ds->eof(); ds->next()) {
        const QVariant id = ds->fieldValue(idField);
        // A Null id stays Null rather than becoming text, so ids_ holds only strings or Null.
        const QVariant idText = dataset::IsNullValue(id) ? QVariant() : QVariant(VarToStrOrEmpty(id));
        auto* item = new QListWidgetItem(VarToStrOrEmpty(ds->fieldValue(nameField)), CheckListBox1);
        if (checkMarks_) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The base never checks an entry; TMxSelectMoreFm checks the ids already in ChosenIds.
            item->setCheckState(StartsChecked(idText) ? Qt::Checked : Qt::Unchecked);
        }
        ids_.append(idText);
    }
    // Applies the stored current index to the freshly filled list.
    SetCurrentIndex(currentIndex_);
}

void TMxSelectListFm::RefreshAExecute() {
    // The result is taken first, so the checks made so far are in ChosenIds and come back through
    // StartsChecked after the reload; the selection is captured before LoadNewAExecute clears the
    // list.
    MakeResultAExecute();
    const int selection = Selection();
    if (dataset::TDataSet* ds = source_) {
        // Closing and reopening the dataset makes LoadNewAExecute read it again.
        ds->close();
        ds->open();
        LoadNewAExecute();
    }
    SetCurrentIndex(selection);
}

void TMxSelectListFm::FirstAExecute() {
    if (EntryCount() > 0)
        SetCurrentIndex(0);
}

void TMxSelectListFm::LastAExecute() {
    if (EntryCount() > 0)
        SetCurrentIndex(EntryCount() - 1);
}

void TMxSelectListFm::UpdateActions() {
    const int count = EntryCount();
    const int selection = Selection();
    // With no selection (-1) both moves stay enabled while the list has entries; with one entry
    // selected both are disabled.
    FirstA->setEnabled(count > 0 && selection != 0);
    LastA->setEnabled(count > 0 && selection != count - 1);
    RefreshA->setEnabled(source_ != nullptr);
}

// Example: entries Alpha, Beta, Bravo with Beta selected and "br" typed: the first loop tests
// Beta, then Bravo and stops at row 2. Starting at the selected row keeps a still-matching entry
// selected as letters are added; the second loop wraps from the top. With no selection the text
// collects but nothing moves.
void TMxSelectListFm::TypeAhead(QChar c) {
    Timer1->start();
    SearchText += c;
    const int selection = Selection();
    if (selection >= 0) {
        const QString wanted = SearchText.toUpper();
        auto matches = [&](int i) { return CheckListBox1->item(i)->text().toUpper().startsWith(wanted); };
        int found = -1;
        for (int i = selection; i < EntryCount() && found < 0; ++i)
            if (matches(i))
                found = i;
        for (int i = 0; i <= selection && found < 0; ++i)
            if (matches(i))
                found = i;
        if (found >= 0)
            CheckListBox1->setCurrentRow(found);
    }
    SetStatusText(SearchText);
}

void TMxSelectListFm::SearchTimeout() {
    SearchText.clear();
    SetStatusText(QString());
}

bool TMxSelectListFm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CheckListBox1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Shift is allowed, so capitals and symbols count; keys held with Ctrl, Alt or Meta are
        // left to the shortcuts.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (plain && text.size() == 1 && text.at(0).isPrint())
            RunGuarded([&] { TypeAhead(text.at(0)); });
    }
    // The key press is not swallowed: the base filter still receives it, whether or not TypeAhead
    // ran.
    return TPickerFm::eventFilter(watched, event);
}


// ---------------------------------------------------------------------------

TMxSelectOneFm::TMxSelectOneFm(QWidget* parent) : TMxSelectListFm(parent, false) {
    setObjectName(QStringLiteral("MxSelectOneFm"));
    setWindowTitle(QStringLiteral("Выберите значение"));
    // Enter is the pop-up menu entry's key, Ctrl+Enter the action's own.
    SelectA->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::Key_Return),
                           QKeySequence(Qt::Key_Enter)});
    // The tool bar and the pop-up menu get the same groups.
    SetUpBars({{SelectA}, {RefreshA}, {FirstA, LastA}, {ExitA}}, {{SelectA}, {RefreshA}, {FirstA, LastA}, {ExitA}});
}

// Pressing OK without a selection sets both results to Null.
void TMxSelectOneFm::MakeResultAExecute() {
    const int selection = Selection();
    if (selection >= 0) {
        ChosenId = EntryId(selection);
        ChosenName = CheckListBox1->item(selection)->text();
    } else {
        ChosenId = QVariant();
        ChosenName = QVariant();
    }
    // Storing the selection as the current index lets the next LoadNewAExecute select the same row
    // again.
    SetCurrentIndex(selection);
}

void TMxSelectOneFm::ExitAExecute() {
    TMxSelectListFm::ExitAExecute();
    // After closing, the current index follows the selection, so reopening shows the row left
    // selected.
    SetCurrentIndex(Selection());
}

// ---------------------------------------------------------------------------

TMxSelectMoreFm::TMxSelectMoreFm(QWidget* parent) : TMxSelectListFm(parent, true) {
    setObjectName(QStringLiteral("MxSelectMoreFm"));
    setWindowTitle(QStringLiteral("Выберите значения"));
    // Unlike the single-choice window, Return and Enter are the only keys of SelectA here.
    SelectA->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    CheckA = data::NewAction(this, "CheckA", QStringLiteral("Отметить/Снять отметку"), QKeySequence(Qt::Key_Space));
    CheckAllA = data::NewAction(this, "CheckAllA", QStringLiteral("Отметить все"), QKeySequence(Qt::CTRL | Qt::Key_A));
    UnCheckAllA = data::NewAction(this, "UnCheckAllA", QStringLiteral("Снять отметку со всех"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Delete));
    CheckA->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    // Replaced before SetUpBars so the hints cover the check actions too.
    ActionList1 = {SelectA, CheckA, ExitA, CheckAllA, LoadNewA, RefreshA, MakeResultA, UnCheckAllA, FirstA, LastA};
    ConnectGuarded(CheckA, this, [this] { CheckAExecute(); });
    ConnectGuarded(CheckAllA, this, [this] { CheckAllAExecute(true); });
    ConnectGuarded(UnCheckAllA, this, [this] { CheckAllAExecute(false); });
    SetUpBars({{SelectA, CheckA}, {RefreshA}, {FirstA, LastA}, {ExitA}},
              {{SelectA, CheckA}, {CheckAllA, UnCheckAllA}, {RefreshA}, {FirstA, LastA}, {ExitA}});
}

bool TMxSelectMoreFm::IsChecked(int index) const {
    const QListWidgetItem* item = CheckListBox1->item(index);
    // An index without an item, out of range, counts as unchecked.
    return item && item->checkState() == Qt::Checked;
}

void TMxSelectMoreFm::SetChecked(int index, bool on) {
    if (QListWidgetItem* item = CheckListBox1->item(index))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool TMxSelectMoreFm::StartsChecked(const QVariant& id) const { return ChosenIds.contains(VarToStrOrEmpty(id)); }

// The results are rebuilt from scratch in list order, one id and one name per checked entry, so
// both lists always have the same length.
void TMxSelectMoreFm::MakeResultAExecute() {
    ChosenIds.clear();
    ChosenNames.clear();
    SetCurrentIndex(Selection());
    for (int i = 0; i < EntryCount(); ++i)
        if (IsChecked(i)) {
            ChosenIds.append(VarToStrOrEmpty(EntryId(i)));
            ChosenNames.append(CheckListBox1->item(i)->text());
        }
}

void TMxSelectMoreFm::CheckAExecute() {
    const int selection = Selection();
    // Only the selected entry is toggled; with none selected nothing changes.
    if (selection >= 0)
        SetChecked(selection, !IsChecked(selection));
}

void TMxSelectMoreFm::CheckAllAExecute(bool on) {
    for (int i = 0; i < EntryCount(); ++i)
        SetChecked(i, on);
}

void TMxSelectMoreFm::UpdateActions() {
    TMxSelectListFm::UpdateActions();
    // CheckA acts on the selected entry, so it is enabled only while one is selected.
    CheckA->setEnabled(Selection() >= 0);
}

} // namespace tamsel::workbench
