// The server ends a session in the middle of work (an administrator's
// pg_terminate_backend, a restart), on every kind of connection to
// PostgreSQL. The ODBC driver frees its session as it finds it lost: nothing
// may read that session afterwards. Outside a transaction the next
// statement opens the session again and says so; a transaction under way,
// whether the program began it or the script's own SQL did, is never
// carried on on a new session: its statements fail saying why, its commit
// fails, and the run's end tells the loss, every kind alike.
#include "endwhenasleep.h"
#include "pgkindsfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/transaction.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>

using namespace tamsel::data;
using tamsel::test::kAllPgKinds;
using tamsel::test::EndWhenAsleep;
using tamsel::test::NameOf;
using tamsel::test::PgKind;
using tamsel::test::PgServer;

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

// A session whose server process ends without a word (killed, crashed):
// whatever route meets the loss (a statement, the Open of a query or of a
// procedure's result, a commit, rows that stop coming) says so in the
// program's words, never in the client library's ("server closed the
// connection unexpectedly / This probably means ...", in the machine's
// language), through PostgreSQL's own driver and through ODBC alike.
TEST_F(SessionLoss, ASessionKilledWithoutAWordIsToldInTheProgramsWords) {
    // The server restarts every session after a killed one: a server of
    // the test's own.
    const std::unique_ptr<PgServer> pg = PgServer::start({});
    ASSERT_TRUE(pg->ok()) << pg->error().toStdString();
    const QString db = QStringLiteral("session_killed");
    const auto kill = [](const QString& pid) { ::kill(pid.toInt(), SIGKILL); };
    const auto serverBack = [&] {
        QElapsedTimer clock;
        clock.start();
        while (!pg->psql(db, QStringLiteral("select 1")) && clock.elapsed() < 60000)
            QThread::msleep(100);
    };
    // Opens a SQL object of the text, once `before` has run.
    const auto openText = [](int c, const QString& text, bool procedure, const std::function<void()>& before) {
        const int h = CreateSQL(c, procedure ? oADOStoredProc : oUniQuery, QString(), false);
        struct Free {
            int h;
            ~Free() { FreeSQL(h); }
        } free{h};
        SetSQLText(h, text, false);
        before();
        SQLOpen(h);
    };
    const struct {
        const char* name;
        bool procedure; // the own driver only
        std::function<void(int c, const QString& pid)> meet;
    } routes[] = {
        {"a statement", false, [&](int c, const QString& pid) {
             kill(pid);
             ExecSQL("insert into t values (1)", c);
         }},
        {"the Open of a query", false, [&](int c, const QString& pid) {
             openText(c, QStringLiteral("select * from t"), false, [&] { kill(pid); });
         }},
        {"the Open of a procedure's result", true, [&](int c, const QString& pid) {
             EndWhenAsleep ender(*pg, db, pid, kill);
             openText(c, QStringLiteral("rows_of_t"), true, [] {});
         }},
        {"a commit", false, [&](int c, const QString& pid) {
             StartTransaction(c);
             ExecSQL("insert into t values (1)", c);
             kill(pid);
             CommitTransaction(c);
         }},
        {"rows that stop coming", false, [&](int c, const QString& pid) {
             EndWhenAsleep ender(*pg, db, pid, kill);
             openText(c,
                      QStringLiteral("select g, case when g = 50000 then pg_sleep(60)::text end as x "
                                     "from generate_series(1, 100000) g"),
                      false, [] {});
         }},
    };
    for (const PgKind kind : {PgKind::OwnDriver, PgKind::DbExpress, PgKind::Odbc}) {
        for (const auto& route : routes) {
            if (route.procedure && kind == PgKind::Odbc)
                continue;
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + route.name);
            const int c = connect(kind, QStringLiteral("KILLED"), db, *pg);
            ASSERT_GE(c, 0);
            ExecSQL("drop function if exists rows_of_t", c);
            ExecSQL("drop table if exists t", c);
            ExecSQL("create table t (id integer)", c);
            ExecSQL("create function rows_of_t() returns setof t language sql as "
                    "'select pg_sleep(60); select * from t'",
                    c);
            const QString pid = value(c, QStringLiteral("select pg_backend_pid()"));
            const QString message = run([&] { route.meet(c, pid); });
            EXPECT_TRUE(message.startsWith(QStringLiteral("Соединение с сервером потеряно"))) << message.toStdString();
            for (const char* libpq : {"server closed the connection", "probably means", "invalid socket",
                                      "неожиданно закрыл", "неверный сокет"})
                EXPECT_FALSE(message.contains(QString::fromUtf8(libpq))) << message.toStdString();
            EXPECT_FALSE(message.contains(QLatin1Char('\t'))) << message.toStdString();
            RollbackOpenTransactions();
            FreeConnection(c);
            serverBack();
        }
    }
}

} // namespace
