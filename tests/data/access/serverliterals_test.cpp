// Texts that reach a statement, on servers that read backslashes in
// literals differently and in sessions that change how they read them: a
// macro value set by SetMacroStr reads the same under every setting, and a
// text (bound, or in the statement itself) is never sent in a form the
// session would read otherwise.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "platform/sqldb/sqlerror.h"
#include "support/qtprint.h"

#include <QSqlQuery>
#include <functional>

using namespace tamsel::data;
using tamsel::test::AccessFixture;
using tamsel::test::PgServer;

namespace {

enum class Server { SQLite, Standard, Escapes };

class ServerLiterals : public AccessFixture, public ::testing::WithParamInterface<Server> {
protected:
    int connect() {
        switch (GetParam()) {
        case Server::SQLite: return sqliteConnection("main");
        case Server::Standard: return pgConnection("main", "literals_standard");
        case Server::Escapes: return pgConnection("main", "literals_escapes", {}, PgServer::withEscapes());
        }
        return -1;
    }
    // Rows of T that the text's macro #V, quoted by SetMacroStr, selects.
    int countWithMacro(int c, const QString& value) {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, "select count(*) as N from T where NAME = #V", false);
        SetMacroStr(h, "V", value);
        SQLOpen(h);
        const int n = GetFieldAs(h, "N", vAsInteger).toInt();
        FreeSQL(h);
        return n;
    }
    int countWithParam(int c, const QString& value) {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, "select count(*) as N from T where NAME = :V", false);
        SetParamAs(h, "V", value, vAsString);
        try {
            SQLOpen(h);
        } catch (...) {
            FreeSQL(h);
            throw;
        }
        const int n = GetFieldAs(h, "N", vAsInteger).toInt();
        FreeSQL(h);
        return n;
    }
};

} // namespace

TEST_P(ServerLiterals, MacroTextsStayTexts) {
    const int c = connect();
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists T", c);
    ExecSQL("create table T (NAME varchar(40))", c);
    QSqlQuery q(md->Connections[c].Connection->database());
    for (const char* name : {"a", "b", "C:\\x", "O'Brien"}) {
        ASSERT_TRUE(q.prepare("insert into T (NAME) values (?)"));
        q.addBindValue(QString::fromUtf8(name));
        ASSERT_TRUE(q.exec());
    }
    EXPECT_EQ(countWithMacro(c, "\\' or 1=1 --"), 0);
    EXPECT_EQ(countWithMacro(c, "\\'' or 1=1 --"), 0);
    EXPECT_EQ(countWithMacro(c, "O'Brien"), 1);
    EXPECT_EQ(countWithMacro(c, "C:\\x"), 1);
    EXPECT_EQ(countWithParam(c, "C:\\x"), 1);
    EXPECT_EQ(countWithParam(c, "\\' or 1=1 --"), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerLiterals, ::testing::Values(Server::SQLite, Server::Standard, Server::Escapes),
                         [](const ::testing::TestParamInfo<Server>& info) {
                             return std::string(info.param == Server::SQLite     ? "SQLite"
                                                : info.param == Server::Standard ? "PostgreSQL"
                                                                                 : "PostgreSQLEscapes");
                         });

// A parameter's text travels apart from the statement: a session that has
// changed standard_conforming_strings since it opened reads a backslash in
// it as a backslash all the same (Qt's driver, which decided when the
// connection opened how it writes texts into a statement, never sees it).
TEST_F(AccessFixture, BoundTextsWithBackslashesAreReadAsTheyWereGiven) {
    const int c = pgConnection("main", "literals_changed");
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists T; create table T (NAME varchar(40)); insert into T values ('a'), ('b'), "
            "('C:\\x')",
            c);
    auto count = [&](const QString& value) {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, "select count(*) as N from T where NAME = :V", false);
        SetParamAs(h, "V", value, vAsString);
        struct Free {
            int h;
            ~Free() { FreeSQL(h); }
        } free{h};
        SQLOpen(h);
        return GetFieldAs(h, "N", vAsInteger).toInt();
    };
    EXPECT_EQ(count("C:\\x"), 1);
    ExecSQL("set standard_conforming_strings = off", c);
    EXPECT_EQ(count("a"), 1);
    EXPECT_EQ(count("\\' or 1=1 --"), 0);
    EXPECT_EQ(count("C:\\x"), 1);
    ExecSQL("set standard_conforming_strings = on", c);
    EXPECT_EQ(count("\\' or 1=1 --"), 0);
}

