// Changes written back and statements run inside transactions, on SQLite
// (the Advantage layer) and PostgreSQL (the Oracle layer): a write changes
// exactly one row or none, ApplyUpdates is all or nothing, a failed
// statement inside a transaction is undone alone, and a transaction whose
// connection was lost cannot be committed or rolled back unnoticed.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/transaction.h"
#include "platform/sqldb/sqlerror.h"

#include <QSqlQuery>

using namespace tamsel::data;
using tamsel::test::AccessFixture;
using tamsel::test::messageOf;
using tamsel::test::PgServer;

namespace {

// A value read through a second session, so uncommitted rows do not count.
QString seen(int connection, const QString& sql) {
    QSqlQuery q(DataMd().Connections[connection].Connection->database());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<error>");
}

class AccessWriteBack : public AccessFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Connection "main" on a fresh database, and "other" on the same one.
    void open(const QString& pgDatabase) {
        if (GetParam()) {
            main = pgConnection("main", pgDatabase);
            other = pgConnection("other", pgDatabase);
            ASSERT_GE(main, 0);
            ExecSQL("drop schema public cascade; create schema public", main);
        } else {
            main = sqliteConnection("main");
            other = sqliteConnection("other");
        }
    }
    int main = -1;
    int other = -1;
};

// A table without a key and two rows alike in every column: the old values
// of the edited row match both, and neither may change.
TEST_P(AccessWriteBack, AKeyThatMatchesSeveralRowsChangesNone) {
    open("access_writeback_key");
    ExecSQL("create table STOCK (ID integer, ITEM varchar(10), QTY integer)", main);
    ExecSQL("insert into STOCK values (1, 'bolt', 5)", main);
    ExecSQL("insert into STOCK values (1, 'bolt', 5)", main);
    ExecSQL("insert into STOCK values (3, 'nut', 1)", main);
    int q = CreateSQL(main, oUniQuery, "q", false);
    SetSQLText(q, "select * from STOCK order by ID", false);
    SQLOpen(q);
    SQLEdit(q);
    SetFieldAs(q, "QTY", 0, vAsInteger);
    EXPECT_TRUE(messageOf([&] { SQLPost(q); }).contains("(2)")) << messageOf([&] { SQLPost(q); }).toStdString();
    SQLCancel(q);
    EXPECT_EQ(seen(other, "select sum(QTY) from STOCK where ITEM = 'bolt'"), "10");

    // Inside the caller's transaction only the refused write is undone.
    StartTransaction(main);
    ExecSQL("insert into STOCK values (4, 'washer', 9)", main);
    SQLEdit(q);
    SetFieldAs(q, "QTY", 0, vAsInteger);
    EXPECT_THROW(SQLPost(q), std::exception);
    SQLCancel(q);
    SQLLast(q);
    SQLEdit(q);
    SetFieldAs(q, "QTY", 2, vAsInteger); // the nut: one row
    SQLPost(q);
    CommitTransaction(main);
    EXPECT_EQ(seen(other, "select sum(QTY) from STOCK where ITEM = 'bolt'"), "10");
    EXPECT_EQ(seen(other, "select QTY from STOCK where ITEM = 'nut'"), "2");
    EXPECT_EQ(seen(other, "select QTY from STOCK where ITEM = 'washer'"), "9");
}

