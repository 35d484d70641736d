// Logging on, transactions and multi-statement texts of a connection, on
// SQLite and on the throwaway PostgreSQL server.
#include "platform/sqldb/connection.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/sqlerror.h"
#include "tests/platform/sqldb/pgparams.h"
#include "support/pgserver.h"

#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <mutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsel::sqldb;
using tamsel::test::PgServer;

namespace {

// Gives -1 when the query fails or yields no row, so a missing table shows up as -1 in the
// expectations instead of a plausible 0.
int countRows(Connection& c, const QString& table) {
    QSqlQuery q(c.database());
    if (!q.exec("select count(*) from " + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

// Two connections share one SQLite file: a writes and b only reads, so b's counts show what a has
// made visible.
TEST(SqldbConnection, SqliteRunsSeveralStatementsAndTracksTransactions) {
    QTemporaryDir dir;
    // A dtADS section whose ConnectionPath names a file maps to the Qt SQLite driver on that file,
    // which lives in a temporary folder removed when the test ends.
    ConnectParams params = readLayerSettings(dtADS, SectionKeys({"ConnectionPath=" + dir.filePath("a.db")})).params;
    Connection a(params), b(params);
    ASSERT_TRUE(a.open("", "")) << a.lastError().toStdString();
    ASSERT_TRUE(b.open("", ""));
    EXPECT_TRUE(a.hasSeveralStatements("create table t(x int); insert into t values(1)"));
    // A semicolon followed only by a comment does not count as a second statement.
    EXPECT_FALSE(a.hasSeveralStatements("select 1; -- trailing comment"));
    // All three statements run in one call, so b counts the two inserted rows.
    a.execDirect("create table t(x int); insert into t values(1); insert into t values(2)");
    EXPECT_EQ(countRows(b, "t"), 2);

    EXPECT_FALSE(a.inTransaction());
    a.begin();
    EXPECT_TRUE(a.inTransaction());
    a.execDirect("insert into t values(3)");
    // The rollback drops the row with 3, so b still counts 2.
    a.rollback();
    EXPECT_FALSE(a.inTransaction());
    EXPECT_EQ(countRows(b, "t"), 2);
    a.begin();
    a.execDirect("insert into t values(4)");
    a.commit();
    // After the commit b counts rows 1, 2 and 4.
    EXPECT_EQ(countRows(b, "t"), 3);

    // Both :v and :V take the value 10 here, so the script inserts 10 and 11 and the sum of rows
    // from 10 up is 21.
    a.execSqliteScript("insert into t values(:v); insert into t values(:V + 1)", {{"v", 10}});
    QSqlQuery q(b.database());
    ASSERT_TRUE(q.exec("select sum(x) from t where x >= 10") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 21);
    // A failing statement surfaces as a thrown SqlError, not as a return value.
    EXPECT_THROW(a.execDirect("insert into nowhere values(1)"), SqlError);
}

// An ADO section with the SQLOLEDB provider cannot run here, so open fails and lastError names the
// provider. begin on the unopened connection throws.
TEST(SqldbConnection, UnavailableLayerFailsToOpenWithItsReason) {
    ConnectParams params = readLayerSettings(dtADO, SectionKeys({"Provider=SQLOLEDB"})).params;
    Connection c(params);
    EXPECT_FALSE(c.open("u", "p"));
    EXPECT_TRUE(c.lastError().contains("SQLOLEDB"));
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.begin(), SqlError);
}

TEST(SqldbConnection, PostgresLogOnTransactionsAndSecondSession) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("sqldb_conn"));
    Connection bad(tamsel::test::PgParams("sqldb_conn"));
    const QString wrong = "Wrong-Secret-42";
    EXPECT_FALSE(bad.open(pg.superUser(), wrong));
    EXPECT_FALSE(bad.lastError().isEmpty());
    // The refusal text must not echo the password that was passed in.
    EXPECT_FALSE(bad.lastError().contains(wrong));

    Connection a(tamsel::test::PgParams("sqldb_conn")), b(tamsel::test::PgParams("sqldb_conn"));
    ASSERT_TRUE(a.open(pg.superUser(), pg.superPassword())) << a.lastError().toStdString();
    ASSERT_TRUE(b.open(pg.superUser(), pg.superPassword()));
    // The table is dropped first because the database may already exist from an earlier run, and
    // createDatabase succeeds on an existing name.
    a.execDirect("drop table if exists t; create table t(x int); insert into t values(1)");
    a.begin();
    EXPECT_TRUE(a.inTransaction());
    a.execDirect("insert into t values(2)");
    EXPECT_EQ(countRows(b, "t"), 1); // not visible before the commit
    a.rollback();
    EXPECT_EQ(countRows(b, "t"), 1);
    a.begin();
    a.execDirect("insert into t values(3)");
    a.commit();
    EXPECT_FALSE(a.inTransaction());
    EXPECT_EQ(countRows(b, "t"), 2);
}

// The isolation level in the parameters must become the session's default, which the server
// reports through default_transaction_isolation.
TEST(SqldbConnection, PostgresIsolationFromTheSectionIsApplied) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ConnectParams params = tamsel::test::PgParams("postgres");
    params.isolation = Isolation::Serializable;
    Connection c(params);
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("show default_transaction_isolation") && q.next());
    EXPECT_EQ(q.value(0).toString(), "serializable");
}