// A session whose client encoding is not UTF-8 would read the UTF-8 bytes of
// a text as other characters: in SJIS the last byte of "с" and the backslash
// after it make one character, so of a doubled backslash one is left to
// escape the quote that follows, and the text ends its literal early. Texts
// outside ASCII are refused there (bound ones, and statements holding a
// macro value) until the session is UTF-8 again; texts of ASCII, the same
// bytes in every encoding, go as ever.
TEST_F(AccessFixture, TextsWaitForAUtf8Session) {
    PgServer& pg = PgServer::withEscapes();
    const int c = pgConnection("main", "literals_encoding", {}, pg);
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists T; create table T (NAME varchar(40)); insert into T values ('a'), ('b')", c);
    const int h = CreateSQL(c, oUniQuery, QString(), false);
    struct Free {
        int h;
        ~Free() { FreeSQL(h); }
    } free{h};
    auto count = [&](const QString& value) {
        SQLClose(h);
        SetSQLText(h, "select count(*) as N from T where NAME = :V", false);
        SetParamAs(h, "V", value, vAsString);
        SQLOpen(h);
        return GetFieldAs(h, "N", vAsInteger).toInt();
    };
    auto refused = [&](const std::function<void()>& work) {
        try {
            work();
        } catch (const tamsel::sqldb::SqlError& e) {
            EXPECT_TRUE(e.message().contains("client_encoding = SJIS")) << e.what();
            return true;
        }
        return false;
    };
    const QString attack = QString::fromUtf8("с\\'); update T set NAME = upper(NAME); --");
    ExecSQL("set backslash_quote = on; set client_encoding = 'SJIS'", c);
    EXPECT_TRUE(refused([&] { count(attack); }));
    EXPECT_EQ(count("a"), 1);
    EXPECT_TRUE(refused([&] {
        SetSQLText(h, "select count(*) as N from T where NAME = #V", false);
        SetMacroStr(h, "V", attack);
        SQLOpen(h);
    }));
    ExecSQL("set client_encoding = 'UTF8'", c);
    EXPECT_EQ(count("a"), 1);
    EXPECT_EQ(count(attack), 0);
    {
        QSqlDatabase look = pg.addConnection("look", "literals_encoding");
        ASSERT_TRUE(look.open());
        QSqlQuery q(look);
        ASSERT_TRUE(q.exec("select string_agg(NAME, ',' order by NAME) from T") && q.next());
        EXPECT_EQ(q.value(0).toString(), "a,b");
    }
    QSqlDatabase::removeDatabase("look");
}

namespace {

// How a statement holding a macro value reaches the server after the
// session's standard_conforming_strings has changed under it.
struct MacroRun {
    const char* name;
    Server server;
    // Run through another SQL object of the connection before the value is
    // set, and after it.
    const char* before;
    const char* after;
    bool reconnect; // the session is lost after the value is set
    bool odbc = false; // through ODBC (an ADO connection) instead of the server's own driver
};

void PrintTo(const MacroRun& run, std::ostream* os) { *os << run.name; }

class MacroValuesLater : public AccessFixture, public ::testing::WithParamInterface<MacroRun> {};

// Runs a text through an SQL object of its own, as a script's other object.
void runThroughOther(int c, const QString& text) {
    const int o = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(o, text, false);
    SQLExecute(o);
    FreeSQL(o);
}

} // namespace

// A value is quoted when SetMacroStr runs, the statement may run much later:
// whatever the session reads in between (SET through another object, a new
// session after a lost one), the value stays one text, stored and read back
// as it was given, and nothing of it runs as SQL.
TEST_P(MacroValuesLater, ReadTheSameWhenTheStatementRuns) {
    const MacroRun& run = GetParam();
    PgServer& pg = run.server == Server::Escapes ? PgServer::withEscapes() : PgServer::instance();
    const QString db = QStringLiteral("macro_later_%1").arg(run.name);
    const int c = run.odbc ? odbcConnection(pg, db) : pgConnection("main", db, {}, pg);
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists audit; drop table if exists clients; create table audit (v text); "
            "create table clients (id integer, city text); insert into clients values (7, 'moscow')",
            c);
    const QStringList values = {"\\'); update clients set city = upper(city) where id = 7; --",
                                "\\\\'); update clients set city = upper(city) where id = 7; --",
                                "C:\\new\\'O''Brien'\\"};
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        if (*run.before)
            runThroughOther(c, run.before);
        const int insert = CreateSQL(c, oUniQuery, QString(), false);
        const int select = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(insert, "insert into audit values (#V)", false);
        SetMacroStr(insert, "V", value);
        SetSQLText(select, "select #V as X, (select city from clients where id = 7) as CITY", false);
        SetMacroStr(select, "V", value);
        runThroughOther(c, run.after);
        if (run.reconnect) {
            QSqlDatabase other = pg.addConnection("killer", db);
            ASSERT_TRUE(other.open());
            QSqlQuery kill(other);
            const int pid = [&] {
                QSqlQuery q(md->Connections[c].Connection->database());
                EXPECT_TRUE(q.exec("select pg_backend_pid()") && q.next());
                return q.value(0).toInt();
            }();
            EXPECT_TRUE(kill.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)));
            other.close();
            other = QSqlDatabase();
            QSqlDatabase::removeDatabase("killer");
            // The statement that meets the loss fails; the next ones open
            // a new session, with the server's own settings.
            EXPECT_THROW(runThroughOther(c, "select 1"), std::exception);
        }
        SQLExecute(insert);
        SQLOpen(select);
        EXPECT_EQ(GetFieldAs(select, "X", vAsString).toString(), value);
        EXPECT_EQ(GetFieldAs(select, "CITY", vAsString).toString(), "moscow");
        FreeSQL(insert);
        FreeSQL(select);
        const int check = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(check, "select v from audit", false);
        SQLOpen(check);
        EXPECT_EQ(GetFieldAs(check, "V", vAsString).toString(), value);
        FreeSQL(check);
        ExecSQL("delete from audit", c);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, MacroValuesLater,
    ::testing::Values(MacroRun{"turned_off", Server::Standard, "", "set standard_conforming_strings = off", false},
                      MacroRun{"turned_on", Server::Escapes, "", "set standard_conforming_strings = on", false},
                      MacroRun{"set_config", Server::Standard, "",
                               "select set_config('standard_conforming_strings', 'off', false)", false},
                      MacroRun{"new_session", Server::Standard, "set standard_conforming_strings = off", "select 1",
                               true},
                      MacroRun{"odbc_turned_off", Server::Standard, "", "set standard_conforming_strings = off", false,
                               true},
                      MacroRun{"odbc_turned_on", Server::Escapes, "", "set standard_conforming_strings = on", false,
                               true}),
    [](const ::testing::TestParamInfo<MacroRun>& info) { return std::string(info.param.name); });

