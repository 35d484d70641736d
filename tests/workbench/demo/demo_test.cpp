// The demo database as a new user meets it: the user's menu as the main
// window loads it after the login, and an administrator adding and deleting
// scripts in the script tree with the keys and the node dialog.
#include "demofixture.h"

#include "data/loginstate.h"
#include "data/messagebox.h"
#include "platform/ini/inifile.h"
#include "support/deadline.h"
#include "support/testfiles.h"
#include "support/widgets/modal.h"
#include "workbench/login/loginharness.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/treeeditfm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::DemoDatabase;
using tamsel::test::LoginHarness;

namespace {

QStringList Captions(const QList<QTreeWidgetItem*>& items) {
    QStringList out;
    for (const QTreeWidgetItem* item : items)
        out << item->text(0);
    return out;
}

QStringList TopLevel(workbench::TMxDBTree* tree) {
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < tree->TreeView->topLevelItemCount(); ++i)
        items << tree->TreeView->topLevelItem(i);
    return Captions(items);
}

QStringList Children(QTreeWidgetItem* item) {
    QList<QTreeWidgetItem*> items;
    for (int i = 0; item && i < item->childCount(); ++i)
        items << item->child(i);
    return Captions(items);
}


TEST_F(DemoDatabase, UserSeesTheGrantedMenuItemsAsTheMainWindowLoadsThem) {
    Login("User");
    ASSERT_EQ(data::AccessLevel(), 0) << h.BoxTexts().join('\n').toStdString();
    workbench::TMainFm* w = h.window.get();
    EXPECT_TRUE(w->MenuTree->isVisibleTo(w));
    // The folder of the granted items, opened by the login; "Сервис" is not granted.
    EXPECT_EQ(TopLevel(w->MenuTree), QStringList{"Демонстрация"});
    QTreeWidgetItem* folder = w->MenuTree->TreeView->topLevelItem(0);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(Children(folder), (QStringList{"Приветствие", "Обратный отсчёт", "Счёт", "Куб продаж"}));
    EXPECT_EQ(h.BoxTexts(), QStringList());

    // With the keyboard alone: Down to the first item, Enter runs its script.
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
    w->MenuTree->TreeView->setFocus();
    w->UpdateActions();
    h.scriptsRun.clear();
    QTest::keyClick(w->MenuTree->TreeView, Qt::Key_Down);
    QTest::keyClick(w->MenuTree->TreeView, Qt::Key_Return);
    EXPECT_EQ(h.scriptsRun, QStringList{"HELLO"});
}

// The administrator's menu offers the report templates' tree: chosen with
// the keys, it runs the script that opens that tree.
TEST_F(DemoDatabase, AdministratorOpensTheReportTemplatesFromTheMenu) {
    Login("Administrator");
    ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
    workbench::TMainFm* w = h.window.get();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
    w->MainPages->setCurrentIndex(0);
    QTreeWidgetItem* admin = nullptr;
    for (int i = 0; i < w->MenuTree->TreeView->topLevelItemCount(); ++i)
        if (w->MenuTree->TreeView->topLevelItem(i)->text(0) == "Администрирование")
            admin = w->MenuTree->TreeView->topLevelItem(i);
    ASSERT_NE(admin, nullptr) << TopLevel(w->MenuTree).join('|').toStdString();
    w->MenuTree->TreeView->setCurrentItem(admin);
    w->MenuTree->TreeView->setFocus();
    QTest::keyClick(w->MenuTree->TreeView, Qt::Key_Right); // opens the folder
    ASSERT_TRUE(Children(admin).contains("Шаблоны отчетов")) << Children(admin).join('|').toStdString();
    while (w->MenuTree->TreeView->currentItem()->text(0) != "Шаблоны отчетов")
        QTest::keyClick(w->MenuTree->TreeView, Qt::Key_Down);
    w->UpdateActions();
    h.scriptsRun.clear();
    QTest::keyClick(w->MenuTree->TreeView, Qt::Key_Return);
    EXPECT_EQ(h.scriptsRun, QStringList{"REPTREE"});
    EXPECT_TRUE(scalar("select SCRDATA from MX_SCR where NAMEUP='REPTREE'").contains("ReportShowTree"));
}

