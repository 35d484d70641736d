// A cube of three dimensions (about 50 x 12 x 200 members) over 1,000,000
// rows: the build and every total (each cell, each total line and the grand
// total), against SQLite computing the same sums and counts with one
// GROUP BY per combination of dimensions on the same rows. Each side runs in
// a child process of its own, so each reports its own time and peak memory;
// the rows are in memory before the clock starts (the cube's in-memory data
// set, SQLite's table in a database file read through the page cache).
//
// Then a pivot view over the built cube: products on the rows, months on
// the columns, regions as a page filter with ten regions hidden, each cell
// with its share of the row and its running sum down the column, and the
// rows sorted by their totals; against SQLite computing the same grid with
// GROUP BY and window functions.
//
//   bench_olap [rows]
#include "olap/engine/cubeview.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tamsel;

namespace {

struct Row {
    int region;   // 1..50, shown as text
    int month;    // 1..12
    int product;  // 1..200
    double value; // NaN for NULL
};

std::vector<Row> makeRows(int n) {
    QRandomGenerator rng(4711);
    std::vector<Row> rows(static_cast<size_t>(n));
    for (Row& r : rows) {
        r.region = int(rng.bounded(50)) + 1;
        r.month = int(rng.bounded(12)) + 1;
        r.product = int(rng.bounded(200)) + 1;
        r.value = rng.bounded(50) == 0 ? std::nan("") : int(rng.bounded(1000000)) / 100.0;
    }
    return rows;
}

QString regionName(int r) { return QStringLiteral("Регион %1").arg(r, 2, 10, QLatin1Char('0')); }

bool makeTable(const QString& file, const std::vector<Row>& rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "create table t(region text, month integer, product integer, v real); begin", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "insert into t values (?, ?, ?, ?)", -1, &st, nullptr);
    for (const Row& r : rows) {
        const QByteArray name = regionName(r.region).toUtf8();
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 2, r.month);
        sqlite3_bind_int(st, 3, r.product);
        std::isnan(r.value) ? sqlite3_bind_null(st, 4) : sqlite3_bind_double(st, 4, r.value);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return true;
}

long vmHighWaterKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

struct Result {
    double seconds = -1;
    long peakKb = 0;
    long peakBeforeKb = 0;  // high-water mark when the clock started
    double buildSeconds = 0;  // the cube's build alone
    long long cells = 0;    // cells of every grouping
    double grandSum = 0;
    long long grandCount = 0;
};

// Runs prepare() untimed, then work() timed, in a child process.
template <class P, class W> Result inChild(P prepare, W work) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto state = prepare();
        Result r;
        r.peakBeforeKb = vmHighWaterKb();
        QElapsedTimer t;
        t.start();
        work(state, r);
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

// The cube's rows: an in-memory data set.
std::unique_ptr<dataset::TDataSet> dataSetOf(const std::vector<Row>& rows) {
    auto ds = std::make_unique<dataset::TDataSet>();
    ds->fieldDefs().add(QStringLiteral("REGION"), dataset::ftString);
    ds->fieldDefs().add(QStringLiteral("MONTH"), dataset::ftInteger);
    ds->fieldDefs().add(QStringLiteral("PRODUCT"), dataset::ftInteger);
    ds->fieldDefs().add(QStringLiteral("V"), dataset::ftFloat);
    QString names[51];
    for (int i = 1; i <= 50; ++i)
        names[i] = regionName(i);
    ds->beginLoad();
    for (const Row& r : rows) {
        QVariant* cells = ds->appendLoadRow();
        cells[0] = names[r.region];
        cells[1] = r.month;
        cells[2] = r.product;
        if (!std::isnan(r.value))
            cells[3] = r.value;
    }
    ds->endLoad();
    return ds;
}

