// The order-table walk-through: connection, transactions, macros, a copy
// into a client dataset with a filter and an edit, parameters, ids and a
// quoted macro value, with exactly the lines it must write, on SQLite and on
// PostgreSQL.
#include "sqllibsfixture.h"

#include "support/orderscript.h"
#include "support/pgserver.h"

using tamsel::test::OrderScript;
using tamsel::test::OrderScriptLines;
using tamsel::test::SqlLibsFixture;

TEST_F(SqlLibsFixture, OrderWalkThroughOnSqlite) {
    writeSqliteSection();
    auto r = run(OrderScript());
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), OrderScriptLines().join(QLatin1Char('\n')).toStdString());
    // Everything the script made is gone again.
    EXPECT_EQ(tamsel::data::FindFreeSlot(tamsel::data::rkSQLObjects), 0);
    EXPECT_EQ(tamsel::data::FindFreeSlot(tamsel::data::rkConnections), 0);
}

TEST_F(SqlLibsFixture, OrderWalkThroughOnPostgres) {
    ASSERT_TRUE(writePgSection(QStringLiteral("sqllibs_orders")));
    tamsel::test::PgServer& pg = tamsel::test::PgServer::instance();
    auto r = run(OrderScript(QStringLiteral("PG_ACC"), pg.superUser(), pg.superPassword()));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), OrderScriptLines().join(QLatin1Char('\n')).toStdString());
}
