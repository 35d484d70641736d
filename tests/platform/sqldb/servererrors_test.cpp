// What a database server says back: its error texts without the values it
// was given, the connect options that keep a silent server from hanging a
// statement, and the statement time limit.
#include "platform/dataset/dataset.h"
#include "platform/sqldb/connection.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/sqlprovider.h"
#include "support/pgserver.h"
#include "support/sqlerrortext.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsel::sqldb;
using tamsel::test::PgServer;
using tamsel::test::SqlErrorText;

namespace {

// The parameters of an Oracle-layer section on the test server's database db.
ConnectParams oracleLayerParams(const QString& db, const QStringList& extra = {},
                                PgServer& pg = PgServer::instance()) {
    // Builds one LogonDatabase key of the form "host:port/db" from the given server, appends the
    // extra keys and reads the result as a dtDOA section. For example, host h, port 5432 and db x
    // give "LogonDatabase=h:5432/x". The pg parameter lets PostgresServerTimeLimit aim at its own
    // server instead of the shared instance.
    return readLayerSettings(dtDOA, SectionKeys(QStringList{QStringLiteral("LogonDatabase=%1:%2/%3")
                                                                 .arg(pg.host())
                                                                 .arg(pg.port())
                                                                 .arg(db)} +
                                                extra))
        .params;
}

// The texts PostgreSQL's driver gives for values it was handed.
TEST(SqldbServerErrors, ParameterValuesAreRemovedAndNamesKept) {
    // Each raw driver text is paired with what RemoveParameterValues must leave. A quoted value
    // after a type or "value" becomes "...". DETAIL lines and the LINE and caret echo of the
    // statement are dropped. Quoted names of constraints, columns, relations, tokens and users
    // stay as they are.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"ERROR:  invalid input syntax for type integer: \"12a-secret\"\n"
         "LINE 1: EXECUTE qpsqlpstmt_1 ('12a-secret')\n"
         "                              ^\n(22P02) QPSQL: Unable to create query",
         "ERROR:  invalid input syntax for type integer: \"...\"\n(22P02) QPSQL: Unable to create query"},
        {"ERROR:  duplicate key value violates unique constraint \"u_pkey\"\nDETAIL:  Key (a)=(secret) already "
         "exists.\n(23505) QPSQL: Unable to create query",
         "ERROR:  duplicate key value violates unique constraint \"u_pkey\"\n(23505) QPSQL: Unable to create query"},
        {"ERROR:  null value in column \"b\" of relation \"u\" violates not-null constraint\nDETAIL:  Failing row "
         "contains (secret, null).\n(23502) QPSQL: Unable to create query",
         "ERROR:  null value in column \"b\" of relation \"u\" violates not-null constraint\n(23502) QPSQL: Unable "
         "to create query"},
        {"ERROR:  value \"99999999999secret\" is out of range for type integer",
         "ERROR:  value \"...\" is out of range for type integer"},
        {"ERROR:  invalid input syntax for type date: \"two\nlines secret\"", "ERROR:  invalid input syntax for type date: \"...\""},
        {"ERROR:  invalid input syntax for type uuid: \"unclosed secret", "ERROR:  invalid input syntax for type uuid: \"...\""},
        {"ERROR:  relation \"mx_nothing\" does not exist", "ERROR:  relation \"mx_nothing\" does not exist"},
        {"ERROR:  syntax error at or near \"form\"", "ERROR:  syntax error at or near \"form\""},
        {"FATAL:  password authentication failed for user \"postgres\"",
         "FATAL:  password authentication failed for user \"postgres\""},
    };
    // The raw text is streamed on failure so the failing case is named. The date case has a value
    // spanning a newline, and the uuid case has a value with no closing quote; both must still
    // come out as "...".
    for (const auto& c : cases)
        EXPECT_EQ(RemoveParameterValues(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// The same through a real server: the value never comes back in the message.
TEST(SqldbServerErrors, PostgresErrorsOfBoundValuesDoNotRepeatThem) {
    PgServer& pg = PgServer::instance();
    // The test stops here if the shared server is not up or the database was not created, so a
    // connect error cannot hide the real cause.
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("sqldb_errors"));
    Connection c(oracleLayerParams("sqldb_errors"));
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    // The table has a text key and a not-null integer. The key 'Secret-Taken-Key' is stored first
    // so the third statement hits the primary key.
    c.execDirect("drop table if exists u; create table u(a text primary key, b integer not null)");
    c.execDirect("insert into u values ('Secret-Taken-Key', 1)");
    const QString secret = "Secret-Value-7";
    // Each insert fails for its own reason: "12Secret-Value-7" is not an integer, a null integer
    // breaks the not-null rule on b, and the taken key duplicates the primary key.
    for (const auto& statement : std::vector<std::pair<QString, QVariantList>>{
             {"insert into u values (?, ?)", {secret, QString("12") + secret}},
             {"insert into u values (?, ?)", {secret, QVariant(QMetaType::fromType<int>())}},
             {"insert into u values (?, ?)", {QString("Secret-Taken-Key"), 2}},
         }) {
        const QString& sql = statement.first;
        QSqlQuery q(c.database());
        // The check below treats "<no error>" as the sign that the statement did not fail.
        const QString message = SqlErrorText([&] { ExecBound(q, sql, statement.second); });
        EXPECT_NE(message, "<no error>") << sql.toStdString();
        EXPECT_FALSE(message.contains(secret)) << message.toStdString();
        // Searching for "Secret" as well catches the third case, whose bound key differs from
        // secret, so the check before this one would miss it.
        EXPECT_FALSE(message.contains("Secret")) << message.toStdString();
    }
}

// The server's words, worded by the program from the error's fields: under
// any C-library locale (the client library translates its own labels, in
// the session's encoding), no value, detail or echoed statement shows, and
// a message of ASCII reads in a session of any encoding. A hint stays.
TEST(SqldbServerErrors, PostgresMessagesAreTheServersWordsInEveryLocaleAndEncoding) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("sqldb_errors"));
    Connection c(oracleLayerParams("sqldb_errors"));
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    c.execDirect("drop table if exists k; create table k(a text primary key)");
    c.execDirect("insert into k values ('topsecret42')");
    // says is only a prefix the message must start with, so text after the SQLSTATE may vary. The
    // no_such_function case keeps its HINT line, while the duplicate key case must show no DETAIL.
    const struct {
        const char* sql;
        QVariantList values;
        const char* says;
    } cases[] = {
        {"insert into k values (?)", {QStringLiteral("topsecret42")},
         "ERROR:  duplicate key value violates unique constraint \"k_pkey\"\n(23505)"},
        {"select ?::integer", {QStringLiteral("hunter2")}, "ERROR:  invalid input syntax for type integer: \"...\"\n(22P02)"},
        {"select * from no_such_table", {}, "ERROR:  relation \"no_such_table\" does not exist\n(42P01)"},
        {"select no_such_function(1)", {},
         "ERROR:  function no_such_function(integer) does not exist\nHINT:  No function matches the given name and "
         "argument types. You might need to add explicit type casts.\n(42883)"},
    };
    // Every case runs again after the same session switches client_encoding. The message must stay
    // ASCII and free of both bound values whatever the encoding is.
    for (const char* encoding : {"UTF8", "WIN1251", "SJIS"}) {
        c.execDirect(QStringLiteral("set client_encoding = '%1'").arg(QLatin1String(encoding)));
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(encoding) + " / " + k.sql);
            QSqlQuery q(c.database());
            const QString message = SqlErrorText([&] { ExecBound(q, QString::fromUtf8(k.sql), k.values); });
            EXPECT_TRUE(message.startsWith(QString::fromUtf8(k.says))) << message.toStdString();
            EXPECT_FALSE(message.contains("topsecret42") || message.contains("hunter2")) << message.toStdString();
            // QtPrivate::isAscii is a private Qt helper. It rejects any character outside ASCII in
            // the message.
            EXPECT_TRUE(QtPrivate::isAscii(QStringView(message))) << message.toStdString();
        }
    }
}

