// The program's own tables (MX_*) and id generators, on SQLite and PostgreSQL.
//
// The program never creates these tables while it runs: it expects them in
// the database of its login connection. This module holds their definition
// (data/sql/*.sql.inc) for the tools that build a database (tools/demo-db)
// and for tests, the id statements the connection files name, and a helper
// that draws an id the way the connection's id SQL does.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace tamsel::data {

enum class SchemaDialect { SQLite, PostgreSQL };

// QSQLITE and QPSQL connections; nothing for other drivers.
std::optional<SchemaDialect> SchemaDialectOf(const QSqlDatabase& db);

// The whole schema text of a dialect, and the same split into statements
// (comment lines dropped; a trigger body stays one statement).
QString ProgramSchemaText(SchemaDialect dialect);
QStringList SplitSchemaStatements(const QString& text);

// Every program table, in creation order.
QStringList ProgramTableNames();
// Every id generator the program's tables draw from.
QStringList IdGeneratorNames();

// Creates every table, index and id generator in one transaction. False
// (and nothing created) with *error set on failure.
bool CreateProgramTables(QSqlDatabase db, QString* error = nullptr);

// The id statements for the connection files (keys MXSQLGetId and
// MXSQLUpdateId); #GETID stands for the generator's name. Both dialects
// advance and return the id in one statement, so the update text is empty.
QString ProgramGetIdSQL(SchemaDialect dialect);
QString ProgramUpdateIdSQL(SchemaDialect dialect);

// Draws the next id of a generator with ProgramGetIdSQL. Throws
// std::runtime_error when the name is not a plain identifier, the generator
// does not exist or the statement fails; never returns 0 for a failure.
qint64 NextProgramId(QSqlDatabase db, const QString& generator);

} // namespace tamsel::data