// One ApplyUpdates writes all of its changes or none, and what stays pending
// is what the database does not hold; inside the caller's transaction the
// refused batch leaves the transaction's other work alone.
TEST_P(AccessWriteBack, ApplyUpdatesIsAllOrNothing) {
    open("access_writeback_batch");
    ExecSQL("create table T (ID integer primary key, NAME varchar(10))", main);
    ExecSQL("insert into T values (1, 'a')", main);
    ExecSQL("insert into T values (2, 'b')", main);
    int q = CreateSQL(main, oBDEQuery, "cached", false); // changes wait for ApplyUpdates
    SetSQLText(q, "select ID, NAME from T order by ID", false);
    SQLOpen(q);
    auto appendRow = [&](int id, const QString& name) {
        SQLAppend(q);
        SetFieldAs(q, "ID", id, vAsInteger);
        SetFieldAs(q, "NAME", name, vAsString);
        SQLPost(q);
    };
    SQLEdit(q);
    SetFieldAs(q, "NAME", "x", vAsString);
    SQLPost(q);
    appendRow(3, "c");
    appendRow(2, "dup"); // the database refuses this one
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "on its own");
        if (inTransaction) {
            StartTransaction(main);
            ExecSQL("insert into T values (10, 'kept')", main);
        }
        EXPECT_THROW(SQLApplyUpdates(q), std::exception);
        EXPECT_EQ(SQLObjectOf(q).DataSet.changeCount(), 3);
        if (inTransaction)
            CommitTransaction(main);
        EXPECT_EQ(seen(other, "select NAME from T where ID = 1"), "a");
        EXPECT_EQ(seen(other, "select count(*) from T where ID = 3"), "0");
    }
    EXPECT_EQ(seen(other, "select NAME from T where ID = 10"), "kept");
    ASSERT_TRUE(SQLLocate(q, "NAME", "dup", false, false));
    SQLDeleteRec(q); // an insert deleted before it was written is never written
    SQLApplyUpdates(q);
    EXPECT_EQ(SQLObjectOf(q).DataSet.changeCount(), 0);
    EXPECT_EQ(seen(other, "select NAME from T where ID = 1"), "x");
    EXPECT_EQ(seen(other, "select NAME from T where ID = 3"), "c");
}

// A statement that fails inside a transaction is undone alone; the
// transaction goes on and commits the rest (PostgreSQL would otherwise
// refuse every later statement of the transaction).
TEST_P(AccessWriteBack, AFailedStatementInATransactionIsUndoneAlone) {
    open("access_writeback_statement");
    ExecSQL("create table T (ID integer primary key)", main);
    StartTransaction(main);
    ExecSQL("insert into T values (1)", main);
    EXPECT_THROW(ExecSQL("insert into T values (1)", main), std::exception);
    ExecSQL("insert into T values (2)", main);
    int q = CreateSQL(main, oUniQuery, "q", false);
    SetSQLText(q, "insert into T values (:ID)", false);
    SetParamAs(q, "ID", 2, vAsInteger);
    EXPECT_THROW(SQLExecute(q), std::exception);
    SetSQLText(q, "select count(*) as N from T", false);
    SQLOpen(q);
    EXPECT_EQ(GetFieldAs(q, "N", vAsInteger).toInt(), 2);
    CommitTransaction(main);
    EXPECT_EQ(seen(other, "select count(*) from T"), "2");
}

// A new row written at once stores Null in the fields it was given Null;
// only the fields never set take the column's default.
TEST_P(AccessWriteBack, ANewRowStoresTheNullsItWasGiven) {
    open("access_writeback_nulls");
    ExecSQL("create table ND (ID integer primary key, A varchar(10) default 'DEF', N integer default 7)", main);
    int q = CreateSQL(main, oUniQuery, "q", false);
    SetSQLText(q, "select * from ND", false);
    SQLOpen(q);
    SQLAppend(q);
    SetFieldAs(q, "ID", 1, vAsInteger);
    SetFieldToNull(q, "A");
    SQLPost(q);
    EXPECT_EQ(seen(other, "select coalesce(A, '-') || ' ' || coalesce(N, -1) from ND"), "- 7");
}