// QSQLITE gets a default busy timeout, QPSQL gets a connect timeout plus TCP keepalive and
// user-timeout keys, and QODBC gets nothing added. Keys the section sets keep their values and
// come first; the missing defaults follow in a fixed order. For example,
// "keepalives=0;connect_timeout=2" stays as it is, and keepalives_idle=30 through
// tcp_user_timeout=60000 are appended.
TEST(SqldbServerErrors, DefaultConnectOptionsUnlessTheSectionSetsThem) {
    // Builds bare ConnectParams with only the driver and the option string set.
    auto options = [](const char* driver, const char* given) {
        ConnectParams p;
        p.qtDriver = QString::fromLatin1(driver);
        p.options = QString::fromLatin1(given);
        return EffectiveConnectOptions(p);
    };
    EXPECT_EQ(options("QSQLITE", ""), "QSQLITE_BUSY_TIMEOUT=30000");
    // A busy timeout given by the section replaces the default; it is not joined to it.
    EXPECT_EQ(options("QSQLITE", "QSQLITE_BUSY_TIMEOUT=10"), "QSQLITE_BUSY_TIMEOUT=10");
    EXPECT_EQ(options("QPSQL", ""), "connect_timeout=15;keepalives=1;keepalives_idle=30;keepalives_interval=10;"
                                    "keepalives_count=3;tcp_user_timeout=60000");
    EXPECT_EQ(options("QPSQL", "keepalives=0;connect_timeout=2"),
              "keepalives=0;connect_timeout=2;keepalives_idle=30;keepalives_interval=10;keepalives_count=3;"
              "tcp_user_timeout=60000");
    EXPECT_EQ(options("QODBC", "x=1"), "x=1");
    // The section's key reaches the parameters.
    EXPECT_EQ(readLayerSettings(dtDOA, SectionKeys({"LogonDatabase=h/db", "MXStatementTimeout=7"})).params.statementTimeout,
              7);
}

