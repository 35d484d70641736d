// The main window by role: what administrators and users are offered, menu
// items running their scripts with the interface locked for users, Enter on
// folders, Del on the menu page, help files and closing.
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/messagewindow.h"
#include "data/windowlist.h"
#include "support/deadline.h"
#include "workbench/login/loginharness.h"
#include "platform/os/process.h"
#include "support/fakeopener.h"
#include "support/testfiles.h"
#include "support/widgets/modal.h"
#include "script/host/lib_system.h"
#include "data/languagesettings.h"
#include "workbench/aboutfm.h"
#include "workbench/commandline.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/tree/treenodes.h"
#include "workbench/treeeditfm.h"

#include <QApplication>

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

using namespace tamsel;
using tamsel::test::LoginHarness;
using tamsel::test::NodeNamed;
using workbench::TScriptRunOutcome;

namespace {

// An administrator logged in on a database holding the stored script HELLO.
void LoginAdministratorWithScript(LoginHarness& h) {
    // Access level 1 marks an administrator; these tests read 0 as a logged-in user and -1 as
    // logged out.
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    ASSERT_TRUE(h.world.AddScript(QStringLiteral("HELLO"), QStringLiteral("begin end.")));
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    ASSERT_EQ(data::AccessLevel(), 1);
}

TEST(WorkbenchMainWindow, RoleDecidesWhatTheWindowOffers) {
    // Each role gets its own harness, so nothing from the first login leaks into the second.
    for (const bool admin : {true, false}) {
        SCOPED_TRACE(admin ? "administrator" : "user");
        LoginHarness h;
        ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), admin ? QStringLiteral("admin") : QStringLiteral("user"),
                               admin ? QStringLiteral("admin-pw") : QStringLiteral("user-pw"));
        ASSERT_EQ(data::AccessLevel(), admin ? 1 : 0);
        h.window->UpdateActions();
        workbench::TMainFm* w = h.window.get();
        // Every action listed is visible only for the administrator.
        for (QAction* a : {w->RunScriptA, w->InsertA, w->UpdateA, w->DeleteA, w->ShowTraccer, w->ShowObjListA,
                           w->ShowFindScriptA, w->ShowNewSQLRunnerA, w->AdminHelpA, w->PascalHelpA, w->ToolButton10,
                           w->ToolButton8})
            EXPECT_EQ(a->isVisible(), admin) << a->objectName().toStdString();
        // F1 belongs to the Pascal help for administrators and to user help for users, never to
        // both.
        EXPECT_EQ(w->PascalHelpA->shortcut(), admin ? QKeySequence(Qt::Key_F1) : QKeySequence());
        EXPECT_EQ(w->UserHelpA->shortcut(), admin ? QKeySequence() : QKeySequence(Qt::Key_F1));
        EXPECT_EQ(w->MainPages->isTabVisible(workbench::TMainFm::ScriptPageIndex), admin);
        // Object viewer, script search and the SQL runner: administrators on a connection.
        for (QAction* a : {w->ShowObjListA, w->ShowFindScriptA, w->ShowNewSQLRunnerA}) {
            EXPECT_EQ(a->isEnabled(), admin) << a->objectName().toStdString();
        }
        EXPECT_TRUE(w->RefreshA->isEnabled());
    }
}

TEST(WorkbenchMainWindow, MenuLeafRunsItsScriptWithTheUserLockedOut) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    data::TViewWindowFm log;
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("user"), QStringLiteral("user-pw"));
    ASSERT_EQ(data::AccessLevel(), 0);
    workbench::TMainFm* w = h.window.get();
    bool lockedDuringRun = false;
    // The lock is sampled from inside the run, the only time it is expected to hold.
    h.scriptBehaviour = [&](const QString&) {
        lockedDuringRun = !w->ExitA->isEnabled() && !w->DisconnectA->isEnabled() && !w->WindowsList->isEnabled() &&
                          !w->RunScriptMenuA->isEnabled() && log.Memo->isReadOnly();
        return TScriptRunOutcome::Succeeded;
    };
    // Login already recorded MX_AFTERCONNECT, so the list is emptied before comparing.
    h.scriptsRun.clear();

    // Enter on a folder only opens or closes it.
    QTreeWidgetItem* folder = NodeNamed(w->MenuTree, QStringLiteral("Папка"));
    ASSERT_NE(folder, nullptr);
    w->MenuTree->TreeView->setCurrentItem(folder);
    // Collapsed first so the trigger's toggle shows as expanded, with no script run.
    folder->setExpanded(false);
    w->UpdateActions();
    ASSERT_TRUE(w->RunScriptMenuA->isEnabled());
    w->RunScriptMenuA->trigger();
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(h.scriptsRun, QStringList());

    QTreeWidgetItem* leaf = NodeNamed(w->MenuTree, QStringLiteral("Пункт"));
    ASSERT_NE(leaf, nullptr);
    w->MenuTree->TreeView->setCurrentItem(leaf);
    w->RunScriptMenuA->trigger();
    // The leaf runs the script named in its NAMESCR column.
    EXPECT_EQ(h.scriptsRun, QStringList{"HELLO"});
    EXPECT_TRUE(lockedDuringRun);
    // Unlocked again afterwards.
    w->UpdateActions();
    EXPECT_TRUE(w->ExitA->isEnabled());
    EXPECT_TRUE(w->RunScriptMenuA->isEnabled());
    EXPECT_FALSE(log.Memo->isReadOnly());
}

