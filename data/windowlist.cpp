/*
 * Keeps the list of the program's windows: each list row is paired with a record holding the
 * window's object name, title, free-with-list flag and optional action, and the window itself is
 * looked up by name among the top-level widgets each time it is needed, so a freed window simply
 * stops being found. New entries go on top, and when the list is full the oldest entries without
 * unsaved changes are freed first. TWindowsListFm shows that list with navigation, select and
 * delete actions, asks before discarding modified text editors, and is reachable through
 * WindowsListFm() while it exists. BringWindowToFront shows a window and puts the focus on its
 * last or first usable control.
 */
#include "data/windowlist.h"

#include "data/messagebox.h"
#include "data/placement.h"
#include "data/toolbarutils.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

namespace tamsel::data {

namespace {
// Set at the end of the TWindowsListFm constructor; its destructor clears it only if it still
// points at that window.
TWindowsListFm* listWindow = nullptr;
} // namespace

namespace {

// Only a control of that same window, one that would be visible when the window is shown and is
// enabled, can take the focus.
bool CanTakeFocus(const QWidget* control, const QWidget* window) {
    return control->window() == window && control->isVisibleTo(window) && control->isEnabled();
}

// The control of the window that is to have the focus now.
QWidget* FocusPlace(QWidget* window) {
    // Tried in order: the last focused control, then the window itself when it has a focus proxy
    // (Qt hands its focus on to the proxy), then the first control in the focus chain that takes
    // Tab focus, and finally the window.
    QWidget* last = window->focusWidget();
    if (last && last != window && CanTakeFocus(last, window))
        return last;
    if (window->focusProxy())
        return window;
    // The focus chain is circular, so the walk stops on coming back to the window.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && CanTakeFocus(w, window))
            return w;
    return window;
}

} // namespace

void BringWindowToFront(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
    // A disabled window is still raised and activated, but no control gets the focus.
    if (window->isEnabled())
        FocusPlace(window)->setFocus(Qt::ActiveWindowFocusReason);
}

TWindowsListFm* WindowsListFm() { return listWindow; }

// Shared by a series of closings: DelWindowExecute sets it on at its start and off when the user
// cancels, which tells the rest of the series to stop.
bool& ContinueClosing() {
    static bool on = true;
    return on;
}

TTextEditorWindow* AsTextEditor(QWidget* window) {
    return dynamic_cast<TTextEditorWindow*>(window);
}

// Either Qt's modified flag on the window or the text editor's own modified state counts.
bool HasUnsavedChanges(QWidget* window) {
    if (!window) return false;
    if (window->isWindowModified()) return true;
    const TTextEditorWindow* editor = AsTextEditor(window);
    return editor && editor->IsModified();
}

// The first top-level widget whose object name matches without regard to case wins; an empty name
// matches nothing, so windows renamed by FreeWindow are never found.
QWidget* FindWindowByName(const QString& name) {
    if (name.isEmpty()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

// Hiding the window and clearing its name make it unfindable at once, while deleteLater destroys
// it only after control returns to the event loop.
void FreeWindow(QWidget* window) {
    if (!window) return;
    window->hide();
    window->setObjectName(QString());
    window->deleteLater();
}

// ---------------------------------------------------------------------------
// TMxWindowsList

TMxWindowsList::TMxWindowsList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("WindowsList"));
    setFrameShape(QFrame::Box);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// Changing the maximum trims the list at once.
void TMxWindowsList::SetMaxWindows(int max) {
    MaxCount = max;
    TrimToMax();
}

void TMxWindowsList::SetDelVisible(bool on) {
    DeleteVisible = on;
    TrimToMax();
}

// Trimming before the insert leaves room for the new entry: with a maximum of 50 and 50 entries,
// one is removed and the new one makes 50 again. Records and rows are both inserted at 0, so
// record i always belongs to row i.
void TMxWindowsList::AddWindow(QWidget* form, const QString& text, bool freeWithList,
                               QAction* action) {
    TrimToMax();
    Records.insert(0, TMxWindowRec{form->objectName(), form->windowTitle(), freeWithList, action});
    insertItem(0, text.isEmpty() ? form->windowTitle() : text);
}

// Removes entries from the oldest on until one is free for a new window.
// A window with unsaved changes is passed over rather than freed unasked.
void TMxWindowsList::TrimToMax() {
    // Example: maximum 50 and 52 entries give toRemove 3. The scan runs from the oldest entry
    // (last index) upward, and removing at i does not shift the indices still to visit. When too
    // many entries are modified or refused, the list stays above the maximum.
    if (MaxCount < 1 || Count() < MaxCount) return;
    int toRemove = Count() - MaxCount + 1;
    for (int i = Count() - 1; i >= 0 && toRemove > 0; --i) {
        if (HasUnsavedChanges(WindowAt(i))) continue;
        if (RemoveWindow(i, true, DeleteVisible)) --toRemove;
    }
}

// With freeWindow false the entry is only forgotten. A widget that is no window of its own, or a
// visible window when not forced, keeps its entry and returns false. An entry whose window can no
// longer be found is removed without freeing anything.
bool TMxWindowsList::RemoveWindow(int index, bool freeWindow, bool forced) {
    if (index < 0 || index >= Count()) return false;
    if (freeWindow) {
        if (QWidget* window = WindowAt(index)) {
            if (!window->isWindow() || (!forced && window->isVisible())) return false;
            FreeWindow(window);
        }
    }
    Records.removeAt(index);
    delete takeItem(index);
    return true;
}

// Runs from the last index down so that removals do not shift entries not yet visited; flagged
// windows are freed even when visible.
void TMxWindowsList::RemoveFlagged() {
    for (int i = Count() - 1; i >= 0; --i)
        if (Records.at(i).FreeWithList) RemoveWindow(i, true, true);
}

// Matches the shown row texts, which may differ from the recorded titles.
int TMxWindowsList::IndexOfText(const QString& text) const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QWidget* TMxWindowsList::WindowAt(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FindWindowByName(Records.at(index).Name);
}

// An entry with an action lets that action show the window; otherwise the window is brought to the
// front here.
void TMxWindowsList::ShowSelected() {
    const int index = currentRow();
    QWidget* window = WindowAt(index);
    if (!window || !window->isWindow()) return;
    if (QAction* action = Records.at(index).Action)
        action->trigger();
    else
        BringWindowToFront(window);
}

// Forced, so a visible window is freed too.
void TMxWindowsList::DeleteSelected() { RemoveWindow(currentRow(), true, true); }

void TMxWindowsList::SelectFirst() {
    if (count() > 0) setCurrentRow(0);
}

// Neither step wraps around at the ends of the list.
void TMxWindowsList::SelectPrior() {
    if (currentRow() > 0) setCurrentRow(currentRow() - 1);
}

void TMxWindowsList::SelectNext() {
    if (currentRow() < count() - 1) setCurrentRow(currentRow() + 1);
}

void TMxWindowsList::SelectLast() {
    if (count() > 0) setCurrentRow(count() - 1);
}

// ---------------------------------------------------------------------------
// TWindowsListFm

TWindowsListFm::TWindowsListFm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("WindowsListFm"));
    setWindowTitle(QStringLiteral("Список окон"));

