// What the program knows of the settings a PostgreSQL session writes reals
// and money by (extra_float_digits, lc_monetary) is kept for the session: a
// select of reals and money run again costs no more round trips than one of
// integers, and every way a script can change the settings is noticed, so
// that what is read after it is the value the server holds or a refusal
// saying why, on every kind of connection.
#include "pgkindsfixture.h"
#include "data/transaction.h"
#include "support/roundtrips.h"

#include <QThread>
#include <vector>

using namespace tamsel::data;
using tamsel::test::messageOf;
using tamsel::test::PgKind;
using tamsel::test::PgServer;
using tamsel::test::RoundTripCounter;

namespace {

// Reads the row of table w by text (the default select when none): its
// real (with every digit it needs) and its money, or "refused: " and why.
QString ReadRow(int c, const char* text = nullptr) {
    const int h = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(h, text ? text : "select f, m from w where id = 1", false);
    QString out;
    const QString e = messageOf([&] {
        SQLOpen(h);
        out = QString::number(GetFieldAs(h, "f", vAsFloat).toDouble(), 'g', 17) + " " +
              QString::number(GetFieldAs(h, "m", vAsFloat).toDouble(), 'f', 2);
    });
    FreeSQL(h);
    return e == "<no error>" ? out : QStringLiteral("refused: ") + e;
}

class OutputSettingsCost : public tamsel::test::PgKindsFixture, public ::testing::WithParamInterface<PgKind> {};

// Selects by key run again, of a row with float8 and money columns whose
// values show no more digits than a rounding session writes (1.5, 12.25),
// and of a row of integers: the first costs no more round trips than the
// second (counted where the network sees them).
TEST_P(OutputSettingsCost, RealsAndMoneyCostNoMoreThanIntegers) {
    PgServer& pg = PgServer::instance();
    RoundTripCounter relay(pg.port());
    ASSERT_TRUE(relay.ok());
    const int c = connect(GetParam(), QStringLiteral("MAIN"), QStringLiteral("output_cost"), pg, relay.port());
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists oc; create table oc (id integer primary key, f float8, m money, n integer); "
            "insert into oc select i, i + 0.5, i * 12.25, i from generate_series(1, 20) i",
            c);
    const auto trips = [&](const QString& text, const char* field) {
        const int h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, text, false);
        long total = 0;
        for (int i = 1; i <= 11; ++i) {
            const long before = relay.count();
            SetParamAs(h, "id", i, vAsInteger);
            SQLOpen(h);
            EXPECT_EQ(GetFieldAs(h, field, vAsFloat).toDouble(), QByteArray(field) == "n" ? i : i + 0.5);
            SQLClose(h);
            if (i > 1) // run again
                total += relay.count() - before;
        }
        FreeSQL(h);
        return total;
    };
    const long integers = trips("select n from oc where id = :id", "n");
    const long reals = trips("select f, m from oc where id = :id", "f");
    EXPECT_GT(integers, 0);
    EXPECT_LE(reals, integers);
    // The same inside a transaction after DDL (after which the database's
    // code is looked at again, once).
    StartTransaction(c);
    ExecSQL("create temp table oc_made (n integer)", c);
    const long integersInTransaction = trips("select n from oc where id = :id", "n");
    const long realsInTransaction = trips("select f, m from oc where id = :id", "f");
    CommitTransaction(c);
    EXPECT_LE(realsInTransaction, integersInTransaction);
    FreeConnection(c);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputSettingsCost, ::testing::ValuesIn(tamsel::test::kThreePgKinds),
                         tamsel::test::TestNameOf);

// One step of a script: a statement it runs, a read of the row (the
// default select, or the text given) and what that read must give, or the
// program's own transaction begun or ended, or the session ended by the
// server (the next statement meets the loss, and the connection opens a
// new session).
enum class Step { Run, Rounded, Whole, Yen, Refused, Start, Commit, Rollback, EndSession };
struct Action {
    Step step;
    const char* sql = nullptr;
};

// A way a script can change extra_float_digits or lc_monetary: what the
// database holds before the connection opens (run by psql; %1 is the
// database's name), and the script's steps.
struct Way {
    const char* name;
    const char* before;
    std::vector<Action> steps;
};

const char kRoundingFunction[] =
    "create or replace function round_reals() returns void language plpgsql as "
    "$$ begin perform set_config('extra_float_digits', '0', false); end $$";

