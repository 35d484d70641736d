// A PostgreSQL server that restarts under an open connection: the statement
// that meets the loss fails, the next one opens the connection again with
// the same account and says so; a transaction that was under way is never
// run again on the new session.
#include "accessfixture.h"
#include "data/messagewindow.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/transaction.h"

using namespace tamsel::data;
using tamsel::test::PgServer;

namespace {

// The tests stop and start a server of their own.
class Reconnect : public tamsel::test::AccessFixture {
protected:
    static void SetUpTestSuite() { server = PgServer::start({}); }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        AccessFixture::SetUp();
        previous = SetMessageLog(&log);
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        c = pgConnection("MAIN", "reconnect", {}, *server);
        ASSERT_GE(c, 0);
        ExecSQL("drop table if exists T; create table T (ID integer)", c);
    }
    void TearDown() override {
        AccessFixture::TearDown();
        SetMessageLog(previous);
    }
    int count() {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        struct Free {
            int h;
            ~Free() { FreeSQL(h); }
        } free{h};
        SetSQLText(h, "select count(*) as N from T", false);
        SQLOpen(h);
        return GetFieldAs(h, "N", vAsInteger).toInt();
    }
    QStringList reconnectLines() const { return log.Lines.filter("установлено заново"); }

    TRecordingMessageLog log;
    TMessageLog* previous = nullptr;
    static inline std::unique_ptr<PgServer> server;
    int c = -1;
};

} // namespace

TEST_F(Reconnect, TheNextStatementAfterALossOpensTheConnectionAgain) {
    ExecSQL("insert into T values (1)", c);
    ASSERT_TRUE(server->restart()) << server->error().toStdString();
    // The statement that finds the session gone fails with the loss's error.
    EXPECT_THROW(count(), std::exception);
    EXPECT_TRUE(reconnectLines().isEmpty());
    // The next one logs on again with the same account, once, and runs.
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(reconnectLines(), QStringList{"Соединение MAIN было потеряно и установлено заново"});
    ExecSQL("insert into T values (2)", c);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(reconnectLines().size(), 1);
}

TEST_F(Reconnect, ATransactionUnderWayIsNeverRunAgain) {
    StartTransaction(c);
    ExecSQL("insert into T values (1)", c);
    ASSERT_TRUE(server->restart()) << server->error().toStdString();
    // Inside the transaction every statement fails as the loss made it fail.
    EXPECT_THROW(ExecSQL("insert into T values (2)", c), std::exception);
    EXPECT_THROW(ExecSQL("insert into T values (3)", c), std::exception);
    EXPECT_TRUE(reconnectLines().isEmpty());
    try {
        CommitTransaction(c);
        ADD_FAILURE() << "the lost transaction passed as committed";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("was lost")) << e.what();
    }
    // Once it is over, the next statement reconnects; nothing of the
    // transaction came back.
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(reconnectLines().size(), 1);
}

TEST_F(Reconnect, AServerThatStaysAwayIsReportedAndTriedAgainLater) {
    ASSERT_TRUE(server->stopServer());
    EXPECT_THROW(count(), std::exception);
    EXPECT_THROW(count(), std::exception);
    EXPECT_EQ(log.Lines.filter("установить его заново не удалось").size(), 1) << log.Lines.join('\n').toStdString();
    EXPECT_TRUE(reconnectLines().isEmpty());
    // Once it is back, the next statement gets through again.
    ASSERT_TRUE(server->startServer()) << server->error().toStdString();
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(reconnectLines().size(), 1);
}
