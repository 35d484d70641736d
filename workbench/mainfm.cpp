/*
 * The main window: it builds the actions, menus, tool bar and two tree pages (the menu tree over
 * MX_MENU, the script tree over MX_SCR), shows them by access level after a login, runs scripts
 * from tree nodes, and coordinates logout and closing with a running script. The constructor has
 * to build things in order: actions, then menus and tool bar, then trees, and only then
 * ShowConnectActions, which relies on Connect1 and Connect2. Several pieces share state:
 * runLocked_ and host::ScriptRunState mark a run, afterRun_ queues work until no run is in
 * progress, and a 200 ms timer recomputes action states from the access level, connection, page
 * and selection. Hooks installed in the constructor reach the window only through MainFm(), and
 * the destructor clears them.
 */
#include "workbench/mainfm.h"

#include "data/connection.h"
#include "data/ids.h"
#include "data/datamd.h"
#include "data/desktopopen.h"
#include "data/languagesettings.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "data/placement.h"
#include "data/statementkeepalive.h"
#include "data/strutils.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "reports/repdatamd.h"
#include "script/host/hoststate.h"
#include "script/host/lib_system.h"
#include "script/host/lib_win.h"
#include "script/host/scriptdm.h"
#include "workbench/aboutfm.h"
#include "workbench/adminwindows.h"
#include "workbench/commandkeys.h"
#include "workbench/commandline.h"
#include "workbench/findscriptfm.h"
#include "workbench/imagemd.h"
#include "workbench/loginscripts.h"
#include "workbench/mxdbtree.h"
#include "workbench/passwordfm.h"
#include "workbench/sqlviewfm.h"
#include "workbench/tracerlink.h"
#include "workbench/treeeditfm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace tamsel::workbench {

