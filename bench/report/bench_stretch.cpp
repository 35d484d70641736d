// Preparing a report whose summary is one stretched memo over a long text,
// at 16,000, 64,000, 200,000 and 800,000 characters: a text without a blank
// (every line is cut out of one word) and a text of words of seven letters.
// The time per character stays the same when the work grows with the text.
//
//   bench_report_stretch [rounds] [characters...]   (default: 3 rounds)
#include "bench/figures.h"
#include "platform/report/reptemplate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tamsel::report;

namespace {

const char* kTemplate = R"(<tamsel-report version="2" title="Stretch">
  <page name="P" paper="A4">
    <band name="Sum" type="report-summary" top="0" height="24">
      <memo name="Long" width="500" height="24" stretch="true"><text>[LONG]</text></memo>
    </band>
  </page>
</tamsel-report>)";

QString text(int length, bool blanks) {
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i)
        s += blanks && i % 8 == 7 ? QChar(u' ') : QChar(u'a' + i % 26);
    return s;
}

// Seconds of the best round, and the pages.
std::pair<double, int> measure(const QString& longText, int rounds) {
    double best = 1e300;
    int pages = 0;
    for (int r = 0; r < rounds; ++r) {
        TRepReport report;
        report.LoadFromXml(kTemplate);
        report.Variables.Put(QStringLiteral("LONG"), longText, true);
        QElapsedTimer t;
        t.start();
        pages = report.Prepare()->PageCount();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return {best, pages};
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const QStringList args = app.arguments().mid(1);
    const int rounds = args.isEmpty() ? 3 : std::max(1, args.first().toInt());
    std::vector<int> sizes;
    for (const QString& a : args.mid(1))
        sizes.push_back(std::max(1, a.toInt()));
    if (sizes.empty())
        sizes = {16000, 64000, 200000, 800000};
    std::printf("best of %d rounds\n\n", rounds);
    std::printf("| characters | no blank: s | pages | us per 1000 chars | words: s | pages | us per 1000 chars |\n");
    std::printf("|-----------:|------------:|------:|------------------:|---------:|------:|------------------:|\n");
    for (const int n : sizes) {
        const auto [solid, solidPages] = measure(text(n, false), rounds);
        const auto [words, wordPages] = measure(text(n, true), rounds);
        std::printf("| %10d | %11.3f | %5d | %17.1f | %8.3f | %5d | %17.1f |\n", n, solid, solidPages,
                    solid * 1e9 / n, words, wordPages, words * 1e9 / n);
        std::fflush(stdout);
    }
    return 0;
}
