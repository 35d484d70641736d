// The settings of a transaction itself (SET TRANSACTION with its isolation
// level or snapshot, pg_export_snapshot()), which the server takes only
// outside a savepoint, and the first ones only before the transaction's
// first query: inside a transaction of the program's or of the script's own
// SQL they take effect on every kind of connection, and one that comes too
// late is refused by the server alone. The ODBC driver's own rollback of a
// failed statement (its default) runs every statement of a transaction but
// the one it begins the transaction with under a savepoint of its own: there
// only the first statement after StartTransaction sets the transaction.
#include "pgkindsfixture.h"
#include "data/transaction.h"

#include <functional>

using namespace tamsel::data;
using tamsel::test::kAllPgKindsAndNoRollback;
using tamsel::test::NameOf;
using tamsel::test::PgKind;

// Named apart: the test programs are built as unity sources.
namespace transactionsettings {

const QString kNoError = QStringLiteral("<no error>");

class TransactionSettings : public tamsel::test::PgKindsFixture {
protected:
    static QString run(const std::function<void()>& f) { return tamsel::test::messageOf(f); }
    static void begin(int c, bool bySql) { bySql ? ExecSQL("begin", c) : StartTransaction(c); }
    static void commit(int c, bool bySql) { bySql ? ExecSQL("commit", c) : CommitTransaction(c); }
    static QString count(int c) { return value(c, QStringLiteral("select count(*) from r")); }
    void SetUp() override {
        PgKindsFixture::SetUp();
        elsewhere = connect(PgKind::OwnDriver, QStringLiteral("ELSEWHERE"), db);
        ASSERT_GE(elsewhere, 0);
    }
    // A row that another session stores.
    void storeElsewhere() { ExecSQL("insert into r values (1)", elsewhere); }

    // A connection of the kind, and table r empty.
    int prepare(PgKind kind, const QString& name) {
        const int c = connect(kind, name, db);
        if (c >= 0)
            emptyTable();
        return c;
    }
    void emptyTable() {
        ExecSQL("drop table if exists r", elsewhere);
        ExecSQL("create table r (n integer)", elsewhere);
    }

