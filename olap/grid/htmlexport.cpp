// The pivot grid as an HTML table, one line per tag:
//
//   <table ATTRIBUTES>
//    <tr>
//     <td colspan="G" rowspan="N">&nbsp;</td>          the corner, when there is one
//     <td[ colspan="n"][ rowspan="n"][ EXTRA]>BEGIN    every other written cell:
//       TEXT                                           three lines
//     END</td>
//    </tr>
//   </table>
//
// Cells covered by another cell's span are not written, so a row below a
// tall label has fewer cells. An empty value is written as "&nbsp;".
#include "base/memoryreserve.h"
#include "olap/engine/cp1251.h"
#include "olap/grid/gridexport.h"

#include <stdexcept>

namespace tamsel::olap {

namespace {

QString SpanAttribute(const char* name, int n) {
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name)).arg(n);
}

}  // namespace

void WriteHTMLTable(TGridExportStructure& s, QIODevice& out, const QString& tableAttributes,
                    const TExportHTMLCellHook& onCell) {
    const QString crlf = QStringLiteral("\r\n");
    auto write = [&out](const QString& text) {
        const QByteArray bytes = EncodeCp1251Html(text);
        if (out.write(bytes) != bytes.size())
            throw std::runtime_error(("Ошибка записи: " + out.errorString()).toStdString());
    };
    write("<table " + tableAttributes + ">" + crlf);
    for (int i = 0; i < s.RowCount; ++i) {
        base::CheckMemoryReserve(); // a safe point per row (base/memoryreserve.h)
        write(" <tr>" + crlf);
        for (int j = 0; j < s.ColCount; ++j) {
            TExportNode& cell = s.GetCell(j, i);
            if (i == 0 && j == 0 && cell.Kind == ekNothing && cell.ColSpan > 0) {
                write("  <td" + SpanAttribute("colspan", cell.ColSpan) + SpanAttribute("rowspan", cell.RowSpan) +
                      ">&nbsp;</td>" + crlf);
                continue;
            }
            if (cell.Kind == ekNothing)
                continue;
            QString open = QStringLiteral("  <td");
            if (cell.ColSpan > 1)
                open += SpanAttribute("colspan", cell.ColSpan);
            if (cell.RowSpan > 1)
                open += SpanAttribute("rowspan", cell.RowSpan);
            QString value = cell.Kind == ekValue && cell.IsEmpty ? QStringLiteral("&nbsp;") : cell.Text().toHtmlEscaped();
            QString extra, begin, end;
            if (onCell)
                onCell(value, &cell, extra, begin, end);
            if (!extra.isEmpty())
                open += QLatin1Char(' ') + extra;
            write(open + ">" + begin + crlf);
            write("    " + value + crlf);
            write("  " + end + "</td>" + crlf);
        }
        write(" </tr>" + crlf);
    }
    write("</table>" + crlf);
}

}  // namespace tamsel::olap
