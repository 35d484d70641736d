// Cube building and totals side by side with SQLite on the same rows, each
// side in a child process of its own, so each reports its own time and peak
// memory; the rows are in memory before the clock starts (the cube's
// in-memory data set, SQLite's table in a database file read through the
// page cache).
//
// 1. A cube of three dimensions (50 x 12 x 200 members) over 1,000,000 rows:
//    the build and every total (each cell, each total line, the grand
//    total) for the sum, and again for the median, against SQLite computing
//    the same figures with one GROUP BY per combination of dimensions (the
//    median with window functions). The figures of both sides are compared;
//    the cube's checksum of every median (its bits) tells whether two
//    builds of the program compute the same values.
// 2. A pivot view over the first cube: products on the rows, months on the
//    columns, regions as a page filter with ten regions hidden, each cell
//    with its share of the row and its running sum down the column, and the
//    rows sorted by their totals; against SQLite computing the same grid
//    with GROUP BY and window functions.
// 3. A cube of two dimensions of 10,000 members each over 100,000 to
//    4,000,000 rows: the build and the totals per row, against SQLite's
//    GROUP BY per row, and the cube's peak memory apart from the rows.
//
//   bench_olap [rows] [largest row count of the second cube]
#include "bench/figures.h"
#include "olap/engine/cubeview.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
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

// One statement after another; false on the first failure.
bool execAll(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// A database file with one table: created, then the rows inserted in one
// transaction, bind(statement, row) giving each row's values.
template <class R, class Bind>
bool fillTable(const QString& file, const char* create, const char* insert, const std::vector<R>& rows,
               const Bind& bind) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    execAll(db, create);
    execAll(db, "begin");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, insert, -1, &st, nullptr);
    for (const R& r : rows) {
        bind(st, r);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    execAll(db, "commit");
    sqlite3_close(db);
    return true;
}

bool makeTable(const QString& file, const std::vector<Row>& rows) {
    return fillTable(file, "create table t(region text, month integer, product integer, v real)",
                     "insert into t values (?, ?, ?, ?)", rows, [](sqlite3_stmt* st, const Row& r) {
                         const QByteArray name = regionName(r.region).toUtf8();
                         sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                         sqlite3_bind_int(st, 2, r.month);
                         sqlite3_bind_int(st, 3, r.product);
                         std::isnan(r.value) ? sqlite3_bind_null(st, 4) : sqlite3_bind_double(st, 4, r.value);
                     });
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
    long peakBeforeKb = 0;    // high-water mark when the clock started
    double buildSeconds = 0;  // the cube's build alone
    long long cells = 0;      // cells of every grouping
    double grandSum = 0;      // the grand total of the figure computed
    long long grandCount = 0;
    double figureSum = 0;     // sum of every cell's figure (a check)
    quint64 checksum = 0;     // of the bits of every cell's figure, in order
};

