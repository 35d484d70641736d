/*
 * Exports a prepared report to an .xls workbook. The engine calls BeginExport, then BeginPage,
 * AddObject for each view and EndPage for each page, and finally EndExport and ExportFinished.
 * Memo views become cells in grid_, which buildPageGrid arranges against the shared column
 * pattern_ and writes into worksheets; rows and columns past TExcelWriter's limits go to further
 * sheets (tiles), keyed by row tile and column tile. Without BreakPage all pages stack in one
 * logical sheet at rowOffset_, while with it each selected page starts its own sheet.
 */
#include "reports/xls/xlsexport.h"

#include "base/systemreason.h"
#include "data/desktopopen.h"
#include "platform/report/repcommon.h"
#include "platform/report/reprender.h"
#include "reports/xls/xlscelltext.h"
#include "reports/xls/xlswriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <algorithm>

namespace tamsel::reports::xls {

namespace {

// Row heights are the tallest cell's height in points at this factor (at
// most 400 points); column widths the pattern column's width in characters
// of the default font (at most 255).
constexpr double kRowHeightFactor = 0.8;
constexpr int kMaxExportRowHeight = 400;
// A pattern width of 90 gives 90 × 0.535 × 5 / 18 = 13.375 characters, written as 3424 in units of
// 1/256 character.
constexpr double kColWidthFactor = 0.535 * 5 / 18;
constexpr double kMaxExportColWidth = 255;

// Cells written between two looks at the clock for pending window events.
constexpr int kCellsPerPump = 256;
constexpr int kPumpIntervalMs = 50;

TXLSExportDialog& exportDialog() {
    static TXLSExportDialog dialog;
    return dialog;
}

TXLSFileOpener& fileOpener() {
    static TXLSFileOpener opener;
    return opener;
}


// Report colours are 0xAARRGGBB; workbook colours keep red in the low byte.
TColor xlsColor(QRgb rgb) { return TColor(qRed(rgb)) | TColor(qGreen(rgb)) << 8 | TColor(qBlue(rgb)) << 16; }

// The size is rounded with RoundEven and kept at least 1, and the style bits are OR-ed together
// from the four flags.
TXLSFont xlsFont(const report::TRepFont& f) {
    TXLSFont font;
    font.Name = f.Family;
    font.Size = std::max(1, RoundEven(f.Size));
    font.Color = xlsColor(f.Color);
    font.Style = (f.Bold ? TXLSFont::fsBold : 0) | (f.Italic ? TXLSFont::fsItalic : 0) |
                 (f.Underline ? TXLSFont::fsUnderline : 0) | (f.StrikeOut ? TXLSFont::fsStrikeOut : 0);
    return font;
}

// The font of filler cells: the application's font.
TXLSFont fillerFont() {
    TXLSFont font;
    // The application font is read only when a GUI application exists; otherwise the TXLSFont
    // defaults stay.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        const QFont app = QGuiApplication::font();
        font.Name = app.family();
        if (app.pointSizeF() > 0)
            font.Size = std::max(1, RoundEven(app.pointSizeF()));
    }
    return font;
}

double patternWidth(const TCellRow& pattern, size_t column) {
    return column < pattern.size() ? pattern[column].Width : 0;
}

} // namespace

TXLSExportDialog SetXLSExportDialog(TXLSExportDialog dialog) {
    TXLSExportDialog previous = std::move(exportDialog());
    exportDialog() = std::move(dialog);
    return previous;
}

TXLSFileOpener SetXLSFileOpener(TXLSFileOpener opener) {
    TXLSFileOpener previous = std::move(fileOpener());
    fileOpener() = std::move(opener);
    return previous;
}

TfrXLSExport::TfrXLSExport()
    : TRepExportFilter(QStringLiteral("Excel file (*.xls)"), QStringLiteral("*.xls")) {}

TfrXLSExport::~TfrXLSExport() = default;

// Returns 1 without asking when ShowDialog is off, and raises a report error when no dialog hook
// is set.
int TfrXLSExport::ShowOptions() {
    if (!ShowDialog)
        return 1;
    if (!exportDialog())
        throw report::ERepError(QStringLiteral("Окно настроек выгрузки в Excel недоступно"));
    return exportDialog()(*this);
}

