// Windows opened from the demo's menu and the main window's commands take
// the keys at once: the administrator chooses a menu item with Enter and the
// next key already moves in the window it opened (its list, its tree), types
// into the script search, or, back in the main window, moves in its tree.
#include "workbench/demo/demofixture.h"

#include "data/loginstate.h"
#include "data/windowlist.h"
#include "platform/widgets/datasetgrid.h"
#include "support/deadline.h"
#include "support/widgets/find.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"
#include "workbench/adminwindows.h"
#include "workbench/cubetreefm.h"
#include "workbench/findscriptfm.h"
#include "workbench/loginscripts.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/reptreefm.h"
#include "workbench/treeeditfm.h"
#include "workbench/treefm.h"
#include "workbench/usergroupedfm.h"
#include "workbench/usergroupfm.h"
#include "workbench/mxselectorder.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace tamsel;

namespace {

// A key as the keyboard sends it: to whatever has the focus.
void PressFocused(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(static_cast<QWidget*>(nullptr), key, modifiers);
}

class WindowFocus : public test::DemoDatabase {
protected:
    void SetUp() override {
        test::DemoDatabase::SetUp();
        if (HasFatalFailure())
            return;
        // The menu's scripts open their windows as the COMMONFORM procedures do.
        const std::map<QString, std::function<void()>> opens = {
            {"USERGROUPS", [] { workbench::ShowUserGroupWindow(); }},
            {"MENUTREE", [] { workbench::ShowMenuTreeWindow(); }},
            {"VARTREE", [] { workbench::ShowVarTreeWindow(); }},
            {"INITREE", [] { workbench::ShowIniTreeWindow(); }},
            {"REPTREE", [] { workbench::ShowReportTree(); }},
            {"CUBETREE", [] { workbench::ShowCubeTree(); }}};
        h.scriptBehaviour = [opens](const QString& name) {
            const auto open = opens.find(name);
            if (open == opens.end())
                return workbench::TScriptRunOutcome::Missing;
            open->second();
            return workbench::TScriptRunOutcome::Succeeded;
        };
        Login("Administrator");
        ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
        main = h.window.get();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main, tamsel::test::kDeadlineMs));
    }
    void TearDown() override {
        for (const char* name : {"UserGroupFm", "MenuTreeFm", "MxVarTreeFm", "MxIniTreeFm", "RepTreeFm", "CubeTreeFm",
                                 "FindScriptFm"})
            delete data::FindWindowByName(QLatin1String(name));
        delete workbench::TTreeEditFm::Shared();
        test::DemoDatabase::TearDown();
    }

    // Enter on the item of the menu folder "Администрирование", the menu
    // tree of the main window having the keys; the window opened, active.
    QWidget* ChooseAdministration(const QString& item, const QString& windowName) {
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main, tamsel::test::kDeadlineMs));
        main->MainPages->setCurrentIndex(0);
        QTreeWidget* tree = main->MenuTree->TreeView;
        tree->setFocus();
        const QList<QTreeWidgetItem*> folders =
            tree->findItems(QStringLiteral("Администрирование"), Qt::MatchExactly);
        EXPECT_EQ(folders.size(), 1);
        if (folders.isEmpty())
            return nullptr;
        tree->setCurrentItem(folders.first());
        PressFocused(Qt::Key_Right); // opens the folder
        for (int i = 0; i < folders.first()->childCount(); ++i)
            if (folders.first()->child(i)->text(0) == item)
                tree->setCurrentItem(folders.first()->child(i));
        EXPECT_EQ(tree->currentItem() ? tree->currentItem()->text(0) : QString(), item);
        main->UpdateActions();
        PressFocused(Qt::Key_Return);
        QWidget* window = data::FindWindowByName(windowName);
        EXPECT_NE(window, nullptr) << windowName.toStdString() << " " << h.scriptsRun.join('|').toStdString();
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(window, tamsel::test::kDeadlineMs)) << windowName.toStdString();
        }
        return window;
    }

    workbench::TMainFm* main = nullptr;
};

TEST_F(WindowFocus, UsersAndGroupsOpenWithTheGroupListTakingTheKeys) {
    auto* window = qobject_cast<workbench::TUserGroupFm*>(
        ChooseAdministration(QStringLiteral("Пользователи и группы"), QStringLiteral("UserGroupFm")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), window->GroupGrid);
    ASSERT_GE(window->GroupGrid->Model()->rowCount(), 2);
    const int first = window->GroupGrid->currentIndex().row();
    PressFocused(Qt::Key_Down);
    EXPECT_EQ(window->GroupGrid->currentIndex().row(), first + 1);

    // Alt+H: back in the main window, its menu tree moves with Down.
    PressFocused(Qt::Key_H, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, tamsel::test::kDeadlineMs));
    EXPECT_EQ(QApplication::focusWidget(), main->MenuTree->TreeView);
    QTreeWidgetItem* before = main->MenuTree->TreeView->currentItem();
    PressFocused(Qt::Key_Down);
    EXPECT_NE(main->MenuTree->TreeView->currentItem(), before);

    // Brought back from the menu, the window gives the keys to the list again.
    window->hide();
    window = qobject_cast<workbench::TUserGroupFm*>(
        ChooseAdministration(QStringLiteral("Пользователи и группы"), QStringLiteral("UserGroupFm")));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), window->GroupGrid);
}