// Runs prepare() untimed, then work() timed, in a child process.
template <class P, class W>
Result inChild(P prepare, W work) {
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

void addToChecksum(Result& r, double v) {
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    r.checksum = (r.checksum ^ bits) * 1099511628211ULL;
    r.figureSum += v;
}

// ---- 1. three dimensions, sum and median -----------------------------------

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

// The build and every total of the three-dimension cube under one
// aggregate function: each cell of the leaf totals and of the seven total
// lines (smallest masks first, as a view asks for them) is read.
void cubeWork(std::unique_ptr<dataset::TDataSet>& ds, Result& r, int function) {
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
    auto read = [&](const olap::TTotals& totals) {
        for (int e = 0; e < totals.Count(); ++e) {
            double v = 0;
            const std::vector<int> members = view.DecodeKey(totals.KeyAt(e));
            if (view.GetAggregateValue(0, members, v, function)) {
                ++r.cells;
                addToChecksum(r, v);
            }
        }
    };
    for (size_t m = 0; m < st.LeafTotals.size(); ++m)
        if (st.LeafTotals[m])
            read(*st.LeafTotals[m]);
    for (quint64 mask = 1; mask < 8; ++mask) {
        const int line = view.ComputeTotalLine(0, mask);
        read(st.TotalLines.LineAt(line));
    }
    double grand = 0;
    view.GetAggregateValue(0, {-1, -1, -1}, grand, function);
    r.grandSum = grand;
    view.GetAggregateValue(0, {-1, -1, -1}, grand, olap::FunctionCount);
    r.grandCount = qint64(grand);
    // Close the data set's cube without closing the data set's memory early.
    cube.SetDataSet(nullptr);
}

sqlite3* openDb(const QString& file, const char* table = "t") {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // Warm the page cache, as the cube's rows are in memory.
    execAll(db, (QByteArray("select count(*) from ") + table).constData());
    return db;
}

const char* const kGroupings[] = {"region, month, product", "region, month", "region, product", "month, product",
                                  "region",                 "month",         "product",          ""};

// Reads the rows of a grouping's statement, whose last two columns are the
// figure and the row count: every row a cell; the grand total's row (the
// statement without a grouping) gives the grand figure and count.
void readGroups(sqlite3* db, const QByteArray& sql, bool grand, Result& r) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return;
    }
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++r.cells;
        r.figureSum += sqlite3_column_double(st, columns - 2);
        if (grand) {
            r.grandSum = sqlite3_column_double(st, columns - 2);
            r.grandCount = sqlite3_column_int64(st, columns - 1);
        }
    }
    sqlite3_finalize(st);
}

void sqliteWork(sqlite3*& db, Result& r) {
    for (const char* g : kGroupings) {
        const QByteArray sql = *g ? QByteArray("select ") + g + ", sum(v), count(*) from t group by " + g
                                  : QByteArray("select sum(v), count(*) from t");
        readGroups(db, sql, !*g, r);
    }
    sqlite3_close(db);
}

// The median of each group (a NULL counts as 0, as in the cube): the
// middle value, or the mean of the two middle values, of the group's rows
// ordered by value.
void sqliteMedianWork(sqlite3*& db, Result& r) {
    for (const char* g : kGroupings) {
        const QByteArray by = *g ? QByteArray("partition by ") + g : QByteArray();
        const QByteArray sql = QByteArray("select ") + (*g ? QByteArray(g) + ", " : QByteArray()) +
                               "avg(x), max(c) from (select " + (*g ? QByteArray(g) + ", " : QByteArray()) +
                               "coalesce(v, 0) as x, row_number() over (" + by +
                               " order by coalesce(v, 0)) as n, count(*) over (" + by + ") as c from t)"
                               " where n in ((c + 1) / 2, (c + 2) / 2)" +
                               (*g ? QByteArray(" group by ") + g : QByteArray());
        readGroups(db, sql, !*g, r);
    }
    sqlite3_close(db);
}

// ---- 3. two dimensions of 10,000 members -------------------------------------

struct PairRow {
    int a, b;
    double v;
};

std::vector<PairRow> makePairRows(int n) {
    QRandomGenerator rng(1234);
    std::vector<PairRow> rows(static_cast<size_t>(n));
    for (PairRow& r : rows)
        r = {int(rng.bounded(10000)) + 1, int(rng.bounded(10000)) + 1, int(rng.bounded(1000000)) / 100.0};
    return rows;
}

bool makePairTable(const QString& file, const std::vector<PairRow>& rows) {
    return fillTable(file, "create table p(a integer, b integer, v real)", "insert into p values (?, ?, ?)", rows,
                     [](sqlite3_stmt* st, const PairRow& r) {
                         sqlite3_bind_int(st, 1, r.a);
                         sqlite3_bind_int(st, 2, r.b);
                         sqlite3_bind_double(st, 3, r.v);
                     });
}

std::unique_ptr<dataset::TDataSet> pairDataSetOf(const std::vector<PairRow>& rows, int n) {
    auto ds = std::make_unique<dataset::TDataSet>();
    ds->fieldDefs().add(QStringLiteral("A"), dataset::ftInteger);
    ds->fieldDefs().add(QStringLiteral("B"), dataset::ftInteger);
    ds->fieldDefs().add(QStringLiteral("V"), dataset::ftFloat);
    ds->beginLoad();
    for (int i = 0; i < n; ++i) {
        QVariant* cells = ds->appendLoadRow();
        cells[0] = rows[size_t(i)].a;
        cells[1] = rows[size_t(i)].b;
        cells[2] = rows[size_t(i)].v;
    }
    ds->endLoad();
    return ds;
}

