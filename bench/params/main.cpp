// Runs 20,000 parameterised inserts, 20,000 selects by key of a text and a
// number and 20,000 of a float8 and a money (whose values show no more
// digits than a session that rounds reals writes, so the reading depends on
// what is known of the session's settings) through a SQL object (its text
// set once, the parameters set before each run, as a script's loop does)
// on each kind of connection that reaches PostgreSQL:
// the program's own driver, dbExpress naming it, and ODBC through the
// PostgreSQL ODBC driver. The server is the tests' throwaway one; the
// connections reach it through a relay that counts round trips (the times
// the client sends after the server last answered: requests sent together
// count once), so the figures are what the network sees, whichever layer
// sends them. Prints, per kind and statement, the round trips per statement
// and the time per statement (best of the rounds).
//
//   bench_params [statements] [rounds]      (default: 20000 and 3)
#include "bench/figures.h"
#include "data/connection.h"
#include "data/datamd.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "support/pgserver.h"
#include "support/roundtrips.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <exception>

using namespace tamsel::data;
using tamsel::test::PgServer;
using tamsel::test::RoundTripCounter;

namespace {

struct Kind {
    const char* name;
    int driverType;
};
const Kind kKinds[] = {{"own driver", 4}, {"dbExpress", 2}, {"ODBC", 5}};

// The kind's connection section, reaching the server at port.
QStringList Section(const Kind& kind, PgServer& pg, int port, const QString& db) {
    switch (kind.driverType) {
    case 4: return {QStringLiteral("LogonDatabase=%1:%2/%3").arg(pg.host()).arg(port).arg(db)};
    case 2:
        return {"DriverName=PG", "Database=" + db, "HostName=" + pg.host(), "MXQtPort=" + QString::number(port),
                "MXQtDriver=QPSQL"};
    default:
        return {QStringLiteral("ConnectionString=Provider=MSDASQL.1;Extended Properties=\"Driver=PostgreSQL Unicode;"
                               "Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5\"")
                    .arg(pg.host())
                    .arg(port)
                    .arg(db, pg.superUser(), pg.superPassword())};
    }
}

struct Figures {
    double roundTrips = 0; // per statement
    double micros = 1e300; // per statement, best round
};

// Runs `one(i)` for i in [first, first + n), counting.
template <class One> void Measure(RoundTripCounter& relay, int first, int n, Figures& f, One&& one) {
    const long before = relay.count();
    QElapsedTimer t;
    t.start();
    for (int i = first; i < first + n; ++i)
        one(i);
    const double micros = double(t.nsecsElapsed()) / 1000.0 / n;
    f.micros = std::min(f.micros, micros);
    f.roundTrips = double(relay.count() - before) / n;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const int n = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    PgServer& pg = PgServer::instance();
    if (!pg.ok()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(pg.error()));
        return 1;
    }
    RoundTripCounter relay(pg.port());
    if (!relay.ok()) {
        std::fprintf(stderr, "the relay cannot listen\n");
        return 1;
    }
    const QString db = QStringLiteral("bench_params");
    if (!pg.createDatabase(db)) {
        std::fprintf(stderr, "%s\n", qPrintable(pg.error()));
        return 1;
    }
    std::printf("%d statements of each kind, best of %d rounds\n\n", n, rounds);
    std::printf("%-11s %-22s %18s %16s\n", "kind", "statement", "round trips each", "microseconds each");
    try {
        for (const Kind& kind : kKinds) {
            TDataMd md;
            const int c =
                CreateConnectionFromLines(kind.driverType, "BENCH", "BENCH", Section(kind, pg, relay.port(), db));
            if (c < 0 || !ConnectDatabase(c, pg.superUser(), pg.superPassword())) {
                std::fprintf(stderr, "%s: %s\n", kind.name, qPrintable(LastConnectionError()));
                return 1;
            }
            ExecSQL("drop table if exists b; create table b (id integer primary key, name varchar(40), amount numeric, "
                    "f float8, m money)",
                    c);
            Figures inserts, selects, reals;
            for (int round = 0; round < rounds; ++round) {
                ExecSQL("truncate b", c);
                const int w = CreateSQL(c, oUniQuery, QString(), false);
                SetSQLText(w, "insert into b (id, name, amount) values (:id, :name, :amount)", false);
                Measure(relay, 1, n, inserts, [&](int i) {
                    SetParamAs(w, "id", i, vAsInteger);
                    SetParamAs(w, "name", QStringLiteral("name %1").arg(i), vAsString);
                    SetParamAs(w, "amount", i * 0.25, vAsFloat);
                    SQLExecute(w);
                });
                FreeSQL(w);
                const int r = CreateSQL(c, oUniQuery, QString(), false);
                SetSQLText(r, "select name, amount from b where id = :id", false);
                Measure(relay, 1, n, selects, [&](int i) {
                    SetParamAs(r, "id", i, vAsInteger);
                    SQLOpen(r);
                    if (GetFieldAs(r, "name", vAsString).toString() != QStringLiteral("name %1").arg(i))
                        throw std::runtime_error("a select read another row");
                    SQLClose(r);
                });
                FreeSQL(r);
                ExecSQL("update b set f = id + 0.5, m = id * 0.25", c);
                const int rm = CreateSQL(c, oUniQuery, QString(), false);
                SetSQLText(rm, "select f, m from b where id = :id", false);
                Measure(relay, 1, n, reals, [&](int i) {
                    SetParamAs(rm, "id", i, vAsInteger);
                    SQLOpen(rm);
                    if (GetFieldAs(rm, "f", vAsFloat).toDouble() != i + 0.5 ||
                        GetFieldAs(rm, "m", vAsFloat).toDouble() != i * 0.25)
                        throw std::runtime_error("a select read another row");
                    SQLClose(rm);
                });
                FreeSQL(rm);
            }
            std::printf("%-11s %-22s %18.2f %16.1f\n", kind.name, "insert", inserts.roundTrips, inserts.micros);
            std::printf("%-11s %-22s %18.2f %16.1f\n", kind.name, "select by key", selects.roundTrips, selects.micros);
            std::printf("%-11s %-22s %18.2f %16.1f\n", kind.name, "select float8, money", reals.roundTrips,
                        reals.micros);
            std::fflush(stdout);
            FreeConnection(c);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
