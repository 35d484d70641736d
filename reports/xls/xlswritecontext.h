// State of one workbook write, shared by the globals and the sheet writer.
#pragma once

#include "reports/xls/biffbuffer.h"
#include "reports/xls/xlssst.h"
#include "reports/xls/xlsstyles.h"
#include "reports/xls/xlstypes.h"

#include <string>
#include <vector>

namespace tamsel::reports::xls {

// What the writer derives for one range.
struct TRangeCells {
    quint16 Font = 0;
    quint16 Format = 0;
    quint16 XF = 0;
    qint32 String = -1; // shared-string number; -1: number, or no text
};

struct TWriteContext {
    explicit TWriteContext(const TXLSWorkbook& workbook) : Workbook(workbook) {}

    const TXLSWorkbook& Workbook;
    TBiffBuffer Stream;
    TXLSPalette Palette;
    TXLSFontTable Fonts;
    TXLSFormatTable Formats;
    TXLSXFTable XFs;
    TXLSSharedStrings Strings;
    // Per sheet, per range in the sheet's order.
    std::vector<std::vector<TRangeCells>> Cells;
};

// The HEADER and FOOTER texts of a page set-up.
QString PageHeaderText(const TXLSPageSetup& setup);
QString PageFooterText(const TXLSPageSetup& setup);

// A BOF record: version 0x0600, the substream type, build and year.
void WriteBOF(TBiffBuffer& out, quint16 type, quint32 lowestVersion);

// The sheet's name in quotes for messages.
std::string SheetLabel(const TXLSWorksheet& sheet);

// The whole "Workbook" stream (TExcelWriter::WorkbookStream).
TBiffBuffer BuildWorkbookStream(const TXLSWorkbook& workbook);

// Appends the worksheet substream of sheet number index.
void WriteSheet(TWriteContext& context, int index);

} // namespace tamsel::reports::xls
