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

void TRepTextExport::EndPage() {
    const double left = Page() ? Page()->LeftMargin : 0;
    QString out;
    for (const TRepRow& row : PageRows()) {
        QString line;
        for (const TRepCell& c : row.Cells) {
            if (c.View->Kind() == TRepViewKind::Picture)
                continue;
            const int column = std::max(0, int(std::lround((c.Left - left) / CharWidth)));
            const int width = std::max(1, int(std::lround(c.Width / CharWidth)));
            QString text = c.Text.section(QLatin1Char('\n'), 0, 0).trimmed().left(width);
            if (c.View->Kind() == TRepViewKind::Memo) {
                const auto& m = static_cast<const TRepMemoView&>(*c.View);
                const int pad = width - int(text.size());
                if (m.HAlign == TRepHAlign::Right)
                    text = QString(pad, QLatin1Char(' ')) + text;
                else if (m.HAlign == TRepHAlign::Center)
                    text = QString(pad / 2, QLatin1Char(' ')) + text;
            }
            if (line.size() < column)
                line += QString(column - line.size(), QLatin1Char(' '));
            else if (!line.isEmpty() && line.size() > column)
                line += QLatin1Char(' '); // overlapping cells stay apart
            line += text;
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out += line + QLatin1Char('\n');
    }
    out += QLatin1Char('\f');
    Write(out);
}

} // namespace tamsel::report