TEST(WorkbenchMainWindow, AdministratorRunsFromTheScriptTreeAndDelWaitsForThatPage) {
    LoginHarness h;
    ASSERT_NO_FATAL_FAILURE(LoginAdministratorWithScript(h));
    workbench::TMainFm* w = h.window.get();
    // An administrator starts on the script page, where Del carries its shortcut.
    EXPECT_EQ(w->MainPages->currentIndex(), workbench::TMainFm::ScriptPageIndex);
    EXPECT_EQ(w->DeleteA->shortcut(), QKeySequence(Qt::Key_Delete));
    w->MainPages->setCurrentIndex(0);
    EXPECT_TRUE(w->DeleteA->shortcut().isEmpty()); // Del on the menu page deletes nothing
    w->MainPages->setCurrentIndex(workbench::TMainFm::ScriptPageIndex);
    EXPECT_EQ(w->DeleteA->shortcut(), QKeySequence(Qt::Key_Delete));

    QTreeWidgetItem* script = NodeNamed(w->ScriptTree, QStringLiteral("HELLO"));
    ASSERT_NE(script, nullptr);
    w->ScriptTree->TreeView->setCurrentItem(script);
    w->UpdateActions();
    ASSERT_TRUE(w->RunScriptA->isEnabled());
    h.scriptsRun.clear();
    w->RunScriptA->trigger();
    EXPECT_EQ(h.scriptsRun, QStringList{"HELLO"});
}

TEST(WorkbenchMainWindow, RenamingAnEditedScriptAsksFirstAndCancelKeepsTheEditor) {
    LoginHarness h;
    ASSERT_NO_FATAL_FAILURE(LoginAdministratorWithScript(h));
    workbench::TMainFm* w = h.window.get();
    // The editor reports unsaved changes for HELLO, so renaming that script asks about saving
    // first.
    auto* editor = new test::ModifiedEditorWindow(QStringLiteral("HELLO"));
    h.windowList->RegisterWindow(editor);
    w->show();
    QApplication::setActiveWindow(w);
    QTreeWidgetItem* script = NodeNamed(w->ScriptTree, QStringLiteral("HELLO"));
    ASSERT_NE(script, nullptr);
    w->ScriptTree->TreeView->setCurrentItem(script);
    w->ScriptTree->TreeView->setFocus();
    w->UpdateActions();
    ASSERT_TRUE(w->UpdateA->isEnabled());

    // One queued answer, Cancel, for the save question; the editor stays registered and the tree
    // edit form stays hidden.
    h.boxes.answers = {data::mrCancel};
    w->UpdateA->trigger();
    EXPECT_EQ(h.BoxTexts(), QStringList{"Сохранить изменения?"});
    EXPECT_EQ(h.windowList->List()->Count(), 1);
    EXPECT_FALSE(workbench::TTreeEditFm::Shared()->isVisible());
    delete editor;
}

TEST(WorkbenchMainWindow, MissingHelpFileIsReported) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    h.Window();
    h.window->UserHelpA->trigger();
    // The user help file is looked for beside the test executable, and the box names its full
    // path.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MxUser.chm"));
    EXPECT_EQ(h.BoxTexts(), QStringList{QStringLiteral("Файл справки не найден: ") + path});
}

