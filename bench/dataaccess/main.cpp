// Opens a 6-column SQLite table of 250,000, 1,000,000 and 4,000,000 rows
// and reads every field of every row into a value, once with the raw SQLite
// C API (prepare, step, one QVariant per cell) and once through a SQL
// object (connection, kind-0 query, open, navigation, field reads); with
// --pg, a PostgreSQL table read with plain Qt SQL and through a SQL object. Each
// run is a child process of its own, so each reports its own time and peak
// memory; every reading runs several times and the best time counts.
//
//   bench_dataaccess [runs] [rows...]        (default: 3 runs of each size)
//   bench_dataaccess --only api|object ROWS [FILE]
//                                            one reading in this process, for
//                                            a profiler (of FILE, made when
//                                            it does not exist)
//   bench_dataaccess --pg [runs] [rows...]   the same reading on a throwaway
//                                            PostgreSQL server, once with
//                                            plain Qt SQL (a forward-only
//                                            query, one value per cell) and
//                                            once through a SQL object, for a
//                                            table whose texts are ASCII and
//                                            one whose names are Cyrillic
//                                            (default: 3 runs of 250,000 and
//                                            1,000,000 rows)
#include "bench/figures.h"
#include "data/connection.h"
#include "data/datamd.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "support/pgserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kColumns = 6;

