// Statements run on the session of Qt's PostgreSQL driver with their values
// bound as parameters of the extended query protocol: "$1", "$2", ... stand
// in the text, and each value travels apart from it, so that no setting of
// the session (how it reads backslashes in literals, its client encoding)
// can make a value part of the statement.
//
// Qt's driver cannot do this itself: it prepares with the SQL command
// PREPARE, which takes no CALL, and runs a prepared statement by writing its
// values into an EXECUTE command as literals. Stored procedures and
// functions are called this way.
//
// A value is sent as the text the server reads for its type, typed as Qt's
// driver types the literal it would write (integers as integer, reals as
// numeric, Booleans as boolean), so the server picks the same overload of
// a routine. Date-times go untyped, as PgDateTimeText writes them (the
// machine's local time with its offset from UTC): the server takes the
// time as it is for a `timestamp`, the point in time for a `timestamptz`,
// the local date for a `date`,
// whatever the session's TimeZone (a time stamp typed with a zone would
// reach none of the first kind and be converted by that zone). Everything
// else goes untyped too. Texts outside ASCII are sent only to a session
// whose client encoding is UTF-8 (CheckClientEncoding), and texts that come
// back (values, column names, the server's messages) are read only where
// the session's bytes can be read (pgtextcheck.h).
#pragma once

#include "platform/sqldb/pgtextcheck.h"
#include "platform/sqldb/sqlerror.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <functional>

class QSqlDriver;
struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

// A part of a bound statement's result as libpq hands it over: its columns
// and the rows it holds. Valid while the handler it is passed to runs.
class PgResultPart {
public:
    PgResultPart(const pg_result* res, int moneyDecimals, const PgTextCheck& texts)
        : res_(res), moneyDecimals_(moneyDecimals), texts_(texts) {}
    const pg_result* get() const { return res_; }
    // The decimals of the session's money values (-1: not known).
    int moneyDecimals() const { return moneyDecimals_; }
    // How the session's texts are read.
    const PgTextCheck& texts() const { return texts_; }
    int columnCount() const;
    int rowCount() const;
    QString columnName(int col) const; // SqlError when it cannot be read
    int columnType(int col) const;   // the type's OID
    int columnLength(int col) const; // as Qt's driver gives a field's length
    QVariant value(int row, int col) const; // as PgResultValue

private:
    const pg_result* res_;
    int moneyDecimals_;
    const PgTextCheck& texts_;
};

// Runs text on the driver's session with values[i] bound to $i+1. The rows
// come one at a time, as they arrive (a large result is never held whole):
// onPart gets each row as a part of one row, and last a part of no rows,
// which has the columns (none for a statement that returns no rows).
// SqlError when the driver is not PostgreSQL's, a value cannot be sent (a
// text holding the character 0, a session that is not UTF-8) or the
// statement fails; what onPart raises is raised after the rest of the
// result has been read and dropped, so the session is ready for the next
// statement.
void ExecPgBound(const QSqlDriver* driver, const QString& text, const QVariantList& values,
                 const std::function<void(const PgResultPart&)>& onPart);

// Whether a value is bound as Null: none, or the null text or bytes (what a
// script's empty text is, data/sqlobjectfields.h), as Qt's drivers and
// SQLite's bind them, and so ExecPgBound and the values of pgparamvalues.h.
bool BindsAsNull(const QVariant& v);

// The SqlError of a statement the session failed (res: its result; null
// when it could not be sent), worded as DriverError words a failure of Qt's
// driver: values the server quoted removed, a message that cannot be read
// replaced by the reason.
SqlError PgStatementError(const QSqlDriver* driver, pg_conn* session, const pg_result* res);

// The text a date-time goes to the server as: the local time with the
// machine's offset from UTC ("2024-03-05 23:34:56.789+03:00"), which the
// server takes as it is for a `timestamp` and as that point in time for a
// `timestamptz`; a reading of the local clock carried in UTC (one the
// machine's zone skips, datetimevalues.h) as that reading with the offset
// the machine's zone reads it at (ReadingOffset): a `timestamp` stores the
// reading, a `timestamptz` the instant PostgreSQL reads for it in the
// machine's zone, whatever zone the session has.
QString PgDateTimeText(const QDateTime& dt);

// The machine's offset from UTC at a date-time (datetimevalues.h): for a
// reading its zone skips, carried in UTC, the offset the machine's zone
// reads it at (ReadingOffset).
int PgMachineOffsetAt(const QDateTime& dt);

// An offset east of UTC in seconds as the server reads it ("+03:00",
// "-05:30", "+00:53:28").
QString PgOffsetText(int offset);

} // namespace tamsel::sqldb
