// Wrapping a long member name into the lines of its grid cell, as the cube
// window does when it lays out its rows and paints its labels: names of
// 10,000 to 160,000 characters, one without a blank (every line cut out of
// one word) and one of words of seven letters, in a cell 120 pixels wide.
// The time per character stays the same when the work grows with the name.
//
//   bench_olap_wrap [characters...]   (best of three rounds each)
#include "bench/figures.h"
#include "olap/grid/internalgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <cstdio>
#include <vector>

using tamsel::olap::TInternalGrid;

namespace {

// A name of length characters: seven letters and a blank over and over, or
// letters alone.
QString name(int length, bool blanks) {
    const QString unit = blanks ? QStringLiteral("абвгдеж ") : QStringLiteral("абвгдежз");
    return unit.repeated(length / 8 + 1).left(length);
}

// Seconds of the best of three rounds, and the lines.
std::pair<double, qsizetype> measure(const QString& text, const QFontMetrics& fm) {
    double best = 1e300;
    qsizetype lines = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        lines = TInternalGrid::WrapText(text, 120, fm).size();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return {best, lines};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    std::vector<int> sizes;
    for (const QString& a : app.arguments().mid(1))
        sizes.push_back(std::max(1, a.toInt()));
    if (sizes.empty())
        sizes = {10000, 40000, 160000};
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    const QFontMetrics fm(font);
    std::printf("a cell of 120 pixels, best of three rounds\n\n");
    std::printf("| characters | no blank: s | lines | us per 1000 chars | words: s | lines | us per 1000 chars |\n");
    std::printf("|-----------:|------------:|------:|------------------:|---------:|------:|------------------:|\n");
    for (const int n : sizes) {
        const auto [solid, solidLines] = measure(name(n, false), fm);
        const auto [words, wordLines] = measure(name(n, true), fm);
        std::printf("| %10d | %11.3f | %5lld | %17.1f | %8.3f | %5lld | %17.1f |\n", n, solid,
                    static_cast<long long>(solidLines), solid * 1e9 / n, words, static_cast<long long>(wordLines),
                    words * 1e9 / n);
        std::fflush(stdout);
    }
    return 0;
}
