// The cube window's Excel and HTML exports and the grid hooks they use.
#include "olap/window/cubeexport.h"
#include "base/exceptionwhat.h"
#include "base/fileoutput.h"
#include "base/memoryreserve.h"

#include "data/desktopopen.h"
#include "data/messagebox.h"
#include "data/strutils.h"
#include "olap/engine/cp1251.h"
#include "olap/engine/cubeerrors.h"
#include "olap/engine/labelnodes.h"
#include "olap/grid/gridexport.h"
#include "olap/grid/hiercubegrid.h"
#include "olap/grid/internalgrid.h"
#include "olap/grid/syscolors.h"
#include "olap/window/cubeexportfm.h"
#include "olap/window/cubefm.h"
#include "reports/xls/xlswriter.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <algorithm>
#include <cmath>

namespace tamsel::olap {

namespace xls = reports::xls;

namespace {

// Packs the colour as red in the low byte, green in the next and blue in the third. For example,
// red 255, green 128 and blue 0 give 0x0080FF; alpha is dropped.
xls::TColor toXlsColor(const QColor& c) {
    return xls::TColor(c.red()) | xls::TColor(c.green()) << 8 | xls::TColor(c.blue()) << 16;
}

// A font of the grid (sized in pixels at 96 dots per inch, or in points)
// with its colour as a cell font.
xls::TXLSFont toXlsFont(const QFont& f, const QColor& color) {
    xls::TXLSFont x;
    x.Name = f.family();
    // A pixel size wins over a point size. 11 pixels give round(8.25) = 8 points and 13 pixels
    // give round(9.75) = 10; a font sized in points keeps its rounded size, at least 1.
    x.Size = f.pixelSize() > 0 ? qRound(f.pixelSize() * 72.0 / 96.0) : qMax(1, qRound(f.pointSizeF()));
    // A colour that is not valid falls back to clBlack.
    x.Color = color.isValid() ? toXlsColor(color) : xls::clBlack;
    // Each of the four QFont flags adds its own style bit, so a plain font gives 0.
    x.Style = quint8((f.bold() ? xls::TXLSFont::fsBold : 0) | (f.italic() ? xls::TXLSFont::fsItalic : 0) |
                     (f.underline() ? xls::TXLSFont::fsUnderline : 0) |
                     (f.strikeOut() ? xls::TXLSFont::fsStrikeOut : 0));
    return x;
}

// The line style a border weight draws with (hairline, medium, thick, thin).
quint8 lineStyleOf(TExcelBordersWeight w) {
    // Any weight not listed in the switch falls back to the same line style as bwThin.
    switch (w) {
    case bwHairline: return 7;
    case bwMedium: return 2;
    case bwThick: return 5;
    case bwThin: return 1;
    }
    return 1;
}

// All four edges get the same line style, the same weight and black. Calling it with 0 and 0 is
// how borders that an event turned off are written over the area's borders.
void setBorders(xls::TXLSRange& r, quint8 lineStyle, quint8 weight) {
    for (auto edge : {xls::EdgeBottom, xls::EdgeLeft, xls::EdgeRight, xls::EdgeTop}) {
        r.Borders[edge].LineStyle = lineStyle;
        r.Borders[edge].Weight = weight;
        r.Borders[edge].Color = xls::clBlack;
    }
}

// Every single cell of a 1-based rectangle (inclusive).
template <class F>
void forCells(xls::TXLSWorksheet& sheet, int row1, int col1, int row2, int col2, F f) {
    // Rows run outer and columns inner. Range takes the column before the row, both 0-based, so
    // the sheet's first cell (row 1, column 1) is Range(0, 0, 0, 0). A rectangle whose end lies
    // before its start makes no call at all.
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            f(sheet.Range(c - 1, r - 1, c - 1, r - 1));
}

// A sheet's default column is 8.43 characters of its default font (10
// point Arial, 7 pixels to a character at 96 dots per inch); its default
// row is 12.75 points.
constexpr double kDefaultColumnChars = 8.43;
// Used with the fitted column widths below to turn the characters a heading covers into pixels for
// wrapping.
constexpr double kPixelsPerChar = 7;
constexpr double kDefaultRowPoints = 12.75;

// A cell font as the screen font of its size (pixels at 96 dots per inch).
QFont xlsFontPixels(const xls::TXLSFont& x) {
    // The reverse of toXlsFont: 10 points give round(13.33) = 13 pixels. Only bold and italic are
    // carried over to the screen font.
    QFont f(x.Name);
    f.setPixelSize(std::max(1, qRound(x.Size * 96.0 / 72.0)));
    f.setBold(x.Style & xls::TXLSFont::fsBold);
    f.setItalic(x.Style & xls::TXLSFont::fsItalic);
    return f;
}

void fillRange(xls::TXLSRange& r, const QColor& color) {
    // A colour that is not valid leaves the range without a fill, so an unset area colour adds
    // nothing to the sheet.
    if (!color.isValid())
        return;
    r.FillPattern = 1;
    r.FillColor = toXlsColor(color);
}

}  // namespace

// One function object serves the whole program and is made on first use. Assigning through the
// returned reference replaces it for every later export.
std::function<void(const QString& path)>& OpenExportedFile() {
    static std::function<void(const QString&)> open = [](const QString& path) { data::OpenWrittenFile(path); };
    return open;
}

bool WriteGridToSheet(TCustomHierCubeGrid& grid, xls::TXLSWorksheet& sheet, int C, int R) {
    // Without an export structure there is nothing to write: true is returned and the sheet stays
    // as it is.
    std::unique_ptr<TGridExportStructure> s = grid.CreateExportStructure();
    if (!s)
        return true;
    const TExportOptions& o = *grid.ExportOptions();
    const TInternalGrid& drawing = *grid.InternalGrid();
    // The structure is N columns by M rows in all. Its first W columns hold row labels and its
    // first H rows hold column headings.
    const int N = s->ColCount, M = s->RowCount;
    const int W = s->LabelCols, H = s->HeaderRowCount;
    // Both limits are checked before any cell is written, so a grid that does not fit leaves the
    // sheet untouched. With C = 1, at most 250 columns fit.
    if (N + C > kExcelMaxCols) {
        data::ShowError(QStringLiteral("Количество колонок больше максимального количества столбцов в MS Excel!"));
        return false;
    }
    if (M + R > kExcelMaxRows) {
        data::ShowError(QStringLiteral("Количество строк больше максимального количества строк в MS Excel!"));
        return false;
    }
    const xls::TXLSFont labelFont = toXlsFont(o.LabelFont, o.LabelFontColor);
    const xls::TXLSFont dataFont = toXlsFont(o.DataFont, o.DataFontColor);
    // Label areas take the label font only when UseFontStyles is set; their fill follows
    // LabelColor either way.
    auto labelArea = [&](xls::TXLSRange& r) {
        if (o.UseFontStyles)
            r.Font = labelFont;
        fillRange(r, o.LabelColor);
    };
    // Column heads over the data columns, then the row labels.
    forCells(sheet, R, C + qMax(W - 1, 0), R + H - 1, C + N - 1, labelArea);
    // The two label areas overlap: the heading rows start at the last label column, and the label
    // columns start at the last heading row. With R = 4, C = 1, W = 2 and H = 3, headings cover
    // rows 4-6 from column 2, and labels cover columns 1-2 from row 6.
    forCells(sheet, R + qMax(H - 1, 0), C, R + M - 1, C + W - 1, labelArea);
    // The data area always takes the data font, whatever UseFontStyles says.
    forCells(sheet, R + H, C + W, R + M - 1, C + N - 1, [&](xls::TXLSRange& r) {
        r.Font = dataFont;
        fillRange(r, o.DataColor);
    });
    // Only the low byte of the grid's Excel border weight is kept, to fit the one-byte border
    // weight of a cell.
    const quint8 weight = quint8(o.GetExcelBorderWeight() & 0xFF);
    if (o.DrawBorders)
        forCells(sheet, R, C, R + M - 1, C + N - 1,
                 [&](xls::TXLSRange& r) { setBorders(r, lineStyleOf(o.BordersWeight), weight); });

    // What a cell event left: the font, colours and borders differing from
    // the area's own are given to that cell alone.
    auto applyEvent = [&](xls::TXLSRange& cell, const QFont& font, const QColor& fontColor, const QColor& areaFontColor,
                          const QFont& areaFont, const QColor& color, const QColor& areaColor, bool borders) {
        // A property is set on the cell only when the event left it different from the area's
        // default. An event that changes nothing therefore leaves the area's formatting alone.
        if (font != areaFont || fontColor != areaFontColor)
            cell.Font = toXlsFont(font, fontColor);
        if (color != areaColor)
            fillRange(cell, color);
        // When the event turns borders off while the area has them, the cell's edges are written
        // with style 0 and weight 0.
        if (borders != o.DrawBorders)
            setBorders(cell, borders ? lineStyleOf(o.BordersWeight) : 0, borders ? weight : 0);
    };
    // The events take a non-const widget as their sender, so the grid's drawing widget is passed
    // with const cast away.
    QWidget* sender = const_cast<TInternalGrid*>(&drawing);
    for (int i = 0; i < M; ++i) {
        base::CheckMemoryReserve(); // a safe point per row (base/memoryreserve.h)
        for (int j = 0; j < N; ++j) {
            TExportNode& node = s->GetCell(j, i);
            // Structure cell (j, i) lands at 1-based column C + j and row R + i; Range wants both
            // 0-based.
            xls::TXLSRange& cell = sheet.Range(C + j - 1, R + i - 1, C + j - 1, R + i - 1);
            switch (node.Kind) {
            case ekValue: {
                // An empty node is written as an empty string and gets no number format.
                if (node.IsEmpty) {
                    cell.SetValue(QString());
                } else {
                    cell.SetValue(node.Value);
                    cell.NumberFormat = node.FormatString;
                }
                if (!drawing.OnExportDataCell)
                    break;
                const QString text = node.Text();
                QString value = text;
                QFont font = o.DataFont;
                QColor fontColor = o.DataFontColor;
                QColor color = o.DataColor;
                bool borders = o.DrawBorders;
                // The event gets data-relative coordinates: the cell at j = W and i = H is
                // reported as (0, 0).
                drawing.OnExportDataCell(sender, j - W, i - H, value, font, color, fontColor, borders);
                // A text the event wrote replaces the number.
                if (value != text)
                    cell.SetValue(value);
                // The data area's defaults are passed, so only what this event changed is written
                // onto the cell.
                applyEvent(cell, font, fontColor, o.DataFontColor, o.DataFont, color, o.DataColor, borders);
                break;
            }
            case ekLabel: {
                QString value = node.Text();
                QFont font = o.LabelFont;
                QColor fontColor = o.LabelFontColor;
                QColor color = o.LabelColor;
                bool borders = o.DrawBorders;
                // Without a label event, the node's text and the label area's formatting are
                // written as they are.
                if (drawing.OnExportLabelCell)
                    drawing.OnExportLabelCell(sender, value, font, color, fontColor, borders, node.Label);
                cell.SetValue(value);
                applyEvent(cell, font, fontColor, o.LabelFontColor, o.LabelFont, color, o.LabelColor, borders);
                break;
            }
            // Function, sub-function and fact headings get their text only. Their look comes from
            // the area passes above and the alignment passes below.
            case ekFunctionHeader:
            case ekSubFunctionHeader:
            case ekFactHeader: cell.SetValue(node.Text()); break;
            // Any other kind, ekNothing among them, is written as an empty string.
            default: cell.SetValue(QString()); break;
            }
        }
    }
    // These alignment passes run after every cell is written. Where the heading rows meet the
    // label columns, the label pass runs second and its horizontal alignment stays.
    forCells(sheet, R, C, R + H - 1, C + N - 1, [](xls::TXLSRange& r) {
        r.HorzAlign = 2;
        r.WrapText = 1;
    });
    forCells(sheet, R, C, R + M - 1, C + W - 1, [](xls::TXLSRange& r) { r.HorzAlign = 1; });
    // Vertical alignment runs from the last label column to the last column, over every row.
    forCells(sheet, R, C + qMax(W - 1, 0), R + M - 1, C + N - 1, [](xls::TXLSRange& r) { r.VertAlign = 1; });

    // Column widths fitted to the texts of cells that cover one column.
    std::vector<int> widest(size_t(N), 0);
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
            const TExportNode& node = s->GetCell(j, i);
            // Cells spanning several columns are left out, since their text spreads over more than
            // one column. ekNothing nodes count as no text.
            if (node.Kind != ekNothing && node.ColSpan <= 1)
                widest[size_t(j)] = std::max(widest[size_t(j)], int(node.Text().size()));
        }
    std::vector<double> widthChars(size_t(N), kDefaultColumnChars);
    for (int j = 0; j < N; ++j)
        if (widest[size_t(j)] > 0) {
            // Widths are in 1/256 of a character. A widest text of 10 characters gives 12
            // characters, or 3072; texts of 253 characters or more are held at 255. Columns with
            // no text keep the sheet's default, and widthChars keeps 8.43 for them.
            sheet.Col(C + j - 1).Width = std::min(255, widest[size_t(j)] + 2) * 256;
            widthChars[size_t(j)] = std::min(255, widest[size_t(j)] + 2);
        }
    // The heading rows wrap their texts: a heading wider than the columns
    // it covers (a fact over narrow sub-function columns) gets a row tall
    // enough for its lines, as a spreadsheet program fits rows to wrapped
    // texts. Merged headings over several rows fit in their rows already. A
    // row is never taller than a sheet allows: the lines beyond it are cut
    // off, as a spreadsheet program cuts a cell's text at its row.
    const QFont headingFont = xlsFontPixels(o.UseFontStyles ? labelFont : xls::TXLSFont());
    // Heading wrap is measured with a screen font of the size and style the cells will have.
    // Without font styles, a default cell font is used.
    const QFontMetrics fm(headingFont);
    // Converts the font's pixel line spacing into points at 96 dots per inch: 16 pixels give 12
    // points.
    const double linePoints = fm.lineSpacing() * 72.0 / 96.0;
    for (int i = 0; i < H; ++i) {
        int lines = 1;
        for (int j = 0; j < N; ++j) {
            const TExportNode& node = s->GetCell(j, i);
            // Nodes of kind ekNothing and nodes spanning more than one row are not measured.
            if (node.Kind == ekNothing || node.RowSpan > 1)
                continue;
            double chars = 0;
            // A text's width is the sum of the widths of the columns it covers, cut at the last
            // column. A node over three default columns has 25.29 characters.
            for (int k = j; k < std::min(N, j + std::max(1, node.ColSpan)); ++k)
                chars += widthChars[size_t(k)];
            // For example, 25.29 characters give int(177.03) + 1 = 178 pixels to wrap into.
            const int pixels = int(chars * kPixelsPerChar) + 5 - 4;  // less the cell's margins
            lines = std::max(lines, int(TInternalGrid::WrapText(node.Text(), pixels, fm).size()));
        }
        // Three lines at 12 points give 38 points, above the default 12.75, so the row becomes 38
        // points high. A row whose texts all fit on one line keeps its default height.
        const double points = lines * linePoints + 2;
        if (lines > 1 && points > kDefaultRowPoints)
            sheet.Row(R + i - 1).Height = int(std::min<double>(std::ceil(points), xls::TExcelWriter::MaxRowHeight));
    }

