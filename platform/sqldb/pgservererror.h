// A PostgreSQL server's error as the server's own fields tell it.
//
// The client library (libpq) words a failed result's message with labels of
// its own around the server's words ("DETAIL:", "HINT:", "LINE 1:" with the
// statement echoed under a caret), and it translates those labels into the
// language of the program's C-library locale, writing them in the session's
// client encoding. So under a Russian locale the statement comes back as
// "СТРОКА 1: EXECUTE ... ('hunter2')", which no rule written for the English
// labels finds, and in a WIN1251 session the label's bytes make a message of
// ASCII server words unreadable.
//
// The program words a server's error itself instead, from the fields of the
// result: the severity as the server names it whatever its language
// ("ERROR"), the primary message and the hint. The detail, the context and
// the echoed statement, which may quote the values a statement was given,
// are left out. Every result of every session passes the program's
// PQgetResult (pggetresult.h), which notes the error of each session's
// latest statement here.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

class PgTextCheck;

struct PgServerError {
    QByteArray severity; // not translated: ERROR, FATAL, PANIC
    QByteArray sqlState;
    QByteArray primary;  // in the session's client encoding
    QByteArray hint;     // likewise; empty when there is none

    // The fields of a failed result the server sent; nothing for a result
    // that did not fail, or whose failure the client library made up itself
    // (it then gives no SQLSTATE).
    static std::optional<PgServerError> Of(const pg_result* res);
    // The server ended the session with it (FATAL, PANIC).
    bool endsSession() const;
    // Whether texts read by texts can read every field.
    bool readable(const PgTextCheck& texts) const;
    // "ERROR:  primary" and a "HINT:  hint" line, the values quoted in them
    // removed (RemoveParameterValues), for fields that are readable.
    QString text() const;
};

// For the program's PQgetResult: notes res (null: the statement has given
// all its results). The first result after that begins the next statement,
// which forgets the error of the one before, unless it undoes the failed
// one (PgResultUndoes) or the error ended the session.
void NotePgResult(pg_conn* session, const pg_result* res);

// Whether res undoes a statement: the ODBC driver rolls a failed statement
// back (to its own savepoint, or the whole transaction) before it reports
// the failure.
bool PgResultUndoes(const pg_result* res);

// The error of the session's latest statement, when it failed on the server
// with that SQLSTATE.
std::optional<PgServerError> LatestPgServerError(const pg_conn* session, const QString& sqlState);

// The error of the session's latest statement, whatever its SQLSTATE: the
// server's reason for ending a session (FATAL) that the client library
// reports as its own failure, without a SQLSTATE.
std::optional<PgServerError> LatestPgServerErrorAny(const pg_conn* session);

// The same for a driver that gives no SQLSTATE of its own (the ODBC
// driver's codes are its own): when the driver's text of the failure holds
// the server's primary message.
std::optional<PgServerError> LatestPgServerErrorWorded(const pg_conn* session, const QString& driverText);

// Has the notices the server sends the session (its WARNING, NOTICE, ...)
// worded as its errors are, from their fields (text()), and printed on
// standard error as the client library prints them itself, which would
// echo the statement and its values ("LINE 1: EXECUTE ... ('...')") and the
// notice's detail; a notice whose words cannot be read in the session's
// encoding is printed as its severity and SQLSTATE. For the sessions of
// Qt's PostgreSQL driver, which leaves notices to the client library (the
// ODBC driver keeps them to itself).
void WordPgNotices(pg_conn* session);

// Forgets the session (before it is closed: another may take its address).
void ForgetPgSession(const pg_conn* session);

} // namespace tamsel::sqldb
