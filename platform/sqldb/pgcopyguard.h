// A COPY through the client ended by the program itself.
//
// A statement COPY ... FROM STDIN or TO STDOUT (and a replication stream)
// makes the server start a COPY to or from the client; the session then
// waits for the client to stream rows or to read them. The client library
// (libpq) answers every request for the statement's next result with
// another COPY result until that happens, and the database drivers the
// program loads (Qt's PostgreSQL driver, the PostgreSQL ODBC driver) read
// results in loops that end only when no result is left: they would spin
// for ever, Qt's driver keeping every answer as it goes.
//
// So the program's own PQgetResult (pggetresult.h), which the drivers,
// libpq's own PQexec and this layer all call, waits for the result the
// program's way first (pgresultwait.h) and ends such a COPY before it
// hands a result on (EndClientCopy): a COPY from the client fails with the
// reason, a COPY to the client is cancelled and what the server still
// sends is read and dropped, a replication stream is ended and read out
// likewise. The caller gets the server's answer to that (the statement's
// error, or the end of the COPY when the server had sent all of it before
// the cancel arrived), and the session is ready for the next statement.
//
// The statement that met such a COPY is reported as failed, in the words
// of the refusal the text check gives (copystatement.h): statements run on
// one thread, one at a time, so a COPY ended while a statement ran is that
// statement's (TClientCopyWatch).
#pragma once

#include "platform/sqldb/sqlerror.h"

#include <QtGlobal>

class QSqlDriver;
struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

// The error of a statement that moves rows through the client: refused by
// the text check, or ended by the program once the server started it.
SqlError ClientCopyError();

// Whether the program's PQgetResult is the one the drivers call: the
// executable exports it (pggetresult.h).
bool ClientCopyGuardInForce();

// The result libpq handed out for the session, or, when that is a COPY
// through the client, the result that follows once the program has ended
// the COPY; null when nothing is left (also for a session whose COPY could
// not be ended: it is broken).
pg_result* EndClientCopy(pg_conn* session, pg_result* res);

// Reads and drops what a statement of the session left unread (the rest
// of a forward-only query's rows, the results of a text's later
// statements), as Qt's driver drops it before it sends the next
// statement; a COPY among them is ended. Nothing when no statement is
// under way.
void DropUnreadResults(pg_conn* session);

// Watches one statement for a COPY through the client that the program
// ended while it ran.
class TClientCopyWatch {
public:
    // Before the statement is sent. On Qt's PostgreSQL driver, what an
    // earlier statement left unread is dropped first (DropUnreadResults): a
    // COPY there belongs to that statement, whose caller has gone on.
    explicit TClientCopyWatch(const QSqlDriver* driver);
    // After the statement: ClientCopyError when a COPY was ended since the
    // watch began.
    void check() const;
    // The same once the statement's rows have been read: its unread results
    // (the later statements of its text) are read first, so that a COPY
    // among them is found.
    void checkRest() const;

private:
    const QSqlDriver* driver_;
    quint64 endedBefore_;
};

} // namespace tamsel::sqldb
