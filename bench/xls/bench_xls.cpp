// Fills a workbook of ROWS x 10 cells (five numbers and five short texts per
// row, as a report export makes them: one range per cell, a few with
// borders and a fill), then saves it to a file in FOLDER (default: the
// current folder) several times and prints the best time.
//
//   bench_xls [rows] [folder]
//
// A sheet holds at most 65,536 rows, so larger row counts continue on
// further sheets. Figures: cells per second for the save alone and for fill
// plus save, the file size, and the peak memory of the process.
#include "bench/figures.h"
#include "reports/xls/xlswriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace tamsel::reports::xls;

namespace {

constexpr int kColumns = 10;

void fill(TXLSWorkbook& wb, int rows) {
    TXLSWorksheet* sheet = nullptr;
    int base = 0;
    for (int r = 0; r < rows; ++r) {
        if (r - base == TExcelWriter::MaxRows || !sheet) {
            sheet = &wb.AddSheet();
            base = r;
        }
        const int row = r - base;
        for (int c = 0; c < kColumns; ++c) {
            TXLSRange& range = sheet->Range(c, row, c, row);
            if (c % 2 == 0)
                range.SetValue(r * 10.0 + c + 0.25);
            else
                range.SetValue(QStringLiteral("text %1-%2").arg(r).arg(c));
            if (c == 0) {
                range.Borders[EdgeLeft].LineStyle = 1;
                range.FillPattern = 17;
                range.FillColor = 0xCCFFFF;
            }
        }
    }
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    const QString file = QDir(folder).filePath("bench_xls.xls");
    const double cells = double(rows) * kColumns;

    QElapsedTimer timer;
    timer.start();
    TXLSWorkbook wb;
    fill(wb, rows);
    const double fillSeconds = timer.nsecsElapsed() / 1e9;

    TExcelWriter writer;
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        timer.restart();
        writer.Save(wb, file);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    const qint64 size = QFileInfo(file).size();
    std::printf("workbook %d x %d = %.0f cells on %d sheet(s), written to %s\n", rows, kColumns,
                cells, wb.SheetCount(), qPrintable(file));
    std::printf("fill the model   %8.3f s  %6.2f million cells/s\n", fillSeconds,
                cells / fillSeconds / 1e6);
    std::printf("save (best of 3) %8.3f s  %6.2f million cells/s (goal: 2)\n", best,
                cells / best / 1e6);
    std::printf("fill and save    %8.3f s  %6.2f million cells/s\n", fillSeconds + best,
                cells / (fillSeconds + best) / 1e6);
    std::printf("file size        %8.1f MB  %6.1f bytes per cell\n", size / 1e6, size / cells);
    std::printf("peak memory      %8.1f MB\n", peakMegabytes());
    QFile::remove(file);
    return 0;
}
