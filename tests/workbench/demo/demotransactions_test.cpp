// Changes of the script editor and the tree windows on the demo's own
// connection while the SQL runner or a running script holds a transaction on
// it: they refuse with a box that says why, so that transaction's Rollback
// still undoes its own work; once it has ended they go through.
#include "workbench/demo/demofixture.h"
#include "workbench/demo/scriptruns.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"

#include "data/loginstate.h"
#include "data/messagewindow.h"
#include "data/transaction.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "support/deadline.h"
#include "workbench/admintransaction.h"
#include "workbench/adminwindows.h"
#include "workbench/imagemd.h"
#include "workbench/mainfm.h"
#include "workbench/menutreefm.h"
#include "workbench/mxdbtree.h"
#include "workbench/scripteditorfm.h"
#include "workbench/scripttools.h"
#include "workbench/sqlviewfm.h"
#include "workbench/treeeditfm.h"

#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>

using namespace tamsel;
using namespace tamsel::workbench;
using tamsel::test::DemoDatabase;
using tamsel::test::PressKey;

namespace {

// A click on the tool button of an action.
void ClickButton(QToolBar* bar, QAction* action) {
    QWidget* button = bar->widgetForAction(action);
    ASSERT_NE(button, nullptr) << action->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

struct ScriptToolsInstalled {
    ScriptToolsInstalled() { InstallScriptTools(); }
    ~ScriptToolsInstalled() {
        // The tools' windows go before the modules they use (a window takes
        // its own top-level children with it).
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().contains("_Fm") || w->objectName().startsWith("SQLViewFm") ||
                w->objectName() == "MenuTreeFm")
                windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        UninstallScriptTools();
    }
};

class AdminSaves : public DemoDatabase {
protected:
    // The administrator logs in with the script tools installed; the stored
    // values the tests try to change are noted.
    void LogInWithTools() {
        Login("Administrator");
        ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
        images = std::make_unique<TImageDm>();
        tools = std::make_unique<ScriptToolsInstalled>();
        company = scalar("select VARVAL from MX_VAR where NAME = 'COMPANY'");
        hello = scalar("select SCRDATA from MX_SCR where NAME = 'HELLO'");
    }

    // Gone last: the menu items' script host, when a test runs them.
    std::unique_ptr<test::MenuRunsOnHost> runs;
    data::TViewWindowFm log;
    std::unique_ptr<TImageDm> images;
    std::unique_ptr<ScriptToolsInstalled> tools;
    QString company, hello;
};

TEST_F(AdminSaves, SavesRefuseWhileTheSqlRunnerHoldsATransaction) {
    LogInWithTools();
    ASSERT_FALSE(HasFatalFailure());

    // The runner starts a transaction and changes a variable in it.
    TSQLViewFm* runner = OpenSQLRunner();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(runner, tamsel::test::kDeadlineMs));
    ClickButton(runner->ToolBar1, runner->StartTransactionDBA);
    runner->SynEditor->setText("update MX_VAR set VARVAL = 'в транзакции' where NAME = 'COMPANY'");
    PressKey(runner->SynEditor, Qt::CTRL | Qt::Key_E);
    ASSERT_EQ(h.BoxTexts(), QStringList());

    // The editor's save refuses: the text stays changed, nothing is stored.
    data::OpenTextEditor("HELLO", scalar("select ID from MX_SCR where NAME = 'HELLO'").toInt(), QString(), 0);
    auto* editor = qobject_cast<TScriptEditorFm*>(data::FindWindowByName("HELLO_Fm"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, tamsel::test::kDeadlineMs));
    editor->SynEditor->setText(hello + "\n// изменено");
    PressKey(editor->SynEditor, Qt::CTRL | Qt::Key_S);
    const QString refusal = "На соединении с базой данных открыта транзакция (SQL Runner или скрипт): "
                            "изменение не сохранено. Подтвердите или отмените её (Commit или Rollback) "
                            "и повторите изменение.";
    EXPECT_EQ(h.BoxTexts(), QStringList{refusal});
    EXPECT_TRUE(editor->IsModified());