    // Merged blocks keep the value and format of their first cell.
    for (int i = 0; i < M; ++i)
        for (int j = 0; j < N; ++j) {
            const TExportNode& node = s->GetCell(j, i);
            if (node.ColSpan <= 1 && node.RowSpan <= 1)
                continue;
            const int c0 = C + j - 1, r0 = R + i - 1;
            // A span of 0 or below counts as 1. With C = 1, j = 2 and ColSpan 3, the block covers
            // 0-based columns 2 to 4.
            const int c1 = c0 + qMax(node.ColSpan, 1) - 1, r1 = r0 + qMax(node.RowSpan, 1) - 1;
            const xls::TXLSRange& first = sheet.Range(c0, r0, c0, r0);
            // Everything the first cell holds is copied into locals before AddRange is called, and
            // first is not used after that.
            const QVariant value = first.Value();
            const xls::TXLSBorders borders = first.Borders;
            const xls::TXLSFont font = first.Font;
            const quint8 h = first.HorzAlign, v = first.VertAlign, wrap = first.WrapText, pattern = first.FillPattern;
            const xls::TColor fill = first.FillColor;
            const QString format = first.NumberFormat;
            // The merged range gets the first cell's value, borders, font, alignments, fill and
            // format, so the block looks as its first cell did.
            xls::TXLSRange& merged = sheet.AddRange(c0, r0, c1, r1);
            merged.SetValue(value);
            merged.Borders = borders;
            merged.Font = font;
            merged.HorzAlign = h;
            merged.VertAlign = v;
            merged.WrapText = wrap;
            merged.FillPattern = pattern;
            merged.FillColor = fill;
            merged.NumberFormat = format;
        }
    return true;
}

