#include "platform/sqldb/statementwait.h"

namespace tamsel::sqldb {

namespace {

std::function<void()>& KeepAliveHook() {
    static std::function<void()> hook;
    return hook;
}

// The waits whose keep-alive runs now, innermost first: the statements a
// stop asked for from inside the keep-alive ends. Per thread, as are the
// statements: the program's are on the user-interface thread, but a test
// or a tool may run connections of its own on others.
thread_local TStatementWait* innermost = nullptr;

// A stop has ended a statement whose error has not been made yet.
thread_local bool stopPending = false;

} // namespace

QString StatementStoppedMessage() { return QStringLiteral("Выполнение запроса прервано пользователем"); }

SqlError StatementStoppedError() { return SqlError(StatementStoppedMessage(), QString(), false, true); }

void SetStatementKeepAlive(std::function<void()> keepAlive) { KeepAliveHook() = std::move(keepAlive); }

void StopRunningStatements() {
    for (TStatementWait* w = innermost; w; w = w->outer_)
        w->Stop();
}

bool StatementRunning() { return innermost != nullptr; }

TStatementWait::TStatementWait(std::function<void()> cancel)
    : cancel_(std::move(cancel)), next_(Clock::now() + std::chrono::milliseconds(kFirstKeepAliveMs)) {}

int TStatementWait::MsUntilDue(Clock::time_point now) const {
    if (now >= next_)
        return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(next_ - now).count());
}

void TStatementWait::KeepAlive() noexcept {
    const std::function<void()>& hook = KeepAliveHook();
    if (hook) {
        outer_ = innermost;
        innermost = this;
        struct TPop {
            TStatementWait* self;
            ~TPop() { innermost = self->outer_; }
        } pop{this};
        // It runs inside the database's own calls (SQLite's handlers, libpq's
        // wait): nothing may leave it there.
        try {
            hook();
        } catch (...) {
        }
    }
    next_ = Clock::now() + std::chrono::milliseconds(kKeepAliveMs);
}

void TStatementWait::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    if (cancel_)
        cancel_();
}

void MarkStatementStopped() { stopPending = true; }

bool TakeStatementStop() {
    const bool stopped = stopPending;
    stopPending = false;
    return stopped;
}

} // namespace tamsel::sqldb
