// What the PostgreSQL client library knows of a session and Qt's driver does
// not tell: whether the session still reaches its server, the server's
// current settings, and how a text is quoted for it.
//
// Qt's PostgreSQL driver has the client library (libpq) loaded and hands out
// its session handle; the few functions used here are looked up in the
// loaded library, so nothing links against it. For any other driver, or
// when the library cannot be found, each function answers as documented.
#pragma once

#include <QString>

class QSqlDriver;
struct pg_conn;

namespace tamsel::sqldb {

// The libpq session of Qt's PostgreSQL driver; null for any other driver.
pg_conn* PgSessionOf(const QSqlDriver* driver);

// Whether the driver's session still reaches its server: libpq's own status
// for PostgreSQL (a server that went away is noticed by the first statement
// that fails), the driver's open state otherwise.
bool SessionAlive(const QSqlDriver* driver);

// The current value of a server setting the server reports to its clients
// (standard_conforming_strings, client_encoding, ...); empty when the driver
// is not PostgreSQL's or the setting is unknown.
QString PgParameterStatus(const QSqlDriver* driver, const char* name);

// The name of the driver property that holds the server's
// standard_conforming_strings as it was when the connection opened (the
// moment Qt's driver decided how it writes bound texts).
inline constexpr char kStandardStringsAtOpen[] = "tamselStandardStringsAtOpen";

// Raises SqlError (the user's message) when the session's client encoding,
// as it is now, is not UTF-8; nothing for other drivers. Qt's driver and
// this program send every text as UTF-8, so a session that reads another
// encoding takes a text's bytes for other characters; in the encodings
// whose two-byte characters may end in the byte of a backslash (SJIS, BIG5,
// GBK, ...) the last byte of a character can even pair with a backslash
// that escapes a quote, and a text ends its literal early. A script can
// change the encoding at any time (SET client_encoding), so it is asked
// each time a text is about to be sent.
void CheckClientEncoding(const QSqlDriver* driver);

// A text as a quoted literal the way the session's server reads it:
// PostgreSQL's own escaping (libpq's PQescapeStringConn, which follows the
// session's standard_conforming_strings), quotes doubled for any other
// driver. Raises SqlError when PostgreSQL refuses the text, or when the
// session's encoding is not UTF-8 (CheckClientEncoding).
QString QuotedTextLiteral(const QSqlDriver* driver, const QString& text);

} // namespace tamsel::sqldb
