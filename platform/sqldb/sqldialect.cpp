/*
 * Picks a connection's SQL lexing rules from its driver type and, for PostgreSQL, from the
 * session's current parameter.
 */
#include "platform/sqldb/sqldialect.h"

#include "platform/sqldb/pgsession.h"

#include <QSqlDriver>

namespace tamsel::sqldb {

dataset::TSqlDialect SqlDialectOf(const QSqlDriver* driver) {
    if (driver && driver->dbmsType() == QSqlDriver::SQLite)
        return dataset::TSqlDialect::Sqlite;
    // Only an exact "off" chooses backslash escapes; any other answer gives plain PostgreSQL.
    return PgParameterStatus(driver, "standard_conforming_strings") == QLatin1String("off")
               ? dataset::TSqlDialect::PostgresBackslashes
               : dataset::TSqlDialect::Postgres;
}

} // namespace tamsel::sqldb