// Right after the administrator's login through the dialog, the script
// tree of the page shown has the keys: Insert opens the node dialog at once.
TEST_F(DemoDatabase, AfterTheAdministratorsLoginTheScriptTreeTakesTheKeys) {
    workbench::TMainFm* w = h.Window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
    h.LoginThroughDialog("DEMO=DBX", demo.readString("Administrator", "Name"),
                         demo.readString("Administrator", "Password"));
    ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
    // The login dialog has gone: the window manager activates the main window again.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
    EXPECT_EQ(w->MainPages->currentIndex(), workbench::TMainFm::ScriptPageIndex);
    EXPECT_EQ(QApplication::focusWidget(), w->ScriptTree->TreeView);
    EXPECT_TRUE(QTest::qWaitFor([w] { return w->InsertA->isEnabled(); }, tamsel::test::kDeadlineMs));
    QWidget* keys = QApplication::focusWidget();
    EXPECT_TRUE(test::WhileModalOf<workbench::TTreeEditFm>([&] { QTest::keyClick(keys ? keys : w, Qt::Key_Insert); },
                                                           [](workbench::TTreeEditFm& dialog) { dialog.reject(); }));
}

TEST_F(DemoDatabase, AdministratorInsertsAndDeletesScriptsInTheTree) {
    Login("Administrator");
    ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
    workbench::TMainFm* w = h.window.get();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
    workbench::TMxDBTree* tree = w->ScriptTree;
    ASSERT_EQ(w->MainPages->currentIndex(), workbench::TMainFm::ScriptPageIndex);
    EXPECT_EQ(TopLevel(tree), QStringList{"Скрипты"});
    QTreeWidgetItem* folder = tree->TreeView->topLevelItem(0);
    ASSERT_NE(folder, nullptr);
    const QStringList scripts = Children(folder);
    EXPECT_EQ(scripts, (QStringList{"COUNTDOWN", "CUBEDEMO", "CUBETREE", "GREETING", "HELLO", "INITREE", "INVOICE",
                                    "MENUTREE", "MX_AFTERCONNECT", "OBJECTS", "QUESTION", "REPTREE", "USERGROUPS",
                                    "VARTREE"}));

    // Ins on a script: the node dialog, then the new script beside it.
    tree->TreeView->setCurrentItem(folder->child(scripts.indexOf("HELLO")));
    tree->TreeView->setFocus();
    w->UpdateActions();
    ASSERT_TRUE(w->InsertA->isEnabled());
    // F10 saves the node and closes the dialog.
    EXPECT_TRUE(test::WhileModalOf<workbench::TTreeEditFm>([&] { QTest::keyClick(tree->TreeView, Qt::Key_Insert); },
                                                           [](workbench::TTreeEditFm& dialog) {
                                                               dialog.Edit1->setText("REPORT");
                                                               dialog.Edit2->setText("Отчёт за месяц");
                                                               QTest::keyClick(&dialog, Qt::Key_F10);
                                                           }));
    EXPECT_EQ(h.BoxTexts(), QStringList());
    const QString folderId = scalar("select ID from MX_SCR where NAME='Скрипты'");
    EXPECT_EQ(scalar("select IDPARENT || ' ' || ISFOLDER || ' ' || NAMEUP from MX_SCR where NAME='REPORT'"),
              folderId + " 0 REPORT");
    EXPECT_TRUE(Children(folder).contains("REPORT"));

    // Del on it (answered Yes) deletes it; so does Del on the first script.
    for (const QString name : {"REPORT", "COUNTDOWN"}) {
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < folder->childCount(); ++i)
            if (folder->child(i)->text(0) == name)
                node = folder->child(i);
        ASSERT_NE(node, nullptr) << name.toStdString();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
        tree->TreeView->setCurrentItem(node);
        tree->TreeView->setFocus();
        w->UpdateActions();
        ASSERT_TRUE(w->DeleteA->isEnabled());
        h.boxes.answers = {data::mrYes};
        QTest::keyClick(tree->TreeView, Qt::Key_Delete);
        EXPECT_EQ(h.BoxTexts().value(0), "Удалить скрипт: " + name + " ?");
        EXPECT_EQ(scalar("select count(*) from MX_SCR where NAME='" + name + "'"), "0") << name.toStdString();
        EXPECT_FALSE(Children(folder).contains(name));
        h.boxes.shown.clear();
    }
}

} // namespace