// State left from an earlier run is cleared first. The page selection is parsed against the
// report's page count (0 without a report), and an empty selection raises a report error.
void TfrXLSExport::BeginExport() {
    TRepExportFilter::BeginExport();
    clearState();
    pages_ = TExportPage::Parse(ExportPages, Report ? Report->PageCount() : 0);
    if (!pages_.AnySelected())
        throw report::ERepError(QStringLiteral("Не выбрано ни одной страницы"));
    workbook_ = std::make_unique<TXLSWorkbook>();
    workbook_->Clear();
    // Without BreakPage the single logical sheet is started here; with BreakPage each selected
    // page starts its own in BeginPage.
    if (!BreakPage)
        startLogicalSheet(QStringLiteral("Report"));
}

void TfrXLSExport::BeginPage(int index, const report::TRepPreparedPage& page) {
    TRepExportFilter::BeginPage(index, page);
    if (Cancel)
        throw report::TRepExportAbort();
    // The counter is incremented before use, so pages are numbered from 1 both for the selection
    // and for sheet names.
    ++pageCounter_;
    grid_.Clear();
    pageSelected_ = pages_.PageSelected(pageCounter_);
    if (BreakPage && pageSelected_)
        startLogicalSheet(QStringLiteral("Page %1").arg(pageCounter_));
}

void TfrXLSExport::AddObject(double x, double y, const report::TRepView& view) {
    if (!pageSelected_ || view.Kind() != report::TRepViewKind::Memo)
        return;
    const auto& memo = static_cast<const report::TRepMemoView&>(view);
    TCellVal cell;
    cell.Top = RoundEven(y);
    cell.Left = RoundEven(x);
    // The memo's whole printed text, whatever its height shows, as in the
    // other table exports.
    cell.Value = CleanCellText(report::RepPrintedLines(memo).join(QStringLiteral("\r\n")));
    cell.Height = memo.Height;
    cell.Width = memo.Width;
    cell.Font = xlsFont(memo.Font);
    cell.Alignment = memo.AlignmentBits();
    cell.FrameTyp = quint16(memo.Frame.Sides);
    cell.FrameColor = xlsColor(memo.Frame.Color);
    cell.FillColor = report::IsNoColor(memo.FillColor) ? clWhite : xlsColor(memo.FillColor);
    // CleanCellText has dropped the CRs, so the joined lines are separated by LF and a multi-line
    // memo always wraps; either bit of flag mask 6 also turns wrapping on.
    cell.WordWrap = (memo.Flags() & 6) != 0 || cell.Value->contains(QLatin1Char('\n'));
    grid_.Add(std::move(cell));
}

void TfrXLSExport::EndPage() {
    if (!pageSelected_)
        return;
    // Margins are converted to inches. The setup is kept in pageSetup_ for tiles made later and
    // copied onto each tile already made, so all sheets of a logical sheet share the setup of the
    // latest selected page.
    if (const report::TRepPreparedPage* page = Page()) {
        pageSetup_.Orientation = page->Orientation == report::TRepOrientation::Landscape ? 1 : 0;
        pageSetup_.LeftMargin = page->LeftMargin / report::kUnitsPerInch;
        pageSetup_.TopMargin = page->TopMargin / report::kUnitsPerInch;
        pageSetup_.RightMargin = page->RightMargin / report::kUnitsPerInch;
        pageSetup_.BottomMargin = page->BottomMargin / report::kUnitsPerInch;
        for (auto& [at, sheet] : tiles_) {
            sheet->PageSetup.Orientation = pageSetup_.Orientation;
            sheet->PageSetup.LeftMargin = pageSetup_.LeftMargin;
            sheet->PageSetup.TopMargin = pageSetup_.TopMargin;
            sheet->PageSetup.RightMargin = pageSetup_.RightMargin;
            sheet->PageSetup.BottomMargin = pageSetup_.BottomMargin;
        }
    }
    buildPageGrid();
}

void TfrXLSExport::EndExport() {
    if (!workbook_ || !Stream)
        throw report::ERepError(QStringLiteral("Выгрузке в Excel нечего записать: книга не создана"));
    try {
        // A runtime_error from the writer becomes a report error that names the file and gives the
        // system's reason.
        TExcelWriter::Write(*workbook_, *Stream);
    } catch (const std::runtime_error& e) {
        // The writer says only why (the system's reason): the user is told what.
        throw report::ERepError(QStringLiteral("Не удалось записать файл %1: %2")
                                    .arg(FileName, base::SystemReason(QString::fromUtf8(e.what()))));
    }
}

