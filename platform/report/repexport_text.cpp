// The row-based filters that write plain text: CSV and text.
#include "platform/report/repexportfilters.h"

#include "base/wholechars.h"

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

// A line of the file in the making: its text and how many characters
// (columns) it holds. A column is one whole character, however many
// 16-bit units it takes.
struct TTextLine {
    QString Text;
    int Columns = 0;
    void Add(QStringView text, int columns) {
        Text += text;
        Columns += columns;
    }
    void Pad(int columns) { Add(QString(std::max(0, columns), QLatin1Char(' ')), std::max(0, columns)); }
};

// A cell's text in lines of at most width characters: its own lines, each
// broken at the last blank that fits (or, in a longer word, at the width).
// Lines are cut between whole characters only, so that no surrogate pair
// and no letter with its combining marks is ever split. Each paragraph's
// characters are found once, so a long text takes time in proportion to
// its length (times the width where blanks are far apart).
std::vector<TTextLine> wrapToWidth(const QString& text, int width) {
    std::vector<TTextLine> out;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const std::vector<qsizetype> at = base::CharacterStarts(line);
        const int count = int(at.size()) - 1;
        auto is = [&](int k, auto test) { return at[k + 1] - at[k] == 1 && test(line.at(at[k])); };
        auto blank = [&](int k) { return is(k, [](QChar c) { return c.isSpace(); }); };
        auto put = [&](int from, int to) { // characters [from, to), blanks at the end left out
            while (to > from && blank(to - 1))
                --to;
            TTextLine piece;
            piece.Add(line.sliced(at[from], at[to] - at[from]), to - from);
            out.push_back(std::move(piece));
        };
        int first = 0, end = count;
        while (first < end && blank(first))
            ++first;
        while (end > first && blank(end - 1))
            --end;
        while (end - first > width) {
            // The last space among the first width + 1 characters, the
            // line's first excepted: the text before it fits.
            int cut = first + width;
            while (cut > first && !is(cut, [](QChar c) { return c == QLatin1Char(' '); }))
                --cut;
            if (cut == first)
                cut = first + width;
            put(first, cut);
            first = cut;
            while (first < end && blank(first))
                ++first;
        }
        put(first, end);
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
        std::vector<TTextLine> lines;
    };
    QString out;
    for (const TRepRow& row : PageRows()) {
        // Every line of every cell: a row is as many lines as its longest cell.
        std::vector<Column> columns;
        size_t height = 1;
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
        for (size_t k = 0; k < height; ++k) {
            TTextLine line;
            for (const Column& col : columns) {
                const TTextLine text = k < col.lines.size() ? col.lines[k] : TTextLine();
                if (line.Columns < col.column)
                    line.Pad(col.column - line.Columns);
                else if (line.Columns > 0 && line.Columns > col.column)
                    line.Pad(1); // overlapping cells stay apart
                const int pad = col.width - text.Columns;
                if (col.align == TRepHAlign::Right)
                    line.Pad(pad);
                else if (col.align == TRepHAlign::Center)
                    line.Pad(pad / 2);
                line.Add(text.Text, text.Columns);
            }
            while (line.Text.endsWith(QLatin1Char(' ')))
                line.Text.chop(1);
            out += line.Text + QLatin1Char('\n');
        }
    }
    out += QLatin1Char('\f');
    Write(out);
}

} // namespace tamsel::report
