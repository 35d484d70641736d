// Writing a template into the REPDATA column of a template table.
#pragma once

#include <QByteArray>
#include <QString>

namespace tamsel::reports {

// Runs the update of SQL object updateSql (its text sets REPDATA from the
// parameter REPDATA for row id of table) with data as a blob, inside a
// transaction of connection 0 that is committed, or rolled back on any
// error before the error goes on. A row that is gone or is a folder is such
// an error ("<what> <id> no longer exists"): the update would change nothing
// and still succeed.
void WriteTemplateData(int updateSql, const QString& table, int id, const QByteArray& data, const QString& what);

} // namespace tamsel::reports