    const QString db = QStringLiteral("transaction_settings");
    int elsewhere = -1;
};

// The program asks the session for the settings it writes reals and money
// by before the statement after one that may have changed them: never
// before a statement that sets the transaction, which would then come
// after the transaction's first query.
TEST_F(TransactionSettings, AskingForTheSessionsSettingsIsNoQueryOfTheTransaction) {
    for (const PgKind kind : kAllPgKindsAndNoRollback) {
        SCOPED_TRACE(NameOf(kind));
        const int c = connect(kind, QStringLiteral("TX"), db);
        ASSERT_GE(c, 0);
        ExecSQL("set lc_monetary = 'C.UTF-8'", c);
        StartTransaction(c);
        const QString set = run([&] { ExecSQL("set transaction isolation level repeatable read", c); });
        EXPECT_EQ(set.toStdString(), kNoError.toStdString());
        EXPECT_EQ(value(c, QStringLiteral("show transaction_isolation")).toStdString(), "repeatable read");
        CommitTransaction(c);
        FreeConnection(c);
    }
}

// A repeatable-read transaction does not see what another session stores
// while it runs; the next transaction is read committed again.
TEST_F(TransactionSettings, TheIsolationLevelTakesEffect) {
    for (const PgKind kind : kAllPgKindsAndNoRollback) {
        const int c = connect(kind, QStringLiteral("TX"), db);
        ASSERT_GE(c, 0);
        for (const bool bySql : {false, true}) {
            SCOPED_TRACE(std::string(NameOf(kind)) + (bySql ? ", SQL begin" : ", StartTransaction"));
            emptyTable();
            begin(c, bySql);
            const QString set = run([&] { ExecSQL("set transaction isolation level repeatable read", c); });
            if (kind == PgKind::Odbc && bySql) {
                // The ODBC driver has begun the transaction with the
                // script's BEGIN.
                EXPECT_TRUE(set.contains(QStringLiteral("subtransaction"))) << set.toStdString();
                ExecSQL("rollback", c);
                continue;
            }
            EXPECT_EQ(set, kNoError) << set.toStdString();
            EXPECT_EQ(value(c, QStringLiteral("show transaction_isolation")).toStdString(), "repeatable read");
            EXPECT_EQ(count(c).toStdString(), "0");
            storeElsewhere();
            EXPECT_EQ(count(c).toStdString(), "0");
            // Too late now: the server refuses it, and that alone, but where
            // the ODBC driver throws the whole transaction away on any error.
            const QString late = run([&] { ExecSQL("set transaction isolation level serializable", c); });
            EXPECT_TRUE(late.contains(QStringLiteral("must be called before any query"))) << late.toStdString();
            const QString committed = run([&] { commit(c, bySql); });
            if (kind == PgKind::OdbcWholeRollback)
                EXPECT_TRUE(committed.contains(QStringLiteral("не подтверждена"))) << committed.toStdString();
            else
                EXPECT_EQ(committed, kNoError);
            EXPECT_TRUE(RollbackOpenTransactions().empty());
            begin(c, bySql);
            EXPECT_EQ(value(c, QStringLiteral("show transaction_isolation")).toStdString(), "read committed");
            EXPECT_EQ(count(c).toStdString(), "1");
            commit(c, bySql);
        }
        FreeConnection(c);
    }
}

// A setting that fails outside the program's savepoint has aborted the
// transaction: what follows fails, and nothing of it is stored.
TEST_F(TransactionSettings, AFailedSettingFailsTheTransaction) {
    for (const PgKind kind : kAllPgKindsAndNoRollback) {
        SCOPED_TRACE(NameOf(kind));
        const int c = prepare(kind, QStringLiteral("TX"));
        ASSERT_GE(c, 0);
        StartTransaction(c);
        // A read-committed transaction cannot take another's snapshot.
        const QString refused = run([&] { ExecSQL("set transaction snapshot '00000003-0000001B-1'", c); });
        EXPECT_TRUE(refused.contains(QStringLiteral("0A000"))) << refused.toStdString();
        EXPECT_NE(run([&] { ExecSQL("insert into r values (1)", c); }), kNoError);
        const QString committed = run([&] { CommitTransaction(c); });
        EXPECT_TRUE(committed.contains(QStringLiteral("не подтверждена"))) << committed.toStdString();
        EXPECT_TRUE(RollbackOpenTransactions().empty());
        EXPECT_EQ(run([&] { ExecSQL("insert into r values (2)", c); }), kNoError);
        EXPECT_EQ(count(c).toStdString(), "1");
        FreeConnection(c);
    }
}

// One session exports its snapshot, another takes it: it sees what the
// first saw, not a row stored after the export.
TEST_F(TransactionSettings, ASnapshotIsExportedAndTaken) {
    for (const PgKind kind : kAllPgKindsAndNoRollback) {
        SCOPED_TRACE(NameOf(kind));
        const int exporter = prepare(kind, QStringLiteral("EXPORTER"));
        const int c = connect(kind, QStringLiteral("TX"), db);
        ASSERT_GE(exporter, 0);
        ASSERT_GE(c, 0);
        StartTransaction(exporter);
        QString snapshot;
        EXPECT_EQ(run([&] { snapshot = value(exporter, QStringLiteral("select pg_export_snapshot()")); }), kNoError);
        storeElsewhere();
        StartTransaction(c);
        EXPECT_EQ(run([&] {
                      ExecSQL(QStringLiteral("set transaction isolation level repeatable read; "
                                             "set transaction snapshot '%1'")
                                  .arg(snapshot),
                              c);
                  }),
                  kNoError);
        EXPECT_EQ(count(c).toStdString(), "0");
        CommitTransaction(c);
        EXPECT_EQ(count(c).toStdString(), "1");
        RollbackTransaction(exporter);
        FreeConnection(c);
        FreeConnection(exporter);
    }
}

} // namespace transactionsettings
