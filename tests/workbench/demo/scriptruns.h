// Menu items run on the demo database through a real script host, and acts
// done while such a run is under way.
#pragma once

#include "script/host/hoststate.h"
#include "script/host/scriptdm.h"
#include "support/deadline.h"
#include "workbench/loginscripts.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace tamsel::test {

// A script host whose runs the main window's menu items start, for as long
// as the object lives (the logout at the harness's end runs without it).
class MenuRunsOnHost {
public:
    MenuRunsOnHost() : host(std::make_unique<host::TScriptDm>()) {
        workbench::ScriptHostHooks().RunScriptByName = [this](const QString& name, bool reportMissing) {
            switch (host->RunScriptByName(name, reportMissing)) {
            case host::TScriptDm::TRunResult::Succeeded: return workbench::TScriptRunOutcome::Succeeded;
            case host::TScriptDm::TRunResult::Failed: return workbench::TScriptRunOutcome::Failed;
            default: return workbench::TScriptRunOutcome::Missing;
            }
        };
    }
    ~MenuRunsOnHost() { workbench::ScriptHostHooks().RunScriptByName = nullptr; }
    MenuRunsOnHost(const MenuRunsOnHost&) = delete;
    MenuRunsOnHost& operator=(const MenuRunsOnHost&) = delete;

    std::unique_ptr<host::TScriptDm> host;
};

// Acts once a script run is under way and ready says so, from the events the
// running script lets through; a run still going a while after the act is
// stopped and fails the test, so a test that acts during a run never hangs.
class WhileRunning {
public:
    // stopAfterAct: the act leaves the run going, and the run is stopped
    // once the act is done (no failure then).
    WhileRunning(std::function<bool()> ready, std::function<void()> act, bool stopAfterAct = false)
        : ready_(std::move(ready)), act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this, stopAfterAct] {
            if (host::ScriptRunState == 0 || (!acted_ && !ready_()))
                return;
            if (!acted_) {
                acted_ = true;
                act_();
                clock_.start();
                if (stopAfterAct)
                    host::ScriptRunState = 0;
            } else if (clock_.elapsed() > tamsel::test::kDeadlineMs) {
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

} // namespace tamsel::test
