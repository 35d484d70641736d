// What the server says of a statement's parameters is kept while it holds:
// a statement run again costs no more round trips than it did before the
// program asked, and a change of the types (DDL, a search_path, a
// set_config, a roll-back of a change, a new session) is noticed, on every
// kind of connection to PostgreSQL.
#include "pgkindsfixture.h"
#include "data/transaction.h"
#include "support/roundtrips.h"

using namespace tamsel::data;
using tamsel::test::PgKind;
using tamsel::test::PgServer;
using tamsel::test::RoundTripCounter;

namespace {

class ParamTypesKept : public tamsel::test::PgKindsFixture, public ::testing::WithParamInterface<PgKind> {
protected:
    // Inserts '31.12.2024' into table (id, v): a date column takes it by the
    // program's date rule (2024-12-31), a text column as it is.
    static QString insert(int c, const QString& table, int id) {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, QStringLiteral("insert into %1 (id, v) values (:id, :v)").arg(table), false);
        SetParamAs(h, "id", id, vAsInteger);
        SetParamAs(h, "v", QStringLiteral("31.12.2024"), vAsString);
        const QString e = tamsel::test::messageOf([&] { SQLExecute(h); });
        FreeSQL(h);
        return e;
    }
    static QString stored(const QString& db, const QString& table) {
        QString out;
        EXPECT_TRUE(PgServer::instance().psql(
            db, QStringLiteral("select string_agg(id || '=' || v::text, ' ' order by id) from %1").arg(table), &out));
        return out.trimmed();
    }
};

TEST_P(ParamTypesKept, ATypeChangeIsNoticed) {
    const QString db = QStringLiteral("kept_types");
    const int c = connect(GetParam(), QStringLiteral("MAIN"), db);
    ASSERT_GE(c, 0);
    ExecSQL("drop schema if exists a cascade; drop schema if exists b cascade; drop table if exists c; "
            "create schema a; create schema b; create table a.t (id integer, v date); "
            "create table b.t (id integer, v text); create table c (id integer, v date)",
            c);
    // DDL.
    EXPECT_EQ(insert(c, "c", 1), "<no error>");
    ExecSQL("alter table c alter column v type text using to_char(v, 'YYYY-MM-DD')", c);
    EXPECT_EQ(insert(c, "c", 2), "<no error>");
    EXPECT_EQ(stored(db, "c"), "1=2024-12-31 2=31.12.2024");
    // The search_path, set or set_config'd.
    ExecSQL("set search_path = a, public", c);
    EXPECT_EQ(insert(c, "t", 1), "<no error>");
    ExecSQL("set search_path = b, public", c);
    EXPECT_EQ(insert(c, "t", 2), "<no error>");
    EXPECT_EQ(value(c, "select set_config('search_path', 'a, public', false)"), "a, public");
    EXPECT_EQ(insert(c, "t", 3), "<no error>");
    // A table made inside a transaction, then rolled back.
    ExecSQL("set search_path = b, public", c);
    StartTransaction(c);
    ExecSQL("create temp table t (id integer, v date)", c);
    EXPECT_EQ(insert(c, "t", 4), "<no error>");
    RollbackTransaction(c);
    EXPECT_EQ(insert(c, "t", 5), "<no error>");
    EXPECT_EQ(stored(db, "a.t"), "1=2024-12-31 3=2024-12-31");
    EXPECT_EQ(stored(db, "b.t"), "2=31.12.2024 5=31.12.2024");
    // Another session changes the type; a new session of the connection
    // learns it.
    ASSERT_TRUE(PgServer::instance().psql(
        db, "alter table c alter column v type date using to_date(v, case when v like '%.%' then 'DD.MM.YYYY' "
            "else 'YYYY-MM-DD' end)"));
    ASSERT_TRUE(endSession(c, db));
    tamsel::test::messageOf([&] { ExecSQL("select 1", c); }); // meets the loss
    EXPECT_EQ(insert(c, "c", 3), "<no error>");
    EXPECT_EQ(reconnectLines().size(), 1);
    EXPECT_EQ(stored(db, "c"), "1=2024-12-31 2=2024-12-31 3=2024-12-31");
    FreeConnection(c);
}

// Inserts and selects by key run again make no more round trips than they
// did before the program asked the server for the parameters' types
// (counted where the network sees them): three each on the program's own
// driver and dbExpress, four each through ODBC; inside a transaction, what
// was asked before holds from one transaction to the next.
TEST_P(ParamTypesKept, AStatementRunAgainCostsNoMoreRoundTrips) {
    PgServer& pg = PgServer::instance();
    RoundTripCounter relay(pg.port());
    ASSERT_TRUE(relay.ok());
    const int c = connect(GetParam(), QStringLiteral("MAIN"), QStringLiteral("kept_trips"), pg, relay.port());
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists rt; create table rt (id integer primary key, name text, d date)", c);
    const int w = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(w, "insert into rt (id, name, d) values (:id, :name, :d)", false);
    const int r = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(r, "select name from rt where id = :id", false);
    const auto runs = [&](int first, int n) {
        long inserts = 0, selects = 0;
        for (int i = first; i < first + n; ++i) {
            long before = relay.count();
            SetParamAs(w, "id", i, vAsInteger);
            SetParamAs(w, "name", QStringLiteral("n%1").arg(i), vAsString);
            SetParamAs(w, "d", QStringLiteral("01.02.2024"), vAsString);
            SQLExecute(w);
            inserts += relay.count() - before;
            before = relay.count();
            SetParamAs(r, "id", i, vAsInteger);
            SQLOpen(r);
            EXPECT_EQ(GetFieldAs(r, "name", vAsString).toString(), QStringLiteral("n%1").arg(i));
            SQLClose(r);
            selects += relay.count() - before;
        }
        return std::make_pair(inserts, selects);
    };
    runs(1, 1);
    const auto [inserts, selects] = runs(2, 10);
    const bool odbc = GetParam() == PgKind::Odbc;
    EXPECT_LE(inserts, 10 * (odbc ? 4 : 3));
    EXPECT_LE(selects, 10 * (odbc ? 4 : 3));
    const auto transaction = [&](int id) {
        const long before = relay.count();
        StartTransaction(c);
        runs(id, 1);
        CommitTransaction(c);
        return relay.count() - before;
    };
    const long first = transaction(100);
    EXPECT_LE(transaction(200), first);
    EXPECT_LE(transaction(300), first);
    FreeSQL(w);
    FreeSQL(r);
    FreeConnection(c);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ParamTypesKept, ::testing::ValuesIn(tamsel::test::kThreePgKinds),
                         tamsel::test::TestNameOf);

} // namespace