bool makeTable(const QString& file, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db,
                 "create table t(id integer primary key, code varchar(10), name varchar(40), price double, "
                 "born date, qty integer); begin",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into t values (?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (int i = 1; i <= rows; ++i) {
        QByteArray code = QByteArray::number(i % 9973), name = "name of row " + QByteArray::number(i);
        QByteArray born = QDate(2000, 1, 1).addDays(i % 9000).toString(Qt::ISODate).toUtf8();
        sqlite3_bind_int(st, 1, i);
        sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 4, i * 0.25);
        sqlite3_bind_text(st, 5, born.constData(), int(born.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 6, i % 100);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

// A cheap use of a value so that no read is optimised away.
// Counts the cells read and their non-null ones.
inline quint64 touch(const QVariant& v) { return (quint64(1) << 32) + (v.isNull() ? 0 : 1); }

// One cell as a value, the way a reader of the C API keeps it.
QVariant cellValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    }
}

quint64 readWithSqliteApi(const QString& file) {
    quint64 sum = 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select * from t", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < kColumns; ++i)
            sum += touch(cellValue(st, i));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return sum;
}

// Reads table t through a SQL object on a connection of the layer (its
// section's lines), logged on as the user given.
quint64 readThroughSqlObject(int driverType, const QStringList& lines, const QString& user = QString(),
                             const QString& password = QString()) {
    using namespace tamsel::data;
    TDataMd md;
    int c = CreateConnectionFromLines(driverType, QStringLiteral("BENCH"), QStringLiteral("BENCH"), lines);
    if (!ConnectDatabase(c, user, password))
        return 0;
    int h = CreateSQL(c, oUniQuery, QString(), false);
    SetSQLText(h, QStringLiteral("select * from t"), false);
    SQLOpen(h);
    quint64 sum = 0;
    for (; !SQLEof(h); SQLNext(h))
        for (int i = 0; i < kColumns; ++i)
            sum += touch(GetFieldByNumberAs(h, i, vAsVariant));
    md.FreeAllObjects();
    return sum;
}

quint64 readWithSqlObject(const QString& file) {
    return readThroughSqlObject(3, {QStringLiteral("ConnectionPath=") + file});
}

// ---- PostgreSQL ------------------------------------------------------------

// The table of the given rows in the server's database "bench": names of
// ASCII only ("name of row N"), or Cyrillic ("строка N").
bool makePgTable(tamsel::test::PgServer& pg, int rows, bool cyrillic) {
    const QString name = cyrillic ? QStringLiteral("'строка ' || i") : QStringLiteral("'name of row ' || i");
    return pg.psql(QStringLiteral("bench"),
                   QStringLiteral("drop table if exists t; "
                                  "create table t (id integer primary key, code varchar(10), name varchar(40), "
                                  "price float8, born date, qty integer); "
                                  "insert into t select i, (i % 9973)::text, %1, i * 0.25, "
                                  "date '2000-01-01' + i % 9000, i % 100 from generate_series(1, %2) i; "
                                  "analyze t")
                       .arg(name)
                       .arg(rows));
}

quint64 readWithQtSql(tamsel::test::PgServer& pg) {
    quint64 sum = 0;
    {
        QSqlDatabase db = pg.addConnection(QStringLiteral("plain"), QStringLiteral("bench"));
        if (!db.open())
            return 0;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select * from t")))
            return 0;
        while (q.next())
            for (int i = 0; i < kColumns; ++i)
                sum += touch(q.value(i));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    return sum;
}

quint64 readWithPgSqlObject(tamsel::test::PgServer& pg) {
    return readThroughSqlObject(4, {QStringLiteral("LogonDatabase=%1:%2/bench").arg(pg.host()).arg(pg.port())},
                                pg.superUser(), pg.superPassword());
}

struct Result {
    double seconds = -1;  // wall time
    double cpu = -1;      // processor time (user and system)
    long peakKb = 0;
    quint64 sum = 0;
};

template <class F> Result inChild(F work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QElapsedTimer t;
        t.start();
        Result r;
        r.sum = work();
        r.seconds = t.nsecsElapsed() / 1e9;
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        r.peakKb = u.ru_maxrss;
        r.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    Result r;
    if (read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r = Result{};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

// The best of several runs: the shortest time and processor time, and the
// largest peak seen.
template <class F> Result best(int runs, F work) {
    Result b;
    for (int i = 0; i < runs; ++i) {
        Result r = inChild(work);
        if (r.seconds < 0)
            continue;
        if (b.seconds < 0 || r.seconds < b.seconds) {
            b.seconds = r.seconds;
            b.sum = r.sum;
        }
        if (b.cpu < 0 || r.cpu < b.cpu)
            b.cpu = r.cpu;
        b.peakKb = std::max(b.peakKb, r.peakKb);
    }
    return b;
}

void printRow(const QString& label, int rows, const Result& direct, const Result& object) {
    std::printf("%18s | %7.3f %7.3f %6.1f | %7.3f %7.3f %6.1f | %10.2f %9.2f %9.2f | %5.0f\n", qPrintable(label),
                direct.seconds, direct.cpu, direct.peakKb / 1024.0, object.seconds, object.cpu, object.peakKb / 1024.0,
                direct.seconds > 0 ? object.seconds / direct.seconds : 0.0, direct.cpu > 0 ? object.cpu / direct.cpu : 0.0,
                direct.peakKb > 0 ? double(object.peakKb) / double(direct.peakKb) : 0.0,
                double(object.peakKb - direct.peakKb) * 1024.0 / rows);
    if (direct.sum != object.sum)
        std::printf("warning: the two reads saw different cells (direct %llu, SQL object %llu)\n",
                    (unsigned long long)(direct.sum >> 32), (unsigned long long)(object.sum >> 32));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    if ((argc == 4 || argc == 5) && qstrcmp(argv[1], "--only") == 0) {
        const int rows = atoi(argv[3]);
        const QString given = argc == 5 ? QString::fromLocal8Bit(argv[4]) : file;
        if (!QFile::exists(given) && !makeTable(given, rows))
            return 1;
        const bool api = qstrcmp(argv[2], "api") == 0;
        QElapsedTimer t;
        t.start();
        const quint64 sum = api ? readWithSqliteApi(given) : readWithSqlObject(given);
        std::printf("%s: %.3f s, %llu cells\n", api ? "SQLite C API" : "SQL object", t.nsecsElapsed() / 1e9,
                    (unsigned long long)(sum >> 32));
        return 0;
    }
    const bool pgMode = argc > 1 && qstrcmp(argv[1], "--pg") == 0;
    const int first = pgMode ? 2 : 1;
    const int runs = argc > first ? std::max(1, atoi(argv[first])) : 3;
    std::vector<int> sizes;
    for (int i = first + 1; i < argc; ++i)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = pgMode ? std::vector<int>{250000, 1000000} : std::vector<int>{250000, 1000000, 4000000};
    tamsel::test::PgServer* pg = nullptr;
    if (pgMode) {
        pg = &tamsel::test::PgServer::instance();
        if (!pg->ok() || !pg->createDatabase(QStringLiteral("bench"))) {
            std::fprintf(stderr, "no PostgreSQL server: %s\n", qPrintable(pg->error()));
            return 1;
        }
    }
    std::printf("%d columns, best of %d runs; wall and processor time in seconds, peak memory in MiB\n\n", kColumns,
                runs);
    std::printf("%18s | %7s %7s %6s | %7s %7s %6s | %10s %9s %9s | %5s\n", "rows", pgMode ? "Qt SQL" : "C API s",
                "cpu s", "MiB", "object s", "cpu s", "MiB", "time ratio", "cpu ratio", "mem ratio", "B/row");
    for (int rows : sizes) {
        if (!pgMode) {
            QFile::remove(file);
            if (!makeTable(file, rows)) {
                std::fprintf(stderr, "cannot create %s\n", qPrintable(file));
                return 1;
            }
            printRow(QString::number(rows), rows, best(runs, [&] { return readWithSqliteApi(file); }),
                     best(runs, [&] { return readWithSqlObject(file); }));
            continue;
        }
        for (const bool cyrillic : {false, true}) {
            if (!makePgTable(*pg, rows, cyrillic)) {
                std::fprintf(stderr, "cannot create the table: %s\n", qPrintable(pg->error()));
                return 1;
            }
            printRow(QStringLiteral("%1 %2").arg(rows).arg(cyrillic ? "Cyrillic" : "ASCII"), rows,
                     best(runs, [&] { return readWithQtSql(*pg); }), best(runs, [&] { return readWithPgSqlObject(*pg); }));
        }
    }
    return 0;
}
