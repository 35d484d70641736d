// The PostgreSQL session under an ODBC connection, and the texts it sends
// back.
//
// The PostgreSQL ODBC driver talks to its server through libpq, the client
// library of the program's own driver, and reads every result through the
// program's PQgetResult (pggetresult.h). It hands texts over as UTF-16,
// having read the session's bytes as UTF-8 whatever the session's client
// encoding, and sends the program's texts as UTF-8 bytes: after a script's
// SET client_encoding a text outside ASCII is stored as other characters,
// and read back as other characters (WIN1251 "жук" as "泪") or as nothing.
//
// So the layer learns which libpq session an ODBC connection opens (the
// session whose results pass while the connection logs on) and treats it
// as the session of its own driver: its client encoding is read before a
// text is sent (CheckClientEncoding, pgsession.h), and every result the
// ODBC driver reads from it is screened before the driver sees it. A
// result holding a column name, a value in text form or a server message
// that cannot be read (pgtextcheck.h) ends the statement: the rest of its
// results is read and dropped, and the driver gets a failure without
// words in their place, so no such text reaches the driver, let alone a
// script. The reason is kept on the session for the error the layer
// reports (DriverError, sqlerror.h).
#pragma once

#include "platform/sqldb/pgservererror.h"
#include "platform/sqldb/sqlerror.h"

#include <optional>

class QSqlDriver;
struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

// While it lives, notes the first libpq session whose results pass the
// program's PQgetResult on this thread: made around an ODBC connection's
// logon, the session of that connection (none for a driver of another
// database).
class TOdbcSessionCapture {
public:
    TOdbcSessionCapture();
    ~TOdbcSessionCapture();
    TOdbcSessionCapture(const TOdbcSessionCapture&) = delete;
    TOdbcSessionCapture& operator=(const TOdbcSessionCapture&) = delete;
    pg_conn* session() const { return session_; }

private:
    pg_conn* session_ = nullptr;
    pg_conn** outer_;
};

// Ties an open ODBC driver to its libpq session, whose results are
// screened from now on; undone by DetachOdbcSession, which must come
// before the driver closes (the ODBC driver frees the session then).
void AttachOdbcSession(const QSqlDriver* driver, pg_conn* session);
void DetachOdbcSession(const QSqlDriver* driver);

// The libpq session tied to an ODBC driver; null for any other driver, and
// once the ODBC driver has freed the session (ForgetOdbcSession).
pg_conn* PgOdbcSessionOf(const QSqlDriver* driver);
// Whether the session is tied to an ODBC driver.
bool IsOdbcSession(const pg_conn* session);

// The session is about to be freed (the program's PQfinish,
// pgsessionwatch.h): a driver tied to it has no session from now on. The
// ODBC driver frees its session as soon as it finds it lost, while Qt's
// driver and the connection still stand. Called before the session's
// server error is forgotten (pgservererror.h), which is kept for
// OdbcSessionLost.
void ForgetOdbcSession(const pg_conn* session);

// Whether the driver's session was freed while tied to it (lost), and then
// the server's error of the session's last statement (the server's reason
// for ending the session, when it gave one).
bool OdbcSessionLost(const QSqlDriver* driver, std::optional<PgServerError>* lastError);

// For the program's PQgetResult: res as it is, or, for a tied session's
// result that holds a text that cannot be read, a failure without words
// (the statement's other results read and dropped).
pg_result* ScreenOdbcResult(pg_conn* session, pg_result* res);

// The error for the statement the screen ended on the driver's session
// (its reason, the server's SQLSTATE for a message that cannot be read),
// once; nothing when the session's last statement was not ended so. A
// statement's refusal is forgotten when the session's next statement
// starts giving results, unless that statement is the driver's rollback of
// the refused one (it rolls a failed statement back before it reports the
// failure). A server's message is judged by the error's fields, from which
// the ODBC driver words it, not by the client library's text around them.
std::optional<SqlError> TakeOdbcRefusal(const QSqlDriver* driver);

} // namespace tamsel::sqldb
