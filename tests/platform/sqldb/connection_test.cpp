// Logging on, transactions and multi-statement texts of a connection, on
// SQLite and on the throwaway PostgreSQL server.
#include "platform/sqldb/connection.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/sqlerror.h"
#include "support/pgserver.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsel::sqldb;
using tamsel::test::PgServer;

namespace {

int countRows(Connection& c, const QString& table) {
    QSqlQuery q(c.database());
    if (!q.exec("select count(*) from " + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

ConnectSpec pgSpec(const QString& db) {
    PgServer& pg = PgServer::instance();
    ConnectSpec s = readLayerSettings(dtDOA, SectionKeys({QStringLiteral("LogonDatabase=%1:%2/%3")
                                                              .arg(pg.host()).arg(pg.port()).arg(db)}))
                        .spec;
    return s;
}

} // namespace

TEST(SqldbConnection, SqliteRunsSeveralStatementsAndTracksTransactions) {
    QTemporaryDir dir;
    ConnectSpec spec = readLayerSettings(dtADS, SectionKeys({"ConnectionPath=" + dir.filePath("a.db")})).spec;
    Connection a(spec), b(spec);
    ASSERT_TRUE(a.open("", "")) << a.lastError().toStdString();
    ASSERT_TRUE(b.open("", ""));
    EXPECT_TRUE(a.hasSeveralStatements("create table t(x int); insert into t values(1)"));
    EXPECT_FALSE(a.hasSeveralStatements("select 1; -- trailing comment"));
    a.execDirect("create table t(x int); insert into t values(1); insert into t values(2)");
    EXPECT_EQ(countRows(b, "t"), 2);

    EXPECT_FALSE(a.inTransaction());
    a.begin();
    EXPECT_TRUE(a.inTransaction());
    a.execDirect("insert into t values(3)");
    a.rollback();
    EXPECT_FALSE(a.inTransaction());
    EXPECT_EQ(countRows(b, "t"), 2);
    a.begin();
    a.execDirect("insert into t values(4)");
    a.commit();
    EXPECT_EQ(countRows(b, "t"), 3);

    a.execSqliteScript("insert into t values(:v); insert into t values(:V + 1)", {{"v", 10}});
    QSqlQuery q(b.database());
    ASSERT_TRUE(q.exec("select sum(x) from t where x >= 10") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 21);
    EXPECT_THROW(a.execDirect("insert into nowhere values(1)"), SqlError);
}

TEST(SqldbConnection, UnavailableLayerFailsToOpenWithItsReason) {
    ConnectSpec spec = readLayerSettings(dtADO, SectionKeys({"Provider=SQLOLEDB"})).spec;
    Connection c(spec);
    EXPECT_FALSE(c.open("u", "p"));
    EXPECT_TRUE(c.lastError().contains("SQLOLEDB"));
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.begin(), SqlError);
}

TEST(SqldbConnection, PostgresLogOnTransactionsAndSecondSession) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("sqldb_conn"));
    Connection bad(pgSpec("sqldb_conn"));
    const QString wrong = "Wrong-Secret-42";
    EXPECT_FALSE(bad.open(pg.superUser(), wrong));
    EXPECT_FALSE(bad.lastError().isEmpty());
    EXPECT_FALSE(bad.lastError().contains(wrong));

    Connection a(pgSpec("sqldb_conn")), b(pgSpec("sqldb_conn"));
    ASSERT_TRUE(a.open(pg.superUser(), pg.superPassword())) << a.lastError().toStdString();
    ASSERT_TRUE(b.open(pg.superUser(), pg.superPassword()));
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

TEST(SqldbConnection, PostgresIsolationFromTheSectionIsApplied) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ConnectSpec spec = pgSpec("postgres");
    spec.isolation = Isolation::Serializable;
    Connection c(spec);
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("show default_transaction_isolation") && q.next());
    EXPECT_EQ(q.value(0).toString(), "serializable");
}
