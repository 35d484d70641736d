// A transaction a script begins with its own SQL (ExecSQL('begin')) and
// leaves open: the clean-up of a run (the logout, a failed run) finds it on
// every PostgreSQL layer as on SQLite, rolls it back and tells it, as it
// does a StartTransaction left open.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/transaction.h"

using namespace tamsel::data;
using tamsel::test::AccessFixture;
using tamsel::test::PgServer;

namespace {

class SqlBegunTransactions : public AccessFixture {
protected:
    int count(int c, const QString& table) {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, QStringLiteral("select count(*) as N from %1").arg(table), false);
        SQLOpen(h);
        const int n = GetFieldAs(h, "N", vAsInteger).toInt();
        FreeSQL(h);
        return n;
    }
};

TEST_F(SqlBegunTransactions, AreRolledBackAndToldAtTheRunsEnd) {
    PgServer& pg = PgServer::instance();
    const struct {
        const char* name;
        std::function<int()> connect;
    } layers[] = {
        {"SQLite", [&] { return sqliteConnection("lite"); }},
        {"Oracle layer", [&] { return pgConnection("doa", "sql_begun"); }},
        {"ODBC", [&] { return odbcConnection(pg, "sql_begun"); }},
    };
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer.name);
        const int c = layer.connect();
        ASSERT_GE(c, 0);
        const QString table = QStringLiteral("begun");
        ExecSQL(QStringLiteral("drop table if exists %1").arg(table), c);
        ExecSQL(QStringLiteral("create table %1 (txt varchar(20))").arg(table), c);
        ExecSQL("begin", c);
        ExecSQL(QStringLiteral("insert into %1 values ('uncommitted')").arg(table), c);
        const std::vector<TDiscardedTransaction> told = RollbackOpenTransactions();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].Handle, c);
        EXPECT_FALSE(told[0].Lost);
        EXPECT_EQ(told[0].Error, QString()) << told[0].Error.toStdString();
        EXPECT_EQ(count(c, table), 0);
        // Nothing is left open to be told again, and the session goes on.
        EXPECT_TRUE(RollbackOpenTransactions().empty());
        ExecSQL(QStringLiteral("insert into %1 values ('committed')").arg(table), c);
        EXPECT_EQ(count(c, table), 1);
        FreeConnection(c);
    }
}

} // namespace
