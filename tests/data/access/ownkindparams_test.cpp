// Parameters in places the server types only by its fallback (an unknown in
// a select list is text) or cannot type ahead at all (a statement that uses
// a table an earlier statement of its text makes, a place nothing types):
// the value keeps its own kind, and what is stored, or refused, is what
// psql does with the same statement, the values written in, on every kind of
// connection to PostgreSQL.
#include "pgkindsfixture.h"

using namespace tamsel::data;
using tamsel::test::PgKind;
using tamsel::test::PgServer;

namespace {

const char* const kTables = "drop table if exists s, s2, s3, w; create table s (kind text, n integer); "
                            "create table s2 (kind text, v numeric); create table s3 (kind text, b boolean); "
                            "create table w (v date)";

// The values of :a, :r, :b, :d and :e, and as psql gets them.
void SetValues(int h, const QString& text) {
    if (text.contains(QLatin1String(":a")))
        SetParamAs(h, "a", 5, vAsVariant);
    if (text.contains(QLatin1String(":r")))
        SetParamAs(h, "r", 1.5, vAsVariant);
    if (text.contains(QLatin1String(":b")))
        SetParamAs(h, "b", true, vAsVariant);
    if (text.contains(QLatin1String(":d")))
        SetParamAs(h, "d", QStringLiteral("2024-12-31"), vAsVariant);
    if (text.contains(QLatin1String(":e")))
        SetParamAs(h, "e", QStringLiteral("31.12.2024"), vAsVariant);
}

QString WithValues(QString text) {
    return text.replace(QLatin1String(":a"), QLatin1String("5"))
        .replace(QLatin1String(":r"), QLatin1String("1.5"))
        .replace(QLatin1String(":b"), QLatin1String("true"))
        .replace(QLatin1String(":d"), QLatin1String("'2024-12-31'"))
        .replace(QLatin1String(":e"), QLatin1String("'31.12.2024'"));
}

// clang-format off
const char* const kStatements[] = {
    "with x as (select :a as n) insert into s (kind, n) select 'cte', n from x",
    "create temp table t9 (n integer); insert into t9 values (:a); "
    "insert into s (kind, n) select 'multi', n + 2 from t9",
    "insert into s (kind, n) values ('isnull', case when :a is null then 0 else 1 end)",
    "insert into s (kind, n) select 'values', v from (values (:a)) t(v)",
    "insert into s (kind, n) select 'union', n from (select :a as n union all select 7) u",
    "insert into s (kind, n) select 'sum', :a + :a",
    "with x as (select :r as v) insert into s2 (kind, v) select 'real', v from x",
    "with x as (select :b as v) insert into s3 (kind, b) select 'bool', v from x",
    "create temp table t8 (d date); insert into t8 values (:d); "
    "insert into s (kind, n) select 'date', extract(day from d) from t8",
    "insert into s (kind, n) values ('atom', :a); insert into s (kind, n) values ('atom', 1 / 0)",
    // Another table under the same name, made by the text itself.
    "drop table w; create table w (v text); insert into w values (:e); "
    "insert into s (kind, n) select 'w:' || v, 0 from w",
};
// clang-format on

class OwnKindParams : public tamsel::test::PgKindsFixture, public ::testing::WithParamInterface<PgKind> {
protected:
    static QString rows(const QString& db) {
        QString out;
        EXPECT_TRUE(PgServer::instance().psql(
            db,
            "select kind || '=' || n from s union all select kind || '=' || v from s2 union all "
            "select kind || '=' || b from s3 order by 1",
            &out));
        return out;
    }
};

TEST_P(OwnKindParams, StoreOrRefuseWhatPsqlDoes) {
    PgServer& pg = PgServer::instance();
    const QString db = QStringLiteral("ownkind");
    const QString psqlDb = QStringLiteral("ownkind_psql");
    ASSERT_TRUE(pg.createDatabase(psqlDb)) << pg.error().toStdString();
    ASSERT_TRUE(pg.psql(psqlDb, QLatin1String(kTables)));
    QStringList expected;
    for (const char* text : kStatements)
        expected << QStringLiteral("%1: %2").arg(QString::fromUtf8(text),
                                                 pg.psql(psqlDb, WithValues(QString::fromUtf8(text))) ? "stored"
                                                                                                      : "refused");
    const int c = connect(GetParam(), QStringLiteral("MAIN"), db);
    ASSERT_GE(c, 0);
    ExecSQL(QLatin1String(kTables), c);
    QStringList got;
    for (const char* text : kStatements) {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, QString::fromUtf8(text), false);
        SetValues(h, QString::fromUtf8(text));
        const QString e = tamsel::test::messageOf([&] { SQLExecute(h); });
        got << QStringLiteral("%1: %2").arg(QString::fromUtf8(text),
                                            e == QLatin1String("<no error>") ? QStringLiteral("stored")
                                                                             : QStringLiteral("refused"));
        FreeSQL(h);
    }
    EXPECT_EQ(got.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(rows(db).toStdString(), rows(psqlDb).toStdString());

    // A place that takes texts only gets a number's text, as ever (psql
    // would refuse "kind = 5").
    const int h = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(h, "select count(*) as N from s where kind = :a or kind = :r", false);
    SetValues(h, "select :a, :r");
    SQLOpen(h);
    EXPECT_EQ(GetFieldAs(h, "N", vAsInteger).toInt(), 0);
    // A number read back from a select list is a number, as psql's.
    SetSQLText(h, "select :a as A, :r as R", false);
    SetValues(h, "select :a, :r");
    SQLOpen(h);
    EXPECT_EQ(GetFieldType(h, "A"), int(tamsel::dataset::ftInteger));
    EXPECT_EQ(GetFieldAs(h, "R", vAsFloat).toDouble(), 1.5);
    FreeSQL(h);
    FreeConnection(c);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnKindParams, ::testing::ValuesIn(tamsel::test::kThreePgKinds),
                         tamsel::test::TestNameOf);

} // namespace
