// Opens a 100,000-row, 6-column in-memory dataset in the data grid and
// scrolls it from the first page to the last, painting every page; sorts it
// by a title click's index; then does the same opening and scrolling with
// the rows copied into a QStandardItemModel (the usual per-cell items), and
// prints both times and their ratio.
//
//   bench_widgets [rows]     (offscreen unless QT_QPA_PLATFORM says otherwise)
#include "bench/figures.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/datasetgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

using namespace tamsel;

namespace {

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void fill(dataset::TDataSet& ds, int rows) {
    using namespace dataset;
    ds.fieldDefs().add("ID", ftInteger);
    ds.fieldDefs().add("CODE", ftString, 10);
    ds.fieldDefs().add("NAME", ftString, 40);
    ds.fieldDefs().add("PRICE", ftFloat);
    ds.fieldDefs().add("BORN", ftDate);
    ds.fieldDefs().add("QTY", ftInteger);
    ds.beginLoad();
    for (int i = 1; i <= rows; ++i) {
        QVariant* c = ds.appendLoadRow();
        c[0] = i;
        c[1] = QString::number(i % 9973);
        c[2] = QStringLiteral("name of row %1").arg(rows - i);
        c[3] = i * 0.25;
        c[4] = QDate(2000, 1, 1).addDays(i % 9000);
        c[5] = i % 100;
    }
    ds.endLoad();
}

// Shows the view, then pages from the top to the bottom, painting each page.
// Returns the milliseconds of the opening and of the scrolling.
std::pair<qint64, qint64> openAndScroll(QTableView& view, const std::function<void()>& open, int pages) {
    QElapsedTimer t;
    t.start();
    open();
    view.resize(900, 600);
    view.show();
    view.viewport()->repaint();
    QCoreApplication::processEvents();
    const qint64 opened = t.restart();
    QScrollBar* bar = view.verticalScrollBar();
    for (int p = 0; p <= pages; ++p) {
        bar->setValue(int(qint64(bar->maximum()) * p / pages));
        view.viewport()->repaint();
    }
    QCoreApplication::processEvents();
    return {opened, t.elapsed()};
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int pages = 400;

    dataset::TDataSet ds;
    QElapsedTimer t;
    t.start();
    fill(ds, rows);
    std::printf("rows: %d, dataset filled in %lld ms, peak %ld kB\n", rows, t.elapsed(), peakKb());

    const long beforeGrid = peakKb();
    widgets::TDataSetGrid grid;
    const auto [gridOpen, gridScroll] = openAndScroll(grid, [&] { grid.SetDataSet(&ds); }, pages);
    std::printf("data grid:        open %6lld ms, %d pages scrolled and painted in %6lld ms, peak +%ld kB\n",
                gridOpen, pages + 1, gridScroll, peakKb() - beforeGrid);

    widgets::TDataSetSortTarget sort(&grid);
    t.restart();
    sort.AddIndex(QStringLiteral("MX_TEMPSQL_INX"), QStringLiteral("NAME;"), QString(), true);
    sort.SelectIndex(QStringLiteral("MX_TEMPSQL_INX"));
    grid.viewport()->repaint();
    std::printf("data grid:        title-click sort by NAME in %lld ms\n", t.elapsed());
    grid.hide();

    const long beforeItems = peakKb();
    QStandardItemModel items;
    QTableView itemView;
    itemView.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    const auto [itemsOpen, itemsScroll] = openAndScroll(itemView, [&] {
        items.setColumnCount(ds.fieldCount());
        items.setRowCount(ds.recordCount());
        for (int r = 0; r < ds.recordCount(); ++r) {
            for (int c = 0; c < ds.fieldCount(); ++c)
                items.setItem(r, c, new QStandardItem(ds.viewValue(r, c).toString()));
        }
        itemView.setModel(&items);
    }, pages);
    std::printf("item model copy:  open %6lld ms, %d pages scrolled and painted in %6lld ms, peak +%ld kB\n",
                itemsOpen, pages + 1, itemsScroll, peakKb() - beforeItems);
    std::printf("ratio grid/copy:  open %.3f, scroll %.2f\n", double(gridOpen) / std::max<qint64>(1, itemsOpen),
                double(gridScroll) / std::max<qint64>(1, itemsScroll));
    return 0;
}
