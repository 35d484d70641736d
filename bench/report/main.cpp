// The report engine against direct drawing: a 10,000-row, three-column
// report (number, name, amount) on A4 pages, prepared and written to PDF
// through the engine's PDF export, and the same texts drawn at the same
// places with the same font directly with QPainter on QPdfWriter. Each
// side runs several times; the medians and their ratio are printed.
//
//   bench_report [rows] [runs]
#include "platform/report/repdataset.h"
#include "platform/report/repexportfilters.h"
#include "platform/report/repformat.h"
#include "platform/report/reprender.h"
#include "platform/report/reptemplate.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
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

double viaEngine(const QString& file) {
    QElapsedTimer t;
    t.start();
    TRepReport report;
    report.LoadFromXml(templateXml());
    const auto pages = report.Prepare();
    TRepPdfExport pdf;
    RepExport(*pages, pdf, file);
    return t.elapsed() / 1000.0;
}

// The same texts at the same places: A4, margins of 10 mm, a row every
// kRowHeight units, a new page when the next row would not fit.
double direct(const std::vector<Row>& rows, const QString& file) {
    QElapsedTimer t;
    t.start();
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
    for (const Row& r : rows) {
        if (y + kRowHeight > bottom + 1e-6) {
            writer.newPage();
            y = page.TopMargin;
        }
        const QString texts[] = {QString::number(r.id), r.name, QString::number(r.amount, 'f', 2)};
        for (int c = 0; c < 3; ++c)
            p.drawText(QRectF(page.LeftMargin + kColumnLeft[c] + 2, y + 1, kColumnWidth[c] - 4, kRowHeight - 2),
                       (c == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, texts[c]);
        y += kRowHeight;
    }
    p.end();
    return t.elapsed() / 1000.0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    RepFormatSettings().DecimalSeparator = QLatin1Char('.');
    std::vector<Row> rows;
    for (int i = 1; i <= rowCount; ++i)
        rows.push_back(Row{i, QStringLiteral("Позиция номер %1 из справочника товаров").arg(i), i * 12.345});
    Rows data(rows);
    RepGlobalDataSets::Register(QStringLiteral("BENCH"), QStringLiteral("ROWS"), &data);
    QTemporaryDir dir;
    std::vector<double> engine, plain;
    for (int i = 0; i < runs; ++i) {
        engine.push_back(viaEngine(dir.filePath(QStringLiteral("engine.pdf"))));
        plain.push_back(direct(rows, dir.filePath(QStringLiteral("direct.pdf"))));
    }
    const double e = median(engine), d = median(plain);
    std::printf("rows %d, runs %d\n", rowCount, runs);
    std::printf("report engine (prepare + PDF export): %.3f s, %lld bytes\n", e,
                QFileInfo(dir.filePath(QStringLiteral("engine.pdf"))).size());
    std::printf("direct QPainter on QPdfWriter:        %.3f s, %lld bytes\n", d,
                QFileInfo(dir.filePath(QStringLiteral("direct.pdf"))).size());
    std::printf("ratio engine/direct: %.2f (goal: at most 1.5)\n", e / d);
    return 0;
}
