// Advantage tables with generated temporary names.
//
// A temporary name is 8 characters taken from the local time: the hour and
// the day of the month as one base-36 letter each, then minutes, seconds and
// hundredths. CopyToAdsTable replaces its table (dropping one that an
// earlier run left behind), and DropAllADSTempTables drops every table whose
// name has the generated form, whichever run made it.
#pragma once

#include <QDateTime>
#include <QString>

namespace tamsel::data {

// 0..25 "a".."z", 26..35 "0".."9", anything else "".
QString Base36Char(int n);
QString TempAdsTableName(const QDateTime& now = QDateTime::currentDateTime());
bool IsTempAdsTableName(const QString& name);

// Copies a result into an Advantage table object's table (a generated name
// when it has none) and returns the table's name.
QString CopyToAdsTable(int from, int adsTable, int limit);
// Drops a table: "" on success, else the database's message.
QString DropADSTable(int connection, const QString& tableName);
// Drops the temporary tables this program created on the connection.
bool DropAllADSTempTables(int connection);

} // namespace tamsel::data