// ---- the window's side ----

void TCubeFm::GridExportLabelCell(QColor& fontColor, TLabelNode* node) {
    // Without a node nothing changes. A total node gets SubTotalFontColor even when it is also
    // expandable, because that test comes second. Other expandable nodes export in blue, not in
    // ExpandableNodeFontColor.
    if (!node)
        return;
    if (node->Expandable)
        fontColor = syscolors::clBlue;
    if (node->IsTotal())
        fontColor = SubTotalFontColor;
}

void TCubeFm::GridExportHTMLCell(TExportNode* node, QString& additionalTDTags, QString& beginTags,
                                 QString& endTags) {
    // Value cells are white and right-aligned with no extra tags. Every other cell, including a
    // null node, is grey and centred. Only total labels also get <b> and </b>; otherwise beginTags
    // and endTags stay as they came.
    if (node && node->Kind == ekValue) {
        additionalTDTags = QStringLiteral("bgcolor=\"#FFFFFF\" align=\"right\"");
        return;
    }
    additionalTDTags = QStringLiteral("bgcolor=\"#CCCCCC\" align=\"center\"");
    if (node && node->Kind == ekLabel && node->Label && node->Label->IsTotal()) {
        beginTags = QStringLiteral("<b>");
        endTags = QStringLiteral("</b>");
    }
}

