// TMainFm: the program's main window.
//
// Two table-bound trees on two pages: "Меню" over MX_MENU for every
// logged-in user (only the rows granted to one of the user's groups), and
// "Скрипты" over MX_SCR for administrators. Choosing a menu leaf runs the
// stored script it names through the script host. The window also owns the
// login and the logout (login.cpp): three stages on the connection
// "DEFAULT" (slot 0), the after-login steps, the command-line script, and
// the logout that closes every listed window first.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace tamsel::workbench {

class TMxDBTree;
class TMxPasswordDlg;

class TMainFm : public QMainWindow {
    Q_OBJECT
public:
    // Reads the command line from arguments (argument 0 the program).
    explicit TMainFm(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~TMainFm() override;

    // The login and its stages (login.cpp); each stage -> true on success.
    void Connect();
    bool Disconnect();
    bool ConnectAsZeroUser();
    bool ReadUserAccount();
    bool ConnectAsUser();
    bool IsAdministrator(const QString& userName);
    QString ReadGroupIds(const QString& userName);
    bool MayRunScript(const QString& scriptName);

    // Trees and actions by role.
    void ShowTrees(bool show, bool reload);
    void SetTreeActionsEnabled(bool enabled);
    void SetEditActionsEnabled(bool enabled);
    QString MenuRightsFilter() const;
    void RunMenuItem();
    void OpenScriptOfNode();
    void ShowMenuTreeStatus();
    void ShowScriptTreeStatus();
    void SelectFirstMenuNode();
    void SelectFirstScriptNode();
    // The continual action update (enabled and visible states by role).
    void UpdateActions();

    // The login dialog in use (the image module's, else the window's own).
    TMxPasswordDlg* PasswordDlg();

    QStatusBar* StatusBar1;
    QTabWidget* MainPages;
    QWidget* MenuTab;
    QWidget* ScriptTab;
    QToolBar* ToolBar1;
    QMenu *FileMenu, *ViewMenu, *HelpMenu;
    QMenu* PopupMenu1; // script tree
    QMenu* PopupMenu2; // menu tree
    TMxDBTree* MenuTree;
    TMxDBTree* ScriptTree;

    QAction *ConnectA, *DisconnectA, *ExitA, *WindowsList, *ShowOnTop, *ShowMainWindow, *ShowLog,
        *ShowTraccer, *PrinterSetUpA, *ShowObjListA, *ShowFindScriptA, *ShowNewSQLRunnerA;
    QAction *RefreshA, *InsertA, *UpdateA, *DeleteA, *SelectA, *RunScriptA, *RunScriptMenuA;
    // Stops the running script at its next statement; every user has it
    // (Ctrl+F2, Ctrl+Break), enabled while a script runs.
    QAction* StopScriptA;
    QAction *UserHelpA, *AdminHelpA, *PascalHelpA, *AboutA;
    // Menu item and tool button that show ConnectA or DisconnectA.
    QAction* Connect1;
    QToolButton* Connect2;
    QToolButton* ToolButton3;
    QAction *ToolButton10, *ToolButton8; // separators for administrators

    // The page index of the script page.
    static constexpr int ScriptPageIndex = 1;

signals:
    // The window has closed: the program ends.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateActions();
    void CreateMenusAndToolBar();
    void CreateTrees();
    void ShowConnectActions(bool loggedIn);
    void SetupTree(TMxDBTree* tree, bool admin);
    void HideTree(TMxDBTree* tree);
    void PageChanged(int index);
    void RunScriptOfNode(TMxDBTree* tree, const QString& column, bool menu);
    // Runs a stored script as a menu item (menu) or from the script tree.
    void RunNamedScript(const QString& name, bool menu);
    // Asks the running script to stop at its next statement.
    void StopRunningScript();
    // Runs the action once no script run is on the stack any more (at once
    // when none is): what needs the host engine, or must not happen under a
    // running script, waits for it.
    void AfterRun(std::function<void()> action);
    void RunActionsAfterRun();
    void RunScriptAExecute();
    void EnterOnTree(TMxDBTree* tree);
    void InsertAExecute();
    void UpdateAExecute();
    void DeleteAExecute();
    void RefreshAExecute();
    void OpenHelp(const QString& fileName);
    void ShowAbout();
    void SetMainControlsEnabled(bool enabled);
    void AfterLogin();
    void RunCommandLineScript();
    bool ConnectionConnected() const;
    // A script runs: a menu item's, or any run of the script host.
    bool RunInProgress() const;
    // A run executes on the host engine (it may be paused in the tracer, or
    // unwinding after a stop).
    static bool EngineInRun();
    // The tracer's own run executes (it may be paused).
    static bool TracedRunOnStack();

    QKeySequence savedDeleteShortcut_;
    bool shownOnce_ = false;
    bool runLocked_ = false;
    bool closeAfterRun_ = false; // closing was confirmed while a script ran
    int lastPage_ = 0;
    QTimer* actionTimer_;
    QTimer* afterRunTimer_;
    std::vector<std::function<void()>> afterRun_;
    TMxPasswordDlg* ownPasswordDlg_ = nullptr;
};

// The main window created at start-up; null before and after.
TMainFm* MainFm();

} // namespace tamsel::workbench