namespace {

// The one main window; QPointer turns null when that window is destroyed, so MainFm() and every
// hook then get nullptr instead of a dangling pointer.
QPointer<TMainFm>& current() {
    static QPointer<TMainFm> window;
    return window;
}

// A page holding one tree that fills it.
QWidget* NewTreePage(const QString& objectName) {
    // The page gets a zero-margin vertical layout but no tree yet; CreateTrees adds each tree
    // through page->layout(), so it relies on this layout existing.
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// The selected node's folder flag: -1 when nothing is selected or the flag
// is null.
int SelectedFolderFlag(TMxDBTree* tree) {
    // The checks run in order, so GetFieldValue is reached only for a loaded tree with a
    // selection. Callers treat only a flag of exactly 0 as a runnable leaf, so a null flag is
    // never run.
    if (!tree || !tree->Loaded || !tree->Selected())
        return -1;
    const QVariant flag = tree->GetFieldValue(QStringLiteral("ISFOLDER"));
    if (flag.isNull() || !flag.isValid())
        return -1;
    return data::VToInt(flag);
}

// The button shows and runs this one action only (a button holding more
// actions would offer them as a drop-down menu).
void SetButtonAction(QToolButton* button, QAction* action) {
    for (QAction* old : button->actions())
        button->removeAction(old);
    button->setDefaultAction(action);
}

// While a menu item's script runs, a user cannot disconnect, exit or open
// the window list, and the message window is read-only (the lock lasts as
// long as the object).
class TMenuRunLock {
public:
    // The message window is looked up once; the QPointer lets the destructor skip it when that
    // window was destroyed during the run.
    TMenuRunLock() : log_(data::ViewWindowFm()) {
        if (log_)
            log_->SetControlsEnabled(false);
    }
    ~TMenuRunLock() {
        if (log_)
            log_->SetControlsEnabled(true);
    }
    // Not copyable: each copy's destructor would re-enable the controls again, the first while the
    // run still holds them.
    TMenuRunLock(const TMenuRunLock&) = delete;
    TMenuRunLock& operator=(const TMenuRunLock&) = delete;

private:
    QPointer<data::TViewWindowFm> log_;
};

// Selects and expands the first node of a tree that has nodes.
void SelectFirstNode(TMxDBTree* tree) {
    // A tree with no top-level items is left alone; topLevelItem(0) would otherwise be null.
    if (tree && tree->TreeView->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = tree->TreeView->topLevelItem(0);
        tree->TreeView->setCurrentItem(first);
        first->setExpanded(true);
    }
}

} // namespace


TMainFm* MainFm() { return current(); }

TMainFm::TMainFm(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainFm"));
    // Registered before anything else, so any hook installed below finds this window through
    // MainFm().
    current() = this;
    // -1 is the logged-out level every check in this file compares against; a login sets 1 for an
    // administrator and 0 for any other user.
    data::SetAccessLevel(-1);
    resize(640, 480);
    // Opens first at the upper left, the message window and the window list beside it.
    data::SetFirstPlacement(this, data::TFirstPlacement::MainWindow);
    data::SetPlacementAnchor(this);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    MainPages = new QTabWidget(this);
    MainPages->setObjectName(QStringLiteral("MainPages"));
    MenuTab = NewTreePage(QStringLiteral("MenuTab"));
    // The menu tab is added first: the user path of ShowTrees selects index 0 to show the menu
    // page.
    ScriptTab = NewTreePage(QStringLiteral("ScriptTab"));
    MainPages->addTab(MenuTab, style()->standardIcon(QStyle::SP_DirIcon), QStringLiteral("Меню"));
    MainPages->addTab(ScriptTab, style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Скрипты"));
    setCentralWidget(MainPages);

    // Actions come first because the menus, tool bar and trees built next place them;
    // ShowConnectActions runs only after Connect1 and Connect2 exist.
    CreateActions();
    // The commands that are not about the trees answer their keys in the
    // program's other windows too.
    new TCommandKeys(this, {ConnectA, DisconnectA, ExitA, WindowsList, ShowMainWindow, ShowLog, ShowTraccer,
                            ShowObjListA, ShowFindScriptA, ShowNewSQLRunnerA, StopScriptA});
    // Kept so PageChanged can give Delete its key back when the script page is shown again; the
    // key is taken away on every other page.
    savedDeleteShortcut_ = DeleteA->shortcut();
    // The pages stay hidden until a login shows them through ShowTrees.
    MainPages->hide();
    setWindowTitle(data::LanguageSettings().Title);
    CreateMenusAndToolBar();
    CreateTrees();
    for (QAction* a : {RefreshA, InsertA, UpdateA, DeleteA, SelectA})
        a->setEnabled(false);
    data::SetActionHints(findChildren<QAction*>());
    data::SetupToolBar(ToolBar1, true, true);
    // Logged out: ConnectA owns Alt+C and Connect2 shows it.
    ShowConnectActions(false);
    connect(MainPages, &QTabWidget::currentChanged, this, &TMainFm::PageChanged);

    // Each hook goes through MainFm() rather than capturing this, so after the window is gone it
    // does nothing; the destructor also clears them.
    data::TWindowHooks& hooks = data::WindowHooks();
    hooks.AccessLevel = [] { return data::AccessLevel(); };
    hooks.ShowMainWindow = [] {
        if (TMainFm* w = MainFm())
            w->ShowMainWindow->trigger();
    };
    hooks.SetMainControlsEnabled = [](bool enabled) {
        if (TMainFm* w = MainFm())
            w->SetMainControlsEnabled(enabled);
    };

    // The script procedure AppExit: close the program, asking first unless quiet.
    host::AppExitHook = [](bool quiet) {
        // Set before close() so closeEvent skips its question when the script asked for a quiet
        // exit.
        QuietExit() = quiet;
        if (TMainFm* w = MainFm())
            w->close();
    };

    // The WIN library's constant TamselWnd.
    host::MainWindowHandle = [] {
        TMainFm* w = MainFm();
        // 0 when no main window exists; the native window id is narrowed to qint32.
        return w ? qint32(w->winId()) : 0;
    };

    // Every 200 ms UpdateActions derives the action states afresh, so they follow logins, page
    // changes and runs without each place updating them.
    actionTimer_ = new QTimer(this);
    actionTimer_->setInterval(200);
    connect(actionTimer_, &QTimer::timeout, this, &TMainFm::UpdateActions);
    actionTimer_->start();
    // Started only by AfterRun; it polls every 10 ms until no run is in progress, and
    // RunActionsAfterRun stops it then.
    afterRunTimer_ = new QTimer(this);
    afterRunTimer_->setInterval(10);
    connect(afterRunTimer_, &QTimer::timeout, this, &TMainFm::RunActionsAfterRun);

    ReadCommandLine(arguments);
}

TMainFm::~TMainFm() {
    data::TWindowHooks& hooks = data::WindowHooks();
    // Cleared so that nothing outside the window calls into it once it is destroyed.
    hooks.AccessLevel = nullptr;
    hooks.ShowMainWindow = nullptr;
    hooks.SetMainControlsEnabled = nullptr;
    host::AppExitHook = nullptr;
    host::MainWindowHandle = nullptr;
    // Only the dialog this window created is deleted; a dialog from PasswordDlgSlot() is not owned
    // here.
    delete ownPasswordDlg_;
}

// A dialog supplied through PasswordDlgSlot() wins; otherwise one is created on first use and kept
// until the window is destroyed.
TMxPasswordDlg* TMainFm::PasswordDlg() {
    if (PasswordDlgSlot())
        return PasswordDlgSlot();
    if (!ownPasswordDlg_)
        ownPasswordDlg_ = new TMxPasswordDlg;
    return ownPasswordDlg_;
}

void TMainFm::CreateActions() {
    using data::NewAction;
    // Alt plus a letter; Qt's letter key codes equal the uppercase ASCII codes, so the letters
    // passed are capitals.
    const auto alt = [](char key) { return QKeySequence(Qt::ALT | Qt::Key(key)); };
    // ConnectA and DisconnectA both start with Alt+C; ShowConnectActions then leaves the key only
    // on the one currently shown.
    ConnectA = NewAction(this, "ConnectA", QStringLiteral("Подключиться к базе данных"), alt('C'));
    DisconnectA = NewAction(this, "DisconnectA", QStringLiteral("Отключиться от базы данных"), alt('C'));
    ExitA = NewAction(this, "ExitA", QStringLiteral("Выход"), alt('X'));
    WindowsList = NewAction(this, "WindowsList", QStringLiteral("Список окон"), alt('W'));
    ShowOnTop = NewAction(this, "ShowOnTop", QStringLiteral("Поверх всех окон"));
    ShowOnTop->setCheckable(true);
    ShowMainWindow = NewAction(this, "ShowMainWindow", QStringLiteral("Перейти в главное окно"), alt('H'));
    ShowLog = NewAction(this, "ShowLog", QStringLiteral("Окно сообщений"), alt('M'));
    ShowTraccer = NewAction(this, "ShowTraccer", QStringLiteral("Окно трассировки"), alt('T'));
    PrinterSetUpA = NewAction(this, "PrinterSetUpA", QStringLiteral("Настройка принтера..."));
    ShowObjListA = NewAction(this, "ShowObjListA", QStringLiteral("Просмотр объектов"), alt('O'));
    ShowFindScriptA = NewAction(this, "ShowFindScriptA", QStringLiteral("Поиск скриптов"), alt('F'));
    ShowNewSQLRunnerA = NewAction(this, "ShowNewSQLRunnerA", QStringLiteral("Новый SQL-Runner"), alt('N'));
    RefreshA = NewAction(this, "RefreshA", QStringLiteral("Обновить"), QKeySequence(Qt::Key_F11));
    InsertA = NewAction(this, "InsertA", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    UpdateA = NewAction(this, "UpdateA", QStringLiteral("Изменить"), QKeySequence(Qt::Key_F4));
    DeleteA = NewAction(this, "DeleteA", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    SelectA = NewAction(this, "SelectA", QStringLiteral("Выбрать"), QKeySequence(Qt::Key_Return));
    RunScriptA = NewAction(this, "RunScriptA", QStringLiteral("Запустить скрипт"), alt('R'));
    RunScriptMenuA = NewAction(this, "RunScriptMenuA", QStringLiteral("Выбрать"), QKeySequence(Qt::Key_Return));
    StopScriptA = NewAction(this, "StopScriptA", QStringLiteral("Прервать выполнение скрипта"),
                            QKeySequence(Qt::CTRL | Qt::Key_F2));
    // Ctrl+Break is Ctrl with the Pause key (data/breakkey.h names it so
    // also where the window system leaves it unnamed).
    StopScriptA->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::Key_Pause)});
    // Enabled only while a run is marked, by RunNamedScript and UpdateActions.
    StopScriptA->setEnabled(false);
    data::MarkStopAction(StopScriptA);
    UserHelpA = NewAction(this, "UserHelpA", QStringLiteral("Описание интерфейса пользователя"), QKeySequence(Qt::Key_F1));
    AdminHelpA = NewAction(this, "AdminHelpA", QStringLiteral("Руководство администратора"));
    PascalHelpA = NewAction(this, "PascalHelpA", QStringLiteral("Руководство разработчика"));
    AboutA = NewAction(this, "AboutA", QStringLiteral("О программе..."));
    // Pictures of the actions from the style (the pages' images alike).
    const std::pair<QAction*, QStyle::StandardPixmap> pictures[] = {
        {ConnectA, QStyle::SP_DialogYesButton},          {DisconnectA, QStyle::SP_DialogNoButton},
        {ExitA, QStyle::SP_DialogCloseButton},           {WindowsList, QStyle::SP_FileDialogListView},
        {ShowLog, QStyle::SP_FileDialogContentsView},    {RefreshA, QStyle::SP_BrowserReload},
        {InsertA, QStyle::SP_FileDialogNewFolder},       {UpdateA, QStyle::SP_FileDialogDetailedView},
        {DeleteA, QStyle::SP_TrashIcon},                 {RunScriptA, QStyle::SP_MediaPlay},
        {RunScriptMenuA, QStyle::SP_MediaPlay},          {StopScriptA, QStyle::SP_MediaStop},
        {UserHelpA, QStyle::SP_DialogHelpButton},
        {AboutA, QStyle::SP_MessageBoxInformation}};
    for (const auto& [action, pixmap] : pictures)
        action->setIcon(style()->standardIcon(pixmap));
    // Enter belongs to the focused tree, which chooses or opens its node.
    SelectA->setShortcutContext(Qt::WidgetShortcut);
    RunScriptMenuA->setShortcutContext(Qt::WidgetShortcut);

    // Wraps a member handler so every trigger calls it inside RunGuarded.
    const auto guarded = [this](QAction* a, void (TMainFm::*method)()) {
        connect(a, &QAction::triggered, this, [this, method] { RunGuarded([this, method] { (this->*method)(); }); });
    };
    guarded(ConnectA, &TMainFm::Connect);
    // Disconnect asks first; a No leaves the session untouched. Disconnect's false return (a run
    // still in progress, a cancelled save question) is ignored here.
    connect(DisconnectA, &QAction::triggered, this, [this] {
        if (data::AskYesNo(QStringLiteral("Отключиться от базы данных?")) == data::mrYes)
            RunGuarded([this] { Disconnect(); });
    });
    // Exit goes through close(), so closeEvent's question and the logout apply to it too.
    connect(ExitA, &QAction::triggered, this, &QWidget::close);
    connect(WindowsList, &QAction::triggered, this, [] {
        if (data::TWindowsListFm* list = data::WindowsListFm()) {
            data::BringWindowToFront(list);
            list->List()->setFocus();
        }
    });
    connect(ShowOnTop, &QAction::toggled, this, [this](bool on) { data::SetStaysOnTop(this, on); });
    connect(ShowMainWindow, &QAction::triggered, this, [this] {
        data::BringWindowToFront(this);
        // The tree of the page shown takes the keys.
        (MainPages->currentWidget() == ScriptTab ? ScriptTree : MenuTree)->FocusTree();
    });
    connect(ShowFindScriptA, &QAction::triggered, this, [] { RunGuarded([] { ShowFindScriptWindow(); }); });
    connect(ShowTraccer, &QAction::triggered, this, [] {
        // Each tracer function is optional and is checked before it is called.
        if (TracerLink().Show)
            RunGuarded(TracerLink().Show);
    });
    connect(ShowObjListA, &QAction::triggered, this, [] { RunGuarded([] { ShowObjViewerWindow(); }); });
    connect(ShowNewSQLRunnerA, &QAction::triggered, this, [] { RunGuarded([] { OpenSQLRunner(); }); });
    connect(ShowLog, &QAction::triggered, this, [] {
        if (data::TViewWindowFm* log = data::ViewWindowFm())
            data::BringWindowToFront(log);
    });
    guarded(RefreshA, &TMainFm::RefreshAExecute);
    guarded(InsertA, &TMainFm::InsertAExecute);
    guarded(UpdateA, &TMainFm::UpdateAExecute);
    guarded(DeleteA, &TMainFm::DeleteAExecute);
    guarded(RunScriptA, &TMainFm::RunScriptAExecute);
    // Stop is not guarded; StopRunningScript does nothing unless a run is marked.
    connect(StopScriptA, &QAction::triggered, this, [this] { StopRunningScript(); });
    // Enter on a tree: folders toggle, leaves call the tree's OnSelect, which opens the editor on
    // the script tree and runs the item on the menu tree.
    connect(SelectA, &QAction::triggered, this, [this] { EnterOnTree(ScriptTree); });
    connect(RunScriptMenuA, &QAction::triggered, this, [this] { EnterOnTree(MenuTree); });
    connect(UserHelpA, &QAction::triggered, this, [this] { OpenHelp(QStringLiteral("MxUser.chm")); });
    connect(AdminHelpA, &QAction::triggered, this, [this] { OpenHelp(QStringLiteral("MxAdmin.chm")); });
    connect(PascalHelpA, &QAction::triggered, this, [this] { OpenHelp(QStringLiteral("MxDevelop.chm")); });
    connect(AboutA, &QAction::triggered, this, &TMainFm::ShowAbout);
    connect(PrinterSetUpA, &QAction::triggered, this, [] {
        if (reports::TRepDataMd* reports = reports::TRepDataMd::Instance())
            RunGuarded([reports] { reports->PrinterSetup(true); });
    });
}

void TMainFm::CreateMenusAndToolBar() {
    FileMenu = menuBar()->addMenu(QStringLiteral("Файл"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    Connect1 = FileMenu->addAction(ConnectA->text());
    Connect1->setObjectName(QStringLiteral("Connect1"));
    // Connect1 has no key of its own and picks its action when triggered: connect while logged out
    // with no open connection, disconnect otherwise.
    connect(Connect1, &QAction::triggered, this, [this] {
        (data::AccessLevel() == -1 && !ConnectionConnected() ? ConnectA : DisconnectA)->trigger();
    });
    FileMenu->addAction(StopScriptA);
    FileMenu->addSeparator();
    FileMenu->addAction(PrinterSetUpA);
    FileMenu->addSeparator();
    FileMenu->addAction(ExitA);

    ViewMenu = menuBar()->addMenu(QStringLiteral("Вид"));
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    ViewMenu->addActions({WindowsList, ShowLog, ShowTraccer, ShowObjListA, ShowFindScriptA, ShowNewSQLRunnerA});
    ViewMenu->addSeparator();
    ViewMenu->addAction(ShowMainWindow);

    HelpMenu = menuBar()->addMenu(QStringLiteral("Помощь"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    HelpMenu->addActions({UserHelpA, AdminHelpA, PascalHelpA});
    HelpMenu->addSeparator();
    HelpMenu->addAction(AboutA);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Connect2 gets its action from ShowConnectActions, which swaps connect and disconnect with
    // the login state.
    Connect2 = new QToolButton(ToolBar1);
    Connect2->setObjectName(QStringLiteral("Connect2"));
    Connect2->setAutoRaise(true);
    ToolBar1->addWidget(Connect2);
    ToolBar1->addSeparator();
    ToolBar1->addAction(RefreshA);
    ToolBar1->addSeparator();
    ToolButton3 = new QToolButton(ToolBar1);
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    // ToolButton3 starts on the menu's run action; PageChanged puts RunScriptA on it while the
    // script page is shown.
    SetButtonAction(ToolButton3, RunScriptMenuA);
    ToolButton3->setAutoRaise(true);
    ToolBar1->addWidget(ToolButton3);
    ToolBar1->addAction(StopScriptA);
    // The separators are kept so the admin-only groups they divide can be hidden along with them.
    ToolButton10 = ToolBar1->addSeparator();
    ToolBar1->addAction(InsertA);
    ToolBar1->addAction(UpdateA);
    ToolButton8 = ToolBar1->addSeparator();
    ToolBar1->addAction(DeleteA);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ExitA);

    // PopupMenu1 serves the script tree and PopupMenu2 the menu tree; CreateTrees pairs them.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addAction(RunScriptA);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(SelectA);
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(RefreshA);
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({InsertA, UpdateA});
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(DeleteA);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2->addAction(RunScriptMenuA);
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(RefreshA);

    // Shortcuts of actions that live only in the tool bar or pop-up menus.
    addActions({ConnectA, DisconnectA, WindowsList, ShowMainWindow, ShowLog, RefreshA, InsertA, UpdateA, DeleteA,
                RunScriptA, StopScriptA, UserHelpA, PascalHelpA});
}

void TMainFm::CreateTrees() {
    // The menu tree reads MX_MENU sorted by SORTORD, and its nodes cannot be dragged.
    MenuTree = new TMxDBTree(MenuTab);
    MenuTree->setObjectName(QStringLiteral("MenuTree"));
    MenuTab->layout()->addWidget(MenuTree);
    MenuTree->TableName = QStringLiteral("MX_MENU");
    MenuTree->FieldSortOrder = QStringLiteral("SORTORD");
    MenuTree->FieldNameUp = QStringLiteral("NameUp");
    MenuTree->SetNoDrag(true);
    MenuTree->OnNodeChange = [this](TMxDBTree*) { ShowMenuTreeStatus(); };
    // Choosing a menu leaf runs its script through RunMenuItem.
    MenuTree->SetOnSelect([this](TMxDBTree*) { RunGuarded([this] { RunMenuItem(); }); });

    ScriptTree = new TMxDBTree(ScriptTab);
    ScriptTree->setObjectName(QStringLiteral("ScriptTree"));
    ScriptTab->layout()->addWidget(ScriptTree);
    ScriptTree->TableName = QStringLiteral("MX_SCR");
    ScriptTree->FieldSortOrder = QStringLiteral("NAME");
    ScriptTree->FieldNameUp = QStringLiteral("NAMEUP");
    // MX_SCR has no picture columns: its nodes take the folder and leaf images.
    ScriptTree->FieldIconInd.clear();
    ScriptTree->FieldIconIndS.clear();
    // The texts stay in the database until an editor, a run or a search reads one.
    ScriptTree->TreeColumnsOnly = true;
    ScriptTree->SetNoDrag(false);
    // Script names have to be unique, while folder names may repeat.
    ScriptTree->UniqueNames = true;
    ScriptTree->UniqueFolderNames = false;
    ScriptTree->OnNodeChange = [this](TMxDBTree*) { ShowScriptTreeStatus(); };
    // Choosing a script leaf opens its text in the editor.
    ScriptTree->SetOnSelect([this](TMxDBTree*) { RunGuarded([this] { OpenScriptOfNode(); }); });

    for (const auto& pair : {std::pair{MenuTree, PopupMenu2}, std::pair{ScriptTree, PopupMenu1}}) {
        TMxDBTree* tree = pair.first;
        auto* popup = pair.second;
        // Pop-ups stay off until SetupTree switches on the custom context menu after a load;
        // HideTree switches them off again.
        tree->TreeView->setContextMenuPolicy(Qt::NoContextMenu);
        connect(tree->TreeView, &QWidget::customContextMenuRequested, this,
                [tree, popup](const QPoint& at) { popup->exec(tree->TreeView->viewport()->mapToGlobal(at)); });
        // Both trees start hidden and disabled; a login shows them.
        tree->setVisible(false);
        tree->setEnabled(false);
    }
    // Enter on the focused tree is its choose action (a widget shortcut
    // needs the action on the widget).
    MenuTree->TreeView->addAction(RunScriptMenuA);
    ScriptTree->TreeView->addAction(SelectA);
}

bool TMainFm::ConnectionConnected() const {
    // False without a data module, so IsDatabaseConnected is never asked then.
    return data::TDataMd::Instance() && data::IsDatabaseConnected(0);
}

void TMainFm::ShowConnectActions(bool loggedIn) {
    QAction* shown = loggedIn ? DisconnectA : ConnectA;
    QAction* other = loggedIn ? ConnectA : DisconnectA;
    // The other action loses its key before the shown one gets it.
    other->setShortcut(QKeySequence());
    shown->setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
    // The menu item shows the shortcut; the action behind it owns it, so one
    // key press never matches two actions.
    Connect1->setText(shown->text() + QLatin1Char('\t') + shown->shortcut().toString(QKeySequence::NativeText));
    Connect1->setToolTip(shown->text());
    SetButtonAction(Connect2, shown);
}

void TMainFm::SetupTree(TMxDBTree* tree, bool menu) {
    // The menu tree uses the menu pictures, the script tree the generic tree images.
    tree->SetImages(menu ? MenuPictures() : TreeImages());
    // Slot 0 is the connection the login opened.
    tree->SetConnection(0);
    tree->setVisible(true);
    tree->setEnabled(true);
    // Set before Load so the first read already keeps to it; for an admin MenuRightsFilter is
    // empty.
    if (menu)
        tree->WhereSql = MenuRightsFilter();
    tree->Load();
    tree->FocusTree();
    if (menu)
        SelectFirstMenuNode();
    else
        SelectFirstScriptNode();
    // The pop-up becomes available only after the tree has loaded.
    tree->TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TMainFm::HideTree(TMxDBTree* tree) {
    tree->setVisible(false);
    tree->setEnabled(false);
    tree->Clear();
    tree->TreeView->setContextMenuPolicy(Qt::NoContextMenu);
}

void TMainFm::ShowTrees(bool show, bool reload) {
    // Admin path: both trees are reloaded (script tree first, menu tree last), both pages are
    // shown, and the script page is the one selected.
    if (data::AccessLevel() == 1) {
        if (reload) {
            if (show) {
                SetupTree(ScriptTree, false);
                SetupTree(MenuTree, true);
            } else {
                HideTree(ScriptTree);
                HideTree(MenuTree);
            }
        }
        SetTreeActionsEnabled(show);
        MainPages->setTabVisible(ScriptPageIndex, show);
        MainPages->setVisible(show);
        MainPages->setCurrentIndex(ScriptPageIndex);
        // Edit actions stay off here; UpdateActions enables them once the script tree has focus
        // and a selection.
        SetEditActionsEnabled(false);
        // The page shown is the script page: its tree takes the keys (the
        // menu tree, loaded last, had the focus).
        if (show)
            ScriptTree->TreeView->setFocus();
        return;
    }
    // User path: only the menu page is shown, the tracer is hidden and its action disabled, and
    // the edit actions stay off.
    SetEditActionsEnabled(false);
    ShowTraccer->setEnabled(false);
    if (TracerExists() && TracerLink().Hide)
        TracerLink().Hide();
    MainPages->setCurrentIndex(0);
    MainPages->setTabVisible(ScriptPageIndex, false);
    MainPages->setVisible(show);
    SetTreeActionsEnabled(show);
    if (show) {
        SetupTree(MenuTree, true);
    } else {
        // Both trees are cleared on logout even though a user loaded only the menu tree, so
        // nothing of the last session stays.
        HideTree(ScriptTree);
        HideTree(MenuTree);
    }
}

void TMainFm::SetTreeActionsEnabled(bool enabled) {
    // Admin-only actions and their separators are hidden for anyone else, and their enabled state
    // is changed only for an admin; Refresh is shared by every user.
    const bool admin = data::AccessLevel() == 1;
    ToolButton10->setVisible(admin);
    ToolButton8->setVisible(admin);
    for (QAction* a : {InsertA, UpdateA, DeleteA, RunScriptA, ShowTraccer, SelectA}) {
        a->setVisible(admin);
        if (admin)
            a->setEnabled(enabled);
    }
    RefreshA->setEnabled(enabled);
}

void TMainFm::SetEditActionsEnabled(bool enabled) {
    // Both the request and the admin level are needed: for anyone else the three actions stay
    // disabled whatever is passed.
    const bool on = enabled && data::AccessLevel() == 1;
    for (QAction* a : {DeleteA, InsertA, UpdateA})
        a->setEnabled(on);
}

QString TMainFm::MenuRightsFilter() const {
    // An admin gets no restriction. Otherwise, with GroupIds "3,7", the result is " id in (select
    // idmenu from mx_perm  where iduser in (3,7)  group by idmenu  ) ", which keeps only menu rows
    // granted to those groups.
    if (data::AccessLevel() == 1)
        return QString();
    // GroupIds holds the ids the login read from MX_USGRU: digits and commas.
    return QStringLiteral(" id in (select idmenu from mx_perm  where iduser in (") + data::LoginState().GroupIds +
           QStringLiteral(") ") + QStringLiteral(" group by idmenu  ) ");
}

// Shared by both trees; column names the node's field holding the script name, NAMESCR on the menu
// tree and NAME on the script tree.
void TMainFm::RunScriptOfNode(TMxDBTree* tree, const QString& column, bool menu) {
    // The tracer holds the host engine: it is asked for back first.
    TTracerLink& tracer = TracerLink();
    // A No to unloading the tracer's script cancels the run.
    if (TracerExists() && tracer.HasLoadedScript && tracer.HasLoadedScript() &&
        data::AskYesNo(QStringLiteral("Выгрузить скрипт ") + (tracer.ScriptName ? tracer.ScriptName() : QString()) +
                       QStringLiteral(" из окна трассировки?")) != data::mrYes)
        return;
    // A traced run (paused, most likely) still executes on the engine; the
    // unload stops it, and it returns once this handler has.
    const bool traced = TracedRunOnStack();
    if (TracerExists() && tracer.Unload)
        tracer.Unload();
    if (SelectedFolderFlag(tree) != 0)
        return;
    const QString name = data::VToStr(tree->GetFieldValue(column));
    // With no traced run on the stack the script runs now; otherwise it is queued until the traced
    // run has unwound.
    if (!traced) {
        RunNamedScript(name, menu);
        return;
    }
    AfterRun([this, name, menu] {
        // The queued menu run takes its own lock, because RunMenuItem's lock is gone by the time
        // the queue runs.
        std::optional<TMenuRunLock> lock;
        if (menu)
            lock.emplace();
        RunNamedScript(name, menu);
    });
}

void TMainFm::RunNamedScript(const QString& name, bool menu) {
    if (ScriptHostHooks().RestoreLineHook)
        ScriptHostHooks().RestoreLineHook();
    if (menu)
        RunScriptMenuA->setEnabled(false);
    // runLocked_ keeps RunScriptA and RunScriptMenuA disabled and makes RunInProgress true, so
    // closing waits, for as long as this call runs.
    runLocked_ = true;
    // The key works from the run's first statement, before the next update.
    StopScriptA->setEnabled(true);
    // The guard's destructor undoes the locks even when the run throws; Stop stays enabled only
    // while the host still reports a run.
    struct Unlock {
        TMainFm* w;
        bool menu;
        ~Unlock() {
            w->runLocked_ = false;
            w->StopScriptA->setEnabled(host::ScriptRunState != 0);
            if (menu)
                w->RunScriptMenuA->setEnabled(true);
        }
    } unlock{this, menu};
    // The outcome is not used here.
    RunStoredScript(name, true);
}

void TMainFm::StopRunningScript() {
    // Nothing happens unless a run is marked; clearing ScriptRunState is what stops the run at its
    // next statement.
    if (host::ScriptRunState == 0)
        return;
    host::ScriptRunState = 0;
    StopScriptA->setEnabled(false);
    if (data::TMessageLog* log = data::MessageLog())
        log->AddLine(QStringLiteral("Выполнение скрипта прервано пользователем"));
}

bool TMainFm::EngineInRun() {
    const host::TScriptDm* host = host::TScriptDm::Instance();
    return host && host->EngineInRun();
}

bool TMainFm::TracedRunOnStack() {
    return TracerExists() && TracerLink().Running && TracerLink().Running();
}

void TMainFm::AfterRun(std::function<void()> action) {
    // Actions run in the order queued, once the timer sees no run in progress.
    afterRun_.push_back(std::move(action));
    afterRunTimer_->start();
}

void TMainFm::RunActionsAfterRun() {
    // While anything still runs, the queue waits for the next tick.
    if (RunInProgress())
        return;
    afterRunTimer_->stop();
    std::vector<std::function<void()>> actions;
    // Swapped out first, so an action that queues again (Disconnect re-queues itself while a run
    // remains) appends to a fresh queue and restarts the timer instead of growing the list being
    // walked.
    actions.swap(afterRun_);
    // An action may close and destroy this window (the close closeEvent queues); the QPointer
    // stops the loop then.
    QPointer<TMainFm> self(this);
    for (const std::function<void()>& action : actions) {
        RunGuarded(action);
        if (!self)
            return;
    }
}

void TMainFm::RunMenuItem() {
    // UpdateActions disables the menu run without a login or connection, on the script page, or
    // during a locked run; the choice then does nothing.
    if (!RunScriptMenuA->isEnabled())
        return;
    // The lock keeps the message window read-only for the whole run, which completes before this
    // method returns unless it is queued.
    TMenuRunLock lock;
    RunScriptOfNode(MenuTree, QStringLiteral("NAMESCR"), true);
}

void TMainFm::RunScriptAExecute() {
    // Off the script page, the run command runs the menu item instead.
    if (MainPages->currentIndex() != ScriptPageIndex) {
        RunScriptMenuA->trigger();
        return;
    }
    RunScriptOfNode(ScriptTree, QStringLiteral("NAME"), false);
}

void TMainFm::EnterOnTree(TMxDBTree* tree) {
    TMxTreeNode* node = tree ? tree->Selected() : nullptr;
    if (!node)
        return;
    // Folders (which show an expand button, loaded or not) open and close;
    // a leaf is chosen.
    if (node->Data.IsFolder == 1 || node->childCount() > 0)
        node->setExpanded(!node->isExpanded());
    else if (tree->OnSelect)
        tree->OnSelect(tree);
}

void TMainFm::OpenScriptOfNode() {
    TMxTreeNode* node = ScriptTree->Selected();
    if (!node)
        return;
    // The editor gets the script's name, its node id and its description, with 0 as the last
    // argument.
    data::OpenTextEditor(ScriptTree->GetFieldValue(QStringLiteral("NAME")), node->Data.Id,
                         ScriptTree->GetDescrText(), 0);
}

void TMainFm::ShowMenuTreeStatus() { StatusBar1->showMessage(MenuTree->Selected() ? MenuTree->GetDescrText() : QString()); }

void TMainFm::ShowScriptTreeStatus() {
    StatusBar1->showMessage(ScriptTree->Selected() ? ScriptTree->GetDescrText() : QString());
}

void TMainFm::SelectFirstMenuNode() { SelectFirstNode(MenuTree); }

void TMainFm::SelectFirstScriptNode() { SelectFirstNode(ScriptTree); }

void TMainFm::InsertAExecute() {
    TMxTreeNode* node = ScriptTree->Selected();
    if (!node)
        return;
    // One shared edit dialog serves insert and update, so Tree and Node are set before each show.
    TTreeEditFm* dialog = TTreeEditFm::Shared();
    dialog->Tree = ScriptTree;
    // New ids come from the id SQL the login read from the connection settings.
    ScriptTree->SetIdSql(data::DefaultGetIdSQL());
    dialog->Node = node;
    dialog->ShowForInsert();
}

void TMainFm::UpdateAExecute() {
    TMxTreeNode* node = ScriptTree->Selected();
    if (!node)
        return;
    const QString name = data::VToStr(ScriptTree->GetFieldValue(QStringLiteral("NAME"))).trimmed();
    // An open editor of the script closes first, asking to save its changes.
    if (data::TWindowsListFm* list = data::WindowsListFm()) {
        const int index = list->List()->IndexOfText(name);
        if (index >= 0) {
            list->List()->setCurrentRow(index);
            list->DelWindowExecute();
        }
    }
    // If the editor window is still open (its save question was cancelled), the update does not
    // start.
    if (data::FindWindowByName(name + QStringLiteral("_Fm")))
        return;
    TTreeEditFm* dialog = TTreeEditFm::Shared();
    dialog->Tree = ScriptTree;
    dialog->Node = node;
    dialog->ShowForUpdate();
}

void TMainFm::DeleteAExecute() {
    TMxTreeNode* node = ScriptTree->Selected();
    // Delete works only on the script page; elsewhere its key is removed, but the action may still
    // be triggered.
    if (!node || MainPages->currentIndex() != ScriptPageIndex)
        return;
    const QString question = node->childCount() > 0 || node->Data.IsFolder == 1 ? QStringLiteral("Удалить папку: ")
                                                                                 : QStringLiteral("Удалить скрипт: ");
    if (data::AskYesNo(question + node->text(0) + QStringLiteral(" ?")) == data::mrYes)
        ScriptTree->DeleteSelected();
}

void TMainFm::RefreshAExecute() {
    TMxDBTree* tree = MainPages->currentIndex() == ScriptPageIndex ? ScriptTree : MenuTree;
    // A tree that is not loaded (logged out) is left as it is.
    if (tree->Loaded)
        tree->RefreshTree();
}

void TMainFm::PageChanged(int index) {
    // Leaving the script page turns the edit actions off and takes Delete's key; the key is saved
    // only when not already empty, so leaving twice does not lose it.
    if (lastPage_ == ScriptPageIndex && index != ScriptPageIndex) {
        SetEditActionsEnabled(false);
        savedDeleteShortcut_ = DeleteA->shortcut().isEmpty() ? savedDeleteShortcut_ : DeleteA->shortcut();
        DeleteA->setShortcut(QKeySequence());
    }
    // Entering the script page gives Delete its saved key back and puts RunScriptA on ToolButton3.
    if (index == ScriptPageIndex) {
        SetButtonAction(ToolButton3, RunScriptA);
        SetEditActionsEnabled(true);
        ShowScriptTreeStatus();
        DeleteA->setShortcut(savedDeleteShortcut_);
    } else {
        SetButtonAction(ToolButton3, RunScriptMenuA);
        SetEditActionsEnabled(false);
        ShowMenuTreeStatus();
    }
    lastPage_ = index;
}

void TMainFm::UpdateActions() {
    // Each state is derived afresh from the access level, connection, page, selection and
    // runLocked_, so an action's state is never carried over between ticks.
    try {
        const bool admin = data::AccessLevel() == 1;
        const bool connected = ConnectionConnected();
        const bool scriptPage = MainPages->currentIndex() == ScriptPageIndex;
        const bool scriptSelected = scriptPage && ScriptTree->Loaded && ScriptTree->Selected();
        RunScriptA->setVisible(admin);
        RunScriptA->setEnabled(admin && scriptSelected && SelectedFolderFlag(ScriptTree) == 0 && !runLocked_);
        // Edit actions need the script tree to have focus, so keys typed in other widgets never
        // edit scripts.
        const bool editable = admin && scriptSelected && ScriptTree->TreeView->hasFocus();
        for (QAction* a : {InsertA, UpdateA, DeleteA}) {
            a->setVisible(admin);
            a->setEnabled(editable);
        }
        // Their separators go with them, so the bar shows no empty groups.
        ToolButton10->setVisible(admin);
        ToolButton8->setVisible(admin);
        ShowTraccer->setVisible(admin);
        for (QAction* a : {ShowObjListA, ShowFindScriptA, ShowNewSQLRunnerA})
            a->setVisible(admin);
        for (QAction* a : {ShowObjListA, ShowFindScriptA, ShowNewSQLRunnerA})
            a->setEnabled(admin && connected);
        AdminHelpA->setVisible(admin);
        PascalHelpA->setVisible(admin);
        AdminHelpA->setEnabled(admin);
        PascalHelpA->setEnabled(admin);
        // F1 opens the developer guide for an admin and the user guide for anyone else; only one
        // of the two holds the key at a time.
        PascalHelpA->setShortcut(admin ? QKeySequence(Qt::Key_F1) : QKeySequence());
        UserHelpA->setShortcut(admin ? QKeySequence() : QKeySequence(Qt::Key_F1));
        // The menu run needs a login, a connection, the menu page and no locked run.
        RunScriptMenuA->setEnabled(data::AccessLevel() != -1 && connected && !scriptPage && !runLocked_);
        StopScriptA->setEnabled(host::ScriptRunState != 0);
    } catch (...) {
        // A tree that cannot read its selected row leaves the states as they are.
    }
}

void TMainFm::SetMainControlsEnabled(bool enabled) {
    // An administrator keeps every control while scripts run; only a user's are switched.
    if (data::AccessLevel() == 1)
        return;
    for (QAction* a : {ConnectA, DisconnectA, ExitA, WindowsList, Connect1})
        a->setEnabled(enabled);
    Connect2->setEnabled(enabled);
    // Disabling also locks runs, and UpdateActions applies that at once instead of at the next
    // tick.
    runLocked_ = !enabled;
    UpdateActions();
}

void TMainFm::OpenHelp(const QString& fileName) {
    // Help files are looked up beside the executable.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(fileName);
    if (!QFileInfo::exists(path)) {
        data::ShowInfo(QStringLiteral("Файл справки не найден: ") + path);
        return;
    }
    // The desktop's opener starts as every program the workbench starts
    // (platform/os/process.h), with the signal actions a shell would give it;
    // a box says when it cannot open the file.
    data::OpenForUser(path, QStringLiteral("Не удалось открыть файл справки ") + path);
}

void TMainFm::ShowAbout() {
    // A child named AboutFm is reused when there is one; otherwise a new one is created as a child
    // of this window.
    auto* about = findChild<TAboutFm*>(QStringLiteral("AboutFm"));
    if (!about)
        about = new TAboutFm(this);
    about->SetTitle(data::LanguageSettings().Title);
    about->exec();
}

void TMainFm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Only the first show starts the command-line login.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (CommandLine().Active)
        QTimer::singleShot(0, this, [this] {
            RunGuarded([this] { Connect(); });
            // An unattended run that neither finished nor ended itself (an
            // error outside the login's own handling) must not wait.
            if (IsUnattendedRun() && !QuietExit()) {
                CommandLineExitStatus() = 1;
                QuietExit() = true;
                close();
            }
        });
}

// Any of three marks a run: this window's lock, the host's run state, or the engine still
// executing.
bool TMainFm::RunInProgress() const { return runLocked_ || host::ScriptRunState != 0 || EngineInRun(); }

void TMainFm::closeEvent(QCloseEvent* event) {
    // Closing while a script runs (the title bar's close button, AppExit):
    // nothing may go under the running script, so the window closes once
    // the run has returned. A user's "Да" stops the run at its next
    // statement; a script's own AppExit lets it finish.
    if (RunInProgress()) {
        event->ignore();
        // A close is already queued, so further requests add nothing.
        if (closeAfterRun_)
            return;
        if (QuietExit()) {
            closeAfterRun_ = true;
        } else if (data::AskYesNo(QStringLiteral("Завершить работу с программой?")) == data::mrYes) {
            closeAfterRun_ = true;
            StopRunningScript();
        }
        if (closeAfterRun_)
            AfterRun([this] { close(); });
        return;
    }
    // A close queued after a run skips the question, which was answered or not needed.
    if (!QuietExit() && !closeAfterRun_ &&
        data::AskYesNo(QStringLiteral("Завершить работу с программой?")) != data::mrYes) {
        event->ignore();
        return;
    }
    // Cleared so that, if the logout below is cancelled, the next close asks again.
    closeAfterRun_ = false;
    // An unattended run's end lines were held for its logout, which is now.
    host::TScriptDm::THeldEndLines endLines;
    if (host::TScriptDm* host = host::TScriptDm::Instance())
        endLines = host->TakeHeldEndLines();
    try {
        // "Отмена" to a question about unsaved work keeps the program open.
        if (!Disconnect()) {
            event->ignore();
            return;
        }
        data::SetStaysOnTop(this, false);
    } catch (const std::exception& e) {
        // The program ends all the same; the failure is shown as it is.
        data::CurrentMessageBoxUi().requestTermination();
        data::ShowError(ExceptionText(e));
        CommandLineExitStatus() = 1;
    } catch (...) {
        data::CurrentMessageBoxUi().requestTermination();
        CommandLineExitStatus() = 1;
    }
    // Written after the logout, so their success flag includes any failure the logout set.
    endLines.Write(CommandLineExitStatus() == 0);
    event->accept();
    emit Closed();
}

void TMainFm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Only activation changes matter, and only while a data module exists.
    if (event->type() != QEvent::ActivationChange || !data::TDataMd::Instance())
        return;
    // Tree actions are enabled only while this window is active and connected.
    SetTreeActionsEnabled(isActiveWindow() && ConnectionConnected());
}

} // namespace tamsel::workbench