    // Trimming may free visible windows, and the list keeps at most 50 entries unless modified
    // ones block it.
    WindowsList = new TMxWindowsList(this);
    WindowsList->SetDelVisible(true);
    WindowsList->SetMaxWindows(50);
    setCentralWidget(WindowsList);
    // Called for its side effect of creating the status bar.
    statusBar();

    First = NewAction(this, "First", QStringLiteral("Перейти на первую строку"),
                      QKeySequence(QStringLiteral("Ctrl+PgUp")));
    Prior = NewAction(this, "Prior", QStringLiteral("Предыдущая строка"));
    Next = NewAction(this, "Next", QStringLiteral("Следущая строка"));
    Last = NewAction(this, "Last", QStringLiteral("Перейти на последнюю строку"),
                     QKeySequence(QStringLiteral("Ctrl+PgDown")));
    SelectWindow = NewAction(this, "SelectWindow", QStringLiteral("Выбрать"));
    DelWindow = NewAction(this, "DelWindow", QStringLiteral("Удалить окно"));
    ShowOnTop = NewAction(this, "ShowOnTop", QStringLiteral("Поверх всех окон"));
    ShowMainWindow = NewAction(this, "ShowMainWindow", QStringLiteral("Показать главное окно"),
                               QKeySequence(QStringLiteral("Alt+H")));
    ExitA = NewAction(this, "ExitA", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape));
    BindCommonWindowActions(this, ShowOnTop, ShowMainWindow, ExitA);

    connect(First, &QAction::triggered, WindowsList, &TMxWindowsList::SelectFirst);
    connect(Prior, &QAction::triggered, WindowsList, &TMxWindowsList::SelectPrior);
    connect(Next, &QAction::triggered, WindowsList, &TMxWindowsList::SelectNext);
    connect(Last, &QAction::triggered, WindowsList, &TMxWindowsList::SelectLast);
    connect(SelectWindow, &QAction::triggered, WindowsList, &TMxWindowsList::ShowSelected);
    connect(DelWindow, &QAction::triggered, this, &TWindowsListFm::DelWindowExecute);
    // A single click and an activation both show the window through the same action.
    connect(WindowsList, &QListWidget::itemClicked, SelectWindow, &QAction::trigger);
    connect(WindowsList, &QListWidget::itemActivated, SelectWindow, &QAction::trigger);
    // These three connections keep the navigation actions' enabled state in step with the
    // selection and the row count.
    connect(WindowsList, &QListWidget::currentRowChanged, this, [this] { UpdateActions(); });
    connect(WindowsList->model(), &QAbstractItemModel::rowsInserted, this, [this] { UpdateActions(); });
    connect(WindowsList->model(), &QAbstractItemModel::rowsRemoved, this, [this] { UpdateActions(); });

    QToolBar* toolBar = addToolBar(QStringLiteral("ToolBar1"));
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    AddActionGroups(toolBar, {{ShowOnTop}, {ShowMainWindow}, {SelectWindow}, {DelWindow},
                              {First, Prior, Next, Last}, {ExitA}});
    SetPopupMenu(WindowsList, {{First, Prior, Next, Last}, {SelectWindow}, {DelWindow},
                               {ShowOnTop}});

    SetFirstPlacement(this, TFirstPlacement::BesideMainWindow);
    RestoreFormPlacement(this);
    SetActionHints(actions());
    SetupToolBar(toolBar, false, true);
    UpdateActions();
    // Published only once the window is fully built.
    listWindow = this;
}

