// Whether the reals and money of a result were written as the program reads
// them, checked once the result has been read.
//
// A PostgreSQL session writes a real (float4, float8, and the geometric
// types and arrays made of them) with every digit it needs only while its
// extra_float_digits is 1 or more; at 0 or less it rounds them to 15 digits
// or fewer (0.30000000000000004 becomes 0.3), and nothing in the text tells
// that it was rounded. It writes money with the decimals of its
// lc_monetary, which no text tells either. A script can change both at any
// time for its session: SET, SET LOCAL, RESET, DISCARD ALL, set_config(),
// a function that does any of these, a text of several statements. The
// server reports neither setting to its clients; what the program knows of
// them is kept for the session (pgoutputsettings.h), and the session is
// asked only where that may not hold, after the statement whose result
// held such values has given all its rows (a session cannot be asked while
// rows are coming): the setting then is the one the rows were written
// with, unless another statement of the same text ran after the rows, which
// may have changed it again, or the text changed it only until the end of
// its transaction, which ended with it. Those are known too: every result
// of every session passes the program's PQgetResult (pggetresult.h), which
// counts, per session, the results that held reals or money and the
// statements that came after rows in the same text, and the texts that may
// make such a passing change are counted as they are sent. A real written
// with more significant digits than a session that rounds writes (16 for a
// float8, 7 for a float4) shows that its set was written whole, and then
// nothing needs to be known for it.
//
// So a reader makes a TPgReadCheck before it runs its statement and calls
// check() once it has read the rows: when no result with reals (not shown
// to be whole) or money came with rows, nothing is checked; otherwise the
// settings as known (or, where they may have changed unseen, as the
// session answers one question) decide, and reals written rounded, money
// read with other decimals than the session's, or either followed by
// another statement in the same text or written by a passing change, fail
// the read with the reason (SqlError).
// Other settings need no question: dates are read in the ISO form only and
// intervals in every style (pgtextvalues.h), bytes in both forms of
// bytea_output, time stamps with their offsets whatever the TimeZone.
#pragma once

#include <QtGlobal>

class QSqlDriver;
struct pg_conn;
struct pg_result;

namespace tamsel::sqldb {

// For the program's PQgetResult: counts what res (null: the statement has
// given all its results) says of the session's reals, money and statements
// after rows.
void NotePgReadResult(pg_conn* session, const pg_result* res);
// Drops what is counted of a session that is being freed.
void ForgetPgReadResults(const pg_conn* session);

class TPgReadCheck {
public:
    // Before the statement whose result is read is sent on the driver's
    // session (Qt's PostgreSQL driver's, or the one under an ODBC
    // connection); checks nothing for other drivers.
    explicit TPgReadCheck(QSqlDriver* driver);
    // After the result has been read (the rest of the statement's text is
    // read and dropped first): SqlError when reals or money of it may have
    // been read otherwise than the server holds them.
    void check();

private:
    QSqlDriver* driver_;
    pg_conn* session_ = nullptr;
    quint64 reals_ = 0;
    quint64 money_ = 0;
    quint64 afterRows_ = 0;
    quint64 transient_ = 0;
    int moneyDecimals_ = -1;
};

} // namespace tamsel::sqldb
