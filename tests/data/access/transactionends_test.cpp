// What a transaction on PostgreSQL ends with, on every kind of connection,
// whether StartTransaction or the script's own SQL began it: a statement the
// server refuses is undone alone and the rest is stored, unless the ODBC
// driver is set to roll the whole transaction back (Protocol=7.4-1), when
// every later statement and the commit fail saying so; a commit the server
// answers with ROLLBACK fails; the script's own savepoints, commits and
// roll-backs act as the script means them inside the program's transaction.
#include "pgkindsfixture.h"
#include "data/transaction.h"

#include <functional>

using namespace tamsel::data;
using tamsel::test::kAllPgKinds;
using tamsel::test::NameOf;
using tamsel::test::PgKind;
using tamsel::test::PgServer;

namespace {

const QString kNoError = QStringLiteral("<no error>");

class TransactionEnds : public tamsel::test::PgKindsFixture {
protected:
    static QString run(const std::function<void()>& f) { return tamsel::test::messageOf(f); }

    // A connection of the kind on database db with an empty table t (id the
    // key).
    int freshTable(PgKind kind, const QString& db) {
        const int c = connect(kind, QStringLiteral("TX"), db);
        if (c >= 0) {
            ExecSQL("drop table if exists t", c);
            ExecSQL("create table t (id integer primary key)", c);
        }
        return c;
    }
    static void begin(int c, bool bySql) { bySql ? ExecSQL("begin", c) : StartTransaction(c); }
    static void commit(int c, bool bySql) { bySql ? ExecSQL("commit", c) : CommitTransaction(c); }

