// Administration on the demo database, as an administrator does it: the
// windows change the tables, and the program started afresh from its
// command line (the built program, unattended) or a new login sees the
// change.
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/windowlist.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/numedit.h"
#include "support/testfiles.h"
#include "workbench/adminwindows.h"
#include "workbench/login/loginharness.h"
#include "workbench/mainfm.h"
#include "workbench/menutreefm.h"
#include "workbench/mxdbtree.h"
#include "workbench/mxvartreefm.h"
#include "workbench/objviewerfm.h"
#include "workbench/scripteditorfm.h"
#include "workbench/scripttools.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsel;
using test::LoginHarness;

namespace {

struct TRun {
    int exitCode = -1;
    QString errors;
};

workbench::TMxTreeNode* findNode(workbench::TMxDBTree* tree, const QString& caption) {
    for (QTreeWidgetItemIterator it(tree->TreeView); *it; ++it)
        if ((*it)->text(0) == caption)
            return static_cast<workbench::TMxTreeNode*>(*it);
    return nullptr;
}

// Opens every folder of a tree, level by level.
void expandAll(workbench::TMxDBTree* tree) {
    for (int pass = 0; pass < 4; ++pass)
        for (QTreeWidgetItemIterator it(tree->TreeView); *it; ++it)
            if (static_cast<workbench::TMxTreeNode*>(*it)->Data.IsFolder == 1)
                (*it)->setExpanded(true);
}

// Runs start, which shows a modal dialog, and act on it once it shows.
bool whileModal(const std::function<void()>& start, const std::function<void(QWidget*)>& act) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->activateWindow();
            QTest::qWaitForWindowActive(modal, 2000);
            act(modal);
            if (modal->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                modal->close();
            }
        }
    });
    start();
    return shown;
}

class DemoAdministration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        programFile = dir.filePath("bin/tamsel");
        const QString failure = test::buildDemoDatabase(dir.filePath("demo"), programFile);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        const QString built = QDir(QCoreApplication::applicationDirPath()).filePath("../workbench/tamsel");
        ASSERT_TRUE(QFile::copy(built, programFile)) << built.toStdString();
        QFile::setPermissions(programFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        demo.setFileName(test::sourceDir() + "/tools/demodb/demo.ini");
        demo.reload();
        h.StartOn(programFile);
        Login("Administrator");
        ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
    }
    void Login(const char* account) {
        h.LoginFromCommandLine("DEMO=DBX", demo.readString(account, "Name"), demo.readString(account, "Password"));
    }
    // The built program run unattended: code, user, password (from the
    // environment), script, close.
    TRun Run(const QString& user, const QString& password, const QString& script) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TAMSEL_PASSWORD", password);
        p.setProcessEnvironment(env);
        p.start(programFile, {"DEMO=DBX", user, "-", script, "TRUE"});
        p.closeWriteChannel();
        TRun r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            r.errors = "the program did not finish";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.errors = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    QString scalar(const QString& sql) {
        QString value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demo_admin_check");
            db.setDatabaseName(dir.filePath("demo/" + demo.readString("Database", "File")));
            QSqlQuery q(db);
            if (db.open() && q.exec(sql) && q.next())
                value = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase("demo_admin_check");
        return value;
    }

    QTemporaryDir dir;
    QString programFile;
    ini::IniFile demo;
    LoginHarness h;
};

