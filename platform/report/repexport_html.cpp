/*
 * Writes the report as one HTML document with a fixed-layout table per page. BeginExport writes
 * the head and title, EndPage turns the rows of the page into table rows, and EndExport closes the
 * body. Rows and cells come from the TRepRowExport base. Horizontal gaps between cells become
 * empty spacer cells, pictures are inlined as base64 PNG data URIs, and memo fonts, alignment,
 * fill and frames become inline CSS.
 */
#include "platform/report/repcommon.h"
#include "platform/report/repexportfilters.h"

#include <QBuffer>
#include <QIODevice>
#include <cmath>

namespace tamsel::report {

namespace {

// Rounds to whole pixels, so 12.6 gives "13px".
QString px(double units) { return QString::number(std::lround(units)) + QStringLiteral("px"); }

// Drops the alpha byte and pads to six hex digits, so 0xff0000ff becomes "#0000ff".
QString css(QRgb c) { return QStringLiteral("#%1").arg(c & 0xffffffu, 6, 16, QLatin1Char('0')); }

QString frameCss(const TRepFrame& f) {
    QString s;
    // A frame narrower than one unit is still drawn 1px wide, so thin lines do not vanish.
    const QString border = QStringLiteral("%1 solid %2").arg(px(std::max(1.0, f.Width)), css(f.Color));
    if (f.Sides & frLeft) s += QStringLiteral("border-left:") + border + QLatin1Char(';');
    if (f.Sides & frTop) s += QStringLiteral("border-top:") + border + QLatin1Char(';');
    if (f.Sides & frRight) s += QStringLiteral("border-right:") + border + QLatin1Char(';');
    if (f.Sides & frBottom) s += QStringLiteral("border-bottom:") + border + QLatin1Char(';');
    return s;
}

} // namespace

TRepHtmlExport::TRepHtmlExport() : TRepRowExport(QStringLiteral("Файл HTML (*.html)"), QStringLiteral("*.html")) {
    ShowDialog = false;
}

void TRepHtmlExport::BeginExport() {
    TRepRowExport::BeginExport();
    // The title is HTML-escaped; without a report the title element stays empty.
    const QString title = Report ? Report->Title.toHtmlEscaped() : QString();
    Write(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                         "<style>\ntable.page{border-collapse:collapse;table-layout:fixed;margin-bottom:24px}\n"
                         "table.page td{padding:0 2px;overflow:hidden;vertical-align:top}\n</style>\n"
                         "</head>\n<body>\n")
              .arg(title));
}

void TRepHtmlExport::EndPage() {
    // Cell positions are measured on the page, so the running x starts at the left margin; with no
    // page it starts at 0.
    const double left = Page() ? Page()->LeftMargin : 0;
    QString out = QStringLiteral("<table class=\"page\">\n");
    for (const TRepRow& row : PageRows()) {
        out += QStringLiteral("<tr style=\"height:%1\">").arg(px(row.Height));
        double x = left;
        for (const TRepCell& c : row.Cells) {
            // A gap wider than half a unit before the cell gets an empty cell of that width, so
            // the next cell lands at its Left; for example, x 40 and Left 100 give a 60px spacer.
            if (c.Left > x + 0.5)
                out += QStringLiteral("<td style=\"width:%1\"></td>").arg(px(c.Left - x));
            QString style = QStringLiteral("width:%1;").arg(px(c.Width));
            QString content;
            if (c.View->Kind() == TRepViewKind::Picture) {
                const auto& p = static_cast<const TRepPictureView&>(*c.View);
                const QImage img = p.Image();
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                img.save(&buf, "PNG");
                content = QStringLiteral("<img style=\"width:%1;height:%2\" src=\"data:image/png;base64,%3\">")
                              .arg(px(c.Width), px(c.Height), QString::fromLatin1(png.toBase64()));
            } else {
                // Text is escaped first and only then gets <br> for line breaks, so the inserted
                // tags themselves are not escaped.
                content = c.Text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            }
            if (c.View->Kind() == TRepViewKind::Memo) {
                const auto& m = static_cast<const TRepMemoView&>(*c.View);
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                             .arg(m.Font.Family.toHtmlEscaped(), QString::number(m.Font.Size), css(m.Font.Color));
                if (m.Font.Bold) style += QStringLiteral("font-weight:bold;");
                if (m.Font.Italic) style += QStringLiteral("font-style:italic;");
                if (m.Font.Underline || m.Font.StrikeOut)
                    style += QStringLiteral("text-decoration:%1%2;")
                                 .arg(m.Font.Underline ? QStringLiteral("underline ") : QString(),
                                      m.Font.StrikeOut ? QStringLiteral("line-through") : QString());
                // Both arrays are indexed by the enum's integer value, so they follow the order of
                // the alignment enumerators.
                static const char* const h[] = {"left", "right", "center", "justify"};
                static const char* const v[] = {"top", "middle", "bottom"};
                style += QStringLiteral("text-align:%1;vertical-align:%2;")
                             .arg(QLatin1String(h[int(m.HAlign)]), QLatin1String(v[int(m.VAlign)]));
                if (!m.WordWrap)
                    style += QStringLiteral("white-space:nowrap;");
            }
            if (!IsNoColor(c.View->FillColor))
                style += QStringLiteral("background:%1;").arg(css(c.View->FillColor));
            style += frameCss(c.View->Frame);
            out += QStringLiteral("<td style=\"%1\">%2</td>").arg(style, content);
            // x moves to the right edge of this cell, which is where the next gap is measured
            // from.
            x = c.Left + c.Width;
        }
        out += QStringLiteral("</tr>\n");
    }
    out += QStringLiteral("</table>\n");
    Write(out);
}

void TRepHtmlExport::EndExport() { Write(QStringLiteral("</body>\n</html>\n")); }

} // namespace tamsel::report
