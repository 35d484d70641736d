// The server's own texts of the dates and time stamps that an ODBC
// connection to PostgreSQL reads.
//
// The PostgreSQL ODBC driver reads the text the server wrote for a date or
// a time stamp and hands over a text of its own: the zone of a
// `timestamptz` dropped (so its instant would follow from the session's
// TimeZone, whatever a script set it to, and from nothing in the hour the
// clock is turned back), "BC" dropped from a date, an infinity turned into
// "0000-00-00" or "9999-12-31 23:59:59". Every result of the driver's
// session passes the program's PQgetResult (pggetresult.h) on its way to
// the driver, so the server's texts of such columns are kept there: those
// of the first result set of the session's latest statement that gave
// such values (the driver's own questions to the catalogue after a
// statement give none). The row reader (odbcpgrows.h) reads them in place
// of the driver's texts when the set's columns are those of its
// statement.
//
// The driver reads a statement's rows in the order the server sends them
// and hands them over in that order, so the n-th row fetched is the n-th
// row kept (with declare/fetch cursors, each FETCH a statement of its own,
// the rows go on in the next statement's set). Each kept text is checked
// against the driver's text of the same value all the same: the driver's
// digits must begin the server's text (an infinity excepted), and a row
// that has no kept text, or one that disagrees, is not read.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QSqlDriver;
struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

// For the program's PQgetResult: keeps what is needed of res (null: the
// statement has no more results), a result of the session under an ODBC
// connection (pgodbcsession.h); nothing for any other session.
void KeepOdbcServerTexts(pg_conn* session, const pg_result* res);
// Drops what is kept of a session that is being freed, so that a session
// made later at the same address starts with nothing kept.
void ForgetOdbcServerTexts(const pg_conn* session);

// The server's texts of the date and time stamp columns of the statement
// an ODBC driver ran last, taken from its session when made (the session
// keeps no more of them).
class TOdbcServerTexts {
public:
    explicit TOdbcServerTexts(const QSqlDriver* driver);
    ~TOdbcServerTexts();
    TOdbcServerTexts(const TOdbcServerTexts&) = delete;
    TOdbcServerTexts& operator=(const TOdbcServerTexts&) = delete;

    // The statement's columns: for each, the server's type of a date or
    // time stamp column, 0 for another. The texts taken are dropped when
    // they are not of such columns.
    void expect(const std::vector<unsigned>& types);
    // Moves on to the next row of that result set (the first call to its
    // first row); false when no text is kept for it.
    bool nextRow();
    // The server's text of column col of the current row, for a column of
    // type `oid` (1082 date, 1114 timestamp, 1184 timestamptz) whose text
    // the ODBC driver gave as `driverText` (a null QString for Null): a
    // null QByteArray for Null. False when the kept result has no such
    // column, or its value disagrees with the driver's.
    bool text(int col, unsigned oid, const QString& driverText, QByteArray* out) const;
    // The server's text of column col of the current row as kept, without
    // comparing it with the driver's (a null QByteArray for Null); false as
    // for text().
    bool keptText(int col, unsigned oid, QByteArray* out) const;

    struct TSet;

private:
    const QSqlDriver* driver_;
    std::unique_ptr<TSet> set_;
    qsizetype row_ = -1;
};

} // namespace tamsel::sqldb
