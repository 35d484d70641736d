// The few places where Tamsel talks to SQLite directly rather than through
// Qt's driver: several statements in one text, and reading whole results
// without the driver's per-row copies.
#pragma once

#include <QSqlDatabase>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;

namespace tamsel::sqldb {

// The SQLite handle of an open QSQLITE database; nullptr for any other.
sqlite3* SqliteHandle(const QSqlDatabase& db);
// Binds a Qt value to parameter index (1-based): Null, integers, reals,
// bytes, dates and times as SqliteBindable gives them, everything else as
// text.
void BindSqliteValue(sqlite3_stmt* st, int index, const QVariant& v);
// A function's result as BindSqliteValue would bind the value.
void ResultSqliteValue(sqlite3_context* ctx, const QVariant& v);
// A value as SQLite keeps it: dates, times and date-times become the texts
// SQLite's own date functions write and read, "YYYY-MM-DD", "HH:MM:SS" and
// "YYYY-MM-DD HH:MM:SS", with ".zzz" only when there are milliseconds, so
// they compare and sort with the rest of the column; other values stay.
QVariant SqliteBindable(const QVariant& v);

} // namespace tamsel::sqldb
