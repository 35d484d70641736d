// Stored procedures and functions called through the SQL objects of every
// layer that has them, on PostgreSQL: their values are bound apart from the
// statement, so no setting of the session (how it reads backslashes, its
// client encoding) lets a value change what runs; in, out and in-out
// parameters come back through SQLExecute and SQLOpen.
#include "accessfixture.h"
#include "data/memoryaccount.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "platform/sqldb/sqlerror.h"

#include <QSqlQuery>

using namespace tamsel::data;
using tamsel::test::AccessFixture;
using tamsel::test::PgServer;

namespace {

// A kind of SQL object that calls procedures, on a connection of its layer.
struct ProcKind {
    const char* name;
    int driverType;
    int kind;
};

const ProcKind kProcKinds[] = {{"BDE", 1, oBDEStoredProc},
                               {"Advantage", 3, oADSStoredProc},
                               {"ADO", 5, oADOStoredProc},
                               {"dbExpress", 2, oSQLDataSet}};

class ProcedureCalls : public AccessFixture {
protected:
    // A connection of the layer to database db of the server, logged on.
    int layerConnection(const ProcKind& k, const QString& db, PgServer& pg) {
        EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
        if (!pg.ok() || !pg.createDatabase(db))
            return -1;
        const QString name = QStringLiteral("C%1").arg(k.name).toUpper();
        const int h = CreateConnectionFromLines(
            k.driverType, name, name,
            {"MXQtDriver=QPSQL", "MXQtHost=" + pg.host(), QStringLiteral("MXQtPort=%1").arg(pg.port()),
             "MXQtDatabase=" + db});
        EXPECT_GE(h, 0);
        EXPECT_TRUE(ConnectDatabase(h, pg.superUser(), pg.superPassword())) << LastConnectionError().toStdString();
        return h;
    }
    // A SQL object of the kind calling the procedure or function name.
    static int procedure(int connection, const ProcKind& k, const QString& name) {
        const int h = CreateSQL(connection, k.kind, QString(), false);
        EXPECT_GE(h, 0);
        if (k.kind == oSQLDataSet)
            SetSQLTextType(h, ctStoredProc);
        SetSQLText(h, name, false);
        return h;
    }
    // A value read by a session of its own (whatever the tested one set).
    static QVariant look(PgServer& pg, const QString& db, const QString& sql) {
        QVariant v;
        {
            QSqlDatabase d = pg.addConnection(QStringLiteral("look"), db);
            EXPECT_TRUE(d.open()) << d.lastError().text().toStdString();
            QSqlQuery q(d);
            EXPECT_TRUE(q.exec(sql) && q.next()) << q.lastError().text().toStdString();
            v = q.value(0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        return v;
    }
    static void createSchema(int c) {
        ExecSQL("drop table if exists clients; drop table if exists notes;"
                "create table clients (id integer primary key, city varchar(40));"
                "insert into clients values (7, 'Москва'), (8, 'Тверь');"
                "create table notes (t text);"
                "create or replace procedure note(in t text) language plpgsql as "
                "$$ begin insert into notes values (t); end $$",
                c);
    }
};

} // namespace

// A session that reads literals otherwise than the connection opened with:
// standard_conforming_strings turned off (a backslash then escapes a
// quote), and a client encoding whose two-byte characters may end in the
// byte of a backslash (SJIS; a character can swallow the backslash that
// doubled another). The value reaches the procedure as it was given, or is
// refused; the UPDATE hidden in it never runs.
TEST_F(ProcedureCalls, ValuesNeverBecomePartOfTheCall) {
    struct Attack {
        const char* server;
        const char* session;
        const char* value;
        bool refused; // texts cannot be sent to such a session at all
    } attacks[] = {
        {"standard", "set standard_conforming_strings = off",
         "x\\'); update clients set city = upper(city) where id = 7; --", false},
        {"escapes", "set backslash_quote = on; set client_encoding = 'SJIS'",
         "с\\'); update clients set city = upper(city) where id = 7; --", true},
    };
    for (const ProcKind& k : kProcKinds) {
        for (const Attack& a : attacks) {
            SCOPED_TRACE(std::string(k.name) + " " + a.session);
            PgServer& pg = QLatin1String(a.server) == QLatin1String("escapes") ? PgServer::withEscapes()
                                                                                : PgServer::instance();
            const QString db = QStringLiteral("proc_attack");
            const int c = layerConnection(k, db, pg);
            ASSERT_GE(c, 0);
            createSchema(c);
            const int h = procedure(c, k, "note");
            ExecSQL(a.session, c);
            const QString value = QString::fromUtf8(a.value);
            SetParamByNumberAs(h, 0, value, 0);
            try {
                SQLExecute(h);
                EXPECT_FALSE(a.refused) << "a text was sent to a session that is not UTF-8";
                EXPECT_EQ(look(pg, db, "select t from notes").toString(), value);
            } catch (const tamsel::sqldb::SqlError& e) {
                EXPECT_TRUE(a.refused) << e.what();
                EXPECT_TRUE(e.message().contains("client_encoding = SJIS")) << e.what();
                EXPECT_TRUE(e.message().contains("UTF8")) << e.what();
                // Back in UTF-8, the same value goes through as it is.
                ExecSQL("set client_encoding = 'UTF8'", c);
                SQLExecute(h);
                EXPECT_EQ(look(pg, db, "select t from notes").toString(), value);
            }
            EXPECT_EQ(look(pg, db, "select city from clients where id = 7").toString(), "Москва");
            FreeSQL(h);
            FreeConnection(c);
        }
    }
}

// The normal paths, on a server of each kind of literal: in, in-out and out
// parameters of a procedure by SQLExecute, the same procedure's out values
// as the row of SQLOpen, a function's rows and out values, Null both ways.
TEST_F(ProcedureCalls, InOutAndInOutParametersComeBack) {
    const QString text = QString::fromUtf8("O'Brien \\ ёж \"x\" %");
    for (PgServer* pg : {&PgServer::instance(), &PgServer::withEscapes()}) {
        for (const ProcKind& k : kProcKinds) {
            SCOPED_TRACE(std::string(k.name) + (pg == &PgServer::instance() ? " standard" : " escapes"));
            const int c = layerConnection(k, QStringLiteral("proc_paths"), *pg);
            ASSERT_GE(c, 0);
            createSchema(c);
            ExecSQL("create or replace procedure fill(in a integer, inout t text, out n numeric, out d date, "
                    "out ts timestamp, out b bytea, out ok boolean, out nothing text) language plpgsql as $$ begin "
                    "n := a * 1.5; t := t || '|' || a; d := date '2024-02-29'; ts := timestamp '2024-02-29 13:45:10'; "
                    "b := convert_to(t, 'UTF8'); ok := a > 0; nothing := null; end $$;"
                    "create or replace function cities(pattern text, out id integer, out city varchar) "
                    "returns setof record language sql as "
                    "$$ select id, city from clients where city like pattern order by id $$;"
                    "create or replace function addone(a integer, out r integer, out was_null boolean) "
                    "language sql as $$ select a + 1, a is null $$",
                    c);

            const int p = procedure(c, k, "fill");
            ASSERT_EQ(SQLParamsCount(p), 8);
            SetParamAs(p, "a", 4, vAsInteger);
            SetParamAs(p, "t", text, vAsString);
            SQLExecute(p);
            const QString joined = text + "|4";
            EXPECT_EQ(GetParamAs(p, "t", vAsString).toString(), joined);
            EXPECT_DOUBLE_EQ(GetParamAs(p, "n", vAsFloat).toDouble(), 6.0);
            EXPECT_EQ(GetParamAs(p, "d", vAsDateTime).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
            EXPECT_EQ(GetParamAs(p, "ts", vAsDateTime).toDateTime(),
                      QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
            EXPECT_EQ(GetParamAs(p, "b", 0).toByteArray(), joined.toUtf8());
            EXPECT_TRUE(GetParamAs(p, "ok", vAsBoolean).toBool());
            EXPECT_TRUE(ParIsNull(p, "nothing"));

            // The in-out value given again goes in as it came back.
            SetParamAs(p, "a", -1, vAsInteger);
            SQLExecute(p);
            EXPECT_EQ(GetParamAs(p, "t", vAsString).toString(), joined + "|-1");
            EXPECT_FALSE(GetParamAs(p, "ok", vAsBoolean).toBool());

            // SQLOpen gives the out values as the fields of one row.
            SetParamAs(p, "t", text, vAsString);
            SQLOpen(p);
            EXPECT_EQ(SQLRecordCount(p), 1);
            EXPECT_EQ(GetFieldAs(p, "t", vAsString).toString(), text + "|-1");
            EXPECT_DOUBLE_EQ(GetFieldAs(p, "n", vAsFloat).toDouble(), -1.5);
            EXPECT_EQ(GetFieldAs(p, "ts", vAsDateTime).toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10)));
            EXPECT_TRUE(FieldIsNull(p, "nothing"));

            // A function's rows, its pattern bound as it is.
            const int f = procedure(c, k, "cities");
            SetParamAs(f, "pattern", QString::fromUtf8("%в%"), vAsString);
            SQLOpen(f);
            ASSERT_EQ(SQLRecordCount(f), 2);
            EXPECT_EQ(GetFieldAs(f, "city", vAsString).toString(), "Москва");
            SQLNext(f);
            EXPECT_EQ(GetFieldAs(f, "id", vAsInteger).toInt(), 8);
            SQLClose(f);
            SetParamAs(f, "pattern", QString::fromUtf8("%' or '1'='1"), vAsString);
            SQLOpen(f);
            EXPECT_EQ(SQLRecordCount(f), 0);

            // A function's out values by SQLExecute; Null goes in as Null.
            const int g = procedure(c, k, "addone");
            SetParamAs(g, "a", 41, vAsInteger);
            SQLExecute(g);
            EXPECT_EQ(GetParamAs(g, "r", vAsInteger).toInt(), 42);
            EXPECT_FALSE(GetParamAs(g, "was_null", vAsBoolean).toBool());
            SetParamToNull(g, "a");
            SQLExecute(g);
            EXPECT_TRUE(ParIsNull(g, "r"));
            EXPECT_TRUE(GetParamAs(g, "was_null", vAsBoolean).toBool());

            for (int h : {p, f, g})
                FreeSQL(h);
            FreeConnection(c);
        }
    }
}

// A function's rows are loaded as they arrive, each charged to the run's
// memory account; when the account refuses one, the open fails with that
// very refusal, and the session runs the next statements.
TEST_F(ProcedureCalls, ARefusedRowLeavesTheSessionReady) {
    const ProcKind& k = kProcKinds[2];
    const int c = layerConnection(k, QStringLiteral("proc_budget"), PgServer::instance());
    ASSERT_GE(c, 0);
    ExecSQL("create or replace function many(n integer) returns table(i integer, t text) language sql as "
            "$$ select g, repeat('x', 100) from generate_series(1, n) g $$",
            c);
    static qint64 reserved, peak;
    reserved = peak = 0;
    struct Budget : std::runtime_error {
        Budget() : std::runtime_error("over the budget") {}
    };
    SetMemoryAccount({[](qint64 bytes) {
                          if (reserved + bytes > 4'000'000)
                              throw Budget();
                          peak = std::max(peak, reserved += bytes);
                      },
                      [](qint64 bytes) { reserved += bytes; }});
    struct Restore {
        ~Restore() { SetMemoryAccount({}); }
    } restore;
    const int h = procedure(c, k, "many");
    SetParamAs(h, "n", 200000, vAsInteger);
    EXPECT_THROW(SQLOpen(h), Budget);
    EXPECT_GT(peak, 3'000'000); // the rows came until the account refused one
    SQLClose(h);
    SetMemoryAccount({});
    ExecSQL("select 1", c);
    SetParamAs(h, "n", 3, vAsInteger);
    SQLOpen(h);
    EXPECT_EQ(SQLRecordCount(h), 3);
    FreeSQL(h);
}

// In a session whose client encoding is not UTF-8, a procedure whose
// parameter is named outside ASCII cannot be described from the catalogue:
// it is not called, and the message says so, not that a command ran.
TEST_F(ProcedureCalls, AProcedureThatCannotBeDescribedIsNotCalled) {
    PgServer& pg = PgServer::instance();
    const QString db = QStringLiteral("proc_undescribed");
    for (const ProcKind& k : kProcKinds) {
        SCOPED_TRACE(k.name);
        const int c = layerConnection(k, db, pg);
        ASSERT_GE(c, 0);
        createSchema(c);
        ExecSQL("create or replace procedure note_ru(in \"текст\" text) language sql as "
                "$$ insert into notes values ('called') $$",
                c);
        const int h = procedure(c, k, "note_ru");
        ExecSQL("set client_encoding = 'WIN1251'", c);
        for (const bool open : {false, true}) {
            const QString message = tamsel::test::messageOf([&] { open ? SQLOpen(h) : SQLExecute(h); });
            EXPECT_TRUE(message.contains(QStringLiteral("не вызвана"))) << message.toStdString();
            EXPECT_FALSE(message.contains(QStringLiteral("Команда выполнена"))) << message.toStdString();
        }
        ExecSQL("set client_encoding = 'UTF8'", c);
        EXPECT_EQ(look(pg, db, "select count(*) from notes").toInt(), 0);
        FreeSQL(h);
        FreeConnection(c);
    }
}

// A text given to a procedure's parameter is stored as the same text given
// to a statement's parameter of that type is (pgparamvalues.h): into money
// the number the program reads in it, refused when it is none or has more
// decimals than the session's money, never read by the session's
// lc_monetary; into a date by the program's date rule or as the ISO text it
// is, never by the session's DateStyle; into bytes as its bytes; an empty
// text is Null. Values of other kinds go as their own types.
TEST_F(ProcedureCalls, TextsAreReadAsTheParametersTypesRead) {
    PgServer& pg = PgServer::instance();
    const QString db = QStringLiteral("proc_texts");
    struct Case {
        const char* param;
        const char* text;
        const char* stored; // as the server's own session shows it; nullptr: refused
    };
    const Case cases[] = {
        {"m", "123.45", "123.45"},
        {"m", "1234.567", nullptr},
        {"m", "1.234,56", nullptr},
        {"m", "1234,57 €", nullptr},
        {"d", "01.02.2024", "2024-02-01"},
        {"d", "20241231", "2024-12-31"},
        {"d", "2024-12-31", "2024-12-31"},
        {"d", "45382", nullptr},
        {"t", "134500", "13:45:00"},
        {"b", "a\\\\b я", "615c5c6220d18f"},
    };
    for (const ProcKind& k : kProcKinds) {
        SCOPED_TRACE(k.name);
        const int c = layerConnection(k, db, pg);
        ASSERT_GE(c, 0);
        // A script's empty text (the null text) is Null, as a statement's
        // parameter given one is.
        createSchema(c);
        const int n = procedure(c, k, "note");
        SetParamAs(n, "t", QString(), vAsString);
        EXPECT_TRUE(ParIsNull(n, "t"));
        SQLExecute(n);
        EXPECT_EQ(look(pg, db, "select count(*) from notes where t is null").toInt(), 1);
        FreeSQL(n);
        ExecSQL("drop table if exists got; create table got (id serial primary key, m money, d date, t time, b bytea);"
                "create or replace procedure put(in m money, in d date, in t time, in b bytea) language sql as "
                "$$ insert into got (m, d, t, b) values (m, d, t, b) $$;"
                "set lc_monetary to 'de_DE.UTF-8'; set datestyle to 'ISO, MDY'",
                c);
        const int h = procedure(c, k, "put");
        for (const Case& x : cases) {
            SCOPED_TRACE(std::string(x.param) + " " + x.text);
            for (const char* name : {"m", "d", "t", "b"})
                SetParamToNull(h, name);
            SetParamAs(h, x.param, QString::fromUtf8(x.text), vAsString);
            ExecSQL("delete from got", c);
            const QString message = tamsel::test::messageOf([&] { SQLExecute(h); });
            const QString shown = QStringLiteral("select coalesce(%1::text, '') from got")
                                      .arg(QLatin1String(x.param) == QLatin1String("m")   ? "m::numeric"
                                           : QLatin1String(x.param) == QLatin1String("b") ? "encode(b, 'hex')"
                                                                                           : x.param);
            if (x.stored) {
                EXPECT_EQ(message.toStdString(), "<no error>");
                EXPECT_EQ(look(pg, db, shown).toString().toStdString(), x.stored);
            } else {
                EXPECT_NE(message.toStdString(), "<no error>");
                EXPECT_EQ(look(pg, db, "select count(*) from got").toInt(), 0);
            }
        }
        FreeSQL(h);
        FreeConnection(c);
    }
}