INSTANTIATE_TEST_SUITE_P(Databases, AccessWriteBack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PostgreSQL" : "SQLite"; });

// The server goes away in the middle of a transaction; the script handles
// the failed statement and commits. The commit must fail, naming the
// connection, on a layer that trusts its own flag (Oracle) and on one that
// asks the connection (dbExpress); so must a rollback.
TEST_F(AccessFixture, TransactionsOfALostConnectionFailToEnd) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    int watcher = pgConnection("watcher", "access_lost");
    ASSERT_GE(watcher, 0);
    ExecSQL("drop table if exists T; create table T (X integer)", watcher);
    const QStringList dbx{"DriverName=PG", "Database=access_lost", "HostName=" + pg.host(),
                          "MXQtPort=" + QString::number(pg.port())};
    for (int layer : {4, 2}) {
        for (bool commit : {true, false}) {
            SCOPED_TRACE(QString("layer %1, %2").arg(layer).arg(commit ? "commit" : "rollback").toStdString());
            int c = layer == 4 ? pgConnection("lost", "access_lost")
                               : CreateConnectionFromLines(2, "lost", "lost", dbx, {"MXQtDriver=QPSQL"});
            ASSERT_GE(c, 0);
            ASSERT_TRUE(ConnectDatabase(c, pg.superUser(), pg.superPassword()));
            const QString pid = seen(c, "select pg_backend_pid()");
            StartTransaction(c);
            ExecSQL("insert into T values (1)", c);
            ASSERT_TRUE(pg.psql("access_lost", "select pg_terminate_backend(" + pid + ")"));
            EXPECT_THROW(ExecSQL("insert into T values (2)", c), std::exception); // the script handles this
            const QString message = messageOf([&] { commit ? CommitTransaction(c) : RollbackTransaction(c); });
            EXPECT_TRUE(message.contains("LOST") && message.contains("lost")) << message.toStdString();
            EXPECT_EQ(md->Connections[c].InTransaction, 0);
            EXPECT_EQ(seen(watcher, "select count(*) from T"), "0");
            FreeConnection(c);
        }
    }
}

// SQLite keeps date-times as texts: they are written the way SQLite's own
// functions write them, so they compare and sort with them; rows of a table
// without a key whose date-time or currency value was stored in another
// form can still be edited.
TEST_F(AccessFixture, SqliteDateTimesAndKeylessRows) {
    int c = sqliteConnection("main");
    ExecSQL("create table EV (ID integer primary key, AT datetime)", c);
    int q = CreateSQL(c, oUniQuery, "q", false);
    SetSQLText(q, "insert into EV (ID, AT) values (:ID, :AT)", false);
    const QDate day(2024, 1, 2);
    const struct {
        int id;
        QTime time;
        const char* stored;
    } rows[] = {{1, QTime(18, 0), "2024-01-02 18:00:00"},
                {2, QTime(10, 0), "2024-01-02 10:00:00"},
                {3, QTime(10, 0, 0, 250), "2024-01-02 10:00:00.250"}};
    for (const auto& r : rows) {
        SetParamAs(q, "ID", r.id, vAsInteger);
        SetParamAs(q, "AT", QDateTime(day, r.time), vAsDateTime);
        SQLExecute(q);
        EXPECT_EQ(seen(c, QString("select AT from EV where ID = %1").arg(r.id)), r.stored);
    }
    EXPECT_EQ(seen(c, "select group_concat(ID) from (select ID from EV order by AT)"), "2,3,1");
    EXPECT_EQ(seen(c, "select count(*) from EV where AT < datetime('2024-01-02 12:00:00')"), "2");
    // A row written back from a dataset is stored the same way.
    int t = CreateSQL(c, oUniQuery, "t", false);
    SetSQLText(t, "select * from EV", false);
    SQLOpen(t);
    SQLAppend(t);
    SetFieldAs(t, "ID", 4, vAsInteger);
    SetFieldAs(t, "AT", QDateTime(day, QTime(9, 30)), vAsDateTime);
    SQLPost(t);
    EXPECT_EQ(seen(c, "select AT from EV where ID = 4"), "2024-01-02 09:30:00");

    ExecSQL("create table EVK (AT datetime, PRICE money, NOTE varchar(10));"
            "insert into EVK values ('2024-01-02T10:00:00', 1.23456, 'a'), ('2024-01-02 11:00:00', 2.5, 'b')", c);
    int k = CreateSQL(c, oUniQuery, "k", false);
    SetSQLText(k, "select AT, PRICE, NOTE from EVK order by AT", false);
    SQLOpen(k);
    for (const char* note : {"x", "y"}) {
        SQLEdit(k);
        SetFieldAs(k, "NOTE", note, vAsString);
        EXPECT_NO_THROW(SQLPost(k)) << note;
        SQLNext(k);
    }
    // (The legacy "T" form sorts after the space form, so 11:00 comes first.)
    EXPECT_EQ(seen(c, "select group_concat(NOTE) from (select NOTE from EVK order by PRICE)"), "y,x");
    EXPECT_EQ(seen(c, "select PRICE from EVK where NOTE = 'y'"), "1.23456"); // the stored value stays
}

} // namespace