// The file name is copied and clearState runs on every path; any failure of the opener is
// swallowed, since the function is noexcept.
void TfrXLSExport::ExportFinished(bool written) noexcept {
    const QString fileName = FileName;
    const bool open = written && OpenAfterExport;
    clearState();
    if (!open)
        return;
    try {
        if (fileOpener())
            fileOpener()(fileName);
        else
            data::OpenWrittenFile(fileName);
    } catch (...) {
        // Opening is a courtesy; the file is written either way.
    }
}

void TfrXLSExport::clearState() {
    workbook_.reset();
    grid_.Clear();
    pattern_.clear();
    pages_ = TExportPage();
    rowOffset_ = 0;
    pageCounter_ = 0;
    pageSelected_ = false;
    sheetName_.clear();
    pageSetup_ = TXLSPageSetup();
    tiles_.clear();
}

// The page setup and tile map start afresh, so a new logical sheet never writes into the previous
// one's sheets.
void TfrXLSExport::startLogicalSheet(const QString& name) {
    sheetName_ = name;
    pageSetup_ = TXLSPageSetup();
    tiles_.clear();
    tile(0, 0); // an empty page still gets its sheet
}

TXLSWorksheet& TfrXLSExport::tile(int rowTile, int colTile) {
    const auto found = tiles_.find({rowTile, colTile});
    if (found != tiles_.end())
        return *found->second;
    // Names follow the tile: row tile 1 adds " (2)", and column tile 1 adds " col " with MaxCols +
    // 1, the first column that tile holds, counted from 1.
    QString name = sheetName_;
    if (rowTile > 0)
        name += QStringLiteral(" (%1)").arg(rowTile + 1);
    if (colTile > 0)
        name += QStringLiteral(" col %1").arg(qint64(colTile) * TExcelWriter::MaxCols + 1);
    TXLSWorksheet& sheet = workbook_->AddSheet();
    sheet.SetName(name);
    sheet.PageSetup = pageSetup_;
    tiles_.emplace(std::make_pair(rowTile, colTile), &sheet);
    return sheet;
}

// Splits an absolute position by the writer's limits; for example, row MaxRows + 5 lands in row
// tile 1 at row 5.
TfrXLSExport::Place TfrXLSExport::placeOf(int row, int col) {
    return {&tile(row / TExcelWriter::MaxRows, col / TExcelWriter::MaxCols), row % TExcelWriter::MaxRows,
            col % TExcelWriter::MaxCols};
}

