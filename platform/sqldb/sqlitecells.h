// How the program reads a value SQLite stores, in one place for the rows a
// dataset loads and for the write-back that finds a row again.
//
// A SQLite column keeps whatever it is given, each value with its own
// storage class: a DATETIME column may hold an ISO text, a REAL day number
// (a date number bound as a parameter), an INTEGER or a text of another
// shape. A field reads each of them as its type: integers as the field's
// integer, Boolean or real type, ISO texts of date and time fields as dates
// and times, and everything else through the dataset's conversion to the
// field's type (a value that does not convert stays as it is).
//
// The write-back finds a row by the values the script read. On SQLite it
// compares them through the function mx_read_as(value, fieldType), which
// every connection the program opens has: it gives what the field of that
// type reads for the stored value, in the form the program binds that value
// in (sqliteapi.h). So a stored value matches exactly when it reads as the
// value read, whatever its storage class, where comparing it with the
// bound value directly would take a REAL day number for a Julian day, or a
// text for something SQLite cannot compare.
#pragma once

#include "platform/dataset/fieldtypes.h"

#include <QChar>
#include <QDate>
#include <QTime>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace tamsel::dataset {
class TRowLoader;
}

namespace tamsel::sqldb {

// An ISO text of a date, time or date-time field as its parts (a date
// field: the date only; a time field: the time only); false, and nothing
// set, when the text has another shape. Digit by digit: far cheaper than a
// general date parser.
bool ParseSqliteIsoValue(const QChar* p, qsizetype n, dataset::TFieldDataType type, QDate* date, QTime* time);
bool ParseSqliteIsoValue(const char* p, qsizetype n, dataset::TFieldDataType type, QDate* date, QTime* time);

// Column i of the statement's current row into the row being loaded, as a
// field of the type reads it.
void LoadSqliteCell(dataset::TRowLoader& load, sqlite3_stmt* st, int i, dataset::TFieldDataType type);

// A stored value as a field of the type reads it: the value a loaded row
// holds for it (the invalid QVariant for NULL).
QVariant SqliteValueAsRead(sqlite3_value* v, dataset::TFieldDataType type);

// The name of the comparing function, and its registration on a
// connection; false when SQLite refuses it.
inline constexpr const char* kSqliteReadAs = "mx_read_as";
bool RegisterSqliteReadAs(sqlite3* h);

} // namespace tamsel::sqldb