// A help file beside the program for the life of the object. The test
// programs run with and without caches share that folder: they take turns
// with it.
class HelpFileBesideTheProgram {
public:
    // The lock is taken before the file is written, so another test program running at the same
    // time cannot write or remove the same file meanwhile.
    HelpFileBesideTheProgram()
        : path(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MxDevelop.chm"))),
          turn_(path + QStringLiteral(".lock")) {
        EXPECT_TRUE(turn_.lock());
        EXPECT_TRUE(test::writeTextFile(path, QStringLiteral("help")));
    }
    // The file is removed before the lock is released, so the next holder starts without it.
    ~HelpFileBesideTheProgram() {
        QFile::remove(path);
        turn_.unlock();
    }
    const QString path;

private:
    QLockFile turn_;
};

// F1 opens the help file with the desktop's opener (here a stand-in put first
// on PATH that records its signal masks). The program ignores SIGXFSZ, and
// may have been started with more ignored: the opener, as every program the
// workbench starts, gets every signal's default action back, so that a
// viewer writing past `ulimit -f` is ended as it would be from a shell.
TEST(WorkbenchMainWindow, TheHelpOpenerStartsWithTheDefaultSignalActions) {
    LoginHarness h;
    LoginAdministratorWithScript(h);
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString seen = bin.filePath(QStringLiteral("seen"));
    // The record is written to a .tmp file and then renamed, so the test never reads a
    // half-written record.
    ASSERT_TRUE(test::writeTextFile(bin.filePath(QStringLiteral("xdg-open")),
                                    QStringLiteral("#!/bin/sh\n{ echo \"$1\"; grep -E '^Sig(Ign|Blk):' /proc/self/status; }"
                                                   " > \"%1.tmp\" && mv \"%1.tmp\" \"%1\"\n")
                                        .arg(seen)));
    QFile::setPermissions(bin.filePath(QStringLiteral("xdg-open")), QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The bin folder goes first on PATH so its xdg-open is found before any other.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    HelpFileBesideTheProgram help;
    {
        // SIGXFSZ and SIGPIPE are ignored only around the trigger, so the opener must start with
        // them reset although its parent ignores them; both handlers are put back right after.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
        h.window->UpdateActions();
        h.window->PascalHelpA->trigger();
        std::signal(SIGXFSZ, previous);
        std::signal(SIGPIPE, previousPipe);
    }
    // The opener has ended, and said nothing is wrong.
    EXPECT_TRUE(QTest::qWaitFor([] { return os::OpenersRunning() == 0; }, tamsel::test::kDeadlineMs));
    QCoreApplication::processEvents();
    const QByteArray record = test::readFile(seen);
    // PATH is restored before the checks, so a failed expectation does not leave it changed.
    qputenv("PATH", path);
    EXPECT_TRUE(h.BoxTexts().isEmpty()) << h.BoxTexts().join('|').toStdString();
    const QStringList lines = QString::fromUtf8(record).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.value(0).endsWith(help.path)) << record.constData();
    // All-zero SigBlk and SigIgn masks mean no signal was blocked or ignored in the opener; the
    // trailing empty entry comes from the record's final newline.
    EXPECT_EQ(lines.mid(1), (QStringList{"SigBlk:\t0000000000000000", "SigIgn:\t0000000000000000", ""}));
}

// Where no program opens help files (xdg-open: "no method available"), a
// box says the help file could not be opened, and why.
TEST(WorkbenchMainWindow, AHelpFileTheOpenerCannotOpenIsToldInABox) {
    LoginHarness h;
    LoginAdministratorWithScript(h);
    // The opener here exits with 3, and the box text repeats that status.
    test::FakeOpener opener(3);
    HelpFileBesideTheProgram help;
    h.window->UpdateActions();
    h.window->PascalHelpA->trigger();
    // The box may come only after the opener ends, so the test waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&h] { return !h.BoxTexts().isEmpty(); }, tamsel::test::kDeadlineMs));
    EXPECT_EQ(opener.Opened(), help.path + QLatin1Char('\n'));
    EXPECT_EQ(h.BoxTexts(), QStringList{QStringLiteral("Не удалось открыть файл справки ") + help.path +
                                        QStringLiteral(": нет программы, открывающей файлы такого типа (xdg-open: 3)")});
}

TEST(WorkbenchMainWindow, AboutBoxShowsTitleVersionsAndItsWholeCaption) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    h.Window()->show();
    // Enter closes the box.
    const bool shown = test::WhileModalOf<QDialog>([&] { h.window->AboutA->trigger(); }, [](QDialog& box) {
        QDialog* about = &box;
        EXPECT_EQ(about->objectName(), "AboutFm");
        EXPECT_EQ(about->windowTitle(), "О программе...");
        QStringList texts;
        for (QLabel* label : about->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(data::LanguageSettings().Title)) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains("Версия " + workbench::ProgramVersion())) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Qt ") + qVersion())) << texts.join('|').toStdString();
        EXPECT_FALSE(workbench::ProgramVersion().isEmpty());
        // The caption fits beside the title bar's icon and buttons.
        EXPECT_GE(about->width(), about->fontMetrics().horizontalAdvance(about->windowTitle()) + 160);
        QTest::keyClick(about, Qt::Key_Return);
    });
    EXPECT_TRUE(shown);
}