void TCubeFm::RunExport(bool html) {
    // SetExportKind empties the path, and the dialog's showEvent then fills in the path last
    // accepted for this kind.
    ExportDialog->SetExportKind(html);
    if (ExportDialog->exec() != QDialog::Accepted)
        return;
    const QString path = ExportDialog->Edit1->text();
    const bool openAfter = ExportDialog->CheckBox1->isChecked();
    // Failures derived from std::exception end in an error box here; other exceptions leave this
    // method.
    try {
        if (html)
            ExportToHTML(path, openAfter);
        else
            ExportToExcel(path, openAfter);
    } catch (const std::exception& e) {
        data::ShowError(base::ExceptionWhat(e));
    }
}

void TCubeFm::ExportToExcel(const QString& path, bool openAfter) {
    // The Excel export throws when the cube is not active; the HTML export makes no such check.
    if (!HierCube1.Active())
        throw ECubeError(QStringLiteral("Куб не активен!"));
    xls::TXLSWorkbook book;
    xls::TXLSWorksheet& sheet = book.AddSheet();
    TExportOptions* o = Grid->ExportOptions();
    TVisualSettings& vs = Grid->VisualSettings();
    // The grid's current screen fonts and fixed silver and window colours are written into its
    // export options, and they stay there after the export.
    o->CaptionFont = vs.CaptionFont();
    o->LabelFont = vs.LabelFont();
    o->DataFont = vs.DataFont();
    o->LabelColor = syscolors::clSilver;
    o->CaptionColor = syscolors::clSilver;
    o->DataColor = syscolors::clWindow;

    auto heading = [&sheet](int row, const QString& text, int size, bool bold) {
        xls::TXLSRange& r = sheet.Range(0, row - 1, 0, row - 1);
        r.SetValue(text);
        r.Font.Size = size;
        if (bold)
            r.Font.Style |= xls::TXLSFont::fsBold;
    };
    // Row 1 holds the cube name, rows 2 to T + 1 the title lines and row T + 2 the footer. With
    // two title lines the footer sits on row 4 and the grid starts on row 5.
    heading(1, CubeName, 14, true);
    for (int i = 0; i < TitleLines.size(); ++i)
        heading(i + 2, TitleLines[i], 12, true);
    const int T = int(TitleLines.size());
    heading(T + 2, FooterLine(), 8, false);

    o->PrintEmptyWhenZero = true;
    o->UseFontStyles = true;
    o->DrawBorders = true;
    // The grid starts at column 1, one row below the footer. The result is not checked: when the
    // grid does not fit, the workbook is still saved after the error box, holding only the heading
    // rows.
    WriteGridToSheet(*Grid, sheet, 1, T + 3);
    xls::TExcelWriter().Save(book, path);
    // The user either has the file opened through OpenExportedFile or gets a box naming the path.
    if (openAfter) {
        OpenExportedFile()(path);
    } else {
        data::ShowInfo(QStringLiteral("Экспорт завершен. Результат \r\n") + path);
    }
}