    // Runs body on a fresh table of every kind of connection, in a
    // transaction begun by StartTransaction and in one begun by SQL.
    void inEveryTransaction(const QString& db, const std::function<void(int c, PgKind kind, bool bySql)>& body) {
        for (const PgKind kind : kAllPgKinds) {
            for (const bool bySql : {false, true}) {
                SCOPED_TRACE(std::string(NameOf(kind)) + (bySql ? ", SQL begin" : ", StartTransaction"));
                const int c = freshTable(kind, db);
                ASSERT_GE(c, 0);
                body(c, kind, bySql);
                FreeConnection(c);
            }
        }
    }
};

TEST_F(TransactionEnds, ARefusedStatementIsUndoneAloneOrTheWholeTransactionFailsVisibly) {
    const QString db = QStringLiteral("tx_refused");
    for (const bool refusedFirst : {false, true}) {
        SCOPED_TRACE(refusedFirst ? "refused first" : "refused after a statement");
        inEveryTransaction(db, [&](int c, PgKind kind, bool bySql) {
            ExecSQL("insert into t values (0)", c);
            begin(c, bySql);
            if (!refusedFirst)
                ExecSQL("insert into t values (1)", c);
            const QString refused = run([&] { ExecSQL("insert into t values (0)", c); });
            EXPECT_TRUE(refused.contains("23505")) << refused.toStdString();
            const QString later = run([&] { ExecSQL("insert into t values (2)", c); });
            const QString committed = run([&] { commit(c, bySql); });
            if (kind == PgKind::OdbcWholeRollback) {
                // The driver has rolled everything back: the refusal says
                // so, the rest fails, and nothing passes as committed.
                EXPECT_TRUE(refused.contains(QStringLiteral("отменена целиком"))) << refused.toStdString();
                EXPECT_TRUE(later.contains(QStringLiteral("отменена целиком"))) << later.toStdString();
                EXPECT_TRUE(committed.contains(QStringLiteral("не подтверждена"))) << committed.toStdString();
                EXPECT_EQ(ids(db), "0");
            } else {
                EXPECT_EQ(later, kNoError);
                EXPECT_EQ(committed, kNoError);
                EXPECT_EQ(ids(db), refusedFirst ? "0,2" : "0,1,2");
            }
            // Either way the transaction is over.
            EXPECT_TRUE(RollbackOpenTransactions().empty());
            EXPECT_EQ(run([&] { ExecSQL("insert into t values (3)", c); }), kNoError);
        });
    }
}

TEST_F(TransactionEnds, ACommitTheServerAnswersWithRollbackFails) {
    const QString db = QStringLiteral("tx_commit_rolled_back");
    inEveryTransaction(db, [&](int c, PgKind, bool bySql) {
        begin(c, bySql);
        ExecSQL("insert into t values (1)", c);
        // The script's own roll-back to a savepoint that is not there
        // fails, and with it the transaction.
        EXPECT_TRUE(run([&] { ExecSQL("rollback to savepoint nowhere", c); }).contains("3B001"));
        const QString committed = run([&] { commit(c, bySql); });
        EXPECT_TRUE(committed.contains(QStringLiteral("не подтверждена"))) << committed.toStdString();
        EXPECT_EQ(ids(db), "");
        EXPECT_TRUE(RollbackOpenTransactions().empty());
    });
}

TEST_F(TransactionEnds, TheScriptsSavepointsWorkInsideAnyTransaction) {
    const QString db = QStringLiteral("tx_savepoints");
    inEveryTransaction(db, [&](int c, PgKind, bool bySql) {
        begin(c, bySql);
        for (const char* sql : {"insert into t values (1)", "savepoint s1", "insert into t values (2)",
                                "rollback to savepoint s1", "insert into t values (3)", "savepoint s2",
                                "insert into t values (4)", "release savepoint s2", "rollback to savepoint s1",
                                "insert into t values (5)", "release savepoint s1"})
            EXPECT_EQ(run([&] { ExecSQL(QString::fromLatin1(sql), c); }), kNoError) << sql;
        EXPECT_EQ(run([&] { commit(c, bySql); }), kNoError);
        EXPECT_EQ(ids(db), "1,5");
    });
}

TEST_F(TransactionEnds, TheScriptsCommitAndRollbackInsideStartTransaction) {
    const QString db = QStringLiteral("tx_script_ends");
    for (const PgKind kind : kAllPgKinds) {
        SCOPED_TRACE(NameOf(kind));
        const int c = freshTable(kind, db);
        ASSERT_GE(c, 0);
        // The script's COMMIT stores the work so far and the program's
        // transaction goes on: RollBack undoes what came after.
        StartTransaction(c);
        ExecSQL("insert into t values (1)", c);
        EXPECT_EQ(run([&] { ExecSQL("commit", c); }), kNoError);
        ExecSQL("insert into t values (2)", c);
        EXPECT_EQ(run([&] { RollbackTransaction(c); }), kNoError);
        EXPECT_EQ(ids(db), "1");
        StartTransaction(c);
        ExecSQL("insert into t values (3)", c);
        EXPECT_EQ(run([&] { ExecSQL("commit", c); }), kNoError);
        ExecSQL("insert into t values (4)", c);
        EXPECT_EQ(run([&] { CommitTransaction(c); }), kNoError);
        EXPECT_EQ(ids(db), "1,3,4");
        EXPECT_TRUE(RollbackOpenTransactions().empty());
        // The script's ROLLBACK throws the program's transaction away: its
        // statements fail saying so until RollBack, and Commit fails.
        StartTransaction(c);
        ExecSQL("insert into t values (5)", c);
        EXPECT_EQ(run([&] { ExecSQL("rollback", c); }), kNoError);
        const QString later = run([&] { ExecSQL("insert into t values (6)", c); });
        EXPECT_TRUE(later.contains(QStringLiteral("отменена командой SQL"))) << later.toStdString();
        EXPECT_TRUE(run([&] { CommitTransaction(c); }).contains(QStringLiteral("не подтверждена")));
        EXPECT_EQ(ids(db), "1,3,4");
        EXPECT_TRUE(RollbackOpenTransactions().empty());
        EXPECT_EQ(run([&] { ExecSQL("insert into t values (7)", c); }), kNoError);
        FreeConnection(c);
    }
}

// StartTransaction inside a transaction the script's own SQL began joins
// it, on every kind alike (the ODBC driver would commit the script's work
// as the program turned its autocommit off): RollBack and Commit end the
// whole of it, and a commit of the script's inside stores the work so far
// while the program's transaction goes on.
TEST_F(TransactionEnds, StartTransactionJoinsATransactionTheScriptsSqlBegan) {
    const QString db = QStringLiteral("tx_joined");
    for (const PgKind kind : kAllPgKinds) {
        SCOPED_TRACE(NameOf(kind));
        const int c = freshTable(kind, db);
        ASSERT_GE(c, 0);
        ExecSQL("begin", c);
        ExecSQL("insert into t values (1)", c);
        EXPECT_EQ(run([&] { StartTransaction(c); }), kNoError);
        ExecSQL("insert into t values (2)", c);
        EXPECT_EQ(run([&] { RollbackTransaction(c); }), kNoError);
        EXPECT_EQ(ids(db), "");

        ExecSQL("begin", c);
        ExecSQL("insert into t values (3)", c);
        StartTransaction(c);
        ExecSQL("insert into t values (4)", c);
        EXPECT_EQ(run([&] { ExecSQL("commit", c); }), kNoError);
        ExecSQL("insert into t values (5)", c);
        EXPECT_EQ(run([&] { RollbackTransaction(c); }), kNoError);
        EXPECT_EQ(ids(db), "3,4");

        ExecSQL("begin", c);
        ExecSQL("insert into t values (6)", c);
        StartTransaction(c);
        ExecSQL("insert into t values (7)", c);
        EXPECT_EQ(run([&] { CommitTransaction(c); }), kNoError);
        EXPECT_EQ(ids(db), "3,4,6,7");
        EXPECT_TRUE(RollbackOpenTransactions().empty());
        EXPECT_EQ(run([&] { ExecSQL("insert into t values (8)", c); }), kNoError);
        EXPECT_EQ(ids(db), "3,4,6,7,8");
        FreeConnection(c);
    }
}

// A prepared transaction is neither stored nor rolled back, and waits for
// COMMIT PREPARED: inside the program's transaction (which Commit or
// RollBack ends) PREPARE TRANSACTION is refused before it is sent, and the
// transaction goes on; the script's own transaction is the script's to
// prepare.
TEST_F(TransactionEnds, PrepareTransactionIsRefusedInsideTheProgramsTransaction) {
    const std::unique_ptr<PgServer> pg = PgServer::start({QStringLiteral("max_prepared_transactions=4")});
    ASSERT_TRUE(pg->ok()) << pg->error().toStdString();
    const QString db = QStringLiteral("tx_prepared");
    const auto prepared = [&] {
        QString out;
        pg->psql(db, QStringLiteral("select coalesce(string_agg(gid, ',' order by gid), '') from pg_prepared_xacts"),
                 &out);
        return out.trimmed();
    };
    for (const PgKind kind : kAllPgKinds) {
        SCOPED_TRACE(NameOf(kind));
        // What a failure left prepared would hold the table's locks.
        pg->psql(db, QStringLiteral("rollback prepared 'px'"));
        const int c = connect(kind, QStringLiteral("TX"), db, *pg);
        ASSERT_GE(c, 0);
        ExecSQL("drop table if exists t", c);
        ExecSQL("create table t (id integer primary key)", c);
        StartTransaction(c);
        ExecSQL("insert into t values (1)", c);
        const QString refused = run([&] { ExecSQL("prepare transaction 'px'", c); });
        EXPECT_TRUE(refused.contains(QStringLiteral("PREPARE TRANSACTION не выполняется"))) << refused.toStdString();
        EXPECT_EQ(run([&] { ExecSQL("insert into t values (2)", c); }), kNoError);
        EXPECT_EQ(run([&] { CommitTransaction(c); }), kNoError);
        EXPECT_EQ(ids(db, QStringLiteral("t"), *pg), "1,2");
        EXPECT_EQ(prepared(), "");

        ExecSQL("begin", c);
        ExecSQL("insert into t values (3)", c);
        EXPECT_EQ(run([&] { ExecSQL("prepare transaction 'px'", c); }), kNoError);
        EXPECT_EQ(prepared(), "px");
        EXPECT_TRUE(RollbackOpenTransactions().empty());
        EXPECT_EQ(run([&] { ExecSQL("commit prepared 'px'", c); }), kNoError);
        EXPECT_EQ(ids(db, QStringLiteral("t"), *pg), "1,2,3");
        FreeConnection(c);
    }
}

} // namespace
