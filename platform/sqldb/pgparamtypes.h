// The types a PostgreSQL session gives the parameters of a statement, and
// how long what it said holds.
//
// The server types each parameter by where it stands ("insert into t (d)
// values ($1)" makes $1 the type of column d, "where n = $2" the type of n,
// a place that says nothing makes it text), both when Qt's PostgreSQL driver
// prepares the statement and when the ODBC driver sends it: neither says
// what a value is, so the server reads each value's text as that type. The
// program asks the server for those types before it binds the values
// (boundtext.h), on the session of Qt's driver or the one under an ODBC
// connection (pgodbcsession.h): the statement is prepared as the session's
// unnamed statement and described, which runs nothing. Inside a transaction
// block this happens under a savepoint of its own, so that a statement the
// server cannot prepare ahead leaves the transaction as it was.
//
// What the server said of a statement text is kept for the session and
// asked again only after something that may have changed it:
// - a statement the session ran (whoever sent it: the program, a driver, a
//   script's own SQL) whose command tag is not that of reading or writing
//   rows or of the transaction: CREATE, ALTER, DROP, SET (a search_path
//   among them), RESET, DISCARD, DO, CALL and the like;
// - a text sent that holds such a statement, or makes a table from a query
//   (CREATE TABLE ... AS, SELECT ... INTO), or calls set_config;
// - the end of a transaction, or a roll-back to a savepoint, after such a
//   statement: what it made may be gone;
// - the session itself: a new one (a reconnect) knows nothing.
// A function that changes a table or a setting inside its body, and another
// session's change to a table, go unnoticed until the next such statement:
// the values are still sent untyped, so the server reads each as the type
// its place has then, but written for the type it had.
#pragma once

#include <QString>
#include <optional>
#include <vector>

class QSqlDriver;
struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

struct TPgEffects;

// The types (OIDs; a domain's base type in place of the domain) of the
// parameters "$1", "$2", ... of one statement, in order; nothing when the
// server cannot prepare the statement now (its own error: a table an
// earlier statement of the same text makes, a parameter whose type nothing
// tells), or when the driver has no PostgreSQL session. Kept for the session
// while it holds (see above).
std::optional<std::vector<unsigned>> PgParamTypes(const QSqlDriver* driver, const QString& statement);

// For the program's PQgetResult: a result of the session (its command tag
// may tell that the types kept hold no longer).
void NotePgParamTypesResult(pg_conn* session, const pg_result* res);

// Before a text is sent on the session: a text that may change the types
// (PgTextEffects, pgtexteffects.h; some statements do so without a command
// tag saying so, above) drops what is kept.
void NotePgTypesText(const pg_conn* session, const TPgEffects& effects);

// The session is about to be freed: what is kept of it goes.
void ForgetPgParamTypes(const pg_conn* session);

} // namespace tamsel::sqldb