TWindowsListFm::~TWindowsListFm() {
    SaveFormPlacement(this);
    // Only entries added with the free-with-list flag are freed here; RegisterWindow adds none of
    // those.
    WindowsList->RemoveFlagged();
    if (listWindow == this) listWindow = nullptr;
}

void TWindowsListFm::RegisterWindow(QWidget* form) {
    if (!form) return;
    // Editors are listed by script name plus a suffix for their kind: kind 1 named "Report" shows
    // as "Report :SQL". An editor whose kind lies outside 0..2 is not listed.
    if (const TTextEditorWindow* editor = AsTextEditor(form)) {
        static const QString suffixes[] = {QString(), QStringLiteral(" :SQL"),
                                           QStringLiteral(" :INI")};
        const int kind = editor->TextKind();
        if (kind < 0 || kind > 2) return;
        WindowsList->AddWindow(form, editor->ScriptName() + suffixes[kind], false, nullptr);
        return;
    }
    WindowsList->AddWindow(form, form->windowTitle(), false, nullptr);
}

// Deleting an editor with unsaved changes asks first; Cancel keeps the
// window and its entry and stops a series of closings. A save that fails
// leaves the editor modified and is treated like Cancel, so nothing is lost.
void TWindowsListFm::DelWindowExecute() {
    QWidget* window = WindowsList->WindowAt(WindowsList->currentRow());
    if (TTextEditorWindow* editor = AsTextEditor(window)) {
        ContinueClosing() = true;
        if (editor->IsModified()) {
            BringWindowToFront(window);
            const int answer = AskYesNoCancel(QStringLiteral("Сохранить изменения?"));
            if (answer == mrYes) editor->Save();
            // Going on needs either No, or Yes with a save that cleared the modified state;
            // Cancel, any other answer or a failed save stops here.
            if ((answer != mrYes && answer != mrNo) || (answer == mrYes && editor->IsModified())) {
                ContinueClosing() = false;
                return;
            }
        }
    }
    // Windows other than text editors are freed without asking.
    WindowsList->DeleteSelected();
}

bool TWindowsListFm::ConfirmCloseAll() {
    // QPointer turns into null for a window destroyed while the dialogs are open, so that window
    // is skipped instead of used.
    QList<QPointer<QWidget>> toSave;
    for (int i = 0; i < WindowsList->Count(); ++i) {
        QWidget* window = WindowsList->WindowAt(i);
        TTextEditorWindow* editor = AsTextEditor(window);
        if (!editor || !editor->IsModified()) continue;
        // Every modified editor is asked about before any save, so a Cancel at any of them saves
        // nothing.
        WindowsList->setCurrentRow(i);
        BringWindowToFront(window);
        const int answer =
            AskYesNoCancel(editor->ScriptName() + QLatin1Char(' ') + QStringLiteral("Сохранить изменения?"));
        if (answer == mrYes)
            toSave << window;
        else if (answer != mrNo)
            return false;
    }
    for (const QPointer<QWidget>& window : toSave) {
        TTextEditorWindow* editor = window ? AsTextEditor(window) : nullptr;
        if (!editor) continue;
        editor->Save();
        if (editor->IsModified()) return false; // the save said why; the text stays
    }
    return true;
}

// The loop always ends: when the freeing removal refuses, the second call removes entry 0 without
// freeing.
void TWindowsListFm::CloseAll() {
    // An entry whose widget is no window of its own is forgotten, the widget left to its owner.
    while (WindowsList->Count() > 0)
        if (!WindowsList->RemoveWindow(0, true, true)) WindowsList->RemoveWindow(0, false, true);
}

// With three rows, row 0 disables First and Prior and row 2 disables Next and Last; with no
// current row (-1) and rows present, only Next and Last are enabled.
void TWindowsListFm::UpdateActions() {
    const int row = WindowsList->currentRow();
    const int last = WindowsList->count() - 1;
    First->setEnabled(row > 0);
    Prior->setEnabled(row > 0);
    Next->setEnabled(row < last);
    Last->setEnabled(row < last);
}

void TWindowsListFm::showEvent(QShowEvent* event) {
    // Brings the check mark in line with the window's stay-on-top state; this only ever sets it,
    // never clears it.
    if (StaysOnTop(this)) ShowOnTop->setChecked(true);
    QMainWindow::showEvent(event);
}

} // namespace tamsel::data