void TCubeFm::ExportToHTML(const QString& path, bool openAfter) {
    // The page is assembled in memory first: header, the grid's table and footer, each encoded to
    // Windows-1251. Only then is it written to the file in one call.
    QString header = QStringLiteral(
        "<HTML><head><TITLE> #CUBETEXT </TITLE><META NAME=\"CODEPAGE\" CONTENT=\"#CUBECODEPAGE\"></HEAD> "
        "<BODY><H1> #CUBETEXT </H1>");
    // The code page placeholder is filled first. The HTML-escaped cube name then fills the
    // #CUBETEXT placeholder, which appears twice in the header.
    data::ReplaceMacroText(header, QStringLiteral("CUBECODEPAGE"), QStringLiteral("Windows, 1251"));
    data::ReplaceMacroText(header, QStringLiteral("CUBETEXT"), CubeName.toHtmlEscaped());
    // Each title line becomes an escaped H2 heading following the H1.
    for (const QString& line : TitleLines) {
        QString h2 = QStringLiteral("<H2> #CUBETEXT </H2>");
        data::ReplaceMacroText(h2, QStringLiteral("CUBETEXT"), line.toHtmlEscaped());
        header += QStringLiteral(" ") + h2;
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    buffer.write(EncodeCp1251Html(header));
    Grid->ExportHTMLTable(buffer,
                          QStringLiteral("border=\"0\" cellpadding=\"5\" cellspacing=\"1\" bgcolor=\"#3366CC\""));
    QString footer = QStringLiteral("<H4>  #CUBETEXT </H4>");
    data::ReplaceMacroText(footer, QStringLiteral("CUBETEXT"), FooterLine().toHtmlEscaped());
    buffer.write(EncodeCp1251Html(footer + QStringLiteral(" </BODY></HTML>")));
    QString reason;
    // A failed write throws ECubeError with the path and the reason, before anything is opened or
    // shown.
    if (!base::WriteWholeFile(path, buffer.data(), &reason))
        throw ECubeError(QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + reason);
    // The wait cursor covers opening the file or showing the box.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (openAfter)
        OpenExportedFile()(path);
    else
        data::ShowInfo(QStringLiteral("Экспорт завершен. Результат \r\n") + path);
    QApplication::restoreOverrideCursor();
}

}  // namespace tamsel::olap