TEST(WorkbenchMainWindow, LogoutClearsTheStatusBar) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("user"), QStringLiteral("user-pw"));
    // The status bar shows the DESCR of the menu folder, which is selected after login.
    EXPECT_EQ(h.window->StatusBar1->currentMessage(), "Папка меню"); // the selected menu folder
    ASSERT_TRUE(h.window->Disconnect());
    EXPECT_EQ(h.window->StatusBar1->currentMessage(), "");
}

// The title bar's close button while a menu item's script runs: the question
// comes at once, the script runs to its end, then the program closes.
TEST(WorkbenchMainWindow, ClosingDuringARunWaitsForItsEnd) {
    for (const int answer : {data::mrYes, data::mrNo}) {
        LoginHarness h;
        ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("user"), QStringLiteral("user-pw"));
        workbench::TMainFm* w = h.window.get();
        w->show();
        bool closed = false;
        QObject::connect(w, &workbench::TMainFm::Closed, [&] { closed = true; });
        bool closedDuringRun = true, loggedInDuringRun = false;
        h.scriptBehaviour = [&](const QString& name) {
            if (name == QLatin1String("HELLO")) {
                // The answer is queued inside the run, so it answers the close question asked
                // there.
                h.boxes.answers = {answer};
                // close is refused during the run whatever the answer; a Yes closes the window
                // only once the run ends.
                EXPECT_FALSE(w->close());
                QTest::qWait(300); // the program keeps working while the script runs
                closedDuringRun = closed || !w->isVisible();
                loggedInDuringRun = data::AccessLevel() == 0;
            }
            return TScriptRunOutcome::Succeeded;
        };
        h.scriptsRun.clear();
        QTreeWidgetItem* leaf = NodeNamed(w->MenuTree, QStringLiteral("Пункт"));
        ASSERT_NE(leaf, nullptr);
        w->MenuTree->TreeView->setCurrentItem(leaf);
        w->UpdateActions();
        w->RunScriptMenuA->trigger();
        EXPECT_EQ(h.BoxTexts(), QStringList{"Завершить работу с программой?"});
        EXPECT_FALSE(closedDuringRun);
        EXPECT_TRUE(loggedInDuringRun);
        if (answer == data::mrYes) {
            // Once the run is over the window closes without asking again.
            EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, tamsel::test::kDeadlineMs));
            EXPECT_FALSE(w->isVisible());
            EXPECT_EQ(data::AccessLevel(), -1);
            // MX_BEFOREDISCONNECT follows HELLO as part of logout, and only one box appears.
            EXPECT_EQ(h.scriptsRun, (QStringList{"HELLO", "MX_BEFOREDISCONNECT"}));
            EXPECT_EQ(h.BoxTexts().size(), 1);
        } else {
            // The wait shows that a No never leads to a late close.
            QTest::qWait(500);
            EXPECT_FALSE(closed);
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(data::AccessLevel(), 0);
        }
    }
}

TEST(WorkbenchMainWindow, ClosingAsksAndLogsOut) {
    LoginHarness h;
    ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    h.window->show();
    h.boxes.answers = {data::mrNo};
    // No keeps the administrator logged in; the following Yes closes and logs out.
    EXPECT_FALSE(h.window->close());
    EXPECT_EQ(h.BoxTexts(), QStringList{"Завершить работу с программой?"});
    EXPECT_EQ(data::AccessLevel(), 1);
    h.boxes.answers = {data::mrYes};
    EXPECT_TRUE(h.window->close());
    EXPECT_EQ(data::AccessLevel(), -1);
    // MX_AFTERCONNECT comes from login, MX_BEFOREDISCONNECT from the logout that closing causes.
    EXPECT_EQ(h.scriptsRun, (QStringList{"MX_AFTERCONNECT", "MX_BEFOREDISCONNECT"}));
}

TEST(WorkbenchMainWindow, ScriptAppExitClosesQuietlyOrAsks) {
    for (const bool quiet : {true, false}) {
        LoginHarness h;
        ASSERT_TRUE(h.Start()) << h.world.error.toStdString();
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
        h.window->show();
        h.boxes.answers = {data::mrNo};
        // The hook is installed once the window exists; quiet closes without a question, otherwise
        // the queued No keeps the window and the login.
        ASSERT_TRUE(host::AppExitHook);
        host::AppExitHook(quiet);
        if (quiet) {
            EXPECT_EQ(h.BoxTexts(), QStringList());
            EXPECT_FALSE(h.window->isVisible());
            EXPECT_EQ(data::AccessLevel(), -1);
        } else {
            EXPECT_EQ(h.BoxTexts(), QStringList{"Завершить работу с программой?"});
            EXPECT_TRUE(h.window->isVisible());
            EXPECT_EQ(data::AccessLevel(), 1);
        }
    }
}

} // namespace
