/*
 * Parses a semicolon text table into in-memory datasets registered under TEST, serves their values
 * by field name at the current row, and renders prepared pages as one text line per object for
 * golden comparisons. LoadTestDataSets builds and registers the datasets, FieldValue answers
 * lookups on them, and DumpPrepared works on its own.
 */
#include "reptestsupport.h"

#include "platform/report/repcommon.h"

namespace tamsel::test {

using namespace tamsel::report;

// Names are stored upper-cased, so the lookup ignores case: "id" finds "ID". An unknown name
// throws even past the last row; a known one there gives a null QVariant, as does a row with fewer
// cells than fields.
QVariant TTableDataSet::FieldValue(const QString& name) const {
    const int i = int(fields_.indexOf(name.toUpper()));
    if (i < 0)
        throw ERepError(QStringLiteral("Field '%1' not found").arg(name));
    if (row_ >= rows_.size())
        return QVariant();
    return rows_.at(row_).value(i);
}

std::vector<std::unique_ptr<TTableDataSet>> LoadTestDataSets(const QString& text) {
    std::vector<std::unique_ptr<TTableDataSet>> out;
    QString name;
    QStringList fields;
    QList<QVariantList> rows;
    // Text before any "# dataset" header is never registered. The vector owns each dataset, and
    // the registration keeps a raw pointer to it.
    auto flush = [&] {
        if (name.isEmpty())
            return;
        out.push_back(std::make_unique<TTableDataSet>(fields, rows));
        RepGlobalDataSets::Register(QStringLiteral("TEST"), name, out.back().get());
        name.clear();
        fields.clear();
        rows.clear();
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("# dataset "))) {
            flush();
            // mid(10) skips the ten characters of "# dataset ".
            name = line.mid(10).trimmed();
        } else if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        } else if (fields.isEmpty()) {
            for (const QString& f : line.split(QLatin1Char(';')))
                fields << f.trimmed().toUpper();
        } else {
            QVariantList row;
            for (const QString& cell : line.split(QLatin1Char(';'))) {
                bool ok = false;
                // Integers are tried before reals, so "4" stays an integer and "2.5" becomes a
                // double; "коротко" stays text.
                const qlonglong i = cell.toLongLong(&ok);
                if (ok) {
                    row << i;
                    continue;
                }
                const double d = cell.toDouble(&ok);
                if (ok)
                    row << d;
                else if (cell.isEmpty())
                    row << QVariant();
                else
                    row << cell;
            }
            rows << row;
        }
    }
    // The last block has no header after it to flush it.
    flush();
    return out;
}

namespace {
// One decimal always: 12.34 gives "12.3" and 5 gives "5.0".
QString num(double d) { return QString::number(std::round(d * 10) / 10, 'f', 1); }
} // namespace

QString DumpPrepared(const TRepPreparedReport& report) {
    QString out;
    for (int p = 0; p < report.PageCount(); ++p) {
        const TRepPreparedPage& page = *report.Pages[p];
        out += QStringLiteral("page %1 (%2 x %3)\n").arg(p + 1).arg(num(page.Width), num(page.Height));
        for (const auto& v : page.Objects) {
            out += QStringLiteral("  %1 %2 [%3,%4 %5x%6]")
                       .arg(ViewKindName(v->Kind()), v->Name, num(v->Left), num(v->Top), num(v->Width), num(v->Height));
            if (v->Kind() == TRepViewKind::Memo) {
                QString t = static_cast<const TRepMemoView&>(*v).Text;
                // Line breaks become "|" so each object stays on one dump line.
                t.replace(QLatin1Char('\r'), QLatin1Char('|')).replace(QLatin1Char('\n'), QLatin1Char('|'));
                out += QStringLiteral(" \"%1\"").arg(t);
            }
            if (v->Kind() == TRepViewKind::CheckBox)
                out += static_cast<const TRepCheckBoxView&>(*v).Checked ? QStringLiteral(" checked")
                                                                        : QStringLiteral(" unchecked");
            if (!v->Visible)
                out += QStringLiteral(" hidden");
            out += QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace tamsel::test