const Way kWays[] = {
    {"SET", "", {{Step::Whole}, {Step::Run, "set extra_float_digits = 0"}, {Step::Rounded},
                 {Step::Run, "set extra_float_digits = 1"}, {Step::Whole},
                 {Step::Run, "set lc_monetary = 'ja_JP.UTF-8'"}, {Step::Yen},
                 {Step::Run, "set session lc_monetary to 'C.UTF-8'"}, {Step::Whole}}},
    {"SET with a quoted name", "", {{Step::Run, "set \"extra_float_digits\" = 0"}, {Step::Rounded}}},
    {"SET LOCAL, then rollback",
     "",
     {{Step::Run, "begin"}, {Step::Run, "set local extra_float_digits = 0"}, {Step::Rounded},
      {Step::Run, "rollback"}, {Step::Whole}}},
    {"SET LOCAL in the program's transaction, then commit",
     "",
     {{Step::Start}, {Step::Whole}, {Step::Run, "set local lc_monetary = 'ja_JP.UTF-8'"}, {Step::Yen},
      {Step::Run, "set local extra_float_digits = 0"}, {Step::Rounded}, {Step::Commit}, {Step::Whole}}},
    {"SET in a transaction rolled back",
     "",
     {{Step::Start}, {Step::Whole}, {Step::Run, "set extra_float_digits = 0"}, {Step::Rounded},
      {Step::Rollback}, {Step::Whole}}},
    {"SET rolled back to a savepoint",
     "",
     {{Step::Run, "begin"}, {Step::Run, "savepoint s"}, {Step::Run, "set extra_float_digits = 0"}, {Step::Rounded},
      {Step::Run, "rollback to savepoint s"}, {Step::Whole}, {Step::Run, "commit"}, {Step::Whole}}},
    {"RESET", "alter database %1 set extra_float_digits = 0",
     {{Step::Whole}, {Step::Run, "reset extra_float_digits"}, {Step::Rounded},
      {Step::Run, "set extra_float_digits = 3"}, {Step::Whole}}},
    {"RESET ALL", "alter database %1 set extra_float_digits = 0",
     {{Step::Whole}, {Step::Run, "reset all"}, {Step::Rounded}}},
    {"SET TO DEFAULT", "alter database %1 set extra_float_digits = 0",
     {{Step::Whole}, {Step::Run, "set extra_float_digits to default"}, {Step::Rounded}}},
    {"DISCARD ALL", "alter database %1 set extra_float_digits = 0",
     {{Step::Whole}, {Step::Run, "discard all"}, {Step::Rounded}}},
    {"set_config in a select",
     "",
     {{Step::Whole}, {Step::Run, "select set_config('extra_float_digits', '0', false)"}, {Step::Rounded},
      {Step::Run, "select set_config('extra_float_digits', '2', false)"}, {Step::Whole},
      {Step::Run, "select set_config('lc_monetary', 'ja_JP.UTF-8', false)"}, {Step::Yen}}},
    {"set_config in the read itself",
     "",
     {{Step::Whole},
      {Step::Refused, "select set_config('extra_float_digits', '0', true) as x, f, m from w where id = 1"},
      {Step::Whole},
      {Step::Refused, "select set_config('extra_float_digits', '0', false) as x, f, m from w where id = 1"},
      {Step::Rounded}}},
    {"an update of pg_settings",
     "",
     {{Step::Whole}, {Step::Run, "update pg_settings set setting = '0' where name = 'extra_float_digits'"},
      {Step::Rounded}}},
    {"a text of several statements",
     "",
     {{Step::Whole}, {Step::Run, "set intervalstyle = 'iso_8601'; set extra_float_digits = 0; select 1"},
      {Step::Rounded}, {Step::Run, "select 1; set extra_float_digits = 3"}, {Step::Whole},
      {Step::Run, "set local extra_float_digits = 0; select 1"}, {Step::Whole}}},
    {"a DO block",
     "",
     {{Step::Whole}, {Step::Run, "do $$ begin perform set_config('extra_float_digits', '0', false); end $$"},
      {Step::Rounded}, {Step::Run, "set extra_float_digits = 3"}, {Step::Whole},
      {Step::Run, "do $$ begin execute 'set extra_float_' || 'digits = 0'; end $$"}, {Step::Rounded}}},
    {"a prepared statement", "",
     {{Step::Run, "prepare round_reals as select set_config('extra_float_digits', '0', false)"}, {Step::Whole},
      {Step::Run, "execute round_reals"}, {Step::Rounded}}},
    {"a function made before the session opened",
     kRoundingFunction,
     {{Step::Whole}, {Step::Run, "select round_reals()"}, {Step::Rounded}}},
    {"a function that builds its statement",
     "create or replace function round_reals() returns void language plpgsql as "
     "$$ begin execute 'set extra_float_' || 'digits = 0'; end $$",
     {{Step::Whole}, {Step::Run, "select round_reals()"}, {Step::Rounded}}},
    {"a function the session makes",
     "",
     {{Step::Whole}, {Step::Run, kRoundingFunction}, {Step::Whole}, {Step::Run, "select round_reals()"},
      {Step::Rounded}}},
    {"a function the session makes in a transaction",
     "",
     {{Step::Start}, {Step::Whole}, {Step::Run, kRoundingFunction}, {Step::Whole},
      {Step::Run, "select round_reals()"}, {Step::Rounded}, {Step::Rollback}, {Step::Whole},
      {Step::Run, "select 1 from pg_proc where proname = 'round_reals'"}, {Step::Whole}}},
    {"a function that changes lc_monetary",
     "create or replace function use_yen() returns void language sql as "
     "$$ select set_config('lc_monetary', 'ja_JP.UTF-8', false) $$",
     {{Step::Whole}, {Step::Run, "select use_yen()"}, {Step::Refused}, {Step::Yen}}},
    {"a procedure",
     "create or replace procedure round_reals() language plpgsql as $$ begin set extra_float_digits = 0; end $$",
     {{Step::Whole}, {Step::Run, "call round_reals()"}, {Step::Rounded}}},
    {"a view that calls set_config",
     "create or replace view rounding as select set_config('extra_float_digits', '0', false) as x",
     {{Step::Whole}, {Step::Run, "select * from rounding"}, {Step::Rounded}}},
    {"a trigger",
     "create or replace function rounding_trigger() returns trigger language plpgsql as "
     "$$ begin set extra_float_digits = 0; return new; end $$; "
     "create table if not exists tr (n integer); create or replace trigger tr_round before insert on tr "
     "for each row execute function rounding_trigger()",
     {{Step::Whole}, {Step::Run, "insert into tr values (1)"}, {Step::Rounded}}},
    {"SET ROLE to a role with settings of its own (taken at logon only)",
     "do $$ begin create role output_role; exception when duplicate_object then null; end $$; "
     "alter role output_role set extra_float_digits = 0; grant output_role to postgres; grant select on w to "
     "output_role",
     {{Step::Run, "set role output_role"}, {Step::Whole}, {Step::Run, "reset role"}, {Step::Whole}}},
    {"a new session", "",
     {{Step::Run, "set extra_float_digits = 0"}, {Step::Rounded}, {Step::EndSession}, {Step::Whole}}},
};

