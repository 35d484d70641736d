// A plain user of the demo database stops a runaway menu item: Ctrl+F2 (and
// Ctrl+Break) in the main window stops it at its next statement, and "Да"
// to the close question stops it and closes the program.
#include "workbench/demo/demofixture.h"

#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/messagewindow.h"
#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "workbench/loginscripts.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

using namespace tamsel;
using namespace tamsel::workbench;

namespace {

const char* const kRunaway = "uses LOG; var i: integer; begin WriteLog('считаю'); i := 0; "
                             "while True do i := i + 1; end.";

// Acts once a script run is under way and ready says so; a run still going
// a while after the act is stopped and fails the test, so a test of a stop
// never hangs.
class WhileRunning {
public:
    WhileRunning(std::function<bool()> ready, std::function<void()> act)
        : ready_(std::move(ready)), act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (host::ScriptRunState == 0 || (!acted_ && !ready_()))
                return;
            if (!acted_) {
                acted_ = true;
                act_();
                clock_.start();
            } else if (clock_.elapsed() > 10000) {
                ADD_FAILURE() << "the run went on after the stop";
                host::ScriptRunState = 0;
            }
        });
        timer_.start(10);
    }
    bool Acted() const { return acted_; }

private:
    QTimer timer_;
    std::function<bool()> ready_;
    std::function<void()> act_;
    QElapsedTimer clock_;
    bool acted_ = false;
};

class DemoUserRun : public test::DemoDatabase {
protected:
    void SetUp() override {
        test::DemoDatabase::SetUp();
        if (HasFatalFailure())
            return;
        scalar(QStringLiteral("update MX_SCR set SCRDATA = '%1' where NAME = 'COUNTDOWN'")
                   .arg(QString::fromUtf8(kRunaway).replace('\'', "''")));
        ASSERT_EQ(scalar("select SCRDATA from MX_SCR where NAME = 'COUNTDOWN'"), QString::fromUtf8(kRunaway));
        host = std::make_unique<host::TScriptDm>();
        ScriptHostHooks().RunScriptByName = [this](const QString& name, bool reportMissing) {
            switch (host->RunScriptByName(name, reportMissing)) {
            case host::TScriptDm::TRunResult::Succeeded: return TScriptRunOutcome::Succeeded;
            case host::TScriptDm::TRunResult::Failed: return TScriptRunOutcome::Failed;
            default: return TScriptRunOutcome::Missing;
            }
        };
        Login("User");
        ASSERT_EQ(data::AccessLevel(), 0) << h.BoxTexts().join('\n').toStdString();
        w = h.window.get();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        const auto found = w->MenuTree->TreeView->findItems("Обратный отсчёт", Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        w->MenuTree->TreeView->setCurrentItem(found.first());
        w->MenuTree->TreeView->setFocus();
        w->UpdateActions();
    }
    void TearDown() override {
        // The logout at the harness's end runs without this host.
        ScriptHostHooks().RunScriptByName = nullptr;
        host.reset();
    }
    // Enter on the chosen item, as the user runs it; act while it runs,
    // once it has written its first line.
    void RunItem(std::function<void()> act) {
        WhileRunning running([this] { return log.Text().contains("считаю"); }, std::move(act));
        QTest::keyClick(w->MenuTree->TreeView, Qt::Key_Return);
        EXPECT_TRUE(running.Acted()) << "the item did not run";
    }

    data::TViewWindowFm log;
    std::unique_ptr<host::TScriptDm> host;
    TMainFm* w = nullptr;
};

TEST_F(DemoUserRun, TheUserStopsARunawayScriptWithTheKeys) {
    for (QKeyCombination key : {Qt::CTRL | Qt::Key_F2, Qt::CTRL | Qt::Key_Pause}) {
        log.ClearText();
        RunItem([this, key] {
            EXPECT_TRUE(w->StopScriptA->isEnabled());
            QApplication::setActiveWindow(w);
            QTest::keyClick(w->MenuTree->TreeView, key.key(), key.keyboardModifiers());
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
