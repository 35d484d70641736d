// The few places where Tamsel talks to SQLite directly rather than through
// Qt's driver: several statements in one text, and reading whole results
// without the driver's per-row copies.
#pragma once

#include <QSqlDatabase>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace tamsel::sqldb {

// The SQLite handle of an open QSQLITE database; nullptr for any other.
sqlite3* SqliteHandle(const QSqlDatabase& db);
// Binds a Qt value to parameter index (1-based): Null, integers, reals,
// bytes, date-times as ISO text, everything else as text.
void BindSqliteValue(sqlite3_stmt* st, int index, const QVariant& v);

} // namespace tamsel::sqldb
