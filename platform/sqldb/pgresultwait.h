// Waiting for a PostgreSQL server's answer (statementwait.h).
//
// libpq would wait inside PQgetResult until the server answers, however
// long the statement takes. The program's PQgetResult (pgcopyguard.h)
// waits here first instead: in short polls of the session's socket, the
// keep-alive between them when due, the server asked to cancel the
// statement at a stop. What libpq then hands on is the statement's result
// or, after a cancel, its error (SQLSTATE 57014), which the caller turns
// into the stop's error (NoteCancelledResult).
//
// A session whose result is awaited here already (a statement of the same
// session run from inside the keep-alive) is not waited for again: its
// caller gets no result, so libpq refuses its statement as "another
// command is already in progress" instead of handing it the other's rows.
#pragma once

struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

// Waits until PQgetResult(session) can answer without blocking. False when
// the session is waited for already (its caller is to get no result).
bool WaitForPgResult(pg_conn* session);

// Marks the statement stopped (MarkStatementStopped) when the result is
// the error of the cancel the last wait of the session sent at a stop.
void NoteCancelledResult(pg_conn* session, const pg_result* result);

} // namespace tamsel::sqldb