// A statement that runs longer than the section's limit is cancelled and
// says why, and the connection stays usable.
TEST(SqldbServerErrors, PostgresStatementTimeLimit) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("sqldb_errors"));
    // A limit of 1 against a five-second sleep ends the statement early. The message must name the
    // section's key so it is clear which setting fired.
    Connection c(oracleLayerParams("sqldb_errors", {QStringLiteral("MXStatementTimeout=1")}));
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    tamsel::dataset::TDataSet ds;
    // The provider reaches c through a function that returns a reference. ds is detached at the
    // end because provider, declared after ds, is destroyed before it.
    SqlProvider provider([&]() -> Connection& { return c; }, SourceKind::Query);
    ds.setProvider(&provider);
    ds.setCommandText("select pg_sleep(5)");
    const QString message = SqlErrorText([&] { ds.open(); });
    EXPECT_TRUE(message.contains("MXStatementTimeout")) << message.toStdString();
    // A quick query on the same connection after the cancel shows that the session is still
    // usable.
    ds.setCommandText("select 1 as one");
    ds.open();
    EXPECT_EQ(ds.fieldByName("one").value().toInt(), 1);
    ds.setProvider(nullptr);
}

// A limit the server sets itself (postgresql.conf) cancels a statement of
// a connection whose section sets none: the message says where such a limit
// comes from, not only the section's key.
TEST(SqldbServerErrors, PostgresServerTimeLimit) {
    // Starts a separate server whose configuration sets statement_timeout=300, which is
    // milliseconds when no unit is given. The unique_ptr owns that server for the test.
    const std::unique_ptr<PgServer> pg = PgServer::start({QStringLiteral("statement_timeout=300")});
    ASSERT_TRUE(pg->ok()) << pg->error().toStdString();
    ASSERT_TRUE(pg->createDatabase("sqldb_server_limit"));
    // No MXStatementTimeout key is given here, so only the server's own setting can cancel the
    // three-second sleep.
    Connection c(oracleLayerParams("sqldb_server_limit", {}, *pg));
    ASSERT_TRUE(c.open(pg->superUser(), pg->superPassword())) << c.lastError().toStdString();
    tamsel::dataset::TDataSet ds;
    SqlProvider provider([&]() -> Connection& { return c; }, SourceKind::Query);
    ds.setProvider(&provider);
    ds.setCommandText("select pg_sleep(3)");
    const QString message = SqlErrorText([&] { ds.open(); });
    EXPECT_TRUE(message.contains("statement_timeout")) << message.toStdString();
    // The message must name both the server parameter and where it comes from, not only the
    // section key.
    EXPECT_TRUE(message.contains("the server's own setting")) << message.toStdString();
    ds.setProvider(nullptr);
}

} // namespace
