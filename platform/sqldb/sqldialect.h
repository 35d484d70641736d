// The lexical rules a connection's database reads SQL texts by.
#pragma once

#include "platform/dataset/sqllexer.h"

class QSqlDriver;

namespace tamsel::sqldb {

// SQLite's for Qt's SQLite driver; PostgreSQL's for the rest, with
// backslash escapes in every literal where a PostgreSQL session (of Qt's
// driver or under an ODBC connection) has standard_conforming_strings off
// now.
dataset::TSqlDialect SqlDialectOf(const QSqlDriver* driver);

} // namespace tamsel::sqldb