// The build, then the totals: every cell, both total lines and the grand
// total. The totals' time is in seconds, the build's in buildSeconds.
void pairCubeWork(std::unique_ptr<dataset::TDataSet>& ds, Result& r) {
    QElapsedTimer t;
    t.start();
    olap::THierCube cube;
    cube.Options.ShowProgressBar = false;
    cube.SetDataSet(ds.get());
    cube.UpdateDimensionMap();
    cube.UseFieldAsDimension(QStringLiteral("A"), olap::dgRow);
    cube.UseFieldAsDimension(QStringLiteral("B"), olap::dgCol);
    cube.UseFieldAsSummary(QStringLiteral("V"));
    cube.SetActive(true);
    r.buildSeconds = t.nsecsElapsed() / 1e9;
    olap::TCubeView view(&cube);
    view.SetActiveDimensions({0, 1});
    view.ComputeTotals();
    olap::TSummaryState& st = view.State(0);
    for (const auto& leaf : st.LeafTotals)
        if (leaf)
            r.cells += leaf->Count();
    for (quint64 mask = 1; mask < 4; ++mask)
        r.cells += st.TotalLines.LineAt(view.ComputeTotalLine(0, mask)).Count();
    double grand = 0;
    view.GetAggregateValue(0, {-1, -1}, grand, olap::FunctionSum);
    r.grandSum = grand;
    cube.SetDataSet(nullptr);
}


void sqlitePairWork(sqlite3*& db, Result& r) {
    for (const char* g : {"a, b", "a", "b", ""}) {
        const QByteArray sql = *g ? QByteArray("select ") + g + ", sum(v), count(*) from p group by " + g
                                  : QByteArray("select sum(v), count(*) from p");
        readGroups(db, sql, !*g, r);
    }
    sqlite3_close(db);
}

// ---- 2. a pivot view -------------------------------------------------------------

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

