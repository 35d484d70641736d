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

namespace tamsel::sqldb {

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

// A text as a quoted literal the way the session's server reads it:
// PostgreSQL's own escaping (libpq's PQescapeStringConn, which follows the
// session's standard_conforming_strings and encoding), quotes doubled for any
// other driver. Raises SqlError when PostgreSQL refuses the text.
QString QuotedTextLiteral(const QSqlDriver* driver, const QString& text);

} // namespace tamsel::sqldb
