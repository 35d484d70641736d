// What the program knows of the two settings a PostgreSQL session writes
// values by that no text it writes tells: extra_float_digits (at 0 or less
// reals are rounded to 15 digits or fewer) and lc_monetary (money has its
// decimals). The server reports neither to its clients, so the program
// asks the session, with one question, and keeps the answer for the
// session until something may have changed them:
// - a text sent that may change them (PgTextEffects, pgtexteffects.h), or
//   a statement the server answered with a tag that may (RESET, DISCARD,
//   DO, LOAD): asked again before the next statement;
// - the end of a transaction (a COMMIT, a ROLLBACK, a roll-back to a
//   savepoint, a transaction the server ended by its failure) after such a
//   change in it: SET LOCAL ends with the transaction, a rolled-back SET
//   is undone;
// - a new session (a reconnect): the program sets extra_float_digits and
//   learns the decimals as it opens one (pgsessionsettings.h).
// Some changes no statement of the session shows, and while one of them
// may happen the values are asked for after every read that needs them
// (pgreadcheck.h):
// - stored code that may change them unseen: a function or procedure
//   written in SQL or PL/pgSQL whose definition names either setting,
//   set_config, pg_settings, RESET, DISCARD, EXECUTE (a statement built at
//   run time) or a name written with escapes; one in any other procedural
//   language (it can run any statement); an alias of the server's own
//   set_config; a view, rule, column default, check constraint, policy or
//   trigger condition that calls set_config or uses pg_settings; an
//   aggregate built on set_config. The database is looked at when a
//   session opens, and again after a statement of the session that may
//   add code (CREATE, ALTER, DO, LOAD); code in C is the server's own, as
//   its built-in functions are. Code another session adds later is seen
//   at this session's next such statement or reconnect.
// - a setting whose value comes from the server's configuration file (or
//   its default), which a reload of the configuration changes under every
//   session: after RESET or DISCARD ALL. The program sets both settings for
//   the session when it opens one, so they come from the session then.
// Inside a transaction block the stored code is looked at under a
// savepoint of its own (a failing look would fail the transaction).
//
// A change that lasts only to the end of its transaction, made by the text
// of a statement that runs outside a transaction block, is over when the
// statement's rows have been read: no question can tell what they were
// written by, and a reader refuses them (pgreadcheck.h). The same change
// made inside a function's body is the one nothing shows.
#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>

class QSqlDriver;
struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

struct TPgEffects;

struct TPgOutputSettings {
    int floatDigits = 0;    // extra_float_digits
    int moneyDecimals = -1; // the decimals of money under lc_monetary
};

// The driver's PostgreSQL session: Qt's driver's own, or the one under an
// ODBC connection; null for other drivers.
pg_conn* PgOutputSession(const QSqlDriver* driver);

// The settings as known, when nothing since they were learned may have
// changed them and nothing may change them unseen; nothing otherwise.
std::optional<TPgOutputSettings> KnownPgOutputSettings(const pg_conn* session);

// The settings as last learned, whatever happened since (what readers and
// writers of money go by); nothing when never learned.
std::optional<TPgOutputSettings> LastPgOutputSettings(const pg_conn* session);

// Whether a statement the program saw since the settings were learned may
// have changed them (or they were never learned): to be asked before the
// next statement.
bool PgOutputSettingsStale(const pg_conn* session);

// Asks the session for the settings (one question, with the stored code
// looked at when that is due) and keeps the answer. Nothing when the
// session cannot answer; *failed then holds its answer (null when none
// came).
using TPgResultHandle = std::unique_ptr<pg_result, void (*)(pg_result*)>;
std::optional<TPgOutputSettings> AskPgOutputSettings(pg_conn* session, TPgResultHandle* failed);

// How many texts sent on the session so far may have made a change that
// lasts only to the end of its transaction (a number that only grows).
quint64 PgTransientOutputChanges(const pg_conn* session);

// Before a text is sent on the session: what it may change.
void NotePgOutputText(const pg_conn* session, const TPgEffects& effects);
// For the program's PQgetResult: a result of the session (null: the
// statement has given all its results).
void NotePgOutputResult(pg_conn* session, const pg_result* res);
// The session is about to be freed.
void ForgetPgOutputSettings(const pg_conn* session);

} // namespace tamsel::sqldb
