// A statement that has run on the server but whose result cannot be read
// (an insert opened as a query gives no rows; the ANSI ODBC driver cannot
// give the values of a row): outside a transaction its change is stored,
// and the message says so, so that nobody runs it again to store it twice;
// inside one it is undone alone and nothing is claimed.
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
        // Its row read where the driver can give it; said to have run where
        // it cannot.
        const QString returning = open(c, "insert into t values (3) returning id");
        EXPECT_TRUE(returning == "<no error>" || returning.contains(kRan)) << returning.toStdString();
        EXPECT_EQ(ids(db), "1,3");
        FreeConnection(c);
    }
}

} // namespace
