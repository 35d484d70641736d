// The types a PostgreSQL session gives the parameters of a statement.
//
// The server types each parameter by where it stands ("insert into t (d)
// values ($1)" makes $1 the type of column d, "where n = $2" the type of n,
// a place that says nothing makes it text), both when Qt's PostgreSQL driver
// prepares the statement and when the ODBC driver sends it: neither says
// what a value is, so the server reads each value's text as that type. The
// program asks the server for those types before it binds the values
// (pgparamvalues.h), on the session of Qt's driver or the one under an ODBC
// connection (pgodbcsession.h): the statement is prepared as the session's
// unnamed statement and described, which runs nothing.
#pragma once

#include <QString>
#include <vector>

class QSqlDriver;

namespace tamsel::sqldb {

// The type OIDs of the placeholders of text (a "?" at each of offsets), in
// order: a domain's base type in place of the domain. A text of several
// statements (which the ODBC driver runs one by one) has each statement
// described apart. Nothing for a driver without a PostgreSQL session.
// SqlError when the server refuses the text (the reason it would give the
// statement itself), or when the text cannot be sent (CheckStatementText).
std::vector<unsigned> PgParamTypes(const QSqlDriver* driver, const QString& text,
                                   const std::vector<qsizetype>& offsets);

} // namespace tamsel::sqldb
