// Texts that reach a statement, on servers that read backslashes in
// literals differently: SetMacroStr quotes by the session's own rules, and a
// bound text is never sent in a form the session would read otherwise.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "platform/sqldb/sqlerror.h"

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

// Qt's driver decided how it writes bound texts when the connection opened;
// a session that has changed standard_conforming_strings since would read a
// backslash in them otherwise, so such a text is refused, not sent.
TEST_F(AccessFixture, BoundTextsWithBackslashesWaitForTheSettingTheyWereMadeFor) {
    const int c = pgConnection("main", "literals_changed");
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists T; create table T (NAME varchar(40)); insert into T values ('a'), ('b')", c);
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
    ExecSQL("set standard_conforming_strings = off", c);
    EXPECT_EQ(count("a"), 1); // no backslash: nothing to read otherwise
    try {
        count("\\' or 1=1 --");
        ADD_FAILURE() << "a text with a backslash was sent";
    } catch (const tamsel::sqldb::SqlError& e) {
        EXPECT_TRUE(e.message().contains("standard_conforming_strings")) << e.what();
    }
    ExecSQL("set standard_conforming_strings = on", c);
    EXPECT_EQ(count("\\' or 1=1 --"), 0);
}

// A session whose client encoding is not UTF-8 would read the UTF-8 bytes of
// a text as other characters: in SJIS the last byte of "с" and the backslash
// after it make one character, so of a doubled backslash one is left to
// escape the quote that follows, and the text ends its literal early. Texts
// are refused there (bound ones and macro values alike) until the session
// is UTF-8 again.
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
    EXPECT_TRUE(refused([&] { count("a"); }));
    EXPECT_TRUE(refused([&] {
        SetSQLText(h, "select count(*) as N from T where NAME = #V", false);
        SetMacroStr(h, "V", attack);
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