TEST_F(DemoAdministration, MenuVariablesAndIniTextsChangedInTheirWindows) {
    // The main window offers the object viewer to the administrator.
    workbench::TMainFm* w = h.window.get();
    w->UpdateActions();
    EXPECT_TRUE(w->ShowObjListA->isVisible());
    ASSERT_TRUE(w->ShowObjListA->isEnabled());
    w->ShowObjListA->trigger();
    auto* viewer = qobject_cast<workbench::TObjViewerFm*>(data::FindWindowByName("ObjViewerFm"));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());

    // A menu item's sort order, script and pictures.
    workbench::TMenuTreeFm* menu = workbench::ShowMenuTreeWindow();
    expandAll(menu->Tree);
    menu->Tree->TreeView->setCurrentItem(findNode(menu->Tree, "Приветствие"));
    ASSERT_TRUE(whileModal([&] { menu->SelectA->trigger(); }, [&](QWidget* modal) {
        auto* d = qobject_cast<workbench::TMenuTreeEditFm*>(modal);
        ASSERT_NE(d, nullptr);
        d->PBNumEdit1->setText("100");
        d->Edit3->setText("COUNTDOWN");
        d->PBNumEdit2->setText("1");
        d->PBNumEdit3->setText("");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(scalar("select SORTORD || '|' || NAMESCR || '|' || ICONIND || '|' || ICONINDS from MX_MENU "
                     "where NAME = 'Приветствие'"),
              "100|COUNTDOWN|1|-1");

    // A variable's value with quotes.
    workbench::TMxVarTreeFm* vars = workbench::ShowVarTreeWindow();
    expandAll(vars->Tree);
    vars->Tree->TreeView->setCurrentItem(findNode(vars->Tree, "COMPANY"));
    const QString company = "ООО 'Кавычки' и \"#DESCR\"";
    ASSERT_TRUE(whileModal([&] { vars->SelectA->trigger(); }, [&](QWidget* modal) {
        auto* d = qobject_cast<workbench::TMxVarTreeEdFm*>(modal);
        ASSERT_NE(d, nullptr);
        d->Edit3->setText(company);
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(scalar("select VARVAL from MX_VAR where NAME = 'COMPANY'"), company);

    // An ini text edited in the editor; the script GREETING, run by the
    // program from its command line, reads the new value.
    workbench::InstallScriptTools();
    workbench::TMxIniTreeFm* inis = workbench::ShowIniTreeWindow();
    expandAll(inis->Tree);
    inis->Tree->TreeView->setCurrentItem(findNode(inis->Tree, "GREETING"));
    inis->SelectA->trigger();
    auto* editor = qobject_cast<workbench::TScriptEditorFm*>(data::FindWindowByName("GREETING_Fm_INI"));
    ASSERT_NE(editor, nullptr);
    editor->SynEditor->setText(editor->SynEditor->text().replace("Добрый день!", "Привет, \"мир\"!"));
    ASSERT_TRUE(editor->SaveText());
    workbench::UninstallScriptTools();
    const TRun greeting = Run(demo.readString("Administrator", "Name"), demo.readString("Administrator", "Password"),
                              "GREETING");
    EXPECT_EQ(greeting.exitCode, 0) << greeting.errors.toStdString();
    EXPECT_TRUE(greeting.errors.contains("Привет, \"мир\"!")) << greeting.errors.toStdString();
    EXPECT_EQ(h.BoxTexts(), QStringList());

    // After a new login the user's menu shows the item last, running COUNTDOWN.
    ASSERT_TRUE(h.window->Disconnect());
    Login("User");
    ASSERT_EQ(data::AccessLevel(), 0) << h.BoxTexts().join('\n').toStdString();
    w = h.window.get();
    QTreeWidgetItem* folder = w->MenuTree->TreeView->topLevelItem(0);
    ASSERT_NE(folder, nullptr);
    ASSERT_GT(folder->childCount(), 0);
    QTreeWidgetItem* last = folder->child(folder->childCount() - 1);
    EXPECT_EQ(last->text(0), "Приветствие");
    w->MenuTree->TreeView->setCurrentItem(last);
    w->UpdateActions();
    EXPECT_FALSE(w->ShowObjListA->isVisible());
    h.scriptsRun.clear();
    w->RunScriptMenuA->trigger();
    EXPECT_EQ(h.scriptsRun, QStringList{"COUNTDOWN"});
}

} // namespace
