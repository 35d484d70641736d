// COPY through the client on the throwaway server: a statement that would
// start one is refused by its text, and one the server starts all the same
// is ended by the program; either way the statement ends with the error,
// never waits, and the session goes on. Each run that could hang runs in a
// child process of its own, which is killed when it hangs.
#include "pgparams.h"
#include "platform/sqldb/connection.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/sqlerror.h"
#include "support/childrun.h"
#include "support/pgserver.h"
#include "support/sqlerrortext.h"

#include <QFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

using namespace tamsel::sqldb;
using tamsel::test::ChildRun;
using tamsel::test::PgServer;
using tamsel::test::SqlErrorText;
using tamsel::test::RunInChild;

namespace {

constexpr int kHangSeconds = 20;

// The rows of cc and the answer to "select 1" on the connection: what a
// session that goes on after the statement gives.
QString afterwards(Connection& c) {
    QSqlQuery q(c.database());
    if (!q.exec(QStringLiteral("select (select count(*) from cc), 1")) || !q.next())
        return QStringLiteral("session broken: ") + q.lastError().text();
    return QStringLiteral("rows %1, select %2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
}

class SqldbClientCopy : public ::testing::Test {
protected:
    void SetUp() override {
        PgServer& pg = PgServer::instance();
        ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
        ASSERT_TRUE(pg.createDatabase("clientcopy"));
        Connection c(tamsel::test::PgParams("clientcopy"));
        ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
        c.execDirect("drop table if exists cc; create table cc (a integer, b text); insert into cc values (1, 'one')");
    }

    // Runs work on a connection of its own in a child process; the output
    // is what work returns, then what the session gives afterwards.
    static ChildRun inChild(const QString& before, const std::function<QString(Connection&)>& work) {
        return RunInChild(
            [&] {
                PgServer& pg = PgServer::instance();
                Connection c(tamsel::test::PgParams("clientcopy"));
                if (!c.open(pg.superUser(), pg.superPassword()))
                    return QStringLiteral("not connected: ") + c.lastError();
                if (!before.isEmpty())
                    c.execDirect(before);
                const QString result = work(c);
                return result + QStringLiteral(" | ") + afterwards(c);
            },
            kHangSeconds);
    }
};

} // namespace

TEST(SqldbClientCopyGuard, TheProgramsGetResultIsTheOneTheDriversCall) {
    EXPECT_TRUE(ClientCopyGuardInForce());
}

// Every shape of a COPY to or from the client, sent by each way a statement
// reaches the server: the program's own (the text check first), and Qt's
// driver and libpq as they are, which only the program's PQgetResult
// stands between.
TEST_F(SqldbClientCopy, EveryShapeEndsWithTheErrorAndTheSessionGoesOn) {
    const QString scsOff = QStringLiteral("set standard_conforming_strings = off; set escape_string_warning = off");
    const struct {
        const char* text;
        bool scsOff; // run after standard_conforming_strings is turned off
    } shapes[] = {
        {"copy cc from stdin", false},
        {"COPY cc TO STDOUT", false},
        {"Copy cc (a, b) From StdIn", false},
        {"copy (select a, b from cc where b <> 'x') to stdout", false},
        {"copy cc to stdout with (format csv, header true)", false},
        {"copy cc from stdin with binary", false},
        {"copy binary cc to stdout", false},
        {"copy cc to stdin", false},
        {"copy cc from stdout", false},
        {"insert into cc values (2, 'two'); copy cc from stdin; select 1", false},
        {"select 1; copy cc to stdout", false},
        {"select 1; copy (select generate_series(1, 2000000)) to stdout", false},
        {"-- note\rcopy cc to stdout", false},
        {"/* a /* nested */ comment */ copy cc from stdin", false},
        {"select $q$ ' $q$; copy cc to stdout", false},
        {"select e'\\''; copy cc from stdin; -- '", false},
        {"select 'x\\''; copy cc to stdout; --' as y", true},
        {"select 'x\\''; copy cc from stdin; --' as y", true},
    };
    const QString refusal = ClientCopyError().message();
    const QString expected = refusal + QStringLiteral(" | rows 1, select 1");
    for (const auto& shape : shapes) {
        const QString text = QString::fromUtf8(shape.text);
        const QString before = shape.scsOff ? scsOff : QString();
        SCOPED_TRACE(shape.text);
        // The program's way: the text check, then the statement.
        ChildRun run = inChild(before, [&](Connection& c) { return SqlErrorText([&] { c.execDirect(text); }); });
        EXPECT_TRUE(run.finished) << "hung (execDirect)";
        EXPECT_EQ(run.output.toStdString(), QString(expected).toStdString()) << "execDirect";
        // Qt's driver with no text check, a query that reads all its results
        // at once and a forward-only one that reads its rows first.
        for (const bool forwardOnly : {false, true}) {
            run = inChild(before, [&](Connection& c) {
                return SqlErrorText([&] {
                    const TClientCopyWatch watch(c.database().driver());
                    QSqlQuery q(c.database());
                    q.setForwardOnly(forwardOnly);
                    q.exec(text);
                    while (q.next()) {
                    }
                    watch.checkRest();
                });
            });
            EXPECT_TRUE(run.finished) << "hung (Qt's driver, forward-only " << forwardOnly << ")";
            EXPECT_EQ(run.output.toStdString(), QString(expected).toStdString()) << "Qt's driver, forward-only " << forwardOnly;
        }
        // libpq's own PQexec, and the extended protocol.
        for (const bool extended : {false, true}) {
            if (extended && text.contains(QLatin1Char(';')))
                continue; // one statement a message
            run = inChild(before, [&](Connection& c) {
                return SqlErrorText([&] {
                    const TClientCopyWatch watch(c.database().driver());
                    PGconn* session = PgSessionOf(c.database().driver());
                    const QByteArray sql = text.toUtf8();
                    PQclear(extended ? PQexecParams(session, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                                     : PQexec(session, sql.constData()));
                    watch.check();
                });
            });
            EXPECT_TRUE(run.finished) << "hung (libpq, extended " << extended << ")";
            EXPECT_EQ(run.output.toStdString(), QString(expected).toStdString()) << "libpq, extended " << extended;
        }
    }
}

// A replication stream is a COPY both ways: a replication session that
// starts one has it ended, and goes on taking commands.
TEST_F(SqldbClientCopy, AReplicationStreamIsEndedToo) {
    const ChildRun run = RunInChild(
        [] {
            PgServer& pg = PgServer::instance();
            ConnectParams params = tamsel::test::PgParams("clientcopy");
            params.options = QStringLiteral("replication=database");
            Connection c(params);
            if (!c.open(pg.superUser(), pg.superPassword()))
                return QStringLiteral("not connected: ") + c.lastError();
            QSqlQuery q(c.database());
            if (!q.exec("select pg_current_wal_lsn()") || !q.next())
                return QStringLiteral("no position: ") + q.lastError().text();
            const QString start = QStringLiteral("START_REPLICATION PHYSICAL ") + q.value(0).toString();
            return SqlErrorText([&] {
                       const TClientCopyWatch watch(c.database().driver());
                       q.exec(start);
                       watch.check();
                   }) +
                   QStringLiteral(" | ") + afterwards(c);
        },
        kHangSeconds);
    EXPECT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.output.toStdString(), QString(ClientCopyError().message() + " | rows 1, select 1").toStdString());
}

// A transaction that was open when a COPY was ended: the program's own way
// runs the statement under a savepoint, so the error undoes the statement
// alone; on the bare session the error aborts the transaction, as any error
// does, until it is rolled back.
TEST_F(SqldbClientCopy, AnOpenTransactionBehavesAsAfterAnError) {
    ChildRun run = inChild({}, [](Connection& c) {
        c.begin();
        c.execDirect("insert into cc values (5, 'five')");
        QString result = SqlErrorText([&] { c.execDirect("-- note\rcopy cc from stdin"); });
        c.execDirect("insert into cc values (6, 'six')");
        QSqlQuery q(c.database());
        q.exec("select count(*) from cc");
        q.next();
        result += QStringLiteral(" | in the transaction %1").arg(q.value(0).toInt());
        c.rollback();
        return result;
    });
    EXPECT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.output.toStdString(), QString(ClientCopyError().message() + " | in the transaction 3 | rows 1, select 1").toStdString());

