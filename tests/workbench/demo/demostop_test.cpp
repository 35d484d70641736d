// A plain user of the demo database stops a runaway menu item: Ctrl+F2 (and
// Ctrl+Break, also as an X server delivers it) in the main window stops it
// at its next statement, also when it waits for one long query; "Да" to the
// close question stops it and closes the program.
#include "workbench/demo/demofixture.h"
#include "workbench/demo/scriptruns.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/messagewindow.h"
#include "platform/sqldb/sqliteapi.h"
#include "script/host/hoststate.h"
#include "support/deadline.h"
#include "support/duringstatement.h"
#include "support/widgets/keys.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <sqlite3.h>

using namespace tamsel;
using namespace tamsel::workbench;

namespace {

// The stop keys as the user presses them on a widget of the active window.
struct TStopKey {
    const char* name;
    std::function<void(QWidget*)> press;
};
const TStopKey kStopKeys[] = {
    {"Ctrl+F2", [](QWidget* w) { QTest::keyClick(w, Qt::Key_F2, Qt::ControlModifier); }},
    {"Ctrl+Break", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Pause, Qt::ControlModifier); }},
    {"Ctrl+Break from X", [](QWidget* w) { test::PressCtrlBreakAsX(w); }},
};

const char* const kRunaway = "uses LOG; var i: integer; begin WriteLog('считаю'); i := 0; "
                             "while True do i := i + 1; end.";

class DemoUserRun : public test::DemoDatabase {
protected:
    void SetUp() override {
        test::DemoDatabase::SetUp();
        if (HasFatalFailure())
            return;
        scalar(QStringLiteral("update MX_SCR set SCRDATA = '%1' where NAME = 'COUNTDOWN'")
                   .arg(QString::fromUtf8(kRunaway).replace('\'', "''")));
        ASSERT_EQ(scalar("select SCRDATA from MX_SCR where NAME = 'COUNTDOWN'"), QString::fromUtf8(kRunaway));
        runs = std::make_unique<test::MenuRunsOnHost>();
        Login("User");
        ASSERT_EQ(data::AccessLevel(), 0) << h.BoxTexts().join('\n').toStdString();
        w = h.window.get();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w, tamsel::test::kDeadlineMs));
        const auto found = w->MenuTree->TreeView->findItems("Обратный отсчёт", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        w->MenuTree->TreeView->setCurrentItem(found.first());
        w->MenuTree->TreeView->setFocus();
        w->UpdateActions();
    }
    void TearDown() override {
        // The logout at the harness's end runs without this host.
        runs.reset();
    }
    // Enter on the chosen item, as the user runs it; act while it runs,
    // once it has written its first line.
    void RunItem(std::function<void()> act) {
        test::WhileRunning running([this] { return log.Text().contains("считаю"); }, std::move(act));
        QTest::keyClick(w->MenuTree->TreeView, Qt::Key_Return);
        EXPECT_TRUE(running.Acted()) << "the item did not run";
    }

    data::TViewWindowFm log;
    std::unique_ptr<test::MenuRunsOnHost> runs;
    TMainFm* w = nullptr;
};

TEST_F(DemoUserRun, TheUserStopsARunawayScriptWithTheKeys) {
    for (const TStopKey& key : kStopKeys) {
        SCOPED_TRACE(key.name);
        log.ClearText();
        RunItem([this, &key] {
            EXPECT_TRUE(w->StopScriptA->isEnabled());
            QApplication::setActiveWindow(w);
            key.press(w->MenuTree->TreeView);
        });
        EXPECT_EQ(host::ScriptRunState, 0);
        EXPECT_TRUE(log.Text().contains("Выполнение скрипта прервано пользователем")) << log.Text().toStdString();
        EXPECT_TRUE(log.Text().contains("считаю"));
        EXPECT_EQ(h.BoxTexts(), QStringList());
        // Still logged in, and the next run can start.
        EXPECT_EQ(data::AccessLevel(), 0);
        w->UpdateActions();
        EXPECT_TRUE(w->RunScriptMenuA->isEnabled());
        EXPECT_FALSE(w->StopScriptA->isEnabled());
    }
}

TEST_F(DemoUserRun, CtrlBreakStopsTheRunInTheMiddleOfALongQuery) {
    const QString longOpen = QStringLiteral(
        "uses LOG, SQLDATASET; var q: integer; begin WriteLog('считаю'); q := CreateSQL(0, 0, 'LONG%1'); "
        "SetSQLText(q, 'with recursive c(i) as (select 1 union all select i + 1 from c where i < 1000000000) "
        "select count(*) from c'); Open(q); WriteLog('посчитано'); end.");
    sqlite3* lite = sqldb::SqliteHandle(data::DataMd().Connections[0].Connection->database());
    ASSERT_NE(lite, nullptr);
    for (int k : {1, 2}) {
        const TStopKey& key = kStopKeys[k];
        SCOPED_TRACE(key.name);
        // A stopped run leaves its SQL object: the next run makes one of another name.
        scalar(QStringLiteral("update MX_SCR set SCRDATA = '%1' where NAME = 'COUNTDOWN'")
                   .arg(longOpen.arg(k).replace('\'', "''")));
        log.ClearText();
        qint64 sinceStop = -1;
        {
            test::DuringStatement during(
                [this, &key] {
                    EXPECT_TRUE(w->StopScriptA->isEnabled());
                    QApplication::setActiveWindow(w);
                    key.press(w->MenuTree->TreeView);
                },
                [lite] { sqlite3_interrupt(lite); });
            QTest::keyClick(w->MenuTree->TreeView, Qt::Key_Return);
            sinceStop = during.SinceAct();
            EXPECT_TRUE(during.Acted()) << "the query held the program to its end";
        }
        EXPECT_GE(sinceStop, 0);
        EXPECT_LT(sinceStop, 5000);
        EXPECT_EQ(host::ScriptRunState, 0);
        EXPECT_TRUE(log.Text().contains("считаю"));
        EXPECT_FALSE(log.Text().contains("посчитано"));
        EXPECT_EQ(log.Text().count("Выполнение скрипта прервано пользователем"), 1) << log.Text().toStdString();
        EXPECT_EQ(h.BoxTexts(), QStringList());
        w->UpdateActions();
        EXPECT_TRUE(w->RunScriptMenuA->isEnabled());
        EXPECT_FALSE(w->StopScriptA->isEnabled());
    }
}

TEST_F(DemoUserRun, YesToTheCloseQuestionStopsTheRunAndCloses) {
    QSignalSpy closed(w, &TMainFm::Closed);
    h.boxes.answers = {data::mrYes};
    RunItem([this] { w->close(); });
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_EQ(h.BoxTexts(), QStringList{"Завершить работу с программой?"});
    // The window closes once the run has returned, logging out first.
    EXPECT_TRUE(closed.wait(5000));
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(data::AccessLevel(), -1);
}

} // namespace