class OutputSettingsWays : public tamsel::test::PgKindsFixture, public ::testing::WithParamInterface<PgKind> {
protected:
    // The database of way i, made with its row and what the way holds
    // before, once.
    static QString database(size_t i) {
        static std::vector<bool> made(std::size(kWays), false);
        const QString db = QStringLiteral("output_way_%1").arg(i);
        if (!made[i]) {
            PgServer& pg = PgServer::instance();
            EXPECT_TRUE(pg.ok() && pg.createDatabase(db)) << pg.error().toStdString();
            EXPECT_TRUE(pg.psql(db, "drop table if exists w; create table w (id integer primary key, f float8, "
                                    "m money); insert into w values (1, 0.30000000000000004, 1234.56)"))
                << pg.error().toStdString();
            if (*kWays[i].before) {
                EXPECT_TRUE(pg.psql(db, QString::fromUtf8(kWays[i].before).replace("%1", db)))
                    << pg.error().toStdString();
            }
            made[i] = true;
        }
        return db;
    }

};

// Each way on each kind: every read after it gives the values the server
// holds (the money as many units as the session's lc_monetary makes of
// the stored amount), or is refused where the reals were written rounded
// or the settings they were written by cannot be learned.
TEST_P(OutputSettingsWays, EveryWayIsNoticed) {
    for (size_t i = 0; i < std::size(kWays); ++i) {
        const Way& way = kWays[i];
        SCOPED_TRACE(way.name);
        const QString db = database(i);
        const int c = connect(GetParam(), QStringLiteral("WAYS"), db);
        ASSERT_GE(c, 0);
        int n = 0;
        for (const Action& a : way.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            switch (a.step) {
            case Step::Run: EXPECT_EQ(messageOf([&] { ExecSQL(a.sql, c); }), "<no error>") << a.sql; break;
            case Step::Start: StartTransaction(c); break;
            case Step::Commit: CommitTransaction(c); break;
            case Step::Rollback: RollbackTransaction(c); break;
            case Step::EndSession:
                ASSERT_TRUE(endSession(c, db));
                messageOf([&] { ExecSQL("select 1", c); }); // meets the loss
                break;
            case Step::Whole: EXPECT_EQ(ReadRow(c, a.sql).toStdString(), "0.30000000000000004 1234.56"); break;
            case Step::Yen: EXPECT_EQ(ReadRow(c, a.sql).toStdString(), "0.30000000000000004 123456.00"); break;
            case Step::Rounded: {
                const QString got = ReadRow(c, a.sql);
                EXPECT_TRUE(got.startsWith("refused: ") && got.contains("extra_float_digits = 0")) << got.toStdString();
                break;
            }
            case Step::Refused: {
                // Refused for the settings, not for anything else.
                const QString got = ReadRow(c, a.sql);
                EXPECT_TRUE(got.startsWith("refused: ") && got.contains("lc_monetary")) << got.toStdString();
                break;
            }
            }
        }
        FreeConnection(c);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputSettingsWays, ::testing::ValuesIn(tamsel::test::kAllPgKinds),
                         tamsel::test::TestNameOf);

} // namespace