void cubeWork(std::unique_ptr<dataset::TDataSet>& ds, Result& r) {
    QElapsedTimer t;
    t.start();
    olap::THierCube cube;
    cube.Options.ShowProgressBar = false;
    cube.SetDataSet(ds.get());
    cube.UpdateDimensionMap();
    for (const char* d : {"REGION", "MONTH", "PRODUCT"})
        cube.UseFieldAsDimension(QString::fromLatin1(d), olap::dgRow);
    cube.UseFieldAsSummary(QStringLiteral("V"));
    cube.SetActive(true);
    r.buildSeconds = t.nsecsElapsed() / 1e9;
    olap::TCubeView view(&cube);
    view.SetActiveDimensions({0, 1, 2});
    view.ComputeTotals();
    olap::TSummaryState& st = view.State(0);
    for (const auto& leaf : st.LeafTotals)
        if (leaf)
            r.cells += leaf->Count();
    // Every total line, smallest masks first, as a view asks for them.
    for (quint64 mask = 1; mask < 8; ++mask) {
        const int line = view.ComputeTotalLine(0, mask);
        r.cells += st.TotalLines.LineAt(line).Count();
    }
    const olap::TTotals& grand = st.TotalLines.LineAt(st.TotalLines.IndexOf(7));
    r.grandSum = grand.SumAt(0);
    r.grandCount = grand.CountAt(0);
    // Close the data set's cube without closing the data set's memory early.
    cube.SetDataSet(nullptr);
}

// The cube built before the clock starts, with regions on the page axis,
// products on the rows and months on the columns.
struct Built {
    std::unique_ptr<dataset::TDataSet> ds;
    std::unique_ptr<olap::THierCube> cube;
};

Built buildPivotCube(const std::vector<Row>& rows) {
    Built b{dataSetOf(rows), std::make_unique<olap::THierCube>()};
    olap::THierCube& cube = *b.cube;
    cube.Options.ShowProgressBar = false;
    cube.SetDataSet(b.ds.get());
    cube.UpdateDimensionMap();
    cube.UseFieldAsDimension(QStringLiteral("REGION"), olap::dgPage);
    cube.UseFieldAsDimension(QStringLiteral("MONTH"), olap::dgCol);
    cube.UseFieldAsDimension(QStringLiteral("PRODUCT"), olap::dgRow);
    cube.UseFieldAsSummary(QStringLiteral("V"));
    cube.SetActive(true);
    return b;
}

void pivotWork(Built& b, Result& r) {
    olap::TGridInfo view;
    view.SetCube(b.cube.get());
    olap::TSummaryInfo& v = *view.SummarySettings().GetItem(0);
    v.Function(olap::FunctionSum).SubFunction(olap::SubFunctionPercentByRow).Visible = true;
    v.Function(olap::FunctionSum).SubFunction(olap::SubFunctionCumulativeSumByCol).Visible = true;
    view.SummariesChanged(false);
    olap::TDimensionState& regions = *view.DimensionState(0);
    for (int i = 0; i < 10; ++i)
        regions.Visible.SetBit(i, false);
    view.ApplyDimensionFilter(regions);
    view.ValueSort().SetPath(view.ColumnNodes().back());
    view.ValueSort().Direction = olap::sdDescending;
    view.ApplyValueSort();
    r.cells = qint64(view.GetDataRowCount()) * view.GetDataColCount();
    double grand = 0;
    view.GetCellValue(view.GetDataRowCount() - 1, view.GetDataColCount() - 3, grand);
    r.grandSum = grand;
}