    run = inChild({}, [](Connection& c) {
        QSqlDatabase db = c.database();
        db.transaction();
        QSqlQuery q(db);
        q.exec("insert into cc values (5, 'five')");
        const bool copied = q.exec("copy cc from stdin");
        const bool next = q.exec("select 1");
        const QString state = q.lastError().nativeErrorCode();
        db.rollback();
        return QStringLiteral("copy %1, next %2 (%3)").arg(copied).arg(next).arg(state);
    });
    EXPECT_TRUE(run.finished) << "hung";
    EXPECT_EQ(run.output.toStdString(), QString("copy 0, next 0 (25P02) | rows 1, select 1").toStdString());
}

// A COPY between the server and a file of its own moves nothing through
// the client, whatever its columns are named: it reaches the server.
TEST_F(SqldbClientCopy, AServerFileCopyReachesTheServer) {
    PgServer& pg = PgServer::instance();
    Connection c(tamsel::test::PgParams("clientcopy"));
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    c.execDirect("drop table if exists cs; create table cs (stdin text, stdout text); insert into cs values ('in', 'out')");
    const QString file = QStringLiteral("/tmp/tamsel_clientcopy_%1.csv").arg(getpid());
    QFile::remove(file);
    ASSERT_EQ(SqlErrorText([&] { c.execDirect(QStringLiteral("copy cs (stdin, stdout) to '%1' (format csv)").arg(file)); }),
              "<no error>");
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "in,out\n");
    written.close();
    QFile::remove(file);
    c.execDirect(QStringLiteral("copy (select stdin from cs) to '%1'").arg(file));
    EXPECT_TRUE(QFile::exists(file));
    QFile::remove(file);
}
