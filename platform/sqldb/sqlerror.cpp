#include "platform/sqldb/sqlerror.h"

#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgservererror.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgtextcheck.h"
#include "platform/sqldb/statementwait.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>
#include <sqlite3.h>

namespace tamsel::sqldb {

namespace {

// Words after which a server quotes a name, not a value: what follows them
// is kept (relation "mx_us", constraint "u_pkey", at or near "from").
bool namesFollow(const QString& text, qsizetype quoteAt) {
    static const QStringList words = {
        QStringLiteral("relation"),  QStringLiteral("column"),     QStringLiteral("constraint"),
        QStringLiteral("table"),     QStringLiteral("index"),      QStringLiteral("sequence"),
        QStringLiteral("schema"),    QStringLiteral("function"),   QStringLiteral("procedure"),
        QStringLiteral("type"),      QStringLiteral("database"),   QStringLiteral("role"),
        QStringLiteral("user"),      QStringLiteral("view"),       QStringLiteral("trigger"),
        QStringLiteral("operator"),  QStringLiteral("encoding"),   QStringLiteral("collation"),
        QStringLiteral("extension"), QStringLiteral("domain"),     QStringLiteral("cursor"),
        QStringLiteral("statement"), QStringLiteral("savepoint"),  QStringLiteral("tablespace"),
        QStringLiteral("near"),      QStringLiteral("parameter"),  QStringLiteral("aggregate"),
        QStringLiteral("language"),  QStringLiteral("server"),     QStringLiteral("policy"),
    };
    qsizetype end = quoteAt;
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    qsizetype start = end;
    while (start > 0 && text[start - 1].isLetter())
        --start;
    const QString word = text.mid(start, end - start);
    for (const QString& w : words)
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// An error of the shape a stop gives a statement: SQLite's "interrupted"
// (or its lock answer, for a stop while it waited for a lock), the
// server's cancel (SQLSTATE 57014, in the ODBC driver's text too).
bool stopShaped(const QString& code, const QString& text) {
    return code == QLatin1String("9") || code == QLatin1String("5") || code == QLatin1String("6") ||
           code == QLatin1String("57014") || text.contains(QLatin1String("57014")) ||
           text.contains(QLatin1String("canceling statement due to user request"));
}

} // namespace

QString RemoveParameterValues(const QString& serverText) {
    QString t = serverText;
    // Whole parts that carry values: the detail of a failure (keys, rows),
    // the context and query texts, and the echoed statement with its caret.
    static const QRegularExpression blocks(
        QStringLiteral("^(DETAIL|CONTEXT|QUERY|STATEMENT):[\\s\\S]*?(?=^(ERROR|FATAL|PANIC|WARNING|HINT):|^\\([0-9A-Z]{5}\\)|\\z)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression echoed(QStringLiteral("^LINE \\d+:.*(\\n[ \\t]*\\^[ \\t]*$)?\\n?"),
                                           QRegularExpression::MultilineOption);
    t.remove(blocks);
    t.remove(echoed);
    // Quoted values: every double-quoted part that does not follow a word
    // naming an object, also one that runs over lines or never closes.
    QString out;
    out.reserve(t.size());
    qsizetype i = 0;
    while (i < t.size()) {
        const qsizetype open = t.indexOf(QLatin1Char('"'), i);
        if (open < 0) {
            out += QStringView(t).mid(i);
            break;
        }
        const qsizetype close = t.indexOf(QLatin1Char('"'), open + 1);
        out += QStringView(t).mid(i, open - i);
        if (namesFollow(t, open) && close > open) {
            out += QStringView(t).mid(open, close - open + 1);
        } else {
            out += QStringLiteral("\"...\"");
            if (close < 0) {
                // An unclosed quote: the value runs to the end of its line.
                const qsizetype lineEnd = t.indexOf(QLatin1Char('\n'), open);
                if (lineEnd < 0)
                    break;
                i = lineEnd;
                continue;
            }
        }
        i = close < 0 ? t.size() : close + 1;
    }
    return out.trimmed();
}

SqlError DriverError(const QSqlError& error, const QString& fallback, const QSqlDriver* driver) {
    if (std::optional<SqlError> refused = TakeOdbcRefusal(driver))
        return *refused;
    QString code = error.nativeErrorCode();
    if (stopShaped(code, error.text()) && TakeStatementStop())
        return StatementStoppedError();
    // Only the server's words are its texts: the driver's own around them
    // may be translated into the program's language.
    const PgTextCheck texts(driver);
    QString text;
    // A PostgreSQL session lost under the statement: the client library
    // tells the loss in words of its own ("server closed the connection
    // unexpectedly" and its guesses why, in the machine's language), as a
    // failure without a SQLSTATE, and the ODBC driver passes them on. The
    // program tells the loss in its own words instead, with the server's
    // reason when the server ended the session saying why (FATAL:
    // terminating connection ...; the client library may not have met the
    // end of the session after it yet).
    const pg_conn* session = PgSessionOf(driver);
    std::optional<PgServerError> server = LatestPgServerError(session, code);
    bool lost = session && !SessionAlive(driver);
    if (!server && lost && code.isEmpty())
        server = LatestPgServerErrorAny(session);
    // The ODBC driver frees a session as soon as it finds it lost.
    if (!session && OdbcSessionLost(driver, &server))
        lost = true;
    // The ODBC driver's codes are its own, and its text leaves the hint
    // out: its session's error is found by the server's message.
    if (!server && !lost)
        server = LatestPgServerErrorWorded(PgOdbcSessionOf(driver), error.databaseText());
    if (server && server->endsSession())
        lost = true;
    if (server) {
        // The server's words and the driver's own (its words around them may
        // be translated into the program's language); the client library's
        // labels and what it echoes are left out.
        code = QString::fromLatin1(server->sqlState);
        if (!server->readable(texts))
            return SqlError(texts.unreadableMessage(code), code);
        text = (server->text() + QStringLiteral("\n(") + code + QStringLiteral(") ") + error.driverText()).trimmed();
    } else if (lost) {
        text = error.driverText().trimmed();
    } else {
        if (!texts.readableDecoded(error.databaseText()))
            return SqlError(texts.unreadableMessage(code), code);
        text = RemoveParameterValues(error.text());
    }
    if (lost)
        text = QStringLiteral("Соединение с сервером потеряно: сервер завершил сеанс или был остановлен, или связь с "
                              "ним прервалась.") +
               (text.isEmpty() ? QString() : QLatin1Char('\n') + text);
    if (code == QLatin1String("57014") && text.contains(QLatin1String("statement timeout")))
        text = QStringLiteral("The statement ran longer than the session's time limit (statement_timeout: the "
                              "connection's MXStatementTimeout, or the server's own setting where the connection "
                              "sets none) and was cancelled. ") + text;
    // SQLite's result codes SQLITE_BUSY and SQLITE_LOCKED (PostgreSQL's
    // codes have five characters).
    const bool busy = code == QLatin1String("5") || code == QLatin1String("6");
    return SqlError(text.isEmpty() ? fallback : text, code, busy);
}

SqlError SqliteError(sqlite3* h) {
    const int code = sqlite3_errcode(h) & 0xff;
    if (stopShaped(QString::number(code), QString()) && TakeStatementStop())
        return StatementStoppedError();
    return SqlError(QString::fromUtf8(sqlite3_errmsg(h)), QString::number(code),
                    code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

} // namespace tamsel::sqldb
