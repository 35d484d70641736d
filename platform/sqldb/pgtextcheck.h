// Texts that come back from a PostgreSQL session: read only when their
// bytes say what they mean.
//
// A session sends its texts (values, column names, the server's messages)
// in its client encoding. Qt's driver and this program read them as UTF-8,
// the encoding Qt's driver gives the session when it opens. A script can
// change the encoding at any time (SET client_encoding, set_config); from
// then on every character outside ASCII comes as other bytes, which UTF-8
// would read as other characters, or as U+FFFD where they are no UTF-8 at
// all, and a script that wrote such a text back would store those
// characters for good.
//
// So a text is read when it is ASCII, which every client encoding the
// server offers writes alike, or UTF-8 in a session whose encoding is
// UTF-8. Any other text is refused with the reason (SqlError), as a
// statement holding characters outside ASCII is refused in such a session
// (CheckClientEncoding, pgsession.h): no text is read by another encoding.
// (That would need, for every encoding the server offers, a decoder that
// agrees byte for byte with the server's own conversion, whose tables for
// SJIS, BIG5 and the like differ from other converters' in places; and a
// text so read could not be written back in that session anyway.)
// Bytes that are no UTF-8 in a UTF-8 session are refused too: a statement
// that changes the encoding while it runs (a function it calls sets
// client_encoding) gets its rows, and its messages, in the new encoding,
// while the client library learns of the change only after them.
//
// A PgTextCheck takes the session's encoding when it is made, as the client
// library last heard of it: the encoding in which the statement whose
// result is about to be read started (the server reports a change after
// the rows of the statement that made it). Making one never reads any of a
// result, so it can be made while rows are still coming; make one for each
// result read.
#pragma once

#include <QString>

class QSqlDriver;
struct pg_conn;

namespace tamsel::sqldb {

class PgTextCheck {
public:
    // The session of Qt's PostgreSQL driver; for any other driver, or none,
    // every text passes.
    explicit PgTextCheck(const QSqlDriver* driver);
    explicit PgTextCheck(const pg_conn* session);

    // Whether texts are checked at all (the session of Qt's PostgreSQL
    // driver).
    bool active() const { return active_; }
    // Whether bytes received can be read as a text.
    bool readable(const char* p, qsizetype n) const {
        return !active_ || QtPrivate::isAscii(QLatin1String(p, n)) || (utf8_ && isUtf8(p, n));
    }
    // SqlError with the reason unless the bytes are readable.
    void check(const char* p, qsizetype n) const {
        if (!readable(p, n))
            refuse();
    }
    // The text of readable bytes, a byte order mark at its start kept;
    // SqlError otherwise.
    QString read(const char* p, qsizetype n) const;

    // For a text Qt's driver has read from the session's bytes (as UTF-8:
    // ASCII as it is, bytes that are no UTF-8 as U+FFFD): whether the bytes
    // behind it were readable (a U+FFFD the server really sent is taken for
    // unreadable bytes too), and SqlError unless they were.
    bool readableDecoded(const QString& text) const;
    void checkDecoded(const QString& text) const {
        if (!readableDecoded(text))
            refuse();
    }

    // The message for a failure the server reported in words that cannot be
    // read: its code (SQLSTATE) and the reason.
    QString unreadableMessage(const QString& sqlState) const;
    // The message of the SqlError for a text that cannot be read.
    QString unreadableText() const;

    // Whether an encoding name of the server is UTF-8: the server compares
    // names by their letters and digits only, and UNICODE is its other name
    // of UTF8 (the one Qt's driver sets).
    static bool IsUtf8Name(const QString& encoding);

private:
    static bool isUtf8(const char* p, qsizetype n);
    [[noreturn]] void refuse() const;
    QString reason() const;

    bool active_ = false;  // the session of Qt's PostgreSQL driver
    bool utf8_ = true;     // its client encoding is UTF-8
    QString encoding_;     // its client encoding's name
};

} // namespace tamsel::sqldb
