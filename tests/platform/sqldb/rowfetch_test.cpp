// Rows read through NextRow from results the server cuts short (a statement
// that fails at a row, a session that ends in the middle of a large result),
// on every driver and fetch mode that reaches PostgreSQL: Qt's PostgreSQL
// driver and the ODBC driver, plainly and reading a cursor a few rows at a
// time, each with forward-only queries (rows fetched as they are read) and
// scrollable ones (as the program's own small reads run them). The read
// fails every time, when the statement runs or when its rows are fetched,
// never ending as though the rows were all there.
#include "pgparams.h"
#include "platform/sqldb/connection.h"
#include "platform/sqldb/rowfetch.h"
#include "platform/sqldb/sqlerror.h"
#include "support/pgserver.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tamsel::sqldb;
using tamsel::test::PgServer;

namespace {

// The rows read before the read failed, and its message; -1 rows when it
// did not fail.
struct CutRead {
    int rows = 0;
    QString message;
};

CutRead ReadAll(Connection& c, const QString& text, bool forwardOnly) {
    CutRead read;
    QSqlQuery q(c.database());
    q.setForwardOnly(forwardOnly);
    if (!q.exec(text)) {
        read.message = DriverError(q.lastError(), QString(), q.driver()).message();
        return read;
    }
    try {
        while (NextRow(q))
            ++read.rows;
    } catch (const SqlError& e) {
        read.message = e.message();
        return read;
    }
    read.rows = -1;
    return read;
}

} // namespace

TEST(SqldbRowFetch, ResultsCutShortFailOnEveryDriverAndFetchMode) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    const QString db = QStringLiteral("sqldb_rowfetch");
    ASSERT_TRUE(pg.createDatabase(db));
    const auto odbc = [&](const char* options) {
        ConnectParams p;
        p.qtDriver = QStringLiteral("QODBC");
        p.database = QStringLiteral("Driver=PostgreSQL Unicode;Server=%1;Port=%2;Database=%3;%4")
                         .arg(pg.host())
                         .arg(pg.port())
                         .arg(db, QLatin1String(options));
        return p;
    };
    const struct {
        const char* name;
        ConnectParams params;
    } drivers[] = {
        {"PostgreSQL's own", tamsel::test::PgParams(db)},
        {"ODBC", odbc("")},
        {"ODBC, UseDeclareFetch=1", odbc("UseDeclareFetch=1")},
    };
    const struct {
        const char* name;
        const char* text;
        const char* reason;
    } cuts[] = {
        {"an error at row 400", "select g, 10 / (g - 400) from generate_series(1, 1000) g", "division by zero"},
        {"the session ended at row 50000",
         "select g, case when g = 50000 then pg_terminate_backend(pg_backend_pid()) end "
         "from generate_series(1, 100000) g",
         "Соединение с сервером потеряно"},
    };
    for (const auto& driver : drivers) {
        for (const bool forwardOnly : {true, false}) {
            for (const auto& cut : cuts) {
                SCOPED_TRACE(std::string(driver.name) + (forwardOnly ? ", forward-only, " : ", scrollable, ") +
                             cut.name);
                Connection c(driver.params);
                ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
                const CutRead read = ReadAll(c, QString::fromLatin1(cut.text), forwardOnly);
                EXPECT_NE(read.rows, -1) << "all rows read";
                EXPECT_TRUE(read.message.contains(QString::fromUtf8(cut.reason))) << read.message.toStdString();
            }
        }
    }
}
