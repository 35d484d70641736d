// A statement that has run on the server but whose result cannot be read
// (an insert opened as a query gives no rows): outside a transaction its
// change is stored, and the message says so, so that nobody runs it again
// to store it twice; inside one it is undone alone and nothing is claimed.
// A result that can be read is read on every kind, through the ANSI ODBC
// driver (which hands over no wide characters) too.
#include "pgkindsfixture.h"
#include "data/transaction.h"

using namespace tamsel::data;
using tamsel::test::NameOf;
using tamsel::test::PgKind;

namespace {

class RanStatements : public tamsel::test::PgKindsFixture {
protected:
    static QString open(int c, const QString& sql) {
        return tamsel::test::messageOf([&] {
            const int h = CreateSQL(c, oUniQuery, QString(), false);
            struct Free {
                int h;
                ~Free() { FreeSQL(h); }
            } free{h};
            SetSQLText(h, sql, false);
            SQLOpen(h);
        });
    }
};

const QString kRan = QStringLiteral("Команда выполнена, и ее изменения сохранены");

TEST_F(RanStatements, SayThatTheyRanWhenTheirResultCannotBeRead) {
    const QString db = QStringLiteral("ran_statements");
    for (const PgKind kind : {PgKind::OwnDriver, PgKind::DbExpress, PgKind::Odbc, PgKind::OdbcAnsi}) {
        SCOPED_TRACE(NameOf(kind));
        const int c = connect(kind, QStringLiteral("RAN"), db);
        ASSERT_GE(c, 0);
        ExecSQL("drop table if exists t", c);
        ExecSQL("create table t (id integer primary key)", c);
        const QString outside = open(c, "insert into t values (1)");
        EXPECT_TRUE(outside.contains(kRan)) << outside.toStdString();
        EXPECT_EQ(ids(db), "1");
        StartTransaction(c);
        const QString inside = open(c, "insert into t values (2)");
        EXPECT_NE(inside, "<no error>");
        EXPECT_FALSE(inside.contains(kRan)) << inside.toStdString();
        CommitTransaction(c);
        EXPECT_EQ(ids(db), "1");
        EXPECT_EQ(value(c, "insert into t values (3) returning id"), "3");
        EXPECT_EQ(ids(db), "1,3");
        FreeConnection(c);
    }
}

// Every kind reads the values of a row: texts outside ASCII, numbers,
// dates, Null.
TEST_F(RanStatements, EveryKindReadsTheValuesOfARow) {
    const QString db = QStringLiteral("ran_statements_values");
    for (const PgKind kind : {PgKind::OwnDriver, PgKind::Odbc, PgKind::OdbcAnsi}) {
        SCOPED_TRACE(NameOf(kind));
        const int c = connect(kind, QStringLiteral("VALUES"), db);
        ASSERT_GE(c, 0);
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, "select 'Ёлка ' || repeat('ж', 3000) as s, 12.50::numeric(10,2) as n, date '2024-01-31' as d, "
                      "null::text as z", false);
        SQLOpen(h);
        EXPECT_EQ(GetFieldAs(h, "S", vAsString).toString(), "Ёлка " + QString(3000, QChar(0x436)));
        EXPECT_EQ(GetFieldAs(h, "N", vAsFloat).toDouble(), 12.5);
        EXPECT_EQ(GetFieldAs(h, "D", vAsDateTime).toDateTime().date(), QDate(2024, 1, 31));
        EXPECT_TRUE(FieldIsNull(h, "Z"));
        EXPECT_FALSE(FieldIsNull(h, "S"));
        FreeSQL(h);
        FreeConnection(c);
    }
}

} // namespace