    // A tree window's insert refuses the same way.
    h.boxes.shown.clear();
    TMenuTreeFm* menu = ShowMenuTreeWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, tamsel::test::kDeadlineMs));
    menu->Tree->TreeView->setCurrentItem(menu->Tree->TreeView->topLevelItem(0));
    const QString menuRows = scalar("select count(*) from MX_MENU");
    test::WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TTreeEditFm*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->Edit1->setText("Новый пункт");
        QTest::keyClick(dialog->Edit1, Qt::Key_F10);
    });
    PressKey(menu->Tree->TreeView, QKeyCombination(Qt::Key_Insert));
    test::EndModalDrivers();
    EXPECT_EQ(h.BoxTexts(), QStringList{refusal});

    // The runner's Rollback undoes its own change, and nothing else was stored.
    ClickButton(runner->ToolBar1, runner->RollbackDBA);
    EXPECT_EQ(scalar("select VARVAL from MX_VAR where NAME = 'COMPANY'"), company);
    EXPECT_EQ(scalar("select SCRDATA from MX_SCR where NAME = 'HELLO'"), hello);
    EXPECT_EQ(scalar("select count(*) from MX_MENU"), menuRows);

    // With the transaction ended, the same save goes through.
    h.boxes.shown.clear();
    PressKey(editor->SynEditor, Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(h.BoxTexts(), QStringList());
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(scalar("select SCRDATA from MX_SCR where NAME = 'HELLO'"), hello + "\n// изменено");
}

// The administrator runs a menu item whose script changes a variable in a
// transaction and goes on running; meanwhile Ctrl+S in the script editor
// refuses, and the script's rollback takes back its own change only.
TEST_F(AdminSaves, TheEditorsSaveRefusesWhileARunningScriptHoldsATransaction) {
    const char* const script = "uses SQL, LOG; var i: integer; begin StartTransaction(0); "
                               "ExecSQL('update MX_VAR set VARVAL = ''в скрипте'' where NAME = ''COMPANY''', 0); "
                               "WriteLog('в транзакции'); i := 0; while True do i := i + 1; end.";
    scalar(QStringLiteral("update MX_SCR set SCRDATA = '%1' where NAME = 'COUNTDOWN'")
               .arg(QString::fromUtf8(script).replace('\'', "''")));
    runs = std::make_unique<test::MenuRunsOnHost>();
    LogInWithTools();
    ASSERT_FALSE(HasFatalFailure());

    TMainFm* w = h.window.get();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
    // The menu's page (an administrator starts on the scripts' page).
    w->MainPages->setCurrentIndex(0);
    const auto found = w->MenuTree->TreeView->findItems("Обратный отсчёт", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    w->MenuTree->TreeView->setCurrentItem(found.first());
    w->UpdateActions();

    TScriptEditorFm* editor = nullptr;
    {
        test::WhileRunning running(
            [&] { return log.Text().contains("в транзакции"); },
            [&] {
                data::OpenTextEditor("HELLO", scalar("select ID from MX_SCR where NAME = 'HELLO'").toInt(), QString(),
                                     0);
                editor = qobject_cast<TScriptEditorFm*>(data::FindWindowByName("HELLO_Fm"));
                ASSERT_NE(editor, nullptr);
                editor->SynEditor->setText(hello + "\n// изменено");
                PressKey(editor->SynEditor, Qt::CTRL | Qt::Key_S);
            },
            true);
        PressKey(w->MenuTree->TreeView, QKeyCombination(Qt::Key_Return));
        EXPECT_TRUE(running.Acted()) << "the item did not run\n" << log.Text().toStdString();
    }
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(h.BoxTexts(), QStringList{"Выполняется скрипт, у которого открыта транзакция: изменение не сохранено. "
                                        "Повторите его, когда скрипт закончит работу."});
    EXPECT_TRUE(editor->IsModified());

    // The script left its transaction open: its rollback takes back its own
    // change, and nothing of the editor's was stored.
    ASSERT_TRUE(ForeignTransactionOpen(0));
    data::RollbackTransaction(0);
    EXPECT_EQ(scalar("select VARVAL from MX_VAR where NAME = 'COMPANY'"), company);
    EXPECT_EQ(scalar("select SCRDATA from MX_SCR where NAME = 'HELLO'"), hello);

    h.boxes.shown.clear();
    PressKey(editor->SynEditor, Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(h.BoxTexts(), QStringList());
    EXPECT_EQ(scalar("select SCRDATA from MX_SCR where NAME = 'HELLO'"), hello + "\n// изменено");
}

} // namespace
