/*
 * Hands statement texts to Qt's SQL drivers without Qt's own reading for placeholders, and runs a
 * bound text's statements one by one on Qt's PostgreSQL driver. PrepareAsWritten calls the driver
 * result's prepare directly through TResultAccess, after TextForDriver has capitalised small-e
 * escape literals for PostgreSQL over ODBC. RunPgStatements sends each statement through
 * ExecPgBound, inside a BEGIN/COMMIT of its own when the text needs one.
 */
#include "platform/sqldb/boundrun.h"

#include "platform/dataset/sqllexer.h"
#include "platform/sqldb/odbcpgrows.h"
#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/sqldialect.h"
#include "platform/sqldb/transactioncontrol.h"

#include <QSqlDriver>
#include <QSqlResult>
#include <exception>

namespace tamsel::sqldb {

namespace {

// QSqlResult's own prepare (the driver's), which QSqlQuery::prepare calls
// only after Qt has read the text for placeholders. A pointer to the member
// is taken through a class of its own, which may name it.
struct TResultAccess : QSqlResult {
    using Prepare = bool (QSqlResult::*)(const QString&);
    // A derived class may take the address of the protected prepare. Called through that pointer
    // on any QSqlResult, it dispatches to that result's own override.
    static Prepare prepareOf() { return &TResultAccess::prepare; }
};

void Ignore(const PgResultPart&) {}


} // namespace

QString TextForDriver(const QSqlDriver* driver, const QString& text) {
    if (!IsOdbcToPostgres(driver))
        return text;
    QString out = text;
    dataset::TSqlLexer lexer(text, SqlDialectOf(driver));
    while (lexer.next())
        if (lexer.kind() == dataset::TSqlLexer::Literal && text[lexer.start()] == u'e')
            out[lexer.start()] = u'E';
    return out;
}

bool IsQtPostgres(const QSqlDriver* driver) {
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL &&
           qstrcmp(driver->metaObject()->className(), "QPSQLDriver") == 0;
}

bool PrepareAsWritten(QSqlQuery& q, const QString& text) {
    const QSqlDriver* driver = q.driver();
    if (!driver)
        return q.prepare(text); // no driver: fails as it would
    QSqlResult* result = driver->createResult();
    QSqlQuery prepared(result); // owns it
    prepared.setForwardOnly(q.isForwardOnly());
    prepared.setNumericalPrecisionPolicy(q.numericalPrecisionPolicy());
    const bool ok = (result->*TResultAccess::prepareOf())(TextForDriver(driver, text));
    // q takes the new query even when prepare failed, so q.lastError() holds the driver's refusal.
    q = std::move(prepared);
    return ok;
}

void RunPgStatements(const QSqlDriver* driver, const TBoundText& bound,
                     const std::function<void(const PgResultPart&)>& rows) {
    std::exception_ptr unread;
    const auto runAll = [&] {
        bool first = true;
        for (const TBoundStatement& st : bound.statements) {
            const bool reading = first && rows;
            first = false;
            ExecPgBound(driver, st.text, st.values, [&](const PgResultPart& part) {
                // Only the first statement's parts reach rows, and none reach it after rows has
                // thrown once.
                if (!reading || unread)
                    return;
                try {
                    rows(part);
                } catch (...) {
                    // What rows raises is kept rather than thrown, so the remaining statements and
                    // the COMMIT still run; it is raised at the end.
                    unread = std::current_exception();
                }
            });
        }
    };
    // The text gets a transaction of its own only when it has more than one statement, the session
    // reports none open (an unknown state counts as open), and the text holds no transaction
    // control.
    const bool own = bound.statements.size() > 1 && !PgTransactionOpen(driver).value_or(true) &&
                     !ScanTransactionControl(bound.text).any;
    if (!own) {
        runAll();
    } else {
        ExecPgBound(driver, QStringLiteral("BEGIN"), {}, Ignore);
        try {
            runAll();
            ExecPgBound(driver, QStringLiteral("COMMIT"), {}, Ignore);
        } catch (...) {
            try {
                // Rolled back only while the session still reports a transaction; an unknown state
                // skips the ROLLBACK.
                if (PgTransactionOpen(driver).value_or(false))
                    ExecPgBound(driver, QStringLiteral("ROLLBACK"), {}, Ignore);
            } catch (...) {
                // the statement's own failure is the one to report
            }
            throw;
        }
    }
    if (unread)
        std::rethrow_exception(unread);
}

} // namespace tamsel::sqldb
