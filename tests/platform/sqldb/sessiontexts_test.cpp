// Texts on their way to a server whose session may read them otherwise than
// they were written: macro values quoted in a form no session setting
// changes, and a session's settings read as the next statement meets them.
#include "pgparams.h"
#include "platform/sqldb/connection.h"
#include "platform/sqldb/copystatement.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/sqlerror.h"
#include "platform/sqldb/textliteral.h"
#include "support/pgserver.h"
#include "support/qtprint.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tamsel::sqldb;
using tamsel::test::PgServer;

// The driver alone decides the form, so it is known before the connection
// opens: by the server's own driver, or by what ODBC learned at logon. An
// ODBC connection not logged on cannot tell how its server reads a
// backslash, so a value holding one waits for the logon.
TEST(SqldbSessionTexts, MacroValuesAreQuotedForTheServerOfTheDriver) {
    const struct {
        const char* driver; // "" for none
        const char* value;
        const char* quoted; // nullptr: refused
    } cases[] = {
        {"", "O'Brien\\", "'O''Brien\\'"},
        {"QSQLITE", "O'Brien's", "'O''Brien''s'"},
        {"QSQLITE", "C:\\'x", "'C:\\''x'"},
        {"QPSQL", "O'Brien's", "'O''Brien''s'"},
        {"QPSQL", "C:\\'x\\\\", "E'C:\\\\''x\\\\\\\\'"},
        {"QODBC", "O'Brien's", "'O''Brien''s'"},
        {"QODBC", "C:\\x", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.value);
        const QString name = QStringLiteral("sessiontexts_%1").arg(c.driver);
        QSqlDriver* driver = nullptr;
        if (*c.driver)
            driver = QSqlDatabase::addDatabase(c.driver, name).driver();
        if (c.quoted) {
            EXPECT_EQ(QuotedTextLiteral(driver, QString::fromUtf8(c.value)), QString::fromUtf8(c.quoted));
        } else {
            try {
                QuotedTextLiteral(driver, QString::fromUtf8(c.value));
                ADD_FAILURE() << "quoted before the server was known";
            } catch (const SqlError& e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("до подключения"))) << e.what();
            }
        }
        driver = nullptr;
        if (*c.driver)
            QSqlDatabase::removeDatabase(name);
    }
}

// The server reports a changed setting after the statement's last row; a
// statement whose rows are still being read has changed the encoding, as
// the next statement will find once the rows are dropped, while the client
// library has not read the report yet. The check reads it first.
TEST(SqldbSessionTexts, TheEncodingIsReadAsTheNextStatementMeetsIt) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("sessiontexts"));
    Connection c(tamsel::test::PgParams("sessiontexts"));
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    c.execDirect("drop table if exists t; create table t (v text)");
    {
        QSqlQuery q(c.database());
        q.setForwardOnly(true);
        ASSERT_TRUE(q.exec("select set_config('client_encoding', 'SJIS', false) from generate_series(1, 3)"));
        ASSERT_TRUE(q.next());
        try {
            c.execDirect(QString::fromUtf8("insert into t values ('ソ')"));
            ADD_FAILURE() << "the text was sent to an SJIS session";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.message().contains("client_encoding = SJIS")) << e.what();
        }
    }
    c.execDirect("set client_encoding = 'UTF8'");
    c.execDirect(QString::fromUtf8("insert into t values ('ソ')"));
    QSqlQuery read(c.database());
    ASSERT_TRUE(read.exec("select string_agg(v, ',') from t") && read.next());
    EXPECT_EQ(read.value(0).toString(), QString::fromUtf8("ソ"));
}

// A COPY through the client would leave Qt's driver waiting for the copy to
// end; only a statement that begins with COPY and names STDIN or STDOUT as
// its source or target is one, read as the server reads the text: whatever
// literals, names and comments say, and by how the session reads a
// backslash in a plain literal.
TEST(SqldbSessionTexts, CopyThroughTheClientIsToldFromItsWords) {
    const struct {
        const char* text;
        bool copies;
        bool standardStrings = true;
    } cases[] = {
        {"copy t from stdin", true},
        {"COPY t (a, b) FROM STDIN WITH (FORMAT csv)", true},
        {"  /* load */ Copy (select 1) TO stdout", true},
        {"insert into t values (1); copy t from stdin;", true},
        {"-- comment\ncopy t from stdin", true},
        {"-- comment\rcopy t to stdout", true},
        {"copy t to stdin", true},
        {"copy binary t from stdout", true},
        {"copy (select a from t where b in (select c from u)) to stdout", true},
        {"copy \"from\" from stdin", true},
        {"select 'x\\''; copy t to stdout; --' as y", true, false},
        {"select 'x\\''; copy t to stdout; --' as y", false},
        {"select 'x\\'; copy t to stdout; --' as y", true},
        {"select 'x\\'; copy t to stdout; --' as y", false, false},
        {"copy t from '/tmp/t.csv'", false},
        {"copy t to program 'gzip > /tmp/t.gz'", false},
        {"copy t (stdin) to '/srv/file.csv'", false},
        {"copy t (a, stdout) from '/srv/file.csv'", false},
        {"copy (select stdin from t) to '/srv/file.csv'", false},
        {"copy stdin from '/srv/file.csv'", false},
        {"copy t from 'stdin'", false},
        {"select 'copy t from stdin'", false},
        {"insert into t values ('x'); select 'stdin'", false},
        {"select stdin from copy", false},
        {"select \"copy\" from t where a = 'stdin'", false},
        {"copy t from e'\\' stdin'", false},
        {"copy t from $q$ stdin $q$", false},
        {"copy t from /* stdin */ '/tmp/x'", false},
        {"select 1; -- copy t from stdin", false},
        {"select 1; -- note\n copy t to '/tmp/x'", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CopiesThroughClient(QString::fromUtf8(c.text), c.standardStrings), c.copies)
            << c.text << (c.standardStrings ? "" : " (standard_conforming_strings off)");
}

// On the server such a statement is refused before it is sent: the call
// ends with the reason instead of waiting for ever, and the session goes on.
TEST(SqldbSessionTexts, CopyThroughTheClientIsRefusedAndTheSessionGoesOn) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("sessiontexts"));
    Connection c(tamsel::test::PgParams("sessiontexts"));
    ASSERT_TRUE(c.open(pg.superUser(), pg.superPassword())) << c.lastError().toStdString();
    c.execDirect("drop table if exists tc; create table tc (a integer)");
    for (const char* text : {"copy tc from stdin", "copy tc to stdout", "insert into tc values (1); copy tc from stdin"}) {
        try {
            c.execDirect(QString::fromUtf8(text));
            ADD_FAILURE() << text << ": sent";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("STDIN"))) << e.what();
        }
    }
    QSqlQuery read(c.database());
    ASSERT_TRUE(read.exec("select count(*) from tc") && read.next());
    EXPECT_EQ(read.value(0).toInt(), 0);
}
