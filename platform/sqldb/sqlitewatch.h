// The statements of an open SQLite connection under the program's watch
// (statementwait.h): while one runs, the keep-alive runs when due, and a
// stop ends it.
//
// Three handlers of the connection do it: a statement-start trace notes
// when each statement begins; the progress handler, called every few
// thousand steps of SQLite's machine, runs the keep-alive once the
// statement is due and, after a stop, answers that the statement is to end
// (SQLite's interrupt of that one statement: sqlite3_interrupt would also
// fail the connection's other open cursors at their next row); the busy
// handler, in place of the driver's busy timeout, waits for another
// program's lock in short sleeps for as long as that timeout says, the
// keep-alive between them, and gives up at a stop.
//
// The keep-alive must not use the connection; a statement of the same
// connection that runs from inside it anyway is ended at its first
// progress call rather than run inside the other's step.
#pragma once

struct sqlite3;

namespace tamsel::sqldb {

// Watches the connection's statements; busyTimeoutMs is how long a
// statement waits for a lock (the driver's QSQLITE_BUSY_TIMEOUT).
void WatchSqliteStatements(sqlite3* h, int busyTimeoutMs);
// Removes the handlers (before the connection is closed).
void UnwatchSqliteStatements(sqlite3* h);

} // namespace tamsel::sqldb