void TfrXLSExport::pumpMessages() {
    if (++cellsSincePump_ < kCellsPerPump)
        return;
    cellsSincePump_ = 0;
    static QElapsedTimer clock;
    if (clock.isValid() && clock.elapsed() < kPumpIntervalMs)
        return;
    clock.start();
    // Repaints and timers only: no click or key can start another export or
    // close the window whose pages are being written.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrXLSExport::buildPageGrid() {
    // Arrange builds the rows against pattern_, given the font for filler cells. An empty page
    // writes nothing and leaves rowOffset_ unchanged.
    grid_.Arrange(pattern_, fillerFont());
    const TarrCellVal& rows = grid_.Rows();
    if (rows.empty())
        return;
    const int rowCount = int(rows.size());
    const int width = int(rows.front().size());

    // Without BreakPage a page that does not fit into what is left of the
    // current sheet starts the next one.
    const int used = rowOffset_ % TExcelWriter::MaxRows;
    // With used = MaxRows - 10 and a 20-row page, rowOffset_ jumps to the next tile's first row. A
    // page taller than a tile that starts at row 0 still spans several tiles.
    if (used > 0 && used + rowCount > TExcelWriter::MaxRows)
        rowOffset_ += TExcelWriter::MaxRows - used;
    const int firstRowTile = rowOffset_ / TExcelWriter::MaxRows;
    const int lastRowTile = (rowOffset_ + rowCount - 1) / TExcelWriter::MaxRows;
    const int colTiles = (width + TExcelWriter::MaxCols - 1) / TExcelWriter::MaxCols;

    // Each row's height goes to every column tile, so the parallel sheets line up.
    if (RowFormat)
        for (int i = 0; i < rowCount; ++i) {
            double tallest = 0;
            for (const TCellVal& c : rows[size_t(i)])
                tallest = std::max(tallest, c.Height);
            const int height = RoundEven(std::min<double>(tallest * kRowHeightFactor, kMaxExportRowHeight));
            const int row = rowOffset_ + i;
            for (int ct = 0; ct < colTiles; ++ct)
                tile(row / TExcelWriter::MaxRows, ct).Row(row % TExcelWriter::MaxRows).Height = height;
        }

    if (ColFormat)
        for (size_t i = 0; i < pattern_.size(); ++i) {
            const int ct = int(i) / TExcelWriter::MaxCols;
            if (ct >= colTiles)
                break;
            const double chars = std::clamp(pattern_[i].Width * kColWidthFactor, 0.0, kMaxExportColWidth);
            const int w = RoundEven(chars * 256);
            for (int rt = firstRowTile; rt <= lastRowTile; ++rt)
                tile(rt, ct).Col(int(i) % TExcelWriter::MaxCols).Width = w;
        }

    for (int i = 0; i < rowCount; ++i)
        for (int j = 0; j < width; ++j) {
            pumpMessages();
            const Place p = placeOf(rowOffset_ + i, j);
            TXLSRange& range = p.Sheet->Range(p.Col, p.Row, p.Col, p.Row);
            range.SetValue(QStringLiteral(" "));
            fillRange(range, rows[size_t(i)][size_t(j)]);
        }

    // A cell wider than its column spans the filler places after it, up to
    // its width (never across a sheet's last column).
    for (int i = 0; i < rowCount; ++i) {
        const TCellRow& row = rows[size_t(i)];
        int d = 0;
        while (d < width) {
            double w = patternWidth(pattern_, size_t(d));
            // Widens the range while the cell is wider than the columns covered so far. With
            // pattern widths 50, 30 and 40, a 100-wide cell followed by two fillers grows the
            // range to columns 0..1, then 0..2, and d moves on to 3.
            int f = 1;
            while (row[size_t(d)].Width > w && d + f < width && row[size_t(d + f)].IsFiller() &&
                   (d + f) / TExcelWriter::MaxCols == d / TExcelWriter::MaxCols) {
                pumpMessages();
                w += patternWidth(pattern_, size_t(d + f));
                const Place p = placeOf(rowOffset_ + i, d);
                TXLSRange& range = p.Sheet->Range(p.Col, p.Row, p.Col + f, p.Row);
                range.SetValue(QStringLiteral(" "));
                fillRange(range, row[size_t(d)]);
                ++f;
            }
            d += f;
        }
    }

    // With BreakPage the offset stays 0, because every page begins a sheet of its own.
    if (!BreakPage)
        rowOffset_ += rowCount;
}

void TfrXLSExport::fillRange(TXLSRange& range, const TCellVal& cell) const {
    if (FontFormat) {
        range.Font.Name = cell.Font.Name;
        range.Font.Size = cell.Font.Size;
        range.Font.Style = cell.Font.Style;
        range.Font.Color = cell.Font.Color;
    }
    if (AlignFormat) {
        // The low two alignment bits pick the horizontal code and bits 3 and 4 the vertical one,
        // where a value of 3 keeps the range's default; bit 2 turns the text 90 degrees.
        static const quint8 horizontal[4] = {1, 3, 2, 5}; // left, right, centre, justify
        range.HorzAlign = horizontal[cell.Alignment & 3];
        const int vertical = (cell.Alignment >> 3) & 3;
        if (vertical < 3)
            range.VertAlign = quint8(vertical);
        if (cell.Alignment & 4)
            range.Rotation = 90;
    }
    if (BorderFormat) {
        static const struct {
            int side;
            TXLSBorderIndex edge;
        } sides[] = {{1, EdgeRight}, {2, EdgeBottom}, {4, EdgeLeft}, {8, EdgeTop}};
        for (const auto& s : sides)
            if (cell.FrameTyp & s.side) {
                TXLSBorder& border = range.Borders[s.edge];
                border.LineStyle = 1;
                border.Color = cell.FrameColor;
                border.Weight = 0;
            }
    }
    if (ColorFormat) {
        range.FillPattern = 17;
        range.FillColor = cell.FillColor;
    }
    const QString text = cell.Value.value_or(QString());
    // A number goes in as a double under its number format. Text keeps the cell's wrap flag, and
    // an empty text is written as a blank.
    const TCellNumber number = ChooseNumberFormat(text);
    range.NumberFormat = number.Format;
    if (number.Format.contains(QLatin1Char('#'))) {
        range.SetValue(number.Value);
    } else {
        range.WrapText = cell.WordWrap ? 1 : 0;
        range.SetValue(text.isEmpty() ? QStringLiteral(" ") : text);
    }
}

} // namespace tamsel::reports::xls
