// The report engine against direct drawing: a three-column report (number,
// name, amount) on A4 pages, prepared and written to PDF through the
// engine's PDF export, and the same texts drawn at the same places with the
// same font directly with QPainter on QPdfWriter, at 10,000, 40,000 and
// 160,000 rows.
//
// Each measurement runs in a process of its own (this program started
// again with --one), so that neither side finds the memory the other one
// left behind; the two sides take turns going first. The best time of each
// side over the rounds (what the machine's other work disturbed least) and
// their ratio are printed as a table, for the elapsed time and for the
// processor time the work took (which other programs on a busy machine
// disturb far less).
//
//   bench_report [rounds] [rows...]        (default: 5 rounds; 10000 40000 160000)
//   bench_report --one engine|direct ROWS  (one measurement: elapsed and
//                                           processor seconds, pages)
#include "bench/figures.h"
#include "platform/report/repdataset.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/repformat.h"
#include "platform/report/reprender.h"
#include "platform/report/reptemplate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace tamsel::report;

namespace {

constexpr double kRowHeight = 16;
constexpr double kColumnLeft[] = {0, 60, 500};
constexpr double kColumnWidth[] = {60, 440, 200};

struct Row {
    qint64 id;
    QString name;
    double amount;
};

class Rows : public TRepDataSet {
public:
    explicit Rows(const std::vector<Row>& rows) : rows_(rows) {}
    void First() override { pos_ = 0; }
    void Next() override { ++pos_; }
    bool Eof() const override { return pos_ >= rows_.size(); }
    QStringList FieldNames() const override { return {"ID", "NAME", "AMOUNT"}; }
    QVariant FieldValue(const QString& name) const override {
        const Row& r = rows_[pos_];
        if (name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) return r.id;
        if (name.compare(QLatin1String("NAME"), Qt::CaseInsensitive) == 0) return r.name;
        return r.amount;
    }

private:
    const std::vector<Row>& rows_;
    size_t pos_ = 0;
};

QByteArray templateXml() {
    QString memos;
    const char* texts[] = {"[ID]", "[NAME]", "[FORMATFLOAT('0.00', AMOUNT)]"};
    for (int c = 0; c < 3; ++c)
        memos += QStringLiteral("<memo name=\"C%1\" left=\"%2\" width=\"%3\" height=\"%4\" wrap=\"false\"%5>"
                                "<font family=\"DejaVu Sans\" size=\"9\"/><text>%6</text></memo>")
                     .arg(c)
                     .arg(kColumnLeft[c])
                     .arg(kColumnWidth[c])
                     .arg(kRowHeight)
                     .arg(c == 2 ? QStringLiteral(" halign=\"right\"") : QString())
                     .arg(QString::fromLatin1(texts[c]));
    return QStringLiteral("<tamsel-report version=\"1\"><page name=\"P\" paper=\"A4\">"
                          "<band name=\"D\" type=\"master-data\" height=\"%1\" dataset=\"BENCH.ROWS\">%2</band>"
                          "</page></tamsel-report>")
        .arg(kRowHeight)
        .arg(memos)
        .toUtf8();
}

// The template prepared and exported; the number of pages.
int viaEngine(const QString& file) {
    TRepReport report;
    report.LoadFromXml(templateXml());
    const auto pages = report.Prepare();
    TRepPdfExport pdf;
    RepExport(*pages, pdf, file);
    return pages->PageCount();
}

// The same texts at the same places: A4, margins of 10 mm, a row every
// kRowHeight units, a new page when the next row would not fit.
int direct(const std::vector<Row>& rows, const QString& file) {
    QPdfWriter writer(file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p(&writer);
    const double scale = writer.resolution() / kUnitsPerInch;
    const TRepPage page;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9 * kUnitsPerInch / writer.logicalDpiY());
    p.scale(scale, scale);
    p.setFont(font);
    double y = page.TopMargin;
    const double bottom = page.Height() - page.BottomMargin;
    int pages = 1;
    for (const Row& r : rows) {
        if (y + kRowHeight > bottom + 1e-6) {
            writer.newPage();
            ++pages;
            y = page.TopMargin;
        }
        const QString texts[] = {QString::number(r.id), r.name, QString::number(r.amount, 'f', 2)};
        for (int c = 0; c < 3; ++c)
            p.drawText(QRectF(page.LeftMargin + kColumnLeft[c] + 2, y + 1, kColumnWidth[c] - 4, kRowHeight - 2),
                       (c == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, texts[c]);
        y += kRowHeight;
    }
    p.end();
    return pages;
}

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One measurement in this process: "seconds cpu-seconds pages" on standard
// output.
int measureOne(const QString& side, int rowCount) {
    RepFormatSettings().DecimalSeparator = QLatin1Char('.');
    std::vector<Row> rows;
    for (int i = 1; i <= rowCount; ++i)
        rows.push_back(Row{i, QStringLiteral("Позиция номер %1 из справочника товаров").arg(i), i * 12.345});
    Rows data(rows);
    RepGlobalDataSets::Register(QStringLiteral("BENCH"), QStringLiteral("ROWS"), &data);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    QElapsedTimer t;
    t.start();
    const double cpuStart = processSeconds();
    const int pages = side == QLatin1String("engine") ? viaEngine(file) : direct(rows, file);
    const double cpu = processSeconds() - cpuStart;
    std::printf("%.4f %.4f %d\n", t.elapsed() / 1000.0, cpu, pages);
    return 0;
}

struct Measurement {
    double seconds = -1;
    double cpu = -1;
    int pages = 0;
};

Measurement runChild(const QString& side, int rows) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), side, QString::number(rows)});
    Measurement m;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return m;
    const QStringList out = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
    m.seconds = out.value(0).toDouble();
    m.cpu = out.value(1).toDouble();
    m.pages = out.value(2).toInt();
    return m;
}

