// Changes of the script editor and the tree windows on the demo's own
// connection while the SQL runner holds a transaction on it: they refuse
// with a box that says why, so the runner's Rollback still undoes its own
// work; once the runner has ended its transaction they go through.
#include "workbench/demo/demofixture.h"
#include "workbench/modaldriver.h"

#include "data/loginstate.h"
#include "data/toolbarutils.h"
#include "data/windowlist.h"
#include "workbench/adminwindows.h"
#include "workbench/imagemd.h"
#include "workbench/mainfm.h"
#include "workbench/menutreefm.h"
#include "workbench/mxdbtree.h"
#include "workbench/scripteditorfm.h"
#include "workbench/scripttools.h"
#include "workbench/sqlviewfm.h"
#include "workbench/treeeditfm.h"

#include <Qsci/qsciscintilla.h>
#include <QLineEdit>
#include <QToolBar>

using namespace tamsel;
using namespace tamsel::workbench;
using tamsel::test::DemoDatabase;

namespace {

// A key the window's shortcuts see, pressed in its focused widget.
void PressKey(QWidget* widget, QKeyCombination key) {
    QApplication::setActiveWindow(widget->window());
    widget->setFocus();
    QTest::keyClick(widget, key.key(), key.keyboardModifiers());
}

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

TEST_F(DemoDatabase, SavesRefuseWhileTheSqlRunnerHoldsATransaction) {
    Login("Administrator");
    ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
    TImageDm images;
    ScriptToolsInstalled tools;
    const QString company = scalar("select VARVAL from MX_VAR where NAME = 'COMPANY'");
    const QString hello = scalar("select SCRDATA from MX_SCR where NAME = 'HELLO'");

    // The runner starts a transaction and changes a variable in it.
    TSQLViewFm* runner = OpenSQLRunner();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(runner));
    ClickButton(runner->ToolBar1, runner->StartTransactionDBA);
    runner->SynEditor->setText("update MX_VAR set VARVAL = 'в транзакции' where NAME = 'COMPANY'");
    PressKey(runner->SynEditor, Qt::CTRL | Qt::Key_E);
    ASSERT_EQ(h.BoxTexts(), QStringList());

    // The editor's save refuses: the text stays changed, nothing is stored.
    data::OpenTextEditor("HELLO", scalar("select ID from MX_SCR where NAME = 'HELLO'").toInt(), QString(), 0);
    auto* editor = qobject_cast<TScriptEditorFm*>(data::FindWindowByName("HELLO_Fm"));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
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

} // namespace
