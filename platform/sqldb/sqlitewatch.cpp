#include "platform/sqldb/sqlitewatch.h"

#include "platform/sqldb/statementwait.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <unordered_map>

namespace tamsel::sqldb {

namespace {

using Clock = TStatementWait::Clock;

// Steps of SQLite's machine between two progress calls: a few
// microseconds of work, so a clock read each time costs nothing.
constexpr int kProgressSteps = 4000;
// The longest sleep of the busy handler between two looks at the lock.
constexpr int kBusySleepMs = 10;

struct TWatch {
    int busyTimeoutMs = 0;
    Clock::time_point due{};       // the next keep-alive of the running statement
    Clock::time_point busySince{}; // the first busy answer of the current wait
    bool inKeepAlive = false;
    bool stopAsked = false; // the running statement is to end
};

// The watches of the open connections. Each connection is used by one
// thread; connections of other threads may open and close meanwhile.
std::mutex watchesMutex;
std::unordered_map<sqlite3*, std::unique_ptr<TWatch>>& Watches() {
    static std::unordered_map<sqlite3*, std::unique_ptr<TWatch>> watches;
    return watches;
}

// Runs the keep-alive for the watched statement; true when it is to stop.
bool KeepAlive(TWatch& w) {
    w.inKeepAlive = true;
    TStatementWait wait([&w] { w.stopAsked = true; });
    wait.KeepAlive();
    w.inKeepAlive = false;
    w.due = Clock::now() + std::chrono::milliseconds(kKeepAliveMs);
    return w.stopAsked;
}

int OnTrace(unsigned type, void* context, void*, void* text) {
    // A trigger's program starts inside its statement ("-- TRIGGER ...").
    const char* sql = static_cast<const char*>(text);
    if (type == SQLITE_TRACE_STMT && !(sql && sql[0] == '-' && sql[1] == '-')) {
        TWatch& w = *static_cast<TWatch*>(context);
        w.due = Clock::now() + std::chrono::milliseconds(kFirstKeepAliveMs);
        w.stopAsked = false;
    }
    return 0;
}

int OnProgress(void* context) {
    TWatch& w = *static_cast<TWatch*>(context);
    if (w.inKeepAlive)
        return 1;
    if (!w.stopAsked && Clock::now() >= w.due)
        KeepAlive(w);
    if (!w.stopAsked)
        return 0;
    MarkStatementStopped();
    return 1;
}

int OnBusy(void* context, int count) {
    TWatch& w = *static_cast<TWatch*>(context);
    const Clock::time_point now = Clock::now();
    if (count == 0)
        w.busySince = now;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - w.busySince).count();
    if (w.inKeepAlive || w.stopAsked || waited >= w.busyTimeoutMs)
        return 0;
    sqlite3_sleep(int(std::min<long long>(kBusySleepMs, w.busyTimeoutMs - waited)));
    if (Clock::now() >= w.due && KeepAlive(w)) {
        MarkStatementStopped();
        return 0;
    }
    return 1;
}

} // namespace

void WatchSqliteStatements(sqlite3* h, int busyTimeoutMs) {
    if (!h)
        return;
    auto watch = std::make_unique<TWatch>();
    watch->busyTimeoutMs = std::max(0, busyTimeoutMs);
    TWatch* w = watch.get();
    {
        const std::lock_guard<std::mutex> lock(watchesMutex);
        Watches()[h] = std::move(watch);
    }
    sqlite3_trace_v2(h, SQLITE_TRACE_STMT, OnTrace, w);
    sqlite3_progress_handler(h, kProgressSteps, OnProgress, w);
    sqlite3_busy_handler(h, OnBusy, w);
}

void UnwatchSqliteStatements(sqlite3* h) {
    const std::lock_guard<std::mutex> lock(watchesMutex);
    auto it = Watches().find(h);
    if (it == Watches().end())
        return;
    sqlite3_trace_v2(h, 0, nullptr, nullptr);
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    sqlite3_busy_timeout(h, it->second->busyTimeoutMs);
    Watches().erase(it);
}

} // namespace tamsel::sqldb