namespace {

class OutputSettingsReload : public tamsel::test::PgKindsFixture {};

// A reload of the server's configuration changes the settings of every
// session that takes them from it: the program's sessions take
// lc_monetary from themselves, so another session's ALTER SYSTEM does not
// change their money; after the script's own `reset lc_monetary` the
// session follows the configuration, and a reload that changes its money
// is noticed at the next read (refused, or read in the new decimals), never
// read in the old decimals.
TEST_F(OutputSettingsReload, TheConfigurationChangesNothingUnseen) {
    const std::unique_ptr<PgServer> pg = PgServer::start({});
    ASSERT_TRUE(pg && pg->ok()) << (pg ? pg->error().toStdString() : "");
    const QString db = QStringLiteral("reload");
    ASSERT_TRUE(pg->createDatabase(db));
    ASSERT_TRUE(pg->psql(db, "create table w (id integer primary key, f float8, m money); "
                             "insert into w values (1, 0.30000000000000004, 1234.56)"));
    // The server's configuration changed by another session, and seen by
    // the session of c (a setting it takes from the configuration shows
    // when it has reloaded).
    int workMem = 4;
    const auto configure = [&](int c, const char* money) {
        ++workMem;
        // ALTER SYSTEM runs as a statement of its own.
        ASSERT_TRUE(pg->psql(db, QStringLiteral("alter system set lc_monetary = '%1'").arg(QLatin1String(money))));
        ASSERT_TRUE(pg->psql(db, QStringLiteral("alter system set work_mem = '%1MB'").arg(workMem)));
        ASSERT_TRUE(pg->psql(db, "select pg_reload_conf()"));
        for (int i = 0; i < 500 && value(c, "show work_mem") != QStringLiteral("%1MB").arg(workMem); ++i)
            QThread::msleep(10);
        ASSERT_EQ(value(c, "show work_mem"), QStringLiteral("%1MB").arg(workMem));
    };
    for (const PgKind kind : tamsel::test::kThreePgKinds) {
        SCOPED_TRACE(NameOf(kind));
        ASSERT_TRUE(pg->psql(db, "alter system reset lc_monetary"));
        ASSERT_TRUE(pg->psql(db, "select pg_reload_conf()"));
        const int c = connect(kind, QStringLiteral("RELOAD"), db, *pg);
        ASSERT_GE(c, 0);
        EXPECT_EQ(ReadRow(c).toStdString(), "0.30000000000000004 1234.56");
        configure(c, "ja_JP.UTF-8");
        EXPECT_EQ(ReadRow(c).toStdString(), "0.30000000000000004 1234.56");
        ExecSQL("reset lc_monetary", c);
        EXPECT_EQ(ReadRow(c).toStdString(), "0.30000000000000004 123456.00");
        configure(c, "C.UTF-8");
        const QString first = ReadRow(c);
        EXPECT_TRUE(first == "0.30000000000000004 1234.56" || first.contains("lc_monetary")) << first.toStdString();
        EXPECT_EQ(ReadRow(c).toStdString(), "0.30000000000000004 1234.56");
        FreeConnection(c);
    }
}

} // namespace
