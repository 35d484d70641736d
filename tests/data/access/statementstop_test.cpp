// A long statement stops at the user's stop on every connection kind:
// SQLite, PostgreSQL through its own driver and through ODBC. It fails with
// the stop's message soon after the stop, and its connection serves the
// next statement. A statement the server itself cancels keeps its own
// error, and a stop while no statement runs leaves the next one alone. On
// SQLite, a statement that waits for another session's lock stops too, and
// gives up after the connection's own time limit when nobody stops it.
#include "accessfixture.h"

#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "platform/sqldb/sqliteapi.h"
#include "platform/sqldb/statementwait.h"
#include "support/duringstatement.h"

#include <QElapsedTimer>
#include <sqlite3.h>

using namespace tamsel;
using tamsel::test::AccessFixture;
using tamsel::test::PgServer;

namespace {

// Minutes of work on every database: it ends only when it is stopped.
const QString kLongCount = QStringLiteral(
    "with recursive c(i) as (select 1 union all select i + 1 from c where i < 1000000000) select count(*) as N from c");

// The error of opening the text on the connection.
struct TOutcome {
    QString Message = QStringLiteral("<no error>");
    bool Stopped = false;
};
TOutcome OpenText(int connection, const QString& text) {
    TOutcome outcome;
    try {
        data::TScopedSQL sql(connection);
        data::SetSQLText(sql.Handle(), text, false);
        data::SQLOpen(sql.Handle());
    } catch (const sqldb::SqlError& e) {
        outcome.Message = e.message();
        outcome.Stopped = e.stopped();
    } catch (const data::EDataError& e) {
        outcome.Message = e.message();
    }
    return outcome;
}

int Scalar(int connection, const QString& text) {
    data::TScopedSQL sql(connection);
    data::SetSQLText(sql.Handle(), text, false);
    data::SQLOpen(sql.Handle());
    return data::GetFieldAs(sql.Handle(), QStringLiteral("N"), data::vAsVariant).toInt();
}

void Execute(int connection, const QString& text) {
    data::TScopedSQL sql(connection);
    data::SetSQLText(sql.Handle(), text, false);
    data::SQLExecute(sql.Handle());
}

class StatementStop : public AccessFixture {};

TEST_F(StatementStop, AStopEndsALongStatementOnEveryConnectionKind) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    const struct {
        const char* name;
        std::function<int()> connect;
        bool server;
    } kinds[] = {
        {"SQLite", [&] { return sqliteConnection(QStringLiteral("LITE")); }, false},
        {"PostgreSQL", [&] { return pgConnection(QStringLiteral("PG"), QStringLiteral("stopdb")); }, true},
        {"ODBC", [&] { return odbcConnection(pg, QStringLiteral("stopdb")); }, true},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const int h = kind.connect();
        ASSERT_GE(h, 0);
        sqlite3* lite = sqldb::SqliteHandle(data::DataMd().Connections[h].Connection->database());
        // Should the stop not work, the statement still ends in 30 s, and
        // the test fails instead of waiting for it.
        if (kind.server)
            Execute(h, QStringLiteral("set statement_timeout = 30000"));
        TOutcome outcome;
        qint64 sinceStop = -1;
        {
            test::DuringStatement during([] { sqldb::StopRunningStatements(); },
                                         [lite] {
                                             if (lite)
                                                 sqlite3_interrupt(lite);
                                         });
            outcome = OpenText(h, kLongCount);
            sinceStop = during.SinceAct();
            EXPECT_TRUE(during.Acted()) << "the statement held the thread to its end";
        }
        EXPECT_EQ(outcome.Message.toStdString(), "Выполнение запроса прервано пользователем");
        EXPECT_TRUE(outcome.Stopped);
        EXPECT_GE(sinceStop, 0);
        // "Within a second", with room for a loaded machine.
        EXPECT_LT(sinceStop, 5000);
        EXPECT_EQ(Scalar(h, QStringLiteral("select 7 as N")), 7);

        // A stop while nothing runs is no stop of the next statement.
        sqldb::StopRunningStatements();
        EXPECT_EQ(Scalar(h, QStringLiteral("select 8 as N")), 8);
    }
}

TEST_F(StatementStop, ASqliteStatementWaitingForALockStopsOrGivesUpInTime) {
    const int holder = sqliteConnection(QStringLiteral("HOLDER"));
    ASSERT_GE(holder, 0);
    Execute(holder, QStringLiteral("create table T (X integer)"));
    // The other two log on before the lock is taken: a log-on reads the
    // file's tables, which would wait for the lock as well.
    const int waiting = sqliteConnection(QStringLiteral("WAITING"));
    const int impatient =
        sqliteConnection(QStringLiteral("IMPATIENT"), {QStringLiteral("MXQtOptions=QSQLITE_BUSY_TIMEOUT=300")});
    ASSERT_GE(waiting, 0);
    ASSERT_GE(impatient, 0);
    Execute(holder, QStringLiteral("begin exclusive"));
    const auto insert = [](int connection) {
        TOutcome outcome;
        try {
            Execute(connection, QStringLiteral("insert into T values (1)"));
        } catch (const sqldb::SqlError& e) {
            outcome.Message = e.message();
            outcome.Stopped = e.stopped();
        }
        return outcome;
    };
    qint64 sinceStop = -1;
    TOutcome stopped;
    {
        // The default wait for a lock is 30 s: only the stop ends it sooner.
        test::DuringStatement during([] { sqldb::StopRunningStatements(); });
        stopped = insert(waiting);
        sinceStop = during.SinceAct();
    }
    EXPECT_TRUE(stopped.Stopped) << stopped.Message.toStdString();
    EXPECT_GE(sinceStop, 0);
    EXPECT_LT(sinceStop, 5000);

    QElapsedTimer clock;
    clock.start();
    const TOutcome gaveUp = insert(impatient);
    EXPECT_FALSE(gaveUp.Stopped);
    EXPECT_TRUE(gaveUp.Message.contains(QStringLiteral("locked"))) << gaveUp.Message.toStdString();
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 10000);

    Execute(holder, QStringLiteral("commit"));
    Execute(waiting, QStringLiteral("insert into T values (2)"));
    EXPECT_EQ(Scalar(waiting, QStringLiteral("select count(*) as N from T")), 1);
}

TEST_F(StatementStop, AServerCancelThatIsNoStopKeepsItsOwnError) {
    const int h = pgConnection(QStringLiteral("PG"), QStringLiteral("stopdb"));
    ASSERT_GE(h, 0);
    Execute(h, QStringLiteral("set statement_timeout = 200"));
    const TOutcome outcome = OpenText(h, kLongCount);
    EXPECT_FALSE(outcome.Stopped);
    EXPECT_TRUE(outcome.Message.contains(QStringLiteral("statement timeout"))) << outcome.Message.toStdString();
    Execute(h, QStringLiteral("set statement_timeout = 0"));
    EXPECT_EQ(Scalar(h, QStringLiteral("select 9 as N")), 9);
}

} // namespace
