// The server ends a session in the middle of work (an administrator's
// pg_terminate_backend, a restart), on every kind of connection to
// PostgreSQL. The ODBC driver frees its session as it finds it lost: nothing
// may read that session afterwards. Outside a transaction the next
// statement opens the session again and says so; a transaction under way,
// whether the program began it or the script's own SQL did, is never
// carried on on a new session: its statements fail saying why, its commit
// fails, and the run's end tells the loss, every kind alike.
#include "pgkindsfixture.h"
#include "data/transaction.h"

using namespace tamsel::data;
using tamsel::test::kAllPgKinds;
using tamsel::test::NameOf;
using tamsel::test::PgKind;

namespace {

class SessionLoss : public tamsel::test::PgKindsFixture {
protected:
    static QString run(const std::function<void()>& f) { return tamsel::test::messageOf(f); }
    static bool tellsLoss(const QString& message) {
        return message.contains(QStringLiteral("потеряно")) || message.contains(QStringLiteral("was lost"));
    }
};

TEST_F(SessionLoss, OutsideATransactionTheNextStatementOpensTheSessionAgain) {
    const QString db = QStringLiteral("session_loss");
    for (const PgKind kind : kAllPgKinds) {
        SCOPED_TRACE(NameOf(kind));
        log.Lines.clear();
        const int c = connect(kind, QStringLiteral("LOST"), db);
        ASSERT_GE(c, 0);
        ExecSQL("drop table if exists t", c);
        ExecSQL("create table t (id integer)", c);
        ASSERT_TRUE(endSession(c, db));
        // The statement that meets the loss fails with it; the next one runs
        // on a session opened again, once, and says so.
        EXPECT_NE(run([&] { ExecSQL("insert into t values (1)", c); }), "<no error>");
        EXPECT_EQ(run([&] { ExecSQL("insert into t values (2)", c); }), "<no error>");
        EXPECT_EQ(run([&] { ExecSQL("insert into t values (3)", c); }), "<no error>");
        EXPECT_EQ(ids(db), "2,3");
        EXPECT_EQ(reconnectLines(), QStringList{"Соединение LOST было потеряно и установлено заново"});
        // No transaction was under way: the run's end has nothing to tell.
        EXPECT_TRUE(RollbackOpenTransactions().empty());
        FreeConnection(c);
    }
}

TEST_F(SessionLoss, ATransactionUnderWayFailsAndTheRunsEndTellsIt) {
    const QString db = QStringLiteral("session_loss_tx");
    // Who began the transaction, and whether the script ends it (then its
    // commit must fail) or leaves it to the run's end.
    const struct {
        const char* name;
        bool bySql;
        bool commits;
    } ways[] = {{"StartTransaction, Commit", false, true},
                {"StartTransaction, left open", false, false},
                {"SQL begin, SQL commit", true, true},
                {"SQL begin, left open", true, false}};
    for (const PgKind kind : kAllPgKinds) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + way.name);
            log.Lines.clear();
            const int c = connect(kind, QStringLiteral("LOST"), db);
            ASSERT_GE(c, 0);
            ExecSQL("drop table if exists t", c);
            ExecSQL("create table t (id integer)", c);
            way.bySql ? ExecSQL("begin", c) : StartTransaction(c);
            ExecSQL("insert into t values (1)", c);
            ASSERT_TRUE(endSession(c, db));
            EXPECT_NE(run([&] { ExecSQL("insert into t values (2)", c); }), "<no error>");
            // The session is not opened again under the transaction: its
            // statements fail with the reason.
            const QString refused = run([&] { ExecSQL("insert into t values (3)", c); });
            EXPECT_TRUE(tellsLoss(refused)) << refused.toStdString();
            EXPECT_TRUE(reconnectLines().isEmpty()) << log.Lines.join('\n').toStdString();
            if (way.commits) {
                const QString commit = run([&] { way.bySql ? ExecSQL("commit", c) : CommitTransaction(c); });
                EXPECT_TRUE(tellsLoss(commit)) << commit.toStdString();
            }
            // The run's end tells the loss, also when the script has seen
            // its commit fail and gone on.
            const std::vector<TDiscardedTransaction> told = RollbackOpenTransactions();
            ASSERT_EQ(told.size(), 1u);
            EXPECT_TRUE(told[0].Lost);
            EXPECT_TRUE(RollbackOpenTransactions().empty());
            // Nothing of the transaction is stored; the next statement runs
            // on a new session.
            EXPECT_EQ(run([&] { ExecSQL("insert into t values (4)", c); }), "<no error>");
            EXPECT_EQ(ids(db), "4");
            EXPECT_EQ(reconnectLines().size(), 1);
            FreeConnection(c);
        }
    }
}

} // namespace