namespace {

// Draws ids from a two-statement generator (read, then advance) the way
// the id routines do: in a transaction that takes the write lock at once
// and holds the generator's key.
QList<int> drawIds(const ConnectParams& params, const QString& user, const QString& password, int count) {
    QList<int> ids;
    Connection c(params);
    // On a failed open the list stays empty, and expectUniqueDraws then fails its size check.
    if (!c.open(user, password))
        return ids;
    for (int i = 0; i < count; ++i) {
        c.beginImmediate();
        c.lockKey("gen");
        QSqlQuery q(c.database());
        q.exec("select v from gen");
        q.next();
        int id = q.value(0).toInt();
        // Ends the select on this query object before the same object runs the update.
        q.finish();
        q.exec("update gen set v = v + 1");
        c.commit();
        ids << id;
    }
    return ids;
}

void expectUniqueDraws(const ConnectParams& params, const QString& user, const QString& password) {
    // Four threads draw 25 ids each, 100 in all.
    const int threads = 4, each = 25;
    std::mutex m;
    QList<int> all;
    QList<QThread*> running;
    for (int t = 0; t < threads; ++t) {
        // The lambda captures params, m and all by reference. The wait loop below keeps them alive
        // until every thread has ended.
        QThread* th = QThread::create([&] {
            QList<int> ids = drawIds(params, user, password, each);
            // The mutex serialises the threads' appends to the shared list.
            std::lock_guard<std::mutex> lock(m);
            all += ids;
        });
        running << th;
        th->start();
    }
    for (QThread* th : running) {
        th->wait();
        delete th;
    }
    ASSERT_EQ(all.size(), threads * each);
    // 100 distinct ids in a set of 100 means no value of v was read twice. Two draws that both
    // read before either update would collapse into one entry.
    EXPECT_EQ(QSet<int>(all.begin(), all.end()).size(), threads * each);
}

} // namespace

TEST(SqldbConnection, SqliteImmediateTransactionsDrawUniqueIds) {
    QTemporaryDir dir;
    ConnectParams params = readLayerSettings(dtADS, SectionKeys({"ConnectionPath=" + dir.filePath("g.db")})).params;
    {
        // The generator table is created and this connection closed at the end of the block,
        // before any drawing thread opens its own.
        Connection c(params);
        ASSERT_TRUE(c.open("", ""));
        c.execDirect("create table gen(v int); insert into gen values (1)");
    }
    expectUniqueDraws(params, "", "");
}

TEST(SqldbConnection, PostgresKeyLocksDrawUniqueIds) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("sqldb_ids"));
    ConnectParams params = tamsel::test::PgParams("sqldb_ids");
    {
        Connection c(params);
        ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword()));
        // The table is dropped first so a database left from an earlier run starts again from 1.
        c.execDirect("drop table if exists gen; create table gen(v int); insert into gen values (1)");
    }
    expectUniqueDraws(params, pg.superUser(), pg.superPassword());
}
