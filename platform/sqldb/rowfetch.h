// Moving a Qt SQL query to its next row, an end of its rows told apart from
// a fetch that failed.
//
// Qt's drivers answer next() with false at the end of a result, and also when
// the next rows could not be fetched: the server failed the statement part
// way through its rows (an error in a row it computed, a cancel, a time
// limit), or the session was lost while they came. That happens wherever rows
// come in parts after the statement has started: Qt's PostgreSQL driver
// fetches a forward-only query's rows one at a time, and the ODBC driver of
// PostgreSQL with its option UseDeclareFetch fetches a cursor's rows a few at
// a time. Read as an end, such a failure would hand over part of a result as
// the whole of it, and a transaction the server has aborted as one that goes
// on. Every reader of a query's rows moves through NextRow, which raises the
// driver's error for a fetch that failed, worded as the failure of any
// statement (DriverError): the statement fails with the server's reason.
#pragma once

#include "platform/sqldb/sqlerror.h"

class QSqlQuery;

namespace tamsel::sqldb {

// The failure of a statement whose rows stopped part way: the statement
// failed (on the server, or with its session), unlike a statement that ran
// and whose result could not be read (SqlError::resultUnread).
class RowFetchError : public SqlError {
public:
    using SqlError::SqlError;
    explicit RowFetchError(const SqlError& e) : SqlError(e) {}
};

// Moves the query to its next row: true on a row, false at the end of its
// rows; RowFetchError when the driver could not fetch the next row.
bool NextRow(QSqlQuery& q);

} // namespace tamsel::sqldb
