// Administration on the demo database, as an administrator does it: the
// windows change the tables, and the program started afresh from its
// command line (the built program, unattended) or a new login sees the
// change.
#include "workbench/demo/demofixture.h"

#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/windowlist.h"
#include "platform/ini/inifile.h"
#include "platform/widgets/datasetgrid.h"
#include "platform/widgets/numedit.h"
#include "support/testfiles.h"
#include "support/widgets/modal.h"
#include "workbench/adminwindows.h"
#include "workbench/login/loginharness.h"
#include "workbench/mainfm.h"
#include "workbench/menutreefm.h"
#include "workbench/mxdbtree.h"
#include "workbench/tree/treenodes.h"
#include "workbench/mxvartreefm.h"
#include "workbench/objviewerfm.h"
#include "workbench/scripteditorfm.h"
#include "workbench/scripttools.h"
#include "workbench/groupscriptedfm.h"
#include "workbench/mxselectorder.h"
#include "workbench/selectlistfm.h"
#include "workbench/usergroupedfm.h"
#include "workbench/usergroupfm.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::NodeNamed;
using tamsel::test::WhileModal;

namespace {

struct TRun {
    int exitCode = -1;
    QString errors;
};

// Opens every folder of a tree, level by level.
void expandAll(workbench::TMxDBTree* tree) {
    for (int pass = 0; pass < 4; ++pass)
        for (QTreeWidgetItemIterator it(tree->TreeView); *it; ++it)
            if (static_cast<workbench::TMxTreeNode*>(*it)->Data.IsFolder == 1)
                (*it)->setExpanded(true);
}

// The demo with the built program beside its local ini file, logged in as
// the administrator.
class DemoAdministration : public test::DemoDatabase {
protected:
    void SetUp() override {
        test::DemoDatabase::SetUp();
        if (HasFatalFailure())
            return;
        const QString built = QDir(QCoreApplication::applicationDirPath()).filePath("../workbench/tamsel");
        ASSERT_TRUE(QFile::copy(built, programFile)) << built.toStdString();
        QFile::setPermissions(programFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Login("Administrator");
        ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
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

    // Makes the row of a name current on a page of the users and groups window.
    static void selectRow(workbench::TUserGroupFm* w, int page, const QString& name) {
        w->PageControl1->setCurrentIndex(page);
        widgets::TDataSetGrid* grid = page == workbench::TUserGroupFm::UserPage ? w->UserGrid : w->GroupGrid;
        for (int r = 0; r < grid->Model()->rowCount(); ++r)
            if (grid->Model()->index(r, 0).data().toString() == name)
                grid->setCurrentIndex(grid->Model()->index(r, 0));
        ASSERT_EQ(grid->currentIndex().data().toString(), name);
    }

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
    menu->Tree->TreeView->setCurrentItem(NodeNamed(menu->Tree, "Приветствие"));
    ASSERT_TRUE(WhileModal([&] { menu->SelectA->trigger(); }, [&](QWidget* modal) {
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
    vars->Tree->TreeView->setCurrentItem(NodeNamed(vars->Tree, "COMPANY"));
    const QString company = "ООО 'Кавычки' и \"#DESCR\"";
    ASSERT_TRUE(WhileModal([&] { vars->SelectA->trigger(); }, [&](QWidget* modal) {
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
    inis->Tree->TreeView->setCurrentItem(NodeNamed(inis->Tree, "GREETING"));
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

TEST_F(DemoAdministration, ANewUserMadeInTheWindowRunsWhatTheGroupMay) {
    using workbench::TUserGroupFm;
    const QString name = "Новичок";
    const QString password = "пароль 'с кавычками'";
    TUserGroupFm* w = workbench::ShowUserGroupWindow();
    w->PageControl1->setCurrentIndex(TUserGroupFm::UserPage);
    ASSERT_TRUE(WhileModal([&] { w->InsertA->trigger(); }, [&](QWidget* modal) {
        auto* d = qobject_cast<workbench::TUserGroupUEdFm*>(modal);
        ASSERT_NE(d, nullptr);
        d->Edit1->setText(name);
        d->Edit2->setText("Создан в окне");
        d->Edit3->setText(demo.readString("User", "DbUser"));
        d->DBPASSEd->setText(demo.readString("User", "DbPassword"));
        d->NAMEPASSEd->setText(password);
        QTest::keyClick(d, Qt::Key_F10);
    }));
    selectRow(w, TUserGroupFm::UserPage, name);
    // Into the users' group through the frame's picker.
    w->obGroup->ListBox1->setFocus();
    ASSERT_TRUE(WhileModal([&] { QTest::keyClick(w->obGroup->ListBox1, Qt::Key_F2); }, [&](QWidget* modal) {
        auto* picker = qobject_cast<workbench::TMxSelectMoreFm*>(modal);
        ASSERT_NE(picker, nullptr);
        for (int i = 0; i < picker->EntryCount(); ++i)
            picker->SetChecked(i, picker->CheckListBox1->item(i)->text() == "Пользователи");
        QTest::keyClick(picker->CheckListBox1, Qt::Key_Return);
    }));
    EXPECT_EQ(h.BoxTexts(), QStringList());

    // The new user logs in from the command line and runs a script of the group.
    TRun r = Run(name, password, "HELLO");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains(password));
    // A script the group may not run fails until it joins the group's list.
    r = Run(name, password, "COUNTDOWN");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.errors.contains("У вас нет прав на запуск скрипта COUNTDOWN")) << r.errors.toStdString();
    selectRow(w, TUserGroupFm::GroupPage, "Пользователи");
    ASSERT_TRUE(WhileModal([&] { w->MakePermitionSA->trigger(); }, [&](QWidget* modal) {
        auto* d = qobject_cast<workbench::TGroupScriptEdFm*>(modal);
        ASSERT_NE(d, nullptr);
        d->Memo1->setPlainText(d->Memo1->toPlainText() + "\ncountdown\n");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    r = Run(name, password, "COUNTDOWN");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains("Готово.")) << r.errors.toStdString();

    // Changing only the description keeps the login.
    selectRow(w, TUserGroupFm::UserPage, name);
    ASSERT_TRUE(WhileModal([&] { w->UpdateA->trigger(); }, [&](QWidget* modal) {
        auto* d = qobject_cast<workbench::TUserGroupUEdFm*>(modal);
        d->Edit2->setText("Изменено");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    r = Run(name, password, "HELLO");
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();

    // The group renamed to a text with quotes and a macro name, stored exactly.
    const QString groupName = "Группа \"#DESCR\" 'кавычки'";
    selectRow(w, TUserGroupFm::GroupPage, "Пользователи");
    ASSERT_TRUE(WhileModal([&] { w->UpdateA->trigger(); }, [&](QWidget* modal) {
        auto* d = qobject_cast<workbench::TUserGroupGEdFm*>(modal);
        d->Edit1->setText(groupName);
        d->Edit2->setText("#NAME");
        QTest::keyClick(d, Qt::Key_F10);
    }));
    EXPECT_EQ(scalar("select NAME || '|' || DESCR from MX_USGR where ID = 2"), groupName + "|#NAME");

    // Group 1 stays; a deleted group leaves no membership or right behind.
    selectRow(w, TUserGroupFm::GroupPage, "Администраторы");
    h.boxes.answers = {data::mrYes};
    w->DeleteA->trigger();
    EXPECT_EQ(h.BoxTexts(), QStringList{"Нельзя удалить группу АДМИНИСТРАТОРЫ (ID=1)"});
    selectRow(w, TUserGroupFm::GroupPage, groupName);
    h.boxes.answers = {data::mrYes};
    w->DeleteA->trigger();
    for (const char* query : {"select count(*) from MX_USGR where ID = 2", "select count(*) from MX_USGRU where IDUSGR = 2",
                              "select count(*) from MX_PERM where IDUSER = 2",
                              "select count(*) from MX_PERMS where IDUSER = 2"})
        EXPECT_EQ(scalar(query), "0") << query;
    r = Run(name, password, "HELLO");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.errors.contains("Пользователь не включен ни в одну группу")) << r.errors.toStdString();
}

} // namespace
