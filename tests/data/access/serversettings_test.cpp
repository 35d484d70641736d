// Values written and read through the Oracle layer's PostgreSQL sessions on
// servers whose own settings differ from the defaults, with the machine's
// zone as it is and with other zones: date-times keep their local time and
// their point in time (parameters, written-back fields and the keys that
// find their rows, procedure values, macro texts), reals keep every digit,
// money reads as numbers, intervals read the same on every server.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"

#include <QDateTime>
#include <cstdlib>
#include <ctime>
#include <memory>

using namespace tamsel::data;
using tamsel::test::AccessFixture;
using tamsel::test::PgServer;

namespace {

// The process's zone (TZ) for the life of the object: "" leaves it as the
// machine has it.
class ZoneOfProcess {
public:
    explicit ZoneOfProcess(const char* zone) {
        const char* was = std::getenv("TZ");
        had_ = was != nullptr;
        if (had_) was_ = was;
        if (*zone) setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneOfProcess() {
        if (had_)
            setenv("TZ", was_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string was_;
};

// A server in Tokyo; the zones the machine takes in turn: its own, one half
// an hour off the hour, and one with summer time whose old local mean time
// has seconds.
PgServer& tokyoServer() {
    static const std::unique_ptr<PgServer> server =
        PgServer::start({QStringLiteral("timezone='Asia/Tokyo'")});
    return *server;
}
const char* const kMachineZones[] = {"", "Asia/Kolkata", "Europe/Berlin"};

// Late in the evening of a winter and of a summer day (a date shifted by
// hours changes), and a time of the old local mean times, whose offsets
// from UTC have seconds.
constexpr int kLocalTimes = 3;
QDateTime localTimes(int i) {
    switch (i) {
    case 0:
        return QDateTime(QDate(2024, 3, 5), QTime(23, 34, 56, 789));
    case 1:
        return QDateTime(QDate(2024, 7, 15), QTime(23, 34, 56, 789));
    default:
        return QDateTime(QDate(1850, 6, 1), QTime(12, 0, 0, 789));
    }
}

// A date-time or time as text, so that a failure shows it.
std::string shown(const QVariant& v) {
    if (v.typeId() == QMetaType::QTime) return v.toTime().toString("HH:mm:ss.zzz").toStdString();
    return v.toDateTime().toString(Qt::ISODateWithMs).toStdString();
}
std::string shown(const QDateTime& dt) {
    return shown(QVariant(dt));
}
std::string shown(const QTime& t) {
    return shown(QVariant(t));
}

QString psqlValue(PgServer& pg, const QString& db, const QString& sql) {
    QString out;
    return pg.psql(db, sql, &out) ? out.trimmed() : QStringLiteral("<failed: %1>").arg(pg.error());
}

class PgServerZones : public AccessFixture {
protected:
    // A connection made while the machine is in its zone, on a fresh table
    // T (ID key, a column of each date and time type).
    int connectAndCreate(const QString& db) {
        const int c = pgConnection(QStringLiteral("main"), db, {}, tokyoServer());
        if (c >= 0)
            ExecSQL("drop table if exists T; drop table if exists K;"
                    "create table T (ID integer primary key, TS timestamp(3), TZ timestamptz(3), D "
                    "date, "
                    "TM time(3), TT timetz(3))",
                    c);
        return c;
    }
    // What the server holds for row id, read by a session of its own (in
    // Tokyo): the time stamp's text, the point in time in ms, the date and
    // the time of day.
    std::string stored(const QString& db, int id) {
        return psqlValue(tokyoServer(), db,
                         QStringLiteral("select ts::text || '|' || (extract(epoch from tz) * "
                                        "1000)::bigint || '|' || "
                                        "d::text || '|' || tm::text from T where ID = %1")
                             .arg(id))
            .toStdString();
    }
    static std::string expected(const QDateTime& dt) {
        return QStringList{dt.toString("yyyy-MM-dd HH:mm:ss.zzz"),
                           QString::number(dt.toMSecsSinceEpoch()), dt.toString("yyyy-MM-dd"),
                           dt.toString("HH:mm:ss.zzz")}
            .join('|')
            .toStdString();
    }
};

} // namespace

// Date-times given as parameters reach every column type as the machine's
// local time, are read back as they were given, and a field written back
// finds its row by its old date-time values (a table without a key).
TEST_F(PgServerZones, ParametersFieldsAndKeysKeepLocalTimes) {
    for (const char* zone : kMachineZones) {
        ZoneOfProcess machine(zone);
        SCOPED_TRACE(std::string("machine zone ") + (*zone ? zone : "as it is"));
        const int c = connectAndCreate("zones_params");
        ASSERT_GE(c, 0);
        const int ins = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(ins, "insert into T values (:ID, :TS, :TZ, :D, :TM, :TT)", false);
        for (int i = 0; i < kLocalTimes; ++i) {
            const QDateTime dt = localTimes(i);
            SetParamAs(ins, "ID", i, vAsInteger);
            for (const char* p : {"TS", "TZ", "D", "TM", "TT"})
                SetParamAs(ins, p, dt, vAsDateTime);
            SQLExecute(ins);
            EXPECT_EQ(stored("zones_params", i), expected(dt)) << i;
        }

        const int q = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(q, "select * from T order by ID", false);
        SQLOpen(q);
        for (int i = 0; i < kLocalTimes; ++i, SQLNext(q)) {
            const QDateTime dt = localTimes(i);
            EXPECT_EQ(shown(GetFieldAs(q, "TS", vAsDateTime)), shown(dt)) << i;
            EXPECT_EQ(shown(GetFieldAs(q, "TZ", vAsDateTime)), shown(dt)) << i;
            EXPECT_EQ(shown(GetFieldAs(q, "D", vAsDateTime)),
                      shown(QDateTime(dt.date(), QTime(0, 0))))
                << i;
            EXPECT_EQ(shown(GetFieldAs(q, "TM", vAsTime)), shown(dt.time())) << i;
            EXPECT_EQ(shown(GetFieldAs(q, "TT", vAsTime)), shown(dt.time())) << i;
        }

        // Written back by the key, a day later.
        SQLFirst(q);
        const QDateTime later = localTimes(0).addDays(1);
        SQLEdit(q);
        SetFieldAs(q, "TS", later, vAsDateTime);
        SetFieldAs(q, "TZ", later, vAsDateTime);
        SetFieldAs(q, "D", later, vAsDateTime);
        SetFieldAs(q, "TM", later, vAsDateTime);
        SQLPost(q);
        EXPECT_EQ(stored("zones_params", 0), expected(later));

        // Without a key, the row is found by every old value.
        ExecSQL("create table K as select ID, TS, TZ, D, TM from T", c);
        const int k = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(k, "select * from K order by ID", false);
        SQLOpen(k);
        for (int i = 0; i < kLocalTimes; ++i, SQLNext(k)) {
            SQLEdit(k);
            SetFieldAs(k, "ID", 10 + i, vAsInteger);
            EXPECT_NO_THROW(SQLPost(k)) << i;
        }
        EXPECT_EQ(psqlValue(tokyoServer(), "zones_params",
                            "select string_agg(ID::text, ',' order by ID) from K")
                      .toStdString(),
                  "10,11,12");
        FreeConnection(c);
    }
}

// Procedure and function values: date-times reach parameters of every date
// and time type (none of them is left out by the server's choice of the
// routine) and come back as out values and rows; a macro text of a local
// time stands for that time.
TEST_F(PgServerZones, ProcedureValuesAndMacroTexts) {
    for (const char* zone : kMachineZones) {
        ZoneOfProcess machine(zone);
        SCOPED_TRACE(std::string("machine zone ") + (*zone ? zone : "as it is"));
        const int c = connectAndCreate("zones_procs");
        ASSERT_GE(c, 0);
        ExecSQL("create or replace function echo(a timestamp, b timestamptz, c date, d time, "
                "out x timestamp, out y timestamptz, out z date, out w time) language sql as "
                "$$ select a, b, c, d $$;"
                "create or replace procedure keep(a timestamp, b timestamptz, c date, d time) "
                "language sql as "
                "$$ insert into T (ID, TS, TZ, D, TM) values (7, a, b, c, d) $$",
                c);
        for (int i = 0; i < kLocalTimes; ++i) {
            const QDateTime dt = localTimes(i);
            const int f = CreateSQL(c, oBDEStoredProc, QString(), false);
            SetSQLText(f, "echo", false);
            for (const char* p : {"a", "b", "c", "d"})
                SetParamAs(f, p, dt, vAsDateTime);
            SQLExecute(f);
            EXPECT_EQ(shown(GetParamAs(f, "x", vAsDateTime)), shown(dt)) << i;
            EXPECT_EQ(shown(GetParamAs(f, "y", vAsDateTime)), shown(dt)) << i;
            EXPECT_EQ(shown(GetParamAs(f, "z", vAsDateTime)),
                      shown(QDateTime(dt.date(), QTime(0, 0))))
                << i;
            EXPECT_EQ(shown(GetParamAs(f, "w", vAsDateTime).toDateTime().time()), shown(dt.time()))
                << i;
            SQLOpen(f);
            EXPECT_EQ(shown(GetFieldAs(f, "x", vAsDateTime)), shown(dt)) << i;
            EXPECT_EQ(shown(GetFieldAs(f, "y", vAsDateTime)), shown(dt)) << i;
            FreeSQL(f);

            const int p = CreateSQL(c, oBDEStoredProc, QString(), false);
            SetSQLText(p, "keep", false);
            for (const char* name : {"a", "b", "c", "d"})
                SetParamAs(p, name, dt, vAsDateTime);
            ExecSQL("delete from T where ID = 7", c);
            SQLExecute(p);
            EXPECT_EQ(stored("zones_procs", 7), expected(dt)) << i;
            FreeSQL(p);

            const int m = CreateSQL(c, oUniQuery, QString(), false);
            SetSQLText(m, "select (extract(epoch from timestamptz #V) * 1000)::bigint as MS",
                       false);
            SetMacroStr(m, "V", dt.toString("yyyy-MM-dd HH:mm:ss.zzz"));
            SQLOpen(m);
            EXPECT_EQ(GetFieldAs(m, "MS", vAsString).toString().toStdString(),
                      std::to_string(dt.toMSecsSinceEpoch()))
                << i;
            FreeSQL(m);
        }
        FreeConnection(c);
    }
}

// A server that writes reals with fewer digits, bytes escaped, intervals in
// another style and dates in another style still gives back what was
// written; money reads as the number it holds; a row without a key is
// found by its real values.
TEST_F(AccessFixture, PgServerOutputSettingsKeepValues) {
    const std::unique_ptr<PgServer> pg =
        PgServer::start({"extra_float_digits=0", "bytea_output='escape'",
                         "IntervalStyle='iso_8601'", "DateStyle='SQL, DMY'"});
    const int c = pgConnection("main", "output_settings", {}, *pg);
    ASSERT_GE(c, 0);
    ExecSQL("create table R (ID integer, F float8, S real, M money, B bytea, IV interval, D date)",
            c);
    const double reals[] = {0.1 + 0.2,           1e-300, 1.7976931348623157e308,
                            -123456789.12345678, 5e-324, 1.0 / 3};
    const double money[] = {1234.56, -0.05, 12345678901.23, 0};
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    const int ins = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(ins, "insert into R values (:ID, :F, :S, :M, :B, :IV, :D)", false);
    for (int i = 0; i < 6; ++i) {
        SetParamAs(ins, "ID", i, vAsInteger);
        SetParamAs(ins, "F", reals[i], vAsFloat);
        SetParamAs(ins, "S", 1.0 / 3, vAsFloat);
        SetParamAs(ins, "M", money[i % 4], vAsFloat);
        SetParamAs(ins, "B", bytes, vAsVariant);
        SetParamAs(ins, "IV", QString("-1 days +02:03:04.5"), vAsString);
        SetParamAs(ins, "D", QDate(2024, 3, 5), vAsDate);
        SQLExecute(ins);
    }
    const int q = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(q, "select * from R order by ID", false);
    SQLOpen(q);
    for (int i = 0; i < 6; ++i, SQLNext(q)) {
        EXPECT_EQ(GetFieldAs(q, "F", vAsFloat).toDouble(), reals[i]) << i;
        EXPECT_EQ(GetFieldAs(q, "S", vAsFloat).toDouble(), QString("0.33333334").toDouble()) << i;
        EXPECT_EQ(GetFieldAs(q, "M", vAsFloat).toDouble(), money[i % 4]) << i;
        EXPECT_EQ(GetFieldAs(q, "B", vAsVariant).toByteArray().toHex().toStdString(),
                  bytes.toHex().toStdString())
            << i;
        EXPECT_EQ(GetFieldAs(q, "IV", vAsString).toString().toStdString(), "-1 days +02:03:04.5")
            << i;
        EXPECT_EQ(shown(GetFieldAs(q, "D", vAsDateTime)), "2024-03-05T00:00:00.000") << i;
    }
    // Written back: each row found by its old values (no key), the money
    // and the real changed.
    SQLFirst(q);
    for (int i = 0; i < 6; ++i, SQLNext(q)) {
        SQLEdit(q);
        SetFieldAs(q, "M", 10.25 + i, vAsFloat);
        EXPECT_NO_THROW(SQLPost(q)) << i;
    }
    EXPECT_EQ(psqlValue(*pg, "output_settings", "select sum(M::numeric) from R").toStdString(),
              "76.50");

    // Out values of a function, and money in its rows.
    ExecSQL("create function echo(a float8, b bytea, out x float8, out y bytea, out m money) "
            "language sql as "
            "$$ select a, b, (-1234.5)::numeric::money $$",
            c);
    const int f = CreateSQL(c, oBDEStoredProc, QString(), false);
    SetSQLText(f, "echo", false);
    SetParamAs(f, "a", 0.1 + 0.2, vAsFloat);
    SetParamAs(f, "b", bytes, vAsVariant);
    SQLExecute(f);
    EXPECT_EQ(GetParamAs(f, "x", vAsFloat).toDouble(), 0.1 + 0.2);
    EXPECT_EQ(GetParamAs(f, "y", vAsVariant).toByteArray().toHex().toStdString(),
              bytes.toHex().toStdString());
    EXPECT_EQ(GetParamAs(f, "m", vAsFloat).toDouble(), -1234.5);
    SQLOpen(f);
    EXPECT_EQ(GetFieldAs(f, "m", vAsFloat).toDouble(), -1234.5);
    FreeSQL(f);
}
