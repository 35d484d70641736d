// What the PostgreSQL client library knows of a session and Qt's driver does
// not tell: whether the session still reaches its server, the server's
// current settings, and whether a text can be sent to it.
//
// Qt's PostgreSQL driver has the client library (libpq) loaded and hands out
// its session handle; the few functions used here are looked up in the
// loaded library, so nothing links against it. For any other driver, or
// when the library cannot be found, each function answers as documented.
#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

class QSqlDriver;
struct pg_conn;

namespace tamsel::sqldb {

// The libpq session of Qt's PostgreSQL driver; null for any other driver.
pg_conn* PgSessionOf(const QSqlDriver* driver);

// The driver's PostgreSQL session (its own or the one under ODBC) with
// what the server said after the latest statement at hand: a statement
// still under way is read to its end first (the server reports a changed
// setting and the transaction's state after its rows); null for other
// drivers.
pg_conn* SettledPgSession(const QSqlDriver* driver);

// Whether the driver's session still reaches its server: libpq's own status
// for PostgreSQL (a server that went away is noticed by the first statement
// that fails), the driver's open state otherwise.
bool SessionAlive(const QSqlDriver* driver);

// The current value of a server setting the server reports to its clients
// (standard_conforming_strings, client_encoding, ...), from the session of
// Qt's PostgreSQL driver or the one under an ODBC connection
// (pgodbcsession.h); empty for any other driver or an unknown setting. The
// server reports a changed setting after the statement that changed it has
// given all its rows, so a statement still being read is read to its end
// first (its unread rows dropped, as Qt's driver drops them before it
// sends the next statement; the ODBC driver reads them all as it runs the
// statement): the value is the one the next statement meets.
QString PgParameterStatus(const QSqlDriver* driver, const char* name);

// Whether the PostgreSQL session of the driver (Qt's PostgreSQL driver, or
// the one under an ODBC connection, pgodbcsession.h) is inside a
// transaction block, however it was begun (a script's own BEGIN too), by
// what the server said after its latest statement; nothing for any other
// driver. A statement still being read is read to its end first, as for
// PgParameterStatus.
std::optional<bool> PgTransactionOpen(const QSqlDriver* driver);

// The name of the driver property that holds the server's
// standard_conforming_strings as it was when the connection opened (the
// moment Qt's driver decided how it writes bound texts).
inline constexpr char kStandardStringsAtOpen[] = "tamselStandardStringsAtOpen";

// Raises SqlError (the user's message) when the session's client encoding,
// as it is now, is not UTF-8; nothing for drivers of other databases. Qt's
// driver, the ODBC driver and this program send every text as UTF-8, so a
// session that reads another encoding takes a text's bytes for other
// characters; in the encodings whose two-byte characters may end in the
// byte of a backslash (SJIS, BIG5, GBK, ...) the last byte of a character
// can even pair with a backslash that escapes a quote, and a text ends its
// literal early. A script can change the encoding at any time, with any
// statement on any SQL object of the connection (SET client_encoding,
// set_config), so it is asked each time a text is about to be sent. Texts
// that come back are read by the same rule (pgtextcheck.h,
// pgodbcsession.h).
void CheckClientEncoding(const QSqlDriver* driver);

// Before a statement's text is sent: CheckClientEncoding when the text
// holds a character outside ASCII (in a literal, a macro's value, a name);
// ASCII reads alike in every client encoding the server knows. On
// PostgreSQL, SqlError (ClientCopyError) also for a COPY through the
// client (copystatement.h), the text read as the session reads it now (by
// its standard_conforming_strings): refused before it is sent, rather than
// started by the server and ended by the program (pgcopyguard.h). What
// the text may change (pgtexteffects.h) is noted for what is kept of the
// session: the types of statements' parameters (pgparamtypes.h), the
// settings reals and money are written by (pgoutputsettings.h).
void CheckStatementText(const QSqlDriver* driver, const QString& text);

// Qt's PostgreSQL driver writes bound texts into the statement as literals,
// in UTF-8, doubling backslashes or not by what the server's
// standard_conforming_strings was when the connection opened (kept on the
// driver, kStandardStringsAtOpen). A session that reads such a literal
// otherwise gets no text: SqlError is raised instead for a text outside
// ASCII when its client encoding is not UTF-8 now (CheckClientEncoding;
// ASCII is the same bytes in every client encoding), and for a text holding
// a backslash when it has changed the setting since.
void CheckTextBinding(const QSqlDriver* driver, const QVariantList& values);

} // namespace tamsel::sqldb
