// The row-based filters that write plain text: CSV and text.
#include "platform/report/repexportfilters.h"

#include <QIODevice>
#include <cmath>

namespace tamsel::report {

void TRepRowExport::BeginPage(int index, const TRepPreparedPage& page) {
    TRepExportFilter::BeginPage(index, page);
    rows_.Clear();
}

void TRepRowExport::AddObject(double x, double y, const TRepView& view) { rows_.Add(x, y, view); }

void TRepRowExport::Write(const QString& text) { Stream->write(text.toUtf8()); }

TRepCsvExport::TRepCsvExport() : TRepRowExport(QStringLiteral("Файл CSV (*.csv)"), QStringLiteral("*.csv")) {
    ShowDialog = false;
}

void TRepCsvExport::EndPage() {
    QString out;
    for (const TRepRow& row : PageRows()) {
        QStringList fields;
        for (const TRepCell& c : row.Cells) {
            if (c.View->Kind() == TRepViewKind::Picture)
                continue;
            QString t = c.Text;
            if (t.contains(Delimiter) || t.contains(QLatin1Char('"')) || t.contains(QLatin1Char('\n')))
                t = QLatin1Char('"') + t.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            fields << t;
        }
        if (!fields.isEmpty())
            out += fields.join(Delimiter) + QLatin1Char('\n');
    }
    Write(out);
}

TRepTextExport::TRepTextExport()
    : TRepRowExport(QStringLiteral("Текстовый файл (*.txt)"), QStringLiteral("*.txt")) {
    ShowDialog = false;
}

namespace {

// A cell's text in lines of at most width characters: its own lines, each
// broken at the last blank that fits (or, in a longer word, at the width).
// The rest of a line is a view, never a copy, so a long text takes time in
// proportion to its length.
QStringList wrapToWidth(const QString& text, int width) {
    QStringList out;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        while (line.size() > width) {
            qsizetype cut = line.lastIndexOf(u' ', width);
            if (cut <= 0)
                cut = width;
            out << line.left(cut).trimmed().toString();
            line = line.mid(cut).trimmed();
        }
        out << line.toString();
    }
    return out;
}

} // namespace

void TRepTextExport::EndPage() {
    const double left = Page() ? Page()->LeftMargin : 0;
    struct Column {
        int column = 0;
        int width = 1;
        TRepHAlign align = TRepHAlign::Left;
        QStringList lines;
    };
    QString out;
    for (const TRepRow& row : PageRows()) {
        // Every line of every cell: a row is as many lines as its longest cell.
        std::vector<Column> columns;
        qsizetype height = 1;
        for (const TRepCell& c : row.Cells) {
            if (c.View->Kind() == TRepViewKind::Picture)
                continue;
            Column col;
            col.column = std::max(0, int(std::lround((c.Left - left) / CharWidth)));
            col.width = std::max(1, int(std::lround(c.Width / CharWidth)));
            if (c.View->Kind() == TRepViewKind::Memo)
                col.align = static_cast<const TRepMemoView&>(*c.View).HAlign;
            col.lines = wrapToWidth(c.Text, col.width);
            height = std::max(height, col.lines.size());
            columns.push_back(std::move(col));
        }
        for (qsizetype k = 0; k < height; ++k) {
            QString line;
            for (const Column& col : columns) {
                QString text = col.lines.value(k);
                const int pad = col.width - int(text.size());
                if (col.align == TRepHAlign::Right)
                    text = QString(pad, QLatin1Char(' ')) + text;
                else if (col.align == TRepHAlign::Center)
                    text = QString(pad / 2, QLatin1Char(' ')) + text;
                if (line.size() < col.column)
                    line += QString(col.column - line.size(), QLatin1Char(' '));
                else if (!line.isEmpty() && line.size() > col.column)
                    line += QLatin1Char(' '); // overlapping cells stay apart
                line += text;
            }
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            out += line + QLatin1Char('\n');
        }
    }
    out += QLatin1Char('\f');
    Write(out);
}

} // namespace tamsel::report
