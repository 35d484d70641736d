// What a script reads and copies after it changed how its PostgreSQL session
// writes values out (DateStyle, IntervalStyle, extra_float_digits,
// bytea_output, TimeZone, lc_monetary), however it changed them (SET, SET
// LOCAL, set_config, a function, several statements in one text, RESET
// ALL, DISCARD ALL on a server whose defaults differ), on every kind of
// connection: every value of every column type reads as in a session the
// script left alone, through a query, a table and a procedure's rows and
// out values, and its copies (CopyFields, GetField to SetField) and the
// changes written back by the old values of every column store what the
// source holds; or the read is refused with the reason. Never another
// value.
#include "pgkindsfixture.h"
#include "data/sqlobjectcopy.h"
#include "data/sqlobjectnav.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <memory>

using namespace tamsel::data;
using namespace tamsel::test;

namespace {

// Every column type a script reads, and rows of values each setting writes
// otherwise than the program's session does: reals a rounding changes,
// dates, time stamps in the hour a clock skips, intervals of mixed and of
// all-negative fields, bytes of every kind, money with decimals, Null.
const char* const kOutputColumns[][2] = {
    {"i2", "smallint"}, {"i4", "integer"},   {"i8", "bigint"},       {"f4", "real"},     {"f8", "double precision"},
    {"n", "numeric"},   {"m", "money"},      {"b", "boolean"},       {"t", "text"},      {"bc", "char(4)"},
    {"by", "bytea"},    {"d", "date"},       {"tm", "time"},         {"ttz", "timetz"},  {"ts", "timestamp"},
    {"tz", "timestamptz"}, {"iv", "interval"}, {"u", "uuid"},       {"j", "json"},      {"pt", "point"},
    {"fa", "float8[]"}, {"da", "date[]"}};
const char kOutputRows[] =
    "insert into s values "
    "(1, -32768, 2147483647, 9007199254740993, 3.1415927, 0.30000000000000004, 12345678901234567890.0123456789, "
    "1234.56, true, 'жук ''x''', 'ab', '\\x00415c80ff0d', '2024-03-31', '13:14:15.123', '13:14:15+03', "
    "'2024-03-31 02:30:00.5', '2024-03-31 03:30:00+02', '-1 days -02:03:04.5', "
    "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '{\"a\": 0.30000000000000004}', '(0.30000000000000004,1)', "
    "'{0.1,0.30000000000000004}', '{2024-03-31}'),"
    "(2, 7, -1, -9007199254740993, -1.1754944e-38, 0.1, 1.5, -0.05, false, '', 'x', '\\x', '0044-03-15 BC', "
    "'23:59:59.999', '00:00:00-12', 'infinity', '1850-06-01 12:00:00.789+00:53:28', "
    "'1 year -2 mons +3 days -04:05:06.000001', '00000000-0000-0000-0000-000000000000', '[]', '(-1e-300,2)', "
    "'{}', '{}'),"
    "(3, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
    "null, null, null, null, null)";

QString outputColumnList() {
    QStringList out{"id integer"};
    for (const auto& c : kOutputColumns)
        out << QStringLiteral("%1 %2").arg(c[0], c[1]);
    return out.join(", ");
}

// How a script changed its session, and what reading must give then.
struct ScriptSetting {
    const char* name;
    QStringList statements; // run by ExecSQL before the reads
    bool read;              // the values read as the source holds them (else every read is refused)
    QString query = QStringLiteral("select * from s order by id");
    QString then = {};      // run after the reads; the values read again as they are
    bool oddServer = false; // on the server whose defaults write values otherwise
    // The money the source holds is another number in the session's
    // lc_monetary: the values a session alone reads after this statement.
    QString holds = {};
    // Set where nothing tells the program of the change before the first
    // read: that read is refused, the next ones read.
    bool firstRefused = false;
};

const ScriptSetting kScriptSettings[] = {
    {"none", {}, true},
    {"DateStyle German", {"set datestyle = 'German'"}, false},
    {"DateStyle SQL, DMY", {"set datestyle = 'SQL, DMY'"}, false},
    {"DateStyle Postgres, MDY", {"set datestyle = 'Postgres, MDY'"}, false},
    {"DateStyle by set_config", {"select set_config('DateStyle', 'German', false)"}, false},
    {"DateStyle ISO, DMY", {"set datestyle = 'ISO, DMY'"}, true},
    {"IntervalStyle sql_standard", {"set intervalstyle = 'sql_standard'"}, true},
    {"IntervalStyle iso_8601", {"set intervalstyle = 'iso_8601'"}, true},
    {"IntervalStyle postgres_verbose", {"set intervalstyle = 'postgres_verbose'"}, true},
    {"extra_float_digits -15", {"set extra_float_digits = -15"}, false},
    {"extra_float_digits 1", {"set extra_float_digits = 1"}, true},
    {"extra_float_digits by a function", {"select set_by_function('extra_float_digits', '0')"}, false},
    {"extra_float_digits in a text of several statements",
     {"set intervalstyle = 'iso_8601'; set extra_float_digits = 0; select 1"},
     false},
    {"extra_float_digits reset after the rows",
     {"set extra_float_digits = 0"},
     false,
     "select * from s order by id; reset extra_float_digits",
     "select 1"},
    {"SET LOCAL, then commit",
     {"begin", "set local extra_float_digits = 0", "set local datestyle = 'German'"},
     false,
     "select * from s order by id",
     "commit"},
    {"bytea_output escape", {"set bytea_output = 'escape'"}, true},
    {"TimeZone America/St_Johns", {"set timezone = 'America/St_Johns'"}, true},
    {"TimeZone by a function", {"select set_by_function('TimeZone', 'Asia/Kathmandu')"}, true},
    {"lc_monetary ja_JP in a text of several statements",
     {"set lc_monetary = 'ja_JP.UTF-8'; select 1"},
     true,
     "select * from s order by id",
     "",
     false,
     "set lc_monetary = 'ja_JP.UTF-8'"},
    {"lc_monetary ja_JP by a function",
     {"select use_yen()"},
     true,
     "select * from s order by id",
     "",
     false,
     "set lc_monetary = 'ja_JP.UTF-8'",
     true},
    {"RESET ALL (server writes otherwise)", {"reset all"}, false, "select * from s order by id", "", true},
    {"DISCARD ALL (server writes otherwise)", {"discard all"}, false, "select * from s order by id", "", true},
    {"RESET ALL, then reals and dates set (server writes otherwise)",
     {"reset all; set extra_float_digits = 3; set datestyle = 'ISO'"},
     true,
     "select * from s order by id",
     "",
     true},
};

// A value as GetField gives it: its type and value.
std::string describedValue(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return "Null";
    QString text;
    switch (v.typeId()) {
    case QMetaType::QByteArray: text = QString::fromLatin1(v.toByteArray().toHex()); break;
    case QMetaType::QDateTime: text = v.toDateTime().toString(Qt::ISODateWithMs); break;
    default: text = v.toString(); break;
    }
    return std::string(v.typeName()) + ":" + text.toStdString();
}

// Every row of an open SQL object, each field as GetField and as
// GetFieldAsString give it, in the order of the field "id".
std::vector<std::string> describedRows(int h) {
    std::vector<std::string> rows;
    for (SQLFirst(h); !SQLEof(h); SQLNext(h)) {
        std::string row;
        for (int f = 0; f < SQLFieldCount(h); ++f) {
            // A value a script's number cannot hold refuses GetField.
            QVariant v;
            const QString refusal = messageOf([&] { v = GetFieldByNumberAs(h, f, vAsVariant); });
            row += (refusal == "<no error>" ? describedValue(v) : refusal.toStdString()) + " '" +
                   GetFieldByNumberAs(h, f, vAsString).toString().toStdString() + "' | ";
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// What reading gives: the rows, or the message of the refusal.
struct SettingReading {
    std::vector<std::string> rows;
    QString refusal;
};

class SessionOutput : public PgKindsFixture {
protected:
    // The server of a setting, its database's tables and routines made on
    // first use: the shared one, or one whose defaults write values
    // otherwise than the program's sessions do.
    PgServer& server(const ScriptSetting& s) {
        static std::unique_ptr<PgServer> odd;
        if (s.oddServer && !odd)
            odd = PgServer::start({"extra_float_digits=0", "bytea_output='escape'", "IntervalStyle='iso_8601'",
                                   "DateStyle='SQL, DMY'", "TimeZone='Asia/Tokyo'"});
        static bool made[2] = {false, false};
        PgServer& pg = s.oddServer ? *odd : PgServer::instance();
        if (!made[s.oddServer]) {
            EXPECT_TRUE(pg.ok()) << pg.error().toStdString();
            EXPECT_TRUE(pg.createDatabase(kDb));
            made[s.oddServer] = pg.psql(
                kDb, QStringLiteral("drop table if exists s, c, c2, k cascade;"
                                    "create table s (%1, primary key (id)); %2;"
                                    "create table c (like s including all); create table c2 (like s including all);"
                                    "create table k (like s);"
                                    "create or replace function set_by_function(name text, value text) returns void "
                                    "language plpgsql as $$ begin perform set_config(name, value, false); end $$;"
                                    "create or replace function use_yen() returns void language plpgsql as "
                                    "$$ begin perform set_config('lc_monetary', 'ja_JP.UTF-8', false); end $$;"
                                    "create or replace function rows_of_s() returns setof s language sql as "
                                    "$$ select * from s order by id $$;"
                                    "create or replace function one_of_s(out f8 float8, out d date, out iv interval, "
                                    "out m money, out ts timestamp) language sql as "
                                    "$$ select f8, d, iv, m, ts from s where id = 1 $$")
                         .arg(outputColumnList(), QString::fromUtf8(kOutputRows)));
            EXPECT_TRUE(made[s.oddServer]) << pg.error().toStdString();
        }
        return pg;
    }

    void TearDown() override {
        for (const char* name : {"session_output_admin", "session_output_admin_odd"})
            QSqlDatabase::removeDatabase(name);
        PgKindsFixture::TearDown();
    }

    // A session of the test's own on the setting's server, for making and
    // comparing tables.
    QSqlDatabase adminOf(const ScriptSetting& s) {
        const QString name = s.oddServer ? "session_output_admin_odd" : "session_output_admin";
        if (QSqlDatabase::contains(name))
            return QSqlDatabase::database(name);
        QSqlDatabase db = server(s).addConnection(name, kDb);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }

    // Every read of the rows: a table, a procedure's rows and its out
    // values (these two not through ODBC, which calls no procedures), a
    // query.
    std::vector<SettingReading> readAll(int c, PgKind kind, const QString& query) {
        std::vector<SettingReading> out;
        const auto read = [&](int h, bool open) {
            SettingReading r;
            r.refusal = messageOf([&] {
                if (open) {
                    SQLOpen(h);
                    r.rows = describedRows(h);
                } else {
                    SQLExecute(h);
                    std::string row;
                    for (const char* p : {"f8", "d", "iv", "m", "ts"})
                        row += describedValue(GetParamAs(h, p, vAsVariant)) + " | ";
                    r.rows = {row};
                }
            });
            if (r.refusal == "<no error>")
                r.refusal.clear();
            FreeSQL(h);
            out.push_back(r);
        };
        int h = CreateSQL(c, oADOTable, QString(), false);
        SetSQLText(h, "s", false);
        read(h, true);
        if (kind != PgKind::Odbc) {
            h = CreateSQL(c, oSQLDataSet, QString(), false);
            SetSQLTextType(h, ctStoredProc);
            SetSQLText(h, "rows_of_s", false);
            read(h, true);
            h = CreateSQL(c, oBDEStoredProc, QString(), false);
            SetSQLText(h, "one_of_s", false);
            read(h, false);
        }
        // Last: its text may change the settings after its rows.
        h = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(h, query, false);
        read(h, true);
        return out;
    }

    // The rows copied into c (CopyFields) and c2 (GetField to SetField),
    // and every row of k changed by its old values (k has no key); the
    // columns whose values differ from the source's, as the server
    // compares them, or the failure.
    QString copyAndWriteBack(int c, PgKind kind, const ScriptSetting& setting) {
        QSqlQuery admin(adminOf(setting));
        EXPECT_TRUE(admin.exec("truncate c, c2, k; insert into k select * from s"))
            << admin.lastError().text().toStdString();
        // dbExpress edits through a client dataset, which keeps its changes
        // until they are applied.
        const int editable = kind == PgKind::DbExpress ? oSQLClientDataSet : oUniQuery;
        const QString failure = messageOf([&] {
            const int src = CreateSQL(c, editable, QString(), false);
            SetSQLText(src, setting.query, false);
            SQLOpen(src);
            for (const char* target : {"c", "c2"}) {
                const int dst = CreateSQL(c, editable, QString(), false);
                SetSQLText(dst, QStringLiteral("select * from ") + target, false);
                SQLOpen(dst);
                for (SQLFirst(src); !SQLEof(src); SQLNext(src)) {
                    SQLAppend(dst);
                    if (QLatin1String(target) == QLatin1String("c"))
                        CopyFields(src, dst, "");
                    else
                        for (int f = 0; f < SQLFieldCount(src); ++f) {
                            // A value a script's number or date cannot hold
                            // goes as its text.
                            QVariant v;
                            if (messageOf([&] { v = GetFieldByNumberAs(src, f, vAsVariant); }) == "<no error>")
                                SetFieldByNumberAs(dst, f, v, vAsVariant);
                            else
                                SetFieldByNumberAs(dst, f, GetFieldByNumberAs(src, f, vAsString), vAsString);
                        }
                    SQLPost(dst);
                }
                if (kind == PgKind::DbExpress)
                    SQLApplyUpdates(dst);
                FreeSQL(dst);
            }
            FreeSQL(src);
            const int k = CreateSQL(c, editable, QString(), false);
            SetSQLText(k, "select * from k", false);
            SQLOpen(k);
            for (SQLFirst(k); !SQLEof(k); SQLNext(k)) {
                SQLEdit(k);
                SetFieldAs(k, "t", QStringLiteral("edited"), vAsString);
                SQLPost(k);
            }
            if (kind == PgKind::DbExpress)
                SQLApplyUpdates(k);
            FreeSQL(k);
        });
        if (failure != "<no error>")
            return failure;
        QStringList checks;
        for (const char* table : {"c", "c2", "k"})
            for (const auto& col : kOutputColumns)
                if (!(QLatin1String(table) == QLatin1String("k") && QLatin1String(col[0]) == QLatin1String("t")))
                    checks << QStringLiteral("case when (s.%2)::text is distinct from (%1.%2)::text then '%1.%2 ' "
                                             "|| s.id end")
                                  .arg(table, col[0]);
        // Compared in a session of the program's settings.
        EXPECT_TRUE(admin.exec("set extra_float_digits = 3; set datestyle = 'ISO'; set intervalstyle = 'postgres'"));
        EXPECT_TRUE(admin.exec(
            QStringLiteral("select concat_ws(' ', (select string_agg(concat_ws(' ', %1), ' ') from s join c using "
                           "(id) join c2 using (id) join k using (id)), (select count(*) from s) || ' ' || (select "
                           "count(*) from c) || ' ' || (select count(*) from c2) || ' ' || (select count(*) from k "
                           "where t = 'edited'))")
                .arg(checks.join(", "))))
            << admin.lastError().text().toStdString();
        const QString out = admin.next() ? admin.value(0).toString() : admin.lastError().text();
        return out.trimmed();
    }

    static constexpr const char* kDb = "session_output";
};

// Read, copied and written back after each setting on each kind: as the
// source holds it, or refused, every time as the setting's row says.
TEST_F(SessionOutput, EveryColumnTypeReadsAsTheSourceOrIsRefused) {
    for (const PgKind kind : {PgKind::OwnDriver, PgKind::DbExpress, PgKind::Odbc}) {
        // The values a session the script left alone reads, on each server.
        std::vector<SettingReading> alone[2];
        for (const bool oddServer : {false, true}) {
            ScriptSetting on{"alone", {}, true};
            on.oddServer = oddServer;
            const int c = connect(kind, "alone", kDb, server(on));
            ASSERT_GE(c, 0);
            alone[oddServer] = readAll(c, kind, "select * from s order by id");
            for (const SettingReading& r : alone[oddServer])
                ASSERT_TRUE(r.refusal.isEmpty()) << NameOf(kind) << ": " << r.refusal.toStdString();
            FreeConnection(c);
        }
            ASSERT_EQ(alone[0].back().rows.size(), 3u);
        for (const ScriptSetting& setting : kScriptSettings) {
            SCOPED_TRACE(std::string(NameOf(kind)) + ", " + setting.name);
            const int c = connect(kind, "script", kDb, server(setting));
            ASSERT_GE(c, 0);
            for (const QString& statement : setting.statements)
                ExecSQL(statement, c);
            const std::vector<SettingReading> reads = readAll(c, kind, setting.query);
            std::vector<SettingReading> expected = alone[setting.oddServer];
            if (!setting.holds.isEmpty()) {
                const int a = connect(kind, "alone", kDb, server(setting));
                ExecSQL(setting.holds, a);
                expected = readAll(a, kind, "select * from s order by id");
                FreeConnection(a);
            }
            for (size_t r = 0; r < reads.size(); ++r) {
                SCOPED_TRACE("read " + std::to_string(r));
                if (r == 0 && setting.firstRefused) {
                    EXPECT_FALSE(reads[r].refusal.isEmpty());
                } else if (setting.read) {
                    EXPECT_TRUE(reads[r].refusal.isEmpty()) << reads[r].refusal.toStdString();
                    EXPECT_EQ(reads[r].rows, expected[r].rows);
                } else {
                    EXPECT_FALSE(reads[r].refusal.isEmpty()) << (reads[r].rows.empty() ? "" : reads[r].rows[0]);
                }
            }
            if (setting.read) {
                EXPECT_EQ(copyAndWriteBack(c, kind, setting).toStdString(), "3 3 3 3");
            }
            if (!setting.then.isEmpty()) {
                ExecSQL(setting.then, c);
                const std::vector<SettingReading> again = readAll(c, kind, "select * from s order by id");
                for (size_t r = 0; r < again.size(); ++r) {
                    EXPECT_TRUE(again[r].refusal.isEmpty()) << r << ": " << again[r].refusal.toStdString();
                    EXPECT_EQ(again[r].rows, expected[r].rows) << r;
                }
            }
            FreeConnection(c);
        }
    }
}

} // namespace

namespace {

// The script's own `set extra_float_digits = 0` on each kind (and through
// ODBC with cursors and with the whole transaction rolled back after an
// error): a result with
// reals is refused with the reason (0.30000000000000004 is never read as
// 0.3), an inserted row whose reals the server gives back is refused and
// not kept where the program reads them back, and once the script sets the
// digits back the same SQL objects read and copy every digit.
TEST_F(SessionOutput, RealsTheSessionRoundsAreRefused) {
    constexpr double kReal = 0.1 + 0.2;
    for (const PgKind kind : {PgKind::OwnDriver, PgKind::DbExpress, PgKind::Odbc, PgKind::OdbcWholeRollback,
                              PgKind::OdbcDeclareFetch}) {
        SCOPED_TRACE(NameOf(kind));
        const ScriptSetting shared{"shared server", {}, true};
        const int c = connect(kind, "script", kDb, server(shared));
        ASSERT_GE(c, 0);
        QSqlQuery admin(adminOf(shared));
        ASSERT_TRUE(admin.exec("drop table if exists r; create table r (id integer primary key, f float8); "
                               "insert into r values (1, 0.30000000000000004)"));
        const int editable = kind == PgKind::DbExpress ? oSQLClientDataSet : oUniQuery;
        const int q = CreateSQL(c, editable, QString(), false);
        SetSQLText(q, "select * from r order by id", false);

        ExecSQL("set extra_float_digits = 0", c);
        const QString refusal = messageOf([&] { SQLOpen(q); });
        EXPECT_TRUE(refusal.contains("extra_float_digits = 0")) << refusal.toStdString();
        // Rounded to as many digits as such a session writes at most.
        for (const char* third : {"select 1::float8 / 3 as f", "select 1::float4 / 3 as f"}) {
            const int t = CreateSQL(c, oUniQuery, QString(), false);
            SetSQLText(t, third, false);
            EXPECT_TRUE(messageOf([&] { SQLOpen(t); }).contains("extra_float_digits = 0")) << third;
            FreeSQL(t);
        }
        // A row written: where the server's row is read back (own driver,
        // dbExpress), the insert is refused and undone; through ODBC it is
        // stored as given.
        const int w = CreateSQL(c, editable, QString(), false);
        SetSQLText(w, "select * from r where id < 0", false);
        SQLOpen(w); // no rows, no reals
        SQLAppend(w);
        SetFieldAs(w, "id", 2, vAsInteger);
        SetFieldAs(w, "f", kReal, vAsFloat);
        const QString posted = messageOf([&] {
            SQLPost(w);
            if (kind == PgKind::DbExpress)
                SQLApplyUpdates(w);
        });
        ASSERT_TRUE(admin.exec("select coalesce(string_agg(f::text, ','), 'none') from r where id = 2") &&
                    admin.next());
        if (kind != PgKind::OwnDriver && kind != PgKind::DbExpress) {
            EXPECT_EQ(posted, "<no error>");
            EXPECT_EQ(admin.value(0).toString(), "0.30000000000000004");
        } else {
            EXPECT_TRUE(posted.contains("extra_float_digits = 0")) << posted.toStdString();
            EXPECT_EQ(admin.value(0).toString(), "none");
        }
        FreeSQL(w);

        ExecSQL("reset extra_float_digits", c);
        SQLOpen(q);
        EXPECT_EQ(GetFieldAs(q, "f", vAsFloat).toDouble(), kReal);
        SQLEdit(q);
        SetFieldAs(q, "f", GetFieldAs(q, "f", vAsVariant), vAsVariant);
        SetFieldAs(q, "id", 3, vAsInteger);
        SQLPost(q);
        if (kind == PgKind::DbExpress)
            SQLApplyUpdates(q);
        ASSERT_TRUE(admin.exec("select string_agg(f::text, ',') from r where id = 3") && admin.next());
        EXPECT_EQ(admin.value(0).toString(), "0.30000000000000004");
        FreeSQL(q);
        FreeConnection(c);
    }
}

} // namespace
