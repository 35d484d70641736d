// COPY through the client as a script sends it: through an SQL object that
// is run or opened (as the SQL runner runs what it is given too) and
// through ExecSQL, on the server's own driver and through ODBC. Texts the
// statement check once read otherwise than the server, and one it cannot
// read as an ODBC session does (it does not know that session's
// standard_conforming_strings): each ends with the error instead of
// waiting for ever, and the session goes on. Each run goes in a child
// process of its own, which is killed when it hangs.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/transaction.h"
#include "platform/sqldb/pgcopyguard.h"
#include "support/childrun.h"

using namespace tamsel::data;
using tamsel::test::AccessFixture;
using tamsel::test::ChildRun;
using tamsel::test::messageOf;
using tamsel::test::PgServer;
using tamsel::test::RunInChild;

namespace {

class ClientCopy : public AccessFixture {
protected:
    void SetUp() override {
        AccessFixture::SetUp();
        PgServer& pg = PgServer::instance();
        ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
        ASSERT_TRUE(pg.createDatabase("clientcopy_data"));
        ASSERT_TRUE(resetTable());
    }

    // T holding one row.
    static bool resetTable() {
        return PgServer::instance().psql("clientcopy_data", "drop table if exists T; create table T (ID integer, "
                                                            "NAME text); insert into T values (1, 'one')");
    }

    // Logs on (through ODBC or the server's own driver), turns the
    // session's standard_conforming_strings off when asked, runs work and
    // tells what it raised and how many rows T has afterwards.
    QString runAndCount(bool odbc, bool scsOff, const std::function<void(int)>& work) {
        const int c = odbc ? odbcLogOn(PgServer::instance(), "clientcopy_data") : pgLogOn("main", "clientcopy_data");
        if (c < 0)
            return QStringLiteral("not connected");
        if (scsOff)
            ExecSQL("set standard_conforming_strings = off; set escape_string_warning = off", c);
        const QString result = messageOf([&] { work(c); });
        QString rows;
        const QString countError = messageOf([&] {
            const int h = CreateSQL(c, oUniQuery, QString(), false);
            SetSQLText(h, "select count(*) as N from T", false);
            SQLOpen(h);
            rows = GetFieldAs(h, "N", vAsInteger).toString();
            FreeSQL(h);
        });
        return result + QStringLiteral(" | rows ") + (rows.isEmpty() ? countError : rows);
    }
};

// Runs text through a new SQL object of the connection, opened or run.
void throughSqlObject(int c, const QString& text, bool open) {
    const int h = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(h, text, false);
    try {
        open ? SQLOpen(h) : SQLExecute(h);
    } catch (...) {
        FreeSQL(h);
        throw;
    }
    FreeSQL(h);
}

} // namespace

TEST_F(ClientCopy, ScriptTextsEndWithTheErrorAndTheSessionGoesOn) {
    const struct {
        const char* text;
        bool scsOff;
    } texts[] = {
        {"-- note\rcopy T to stdout", false},
        {"-- note\rcopy T from stdin", false},
        {"select 'x\\''; copy T to stdout; --' as y", true},
        {"select 'x\\''; copy T from stdin; --' as y", true},
        {"select 1 as N; copy T to stdout", false},
    };
    const QString expected = tamsel::sqldb::ClientCopyError().message() + QStringLiteral(" | rows 1");
    for (const bool odbc : {false, true})
        for (const auto& t : texts)
            for (const char* way : {"SQLExecute", "SQLOpen", "ExecSQL"}) {
                SCOPED_TRACE(std::string(t.text) + (odbc ? " through ODBC, " : ", ") + way);
                const QString text = QString::fromUtf8(t.text);
                const ChildRun run = RunInChild(
                    [&] {
                        return runAndCount(odbc, t.scsOff, [&](int c) {
                            if (qstrcmp(way, "ExecSQL") == 0)
                                ExecSQL(text, c);
                            else
                                throughSqlObject(c, text, qstrcmp(way, "SQLOpen") == 0);
                        });
                    },
                    20);
                EXPECT_TRUE(run.finished) << "hung";
                EXPECT_EQ(run.output.toStdString(), QString(expected).toStdString());
            }
}

// Inside a transaction the failed statement is undone alone: what the
// transaction did before and does after it is committed.
TEST_F(ClientCopy, ATransactionGoesOnAfterTheError) {
    for (const bool odbc : {false, true}) {
        SCOPED_TRACE(odbc ? "through ODBC" : "the server's own driver");
        ASSERT_TRUE(resetTable());
        const ChildRun run = RunInChild(
            [&] {
                return runAndCount(odbc, true, [&](int c) {
                    StartTransaction(c);
                    ExecSQL("insert into T values (2, 'two')", c);
                    const QString error =
                        messageOf([&] { ExecSQL("select 'x\\''; copy T from stdin; --' as y", c); });
                    ExecSQL("insert into T values (3, 'three')", c);
                    CommitTransaction(c);
                    throw EDataError(error);
                });
            },
            20);
        EXPECT_TRUE(run.finished) << "hung";
        EXPECT_EQ(run.output.toStdString(), QString(tamsel::sqldb::ClientCopyError().message() + QStringLiteral(" | rows 3")).toStdString());
    }
}