double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    tamsel::bench::PrintFiguresWithAPoint();
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--one"))
        return measureOne(args.value(1), std::max(1, args.value(2).toInt()));
    const int rounds = args.isEmpty() ? 5 : std::max(1, args.first().toInt());
    std::vector<int> sizes;
    for (const QString& a : args.mid(1))
        sizes.push_back(std::max(1, a.toInt()));
    if (sizes.empty())
        sizes = {10000, 40000, 160000};
    std::printf("best of %d rounds (each side in a process of its own, taking turns going first)\n\n", rounds);
    std::printf("|    rows | pages | engine s | direct s | ratio | engine cpu s | direct cpu s | cpu ratio |\n");
    std::printf("|--------:|------:|---------:|---------:|------:|-------------:|-------------:|----------:|\n");
    for (const int rows : sizes) {
        std::vector<double> engine, plain, engineCpu, plainCpu;
        int pages = 0;
        for (int r = 0; r < rounds; ++r) {
            const bool engineFirst = r % 2 == 0;
            const Measurement a = runChild(engineFirst ? QStringLiteral("engine") : QStringLiteral("direct"), rows);
            const Measurement b = runChild(engineFirst ? QStringLiteral("direct") : QStringLiteral("engine"), rows);
            const Measurement& e = engineFirst ? a : b;
            const Measurement& d = engineFirst ? b : a;
            if (e.seconds < 0 || d.seconds < 0) {
                std::fprintf(stderr, "a measurement failed\n");
                return 1;
            }
            engine.push_back(e.seconds);
            plain.push_back(d.seconds);
            engineCpu.push_back(e.cpu);
            plainCpu.push_back(d.cpu);
            pages = e.pages;
        }
        const double es = best(engine), ds = best(plain), ec = best(engineCpu), dc = best(plainCpu);
        std::printf("| %7d | %5d | %8.3f | %8.3f | %5.2f | %12.3f | %12.3f | %9.2f |\n", rows, pages, es, ds,
                    es / ds, ec, dc, ec / dc);
        std::fflush(stdout);
    }
    return 0;
}
