// Acting while a database statement runs.
//
// A statement holds the user-interface thread; the program processes window
// messages meanwhile only in its keep-alive (platform/sqldb/statementwait.h),
// where timers do not fire. So a helper thread posts a look to the
// user-interface thread every 10 ms, and the looks that find a statement
// in its keep-alive act (a user's keys, a stop): the first act at the
// first such look, each further one at a look of a later keep-alive.
//
// A program that never keeps alive holds every look until the statement
// ends by itself: after rescueAfterMs the rescue (run on the helper thread:
// it must be safe there, as sqlite3_interrupt is) ends the statement, so
// the test fails instead of waiting for it.
#pragma once

#include "platform/sqldb/statementwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tamsel::test {

class DuringStatement {
public:
    explicit DuringStatement(std::function<void()> act, std::function<void()> rescue = {},
                             int rescueAfterMs = 30000)
        : DuringStatement(std::vector<std::function<void()>>{std::move(act)}, std::move(rescue), rescueAfterMs) {}
    DuringStatement(std::vector<std::function<void()>> acts, std::function<void()> rescue = {},
                    int rescueAfterMs = 30000)
        : state_(std::make_shared<TState>()) {
        state_->acts = std::move(acts);
        std::shared_ptr<TState> state = state_;
        helper_ = std::thread([state, rescue = std::move(rescue), rescueAfterMs] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(rescueAfterMs);
            bool rescued = false;
            std::unique_lock<std::mutex> lock(state->mutex);
            while (!state->finished) {
                if (!state->acted)
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [state] {
                            if (state->acted || state->finished || !sqldb::StatementRunning())
                                return;
                            // A further act comes at a later keep-alive.
                            if (state->done > 0 && state->sinceAct.elapsed() < sqldb::kKeepAliveMs / 2)
                                return;
                            const size_t next = state->done++;
                            state->acted = state->done == state->acts.size();
                            state->sinceAct.start();
                            state->acts[next]();
                        },
                        Qt::QueuedConnection);
                state->wake.wait_for(lock, std::chrono::milliseconds(10));
                if (!rescued && rescue && std::chrono::steady_clock::now() > deadline) {
                    rescued = true;
                    rescue();
                }
            }
        });
    }
    ~DuringStatement() {
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            state_->finished = true;
        }
        state_->wake.notify_all();
        helper_.join();
    }
    DuringStatement(const DuringStatement&) = delete;
    DuringStatement& operator=(const DuringStatement&) = delete;

    // Every act has been done.
    bool Acted() const { return state_->acted; }
    // Milliseconds since the last act (-1 before it).
    qint64 SinceAct() const { return state_->acted ? state_->sinceAct.elapsed() : -1; }

private:
    struct TState {
        std::vector<std::function<void()>> acts;
        size_t done = 0; // acts done (on the user-interface thread)
        std::atomic<bool> acted{false};
        QElapsedTimer sinceAct; // read and written on the user-interface thread
        std::mutex mutex;
        std::condition_variable wake;
        std::atomic<bool> finished{false}; // set under mutex, for the helper's wait
    };
    std::shared_ptr<TState> state_;
    std::thread helper_;
};

} // namespace tamsel::test