bool disagree(double a, double b) { return std::fabs(a - b) > 1e-6 * std::max(1.0, std::fabs(b)); }

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const int n = argc > 1 ? atoi(argv[1]) : 1000000;
    const int largest = argc > 2 ? atoi(argv[2]) : 4000000;
    const std::vector<Row> rows = makeRows(n);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    if (!makeTable(file, rows)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(file));
        return 1;
    }

    // 1.
    const Result sum = inChild([&] { return dataSetOf(rows); },
                               [](auto& ds, Result& r) { cubeWork(ds, r, olap::FunctionSum); });
    const Result sqlSum = inChild([&] { return openDb(file); }, sqliteWork);
    const Result median = inChild([&] { return dataSetOf(rows); },
                                  [](auto& ds, Result& r) { cubeWork(ds, r, olap::FunctionMedian); });
    const Result sqlMedian = inChild([&] { return openDb(file); }, sqliteMedianWork);
    std::printf("1. rows %d, dimensions 50 x 12 x 200, one fact; the build and every cell, total line and grand total\n",
                n);
    std::printf("                       time      of which build   peak memory, of which the rows (and for\n"
                "                                                  the cube the peak apart from them)\n");
    auto line1 = [](const char* name, const Result& r, bool cube) {
        std::printf("%-20s %7.3f s %10.3f s %10ld KiB  %ld KiB", name, r.seconds, r.buildSeconds, r.peakKb,
                    r.peakBeforeKb);
        if (cube)
            std::printf("  (%ld KiB)", r.peakKb - r.peakBeforeKb);
        std::printf("\n");
    };
    line1("cube, sum", sum, true);
    line1("SQLite GROUP BY, sum", sqlSum, false);
    line1("cube, median", median, true);
    line1("SQLite, median", sqlMedian, false);
    std::printf("ratio median / sum: cube %.2f, SQLite %.2f; cube / SQLite: sum %.2f, median %.2f\n",
                sum.seconds > 0 ? median.seconds / sum.seconds : 0.0,
                sqlSum.seconds > 0 ? sqlMedian.seconds / sqlSum.seconds : 0.0,
                sqlSum.seconds > 0 ? sum.seconds / sqlSum.seconds : 0.0,
                sqlMedian.seconds > 0 ? median.seconds / sqlMedian.seconds : 0.0);
    std::printf("cells: cube %lld / %lld, SQLite %lld / %lld; grand total: cube %.2f / %lld rows, SQLite %.2f / %lld rows\n",
                sum.cells, median.cells, sqlSum.cells, sqlMedian.cells, sum.grandSum, sum.grandCount, sqlSum.grandSum,
                sqlSum.grandCount);
    std::printf("grand median: cube %.2f, SQLite %.2f; every median added up: cube %.6e, SQLite %.6e\n",
                median.grandSum, sqlMedian.grandSum, median.figureSum, sqlMedian.figureSum);
    std::printf("checksum of every median's bits: %016llx\n", (unsigned long long)median.checksum);
    if (sum.cells != sqlSum.cells || median.cells != sqlMedian.cells || sum.grandCount != sqlSum.grandCount ||
        disagree(sum.grandSum, sqlSum.grandSum) || disagree(median.grandSum, sqlMedian.grandSum) ||
        disagree(median.figureSum, sqlMedian.figureSum))
        std::printf("warning: the two sides disagree\n");

    // 2.
    const Result pivot = inChild([&] { return buildPivotCube(rows); }, pivotWork);
    const Result pivotSql = inChild([&] { return openDb(file); }, sqlitePivotWork);
    std::printf("\n2. pivot view: products x months, ten of 50 regions filtered out, value, share of the row,\n"
                "running sum down the column, rows sorted by their totals\n");
    std::printf("pivot view           %8.3f s   peak %8ld KiB (%ld KiB before: rows and cube)\n", pivot.seconds,
                pivot.peakKb, pivot.peakBeforeKb);
    std::printf("SQLite               %8.3f s   peak %8ld KiB\n", pivotSql.seconds, pivotSql.peakKb);
    std::printf("ratio (view / SQLite) %.2f\n", pivotSql.seconds > 0 ? pivot.seconds / pivotSql.seconds : 0.0);
    std::printf("cells: view %lld, SQLite %lld; grand total: view %.2f, SQLite %.2f\n", pivot.cells, pivotSql.cells,
                pivot.grandSum, pivotSql.grandSum);
    if (pivot.cells != pivotSql.cells || disagree(pivot.grandSum, pivotSql.grandSum))
        std::printf("warning: the two sides disagree\n");
    // 3.
    std::printf("\n3. two dimensions of 10,000 members each, one fact; every cell, both total lines, the grand total\n");
    std::printf("rows        cube build  cube totals   SQLite GROUP BY   (per row)                cube peak apart from the rows\n");
    const std::vector<PairRow> pairs = makePairRows(largest);
    for (int count : {100000, 250000, 1000000, 4000000}) {
        if (count > largest)
            break;
        const QString pairFile = dir.filePath(QStringLiteral("pairs%1.db").arg(count));
        const std::vector<PairRow> some(pairs.begin(), pairs.begin() + count);
        if (!makePairTable(pairFile, some))
            return 1;
        const Result cube = inChild([&] { return pairDataSetOf(pairs, count); }, pairCubeWork);
        const Result sql = inChild([&] { return openDb(pairFile, "p"); }, sqlitePairWork);
        QFile::remove(pairFile);
        const double totals = cube.seconds - cube.buildSeconds;
        std::printf("%-10d %8.3f s %9.3f s %11.3f s   %5.2f / %5.2f / %5.2f us %10ld KiB\n", count, cube.buildSeconds,
                    totals, sql.seconds, cube.buildSeconds * 1e6 / count, totals * 1e6 / count, sql.seconds * 1e6 / count,
                    cube.peakKb - cube.peakBeforeKb);
        if (cube.cells != sql.cells || disagree(cube.grandSum, sql.grandSum))
            std::printf("warning: the two sides disagree (cells %lld / %lld)\n", cube.cells, sql.cells);
    }

    return 0;
}
