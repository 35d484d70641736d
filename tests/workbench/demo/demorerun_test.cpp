// A demo menu item stopped with Ctrl+F2 runs again at once: the stopped run
// leaves its named objects behind, and the next run frees them before it
// makes its own.
#include "workbench/demo/demofixture.h"
#include "workbench/demo/scriptruns.h"

#include "data/loginstate.h"
#include "data/memstream.h"
#include "data/messagewindow.h"
#include "data/sqlobject.h"
#include "script/host/hoststate.h"
#include "script/host/lib_inifiles.h"
#include "script/host/lib_stringlist.h"
#include "support/deadline.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"

#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <optional>

using namespace tamsel;
using namespace tamsel::workbench;

namespace {

class DemoRerun : public test::DemoDatabase {
protected:
    void SetUp() override {
        test::DemoDatabase::SetUp();
        if (HasFatalFailure())
            return;
        runs = std::make_unique<test::MenuRunsOnHost>();
        Login("Administrator");
        ASSERT_EQ(data::AccessLevel(), 1) << h.BoxTexts().join('\n').toStdString();
        w = h.window.get();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
        w->MainPages->setCurrentIndex(0);
    }
    void TearDown() override { runs.reset(); }

    // Enter on the menu item folder/caption, reached with the keys: Right
    // opens the folder, Down goes to the item; with an act, act once ready
    // says so while the item's script runs.
    void RunItem(const QString& folder, const QString& caption, std::function<bool()> ready = {},
                 std::function<void()> act = {}) {
        QTreeWidget* tree = w->MenuTree->TreeView;
        const auto folders = tree->findItems(folder, Qt::MatchExactly);
        ASSERT_EQ(folders.size(), 1) << folder.toStdString();
        tree->setCurrentItem(folders.first());
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Right);
        for (int i = 0; i < folders.first()->childCount() && tree->currentItem()->text(0) != caption; ++i)
            QTest::keyClick(tree, Qt::Key_Down);
        ASSERT_EQ(tree->currentItem()->text(0), caption);
        w->UpdateActions();
        std::optional<test::WhileRunning> running;
        if (act)
            running.emplace(std::move(ready), std::move(act));
        QTest::keyClick(tree, Qt::Key_Return);
        if (running) {
            EXPECT_TRUE(running->Acted()) << "the item did not get as far as waiting\n" << log.Text().toStdString()
                                          << h.BoxTexts().join('\n').toStdString();
        }
        EXPECT_EQ(host::ScriptRunState, 0);
    }
    void StopWithCtrlF2() {
        QApplication::setActiveWindow(w);
        QTest::keyClick(w->MenuTree->TreeView, Qt::Key_F2, Qt::ControlModifier);
    }
    int Count(const QString& line) const { return log.Text().count(line); }

    data::TViewWindowFm log;
    std::unique_ptr<test::MenuRunsOnHost> runs;
    TMainFm* w = nullptr;
};

TEST_F(DemoRerun, ScriptObjectsStoppedAndRunAgainFreesWhatTheStoppedRunLeft) {
    const QString created = "Объекты созданы.";
    RunItem("Администрирование", "Объекты скрипта", [&] { return Count(created) == 1; }, [&] { StopWithCtrlF2(); });
    EXPECT_EQ(Count("Выполнение скрипта прервано пользователем"), 1) << log.Text().toStdString();
    ASSERT_GE(data::FindSQL("SCRIPTS"), 0) << "the stopped run leaves its SQL object";
    ASSERT_GE(host::SListFindByName("WAIT"), 0);

    // Run again: it gets as far as waiting; the list WAIT deleted (as the
    // object viewer deletes it) lets it finish and free everything.
    log.ClearText();
    RunItem("Администрирование", "Объекты скрипта", [&] { return Count(created) == 1; },
            [] { host::SListFree(host::SListFindByName("WAIT")); });
    EXPECT_EQ(Count("Список строк WAIT удалён"), 1) << log.Text().toStdString();
    EXPECT_EQ(h.BoxTexts(), QStringList());
    EXPECT_LT(data::FindSQL("SCRIPTS"), 0);
    EXPECT_LT(host::SListFindByName("NAMES"), 0);
    EXPECT_LT(host::SListFindByName("WAIT"), 0);
    EXPECT_LT(data::StreamFindByName("BUFFER"), 0);
}

// The greeting holds its ini object for one statement only; a run stopped
// there leaves it behind all the same, and the next run frees it.
TEST_F(DemoRerun, GreetingRunsOverTheIniObjectAStoppedRunLeft) {
    ASSERT_GE(host::IniCreate("GREETING", "GREETING", true, false), 0);
    RunItem("Сервис", "Приветствие из ini-текста");
    EXPECT_EQ(Count("Добрый день!"), 1) << log.Text().toStdString();
    EXPECT_EQ(h.BoxTexts(), QStringList());
    EXPECT_LT(host::IniFindByName("GREETING"), 0);
}

}  // namespace