void sqlitePivotWork(sqlite3*& db, Result& r) {
    QStringList hidden;
    for (int i = 1; i <= 10; ++i)
        hidden << QStringLiteral("'%1'").arg(regionName(i));
    // Cells and totals of the filtered rows, each with its row's total, its
    // running sum down its column, ordered by the rows' totals.
    const QByteArray sql = QStringLiteral(
        "with e as (select product, month, coalesce(v, 0) as v from t where region not in (%1)),"
        " c as (select product, month, sum(v) as s from e group by product, month"
        "       union all select product, 13, sum(v) from e group by product"
        "       union all select 1000, month, sum(v) from e group by month"
        "       union all select 1000, 13, sum(v) from e),"
        " w as (select product, month, s,"
        "       s * 100.0 / (max(case when month = 13 then s end) over (partition by product)) as share,"
        "       case when product < 1000 then sum(s) over (partition by month order by product) end as running,"
        "       max(case when month = 13 then s end) over (partition by product) as total from c)"
        " select product, month, s, share, running from w order by product = 1000, total desc, product, month")
                              .arg(hidden.join(QStringLiteral(", ")))
                              .toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        r.cells += 3;
        if (sqlite3_column_int(st, 0) == 1000 && sqlite3_column_int(st, 1) == 13)
            r.grandSum = sqlite3_column_double(st, 2);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

sqlite3* openDb(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Warm the page cache, as the cube's rows are in memory.
    sqlite3_exec(db, "select count(*) from t", nullptr, nullptr, nullptr);
    return db;
}

void sqliteWork(sqlite3*& db, Result& r) {
    const char* groupings[] = {"region, month, product", "region, month", "region, product", "month, product",
                               "region", "month", "product", ""};
    for (const char* g : groupings) {
        const QByteArray sql = *g ? QByteArray("select ") + g + ", sum(v), count(*) from t group by " + g
                                  : QByteArray("select sum(v), count(*) from t");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++r.cells;
            if (!*g) {
                r.grandSum = sqlite3_column_double(st, columns - 2);
                r.grandCount = sqlite3_column_int64(st, columns - 1);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 1000000;
    const std::vector<Row> rows = makeRows(n);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    if (!makeTable(file, rows)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(file));
        return 1;
    }
    const Result cube = inChild([&] { return dataSetOf(rows); }, cubeWork);
    const Result sql = inChild([&] { return openDb(file); }, sqliteWork);
    std::printf("rows %d, dimensions 50 x 12 x 200, one fact; every cell, every total line and the grand total\n", n);
    std::printf("cube build + totals  %8.3f s   peak %8ld KiB (%ld KiB before the build: the rows)\n", cube.seconds,
                cube.peakKb, cube.peakBeforeKb);
    std::printf("  of which the build  %8.3f s\n", cube.buildSeconds);
    std::printf("SQLite GROUP BY      %8.3f s   peak %8ld KiB (%ld KiB before the queries)\n", sql.seconds,
                sql.peakKb, sql.peakBeforeKb);
    std::printf("ratio (cube / SQLite) %.2f\n", sql.seconds > 0 ? cube.seconds / sql.seconds : 0.0);
    std::printf("cells: cube %lld, SQLite %lld; grand total: cube %.2f / %lld rows, SQLite %.2f / %lld rows\n",
                cube.cells, sql.cells, cube.grandSum, cube.grandCount, sql.grandSum, sql.grandCount);
    if (cube.cells != sql.cells || cube.grandCount != sql.grandCount ||
        std::fabs(cube.grandSum - sql.grandSum) > 1e-6 * std::fabs(sql.grandSum))
        std::printf("warning: the two sides disagree\n");

    const Result pivot = inChild([&] { return buildPivotCube(rows); }, pivotWork);
    const Result pivotSql = inChild([&] { return openDb(file); }, sqlitePivotWork);
    std::printf("\npivot view: products x months, ten of 50 regions filtered out, value, share of the row,\n"
                "running sum down the column, rows sorted by their totals\n");
    std::printf("pivot view           %8.3f s   peak %8ld KiB (%ld KiB before: rows and cube)\n", pivot.seconds,
                pivot.peakKb, pivot.peakBeforeKb);
    std::printf("SQLite               %8.3f s   peak %8ld KiB\n", pivotSql.seconds, pivotSql.peakKb);
    std::printf("ratio (view / SQLite) %.2f\n", pivotSql.seconds > 0 ? pivot.seconds / pivotSql.seconds : 0.0);
    std::printf("cells: view %lld, SQLite %lld; grand total: view %.2f, SQLite %.2f\n", pivot.cells, pivotSql.cells,
                pivot.grandSum, pivotSql.grandSum);
    if (pivot.cells != pivotSql.cells || std::fabs(pivot.grandSum - pivotSql.grandSum) > 1e-6 * std::fabs(pivotSql.grandSum))
        std::printf("warning: the two sides disagree\n");
    return 0;
}