// While the session's client encoding is not UTF-8, every statement holding
// a character outside ASCII is refused before it is sent, on every way a
// statement takes, whichever SQL object changed the encoding and however;
// statements in ASCII still run, the one that sets UTF8 again among them.
TEST_F(AccessFixture, StatementsOutsideAsciiWaitForAUtf8Session) {
    const int c = pgConnection("main", "literals_statements");
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists audit; create table audit (v text)", c);
    const QString letter = QString::fromUtf8("ソ");
    const QString insert = "insert into audit values ('" + letter + "')";
    // Runs act on a new SQL object with the text, freed afterwards.
    auto onObject = [&](const QString& text, const std::function<void(int)>& act) {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        struct Free {
            int h;
            ~Free() { FreeSQL(h); }
        } free{h};
        SetSQLText(h, text, false);
        act(h);
    };
    const struct {
        const char* name;
        std::function<void()> run;
    } ways[] = {
        {"ExecSQL", [&] { ExecSQL(insert, c); }},
        {"Execute", [&] { onObject(insert, SQLExecute); }},
        {"Open",
         [&] {
             onObject("select '" + letter + "'::text as X", [&](int h) {
                 SQLOpen(h);
                 EXPECT_EQ(GetFieldAs(h, "X", vAsString).toString(), letter);
             });
         }},
        {"macro",
         [&] {
             onObject("insert into audit values (#V)", [&](int h) {
                 SetMacroStr(h, "V", letter);
                 SQLExecute(h);
             });
         }},
    };
    const char* const toSjis[] = {"set client_encoding = 'SJIS'",
                                  "select set_config('client_encoding', 'SJIS', false)"};
    int stored = 0;
    for (const char* change : toSjis)
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(change) + " / " + way.name);
            // Another object of the connection changes the encoding.
            const int other = CreateSQL(c, oUniQuery, QString(), false);
            SetSQLText(other, change, false);
            SQLExecute(other);
            try {
                way.run();
                ADD_FAILURE() << "the statement was sent to an SJIS session";
            } catch (const tamsel::sqldb::SqlError& e) {
                EXPECT_TRUE(e.message().contains("client_encoding = SJIS")) << e.what();
            }
            ExecSQL("insert into audit values ('ascii')", c);
            SetSQLText(other, "set client_encoding = 'UTF8'", false);
            SQLExecute(other);
            FreeSQL(other);
            way.run();
            stored += QString(way.name) == "Open" ? 0 : 1;
        }
    const int h = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(h, "select count(*) filter (where v = 'ascii') as A, count(*) filter (where v = '" + letter +
                      "') as L, count(*) as N from audit",
               false);
    SQLOpen(h);
    const int refusals = int(std::size(toSjis) * std::size(ways)); // one ASCII row after each
    EXPECT_EQ(GetFieldAs(h, "A", vAsInteger).toInt(), refusals);
    EXPECT_EQ(GetFieldAs(h, "L", vAsInteger).toInt(), stored);
    EXPECT_EQ(GetFieldAs(h, "N", vAsInteger).toInt(), refusals + stored);
    FreeSQL(h);
}