// Wherever the keys were when the window closed or a group's dialog was
// opened, at the next opening and after the dialog is saved with F10 the
// list of groups has them: Down moves there, not in the membership list.
TEST_F(WindowFocus, UsersAndGroupsReopenWithTheGroupListTakingTheKeys) {
    auto* window = qobject_cast<workbench::TUserGroupFm*>(
        ChooseAdministration(QStringLiteral("Пользователи и группы"), QStringLiteral("UserGroupFm")));
    ASSERT_NE(window, nullptr);
    ASSERT_GE(window->GroupGrid->Model()->rowCount(), 2);
    QListWidget* members = window->obUser->ListBox1;
    ASSERT_GE(members->count(), 1);
    const auto groupRow = [window] { return window->GroupGrid->currentIndex().row(); };
    const auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        return w ? (w->objectName() + " " + w->metaObject()->className()).toStdString() : std::string("none");
    };

    // The user clicks into the membership list and closes the window with Esc.
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->visualItemRect(members->item(0)).center());
    ASSERT_EQ(QApplication::focusWidget(), members) << focused();
    PressFocused(Qt::Key_Escape);
    ASSERT_FALSE(window->isVisible());

    // Opened again from the menu: the group list has the keys.
    ASSERT_EQ(ChooseAdministration(QStringLiteral("Пользователи и группы"), QStringLiteral("UserGroupFm")), window);
    EXPECT_EQ(QApplication::focusWidget(), window->GroupGrid) << focused();
    const int first = groupRow();
    PressFocused(Qt::Key_Down);
    EXPECT_EQ(groupRow(), first + 1);
    PressFocused(Qt::Key_Up);

    // From the membership list again, F4 opens the group's dialog and F10
    // saves it: back in the group list.
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->visualItemRect(members->item(0)).center());
    ASSERT_EQ(QApplication::focusWidget(), members) << focused();
    test::WhenModal([](QWidget* dialog) {
        ASSERT_TRUE(qobject_cast<workbench::TUserGroupGEdFm*>(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    });
    PressFocused(Qt::Key_F4);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, tamsel::test::kDeadlineMs));
    test::EndModalDrivers();
    window->activateWindow(); // as the window manager does once the dialog has gone
    ASSERT_TRUE(
        QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, tamsel::test::kDeadlineMs));
    EXPECT_EQ(QApplication::focusWidget(), window->GroupGrid) << focused();
    PressFocused(Qt::Key_Down);
    EXPECT_EQ(groupRow(), first + 1);
    EXPECT_EQ(h.BoxTexts(), QStringList());
}

TEST_F(WindowFocus, TreeWindowsOpenWithTheirTreeTakingTheKeys) {
    const std::pair<const char*, const char*> items[] = {{"Меню программы", "MenuTreeFm"},
                                                         {"Глобальные переменные", "MxVarTreeFm"},
                                                         {"Ini-тексты", "MxIniTreeFm"},
                                                         {"Шаблоны отчетов", "RepTreeFm"},
                                                         {"Шаблоны кубов OLAP", "CubeTreeFm"}};
    for (const auto& [item, name] : items) {
        SCOPED_TRACE(name);
        auto* window = qobject_cast<workbench::TTreeFm*>(ChooseAdministration(QString::fromUtf8(item), QLatin1String(name)));
        ASSERT_NE(window, nullptr);
        QTreeWidget* tree = window->Tree->TreeView;
        EXPECT_EQ(QApplication::focusWidget(), tree);
        if (name == std::string("MenuTreeFm")) {
            // The menu's first folder is open: Down goes to its first item.
            QTreeWidgetItem* before = tree->currentItem();
            PressFocused(Qt::Key_Down);
            EXPECT_NE(tree->currentItem(), before);
        }
    }
}

TEST_F(WindowFocus, ScriptSearchTakesTheTypedNameAtOnce) {
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main, tamsel::test::kDeadlineMs));
    main->UpdateActions();
    PressFocused(Qt::Key_F, Qt::AltModifier);
    auto* window = qobject_cast<workbench::TFindScriptFm*>(data::FindWindowByName(QStringLiteral("FindScriptFm")));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, tamsel::test::kDeadlineMs));
    test::TypeText(QApplication::focusWidget(), QStringLiteral("hel"));
    EXPECT_EQ(window->Edit1->text(), QStringLiteral("hel"));
}

} // namespace
