// Tables made from field definitions, and the tables a database holds.
#pragma once

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/sqldb/connection.h"

#include <QStringList>

namespace tamsel::sqldb {

// The column type for a field type on the connection's database.
QString ColumnTypeFor(const Connection& c, int fieldType, int size);
// Creates a table with one column per definition (required ones NOT NULL).
void CreateTable(Connection& c, const QString& table, const dataset::TFieldDefs& defs);
// Drops a table; SqlError when the database refuses.
void DropTable(Connection& c, const QString& table);
// The user tables of the database.
QStringList ListTables(const Connection& c);
// The indexes of a table as dataset index definitions (fields "A;B").
std::vector<dataset::TIndexDef> TableIndexes(Connection& c, const QString& table);

} // namespace tamsel::sqldb
