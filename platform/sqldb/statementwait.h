// What the program does while a database statement runs, and how the user
// stops one.
//
// A statement blocks the one thread the program has. So that the windows
// still repaint and a stop key still works, the blocking calls of every
// connection kind come back here while they wait: SQLite's progress and
// busy handlers between steps of its machine (sqlitewatch.h), and the
// program's PQgetResult, which waits for a PostgreSQL server's answer in
// short polls, for every session (Qt's driver, the ODBC driver and libpq's
// PQexec alike; pgresultwait.h).
//
// Once a statement has run for kFirstKeepAliveMs, the keep-alive the
// program installs (SetStatementKeepAlive) runs every kKeepAliveMs: the
// user-interface layer repaints its windows there and lets only input that
// stops the statement through. Work done there must not use the connection
// whose statement waits.
//
// StopRunningStatements() ends every statement that waits, each the way of
// its database: SQLite's interrupt of the running statement (its progress
// handler's answer), the server's cancel (PQcancel).
// The statement then fails, and its error, made by DriverError or
// SqliteError, is StatementStoppedError(): the stop's message, stopped()
// set. A stop asked for while no statement waits does nothing.
//
// The program's statements run on the user-interface thread; waits nest
// there (a statement of another connection started by the keep-alive). A
// connection used on another thread waits alike, without a keep-alive, and
// a stop (asked for on the user-interface thread) does not reach it.
#pragma once

#include "platform/sqldb/sqlerror.h"

#include <QString>
#include <chrono>
#include <functional>

namespace tamsel::sqldb {

inline constexpr int kFirstKeepAliveMs = 100;
inline constexpr int kKeepAliveMs = 20;

// The message of a statement the user stopped.
QString StatementStoppedMessage();
SqlError StatementStoppedError();

// Installs the keep-alive (an empty function: none).
void SetStatementKeepAlive(std::function<void()> keepAlive);

// Asks every statement that waits now to stop.
void StopRunningStatements();
// Some statement waits in the keep-alive now.
bool StatementRunning();

// The time a statement waits and what it does meanwhile, from the wait's
// start. The owner calls Due() as often as it likes and KeepAlive() when it
// answers true; a stop asked for during KeepAlive() calls `cancel` at once
// (once).
class TStatementWait {
public:
    using Clock = std::chrono::steady_clock;
    explicit TStatementWait(std::function<void()> cancel);
    TStatementWait(const TStatementWait&) = delete;
    TStatementWait& operator=(const TStatementWait&) = delete;

    // Milliseconds until the next keep-alive is due (0: due now).
    int MsUntilDue(Clock::time_point now = Clock::now()) const;
    bool Due(Clock::time_point now = Clock::now()) const { return now >= next_; }
    // Runs the keep-alive; the wait counts as running meanwhile. What the
    // keep-alive raises is dropped.
    void KeepAlive() noexcept;

private:
    friend void StopRunningStatements();
    void Stop();

    std::function<void()> cancel_;
    Clock::time_point next_;
    bool stopped_ = false;
    TStatementWait* outer_ = nullptr; // the next wait in the keep-alive, while this one is
};

// A statement was ended by a stop: the error the database gave it is to be
// reported as StatementStoppedError(). The layers' error makers take the
// mark (TakeStatementStop) for an error of the shape a stop gives.
void MarkStatementStopped();
bool TakeStatementStop();

} // namespace tamsel::sqldb
