// The exception the database layers raise: a database's own message, or a
// layer's message for something it cannot do.
//
// Messages that come from a database server pass through
// RemoveParameterValues first (a PostgreSQL server's message is worded from
// its own fields, pgservererror.h, and then passes too): a server quotes the values it was given in
// some of its messages (PostgreSQL's "invalid input syntax for type
// integer: "...""; its DETAIL lines "Key (a)=(...)" and "Failing row
// contains (...)"; the echoed statement "LINE 1: EXECUTE ... ('...')"), and
// those values (a password among them) must not reach a box, a log or the
// message window.
#pragma once

#include <QString>
#include <stdexcept>

class QSqlDriver;
class QSqlError;
struct sqlite3;

namespace tamsel::sqldb {

class SqlError : public std::runtime_error {
public:
    explicit SqlError(const QString& message, const QString& nativeCode = QString(), bool busy = false,
                      bool stopped = false)
        : std::runtime_error(message.toStdString()), message_(message), nativeCode_(nativeCode), busy_(busy),
          stopped_(stopped) {}
    const QString& message() const { return message_; }
    // The database's own code (SQLSTATE on PostgreSQL, the result code on SQLite).
    const QString& nativeCode() const { return nativeCode_; }
    // The database was locked by another session (SQLite's busy answer):
    // the same work may succeed when tried again.
    bool busy() const { return busy_; }
    // The user stopped the statement (statementwait.h).
    bool stopped() const { return stopped_; }
    // The statement ran, and a text of its result could not be read
    // (pgtextcheck.h): what it changed outside a transaction stays.
    bool resultUnread() const { return resultUnread_; }
    SqlError& markResultUnread() {
        resultUnread_ = true;
        return *this;
    }

private:
    QString message_;
    QString nativeCode_;
    bool busy_;
    bool stopped_;
    bool resultUnread_ = false;
};

// A server's error text without the parameter values quoted in it.
QString RemoveParameterValues(const QString& serverText);

// The SqlError for a failed Qt SQL call on the driver: the driver's text
// without parameter values, or fallback when the driver gave none; for the
// session of Qt's PostgreSQL driver the server's words are taken from the
// error's own fields (pgservererror.h). A
// server's text of a PostgreSQL session that cannot be read (pgtextcheck.h)
// is replaced by the reason, the error's code kept; so is the failure of a
// statement whose texts the ODBC driver was not given (pgodbcsession.h).
// A PostgreSQL session lost under the call (through Qt's driver or ODBC) is
// told in the program's words, with the server's reason when it ended the
// session saying why, never in the client library's.
SqlError DriverError(const QSqlError& error, const QString& fallback, const QSqlDriver* driver);

// The SqlError for a failed SQLite C API call on h (its message and code).
SqlError SqliteError(sqlite3* h);

} // namespace tamsel::sqldb
