// Opens a 1,000,000-row, 6-column SQLite table and reads every field of
// every row, once directly with QSqlQuery and once through a SQL object
// (connection, kind-0 query, open, navigation, field reads). Each run is a
// child process of its own, so each reports its own time and peak memory.
//
//   bench_dataaccess [rows]
#include "data/connection.h"
#include "data/datamd.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

quint64 readWithQSqlQuery(const QString& file) {
    quint64 sum = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("select * from t"));
        while (q.next())
            for (int i = 0; i < kColumns; ++i)
                sum += touch(q.value(i));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return sum;
}

quint64 readWithSqlObject(const QString& file) {
    using namespace tamsel::data;
    TDataMd md;
    int c = CreateConnectionFromLines(3, QStringLiteral("BENCH"), QStringLiteral("BENCH"),
                                      {QStringLiteral("ConnectionPath=") + file});
    ConnectDatabase(c, QString(), QString());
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

struct Result {
    double seconds = -1;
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rows = argc > 1 ? atoi(argv[1]) : 1000000;
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("bench.db"));
    if (!makeTable(file, rows)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(file));
        return 1;
    }
    Result direct = inChild([&] { return readWithQSqlQuery(file); });
    Result object = inChild([&] { return readWithSqlObject(file); });
    std::printf("rows %d, columns %d\n", rows, kColumns);
    std::printf("QSqlQuery   %8.3f s   peak %8ld KiB\n", direct.seconds, direct.peakKb);
    std::printf("SQL object  %8.3f s   peak %8ld KiB\n", object.seconds, object.peakKb);
    std::printf("ratio (SQL object / QSqlQuery) %.2f\n", direct.seconds > 0 ? object.seconds / direct.seconds : 0.0);
    std::printf("cells read: QSqlQuery %llu, SQL object %llu\n", (unsigned long long)(direct.sum >> 32),
                (unsigned long long)(object.sum >> 32));
    if (direct.sum != object.sum)
        std::printf("warning: the two reads saw different cells\n");
    return 0;
}
