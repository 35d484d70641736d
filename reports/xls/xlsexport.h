// The Excel export filter of the report engine: the text objects of the
// prepared pages become the cells of a workbook (xlstypes.h) that the
// workbook writer stores as an .xls file.
//
// Each selected page's memos are arranged into a grid (xlspagegrid.h);
// every grid cell becomes a cell of the sheet, a wide memo followed by
// empty places a merged range, and the options copy fonts, fills,
// alignment, frames, row heights and column widths. A text that reads as a
// number becomes a number with a number format; codes such as "007" stay
// text (xlscelltext.h). With BreakPage each page gets a sheet "Page n"
// (n its page number); without it the pages go one under the other into the
// sheet "Report".
//
// A sheet holds 65,536 rows and 256 columns. Rows past that continue on a
// further sheet named after the first with " (2)", " (3)", ... (without
// BreakPage a page that no longer fits starts the next sheet, so pages stay
// whole); columns past 256 continue on a sheet named after the one they
// belong to with " col 257", " col 513", ... at the same rows.
//
// The export runs in the engine's protocol (repexport.h): the workbook is
// built page by page and written into the engine's output at EndExport, so
// the engine commits it like any other export and OnAfterExport sees the
// finished file; a cancelled or failed export leaves no file. The filter
// never touches OnAfterExport. The working state is dropped when the run
// ends, whatever its outcome.
#pragma once

#include "platform/report/repexport.h"
#include "reports/xls/xlspagegrid.h"
#include "reports/xls/xlspagelist.h"
#include "reports/xls/xlstypes.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace tamsel::reports::xls {

class TfrXLSExport : public report::TRepExportFilter {
public:
    // Registers as "Excel file (*.xls)" with the extension "*.xls".
    TfrXLSExport();
    ~TfrXLSExport() override;

    bool OpenAfterExport = true; // open the written file with the desktop's opener
    bool FontFormat = true;      // font name, size, style and colour
    bool ColorFormat = true;     // the fill colour as a solid fill
    bool AlignFormat = true;     // horizontal and vertical alignment, vertical text
    bool RowFormat = true;       // row heights
    bool ColFormat = true;       // column widths
    bool BorderFormat = true;    // frame sides as thin borders
    bool BreakPage = true;       // one sheet per page
    QString ExportPages;         // TExportPage's list; empty: every page

    // OK (1) at once without ShowDialog; otherwise the options dialog's
    // modal result (1 OK, 2 Cancel).
    int ShowOptions() override;
    // Reads ExportPages (a malformed list throws) and starts the workbook;
    // throws "Не выбрано ни одной страницы" when the list selects none of the report's
    // pages, so that nothing is written.
    void BeginExport() override;
    void BeginPage(int index, const report::TRepPreparedPage& page) override;
    // Collects memos; every other kind of object is ignored.
    void AddObject(double x, double y, const report::TRepView& view) override;
    // Builds the page's grid into the sheet (selected pages only).
    void EndPage() override;
    // Writes the workbook into the engine's output.
    void EndExport() override;
    // Opens the written file when asked to, then drops the working state.
    void ExportFinished(bool written) noexcept override;

    // The workbook being filled; null outside an export.
    const TXLSWorkbook* Workbook() const { return workbook_.get(); }

private:
    // Where a grid row and column of the current logical sheet land.
    struct Place {
        TXLSWorksheet* Sheet;
        int Row, Col;
    };
    void startLogicalSheet(const QString& name);
    TXLSWorksheet& tile(int rowTile, int colTile);
    Place placeOf(int row, int col);
    void buildPageGrid();
    void fillRange(TXLSRange& range, const TCellVal& cell) const;
    void clearState();
    void pumpMessages();

    std::unique_ptr<TXLSWorkbook> workbook_;
    TPageGrid grid_;
    TCellRow pattern_;
    TExportPage pages_;
    int rowOffset_ = 0;
    int pageCounter_ = 0;
    bool pageSelected_ = false;

    // The logical sheet: its name, page set-up and the worksheets of its
    // tiles of 65,536 rows by 256 columns, by (row tile, column tile).
    QString sheetName_;
    TXLSPageSetup pageSetup_;
    std::map<std::pair<int, int>, TXLSWorksheet*> tiles_;
    int cellsSincePump_ = 0;
};

// The options dialog that ShowOptions runs: shown modally over the filter's
// settings, it answers 1 (OK) or 2 (Cancel). Installed by the report data
// module; without one, ShowOptions with ShowDialog throws.
using TXLSExportDialog = std::function<int(TfrXLSExport& filter)>;
// Installs dialog and returns the previous one.
TXLSExportDialog SetXLSExportDialog(TXLSExportDialog dialog);

// Opens a written workbook (OpenAfterExport): the desktop's opener, whose
// failure to open it the error box tells (data/desktopopen.h), unless a
// test installs its own.
using TXLSFileOpener = std::function<void(const QString& fileName)>;
// Installs opener and returns the previous one; an empty function restores
// the desktop's opener.
TXLSFileOpener SetXLSFileOpener(TXLSFileOpener opener);

} // namespace tamsel::reports::xls
