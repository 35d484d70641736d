/*
 * Builds an RTF document with one table row per report row. EndPage appends each page's rows to
 * body_, while fontIndex and colorIndex collect the font and colour tables on first use. Only
 * EndExport, once both tables are complete, writes the header and then the body to Stream, so the
 * whole body is held in memory until the end. Page 0 also sets paper size, margins and orientation
 * for the document; later pages start with a page break.
 */
#include "platform/report/repcommon.h"
#include "platform/report/repexportfilters.h"

#include <QBuffer>
#include <QIODevice>
#include <cmath>

namespace tamsel::report {

namespace {

// Twentieths of a point.
int twips(double units) { return int(std::lround(units * 1440.0 / kUnitsPerInch)); }

// Text as RTF: control characters escaped, everything beyond ASCII as \uN
// with "?" for readers that cannot show it.
QByteArray rtfText(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QByteArray borders(const TRepFrame& f, int colorIndex) {
    QByteArray out;
    // Widths below 10 twips are raised to 10; the colour is an index into the colour table.
    const QByteArray line = "\\brdrs\\brdrw" + QByteArray::number(std::max(10, twips(f.Width))) + "\\brdrcf" +
                            QByteArray::number(colorIndex);
    if (f.Sides & frLeft) out += "\\clbrdrl" + line;
    if (f.Sides & frTop) out += "\\clbrdrt" + line;
    if (f.Sides & frRight) out += "\\clbrdrr" + line;
    if (f.Sides & frBottom) out += "\\clbrdrb" + line;
    return out;
}

} // namespace

TRepRtfExport::TRepRtfExport() : TRepRowExport(QStringLiteral("Документ RTF (*.rtf)"), QStringLiteral("*.rtf")) {
    ShowDialog = false;
}

// Indexes follow first use, and the same family always maps to the same \f number.
int TRepRtfExport::fontIndex(const QString& family) {
    qsizetype i = fonts_.indexOf(family);
    if (i < 0) {
        fonts_ << family;
        i = fonts_.size() - 1;
    }
    return int(i);
}

int TRepRtfExport::colorIndex(QRgb color) {
    // Alpha is forced opaque, so colours that differ only in alpha share one entry.
    qsizetype i = colors_.indexOf(color | 0xff000000u);
    if (i < 0) {
        colors_ << (color | 0xff000000u);
        i = colors_.size() - 1;
    }
    return int(i) + 1; // 0 is the automatic colour
}

void TRepRtfExport::BeginExport() {
    TRepRowExport::BeginExport();
    // Tables and body start empty for each run, since one filter object can run several exports.
    fonts_.clear();
    colors_.clear();
    body_.clear();
}

void TRepRtfExport::EndPage() {
    const TRepPreparedPage& page = *Page();
    // Only the first page's size and margins reach the document, because RTF sets them once.
    if (PageIndex() == 0) {
        body_ += "\\paperw" + QByteArray::number(twips(page.Width)) + "\\paperh" +
                 QByteArray::number(twips(page.Height)) + "\\margl" + QByteArray::number(twips(page.LeftMargin)) +
                 "\\margr" + QByteArray::number(twips(page.RightMargin)) + "\\margt" +
                 QByteArray::number(twips(page.TopMargin)) + "\\margb" +
                 QByteArray::number(twips(page.BottomMargin)) +
                 (page.Orientation == TRepOrientation::Landscape ? "\\landscape" : "") + "\n";
    } else {
        body_ += "\\page\n";
    }
    for (const TRepRow& row : PageRows()) {
        // \trgaph30 gives a half-gap of 30 twips between cells; \trleft0 puts the row at the
        // margin, so every \cellx right edge is measured from the left margin.
        QByteArray defs = "\\trowd\\trgaph30\\trleft0\\trrh" + QByteArray::number(twips(row.Height));
        QByteArray cells;
        double x = page.LeftMargin;
        for (const TRepCell& c : row.Cells) {
            // A gap wider than half a unit becomes an empty cell whose right edge is this cell's
            // Left, so the next cell starts in place.
            if (c.Left > x + 0.5) {
                defs += "\\cellx" + QByteArray::number(twips(c.Left - page.LeftMargin));
                cells += "\\pard\\intbl\\cell\n";
            }
            const TRepView& v = *c.View;
            if (!IsNoColor(v.FillColor))
                defs += "\\clcbpat" + QByteArray::number(colorIndex(v.FillColor));
            defs += borders(v.Frame, colorIndex(v.Frame.Color));
            // x never moves back, so overlapping cells still give increasing \cellx edges.
            x = std::max(x, c.Left + c.Width);
            defs += "\\cellx" + QByteArray::number(twips(x - page.LeftMargin));
            QByteArray content;
            if (v.Kind() == TRepViewKind::Picture) {
                QByteArray jpeg;
                QBuffer buf(&jpeg);
                buf.open(QIODevice::WriteOnly);
                // JPEG has no alpha, so the image is converted to RGB32 first; the bytes are then
                // hex-encoded into \pict, with the cell's size as the target size.
                static_cast<const TRepPictureView&>(v).Image().convertToFormat(QImage::Format_RGB32).save(&buf, "JPG", 90);
                content = "{\\pict\\jpegblip\\picwgoal" + QByteArray::number(twips(c.Width)) + "\\pichgoal" +
                          QByteArray::number(twips(c.Height)) + "\n" + jpeg.toHex() + "}";
                cells += "\\pard\\intbl " + content + "\\cell\n";
                // Pictures skip the text formatting; their fill and borders were already added to
                // defs.
                continue;
            }
            QByteArray format = "\\ql";
            if (v.Kind() == TRepViewKind::Memo) {
                const auto& m = static_cast<const TRepMemoView&>(v);
                static const char* const align[] = {"\\ql", "\\qr", "\\qc", "\\qj"};
                // \fs is in half-points, so a 10pt font gives \fs20.
                format = QByteArray(align[int(m.HAlign)]) + "\\f" + QByteArray::number(fontIndex(m.Font.Family)) +
                         "\\fs" + QByteArray::number(int(std::lround(m.Font.Size * 2))) + "\\cf" +
                         QByteArray::number(colorIndex(m.Font.Color)) + (m.Font.Bold ? "\\b" : "") +
                         (m.Font.Italic ? "\\i" : "") + (m.Font.Underline ? "\\ul" : "") +
                         (m.Font.StrikeOut ? "\\strike" : "");
            }
            cells += "\\pard\\intbl" + format + " " + rtfText(c.Text) + "\\cell\n";
        }
        body_ += defs + "\n" + cells + "\\row\n";
    }
}

void TRepRtfExport::EndExport() {
    // The header goes first in the file but is built last, since the font and colour tables are
    // only complete after every page.
    QByteArray head = "{\\rtf1\\ansi\\ansicpg1251\\deff0\n{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i)
        head += "{\\f" + QByteArray::number(i) + "\\fcharset204 " + rtfText(fonts_.at(i)) + ";}";
    // A fallback entry keeps \f0, named by \deff0, defined when no memo added a font.
    if (fonts_.isEmpty())
        head += "{\\f0\\fcharset204 DejaVu Sans;}";
    // The leading ";" is the empty automatic entry that colorIndex's +1 skips.
    head += "}\n{\\colortbl;";
    for (QRgb c : colors_)
        head += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue" +
                QByteArray::number(qBlue(c)) + ";";
    head += "}\n";
    Stream->write(head);
    Stream->write(body_);
    Stream->write("}\n");
}

} // namespace tamsel::report
