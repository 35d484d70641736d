// One worksheet substream.
//
// Cells are written in row blocks of 32 rows: the block's ROW records, then
// its cell records, then a DBCELL record pointing back at them; the INDEX
// record near the sheet's start lists the DBCELL positions and is patched
// once they are known. A range writes its value into its top-left cell and
// its cell format into every other cell of its area (MULBLANK or BLANK), so
// borders and fills cover merged areas; a range without a value (no number
// and no text) writes only blanks.
//
// The ranges of each row are found through a per-row list built once in
// one pass over the ranges (ranges never share a cell, so a row's ranges
// sort uniquely by first column).
#include "base/memoryreserve.h"
#include "reports/xls/xlswritecontext.h"

#include <algorithm>

namespace tamsel::reports::xls {

namespace {

constexpr int kRowsPerBlock = 32;
constexpr int kRowRecordSize = 20; // header included
constexpr size_t kMergesPerRecord = 1026;

void putText(TBiffBuffer& out, quint16 id, const QString& text) {
    if (text.isEmpty())
        return;
    TBiffBuffer body;
    body.U16(quint16(text.size()));
    body.U8(0x01);
    body.Utf16(text);
    out.Record(id, body);
}

void writeSetup(TBiffBuffer& out, const TXLSPageSetup& p) {
    TBiffBuffer body;
    body.U16(p.PaperSize);
    body.U16(quint16(p.Zoom));
    body.U16(quint16(p.FirstPageNumber));
    body.U16(quint16(p.FitToPagesWide));
    body.U16(quint16(p.FitToPagesTall));
    body.U16(quint16((p.Order == 1 ? 0x01 : 0) | (p.Orientation == 0 ? 0x02 : 0) |
                     (p.BlackAndWhite ? 0x08 : 0) | (p.Draft ? 0x10 : 0) |
                     (p.PrintNotes ? 0x20 : 0) | (p.FirstPageNumber != 1 ? 0x80 : 0)));
    body.U16(0);
    body.U16(0);
    body.F64(p.HeaderMargin);
    body.F64(p.FooterMargin);
    body.U16(quint16(p.Copies));
    out.Record(idSetup, body);
}

// The ranges of every row from firstRow to lastRow, as positions into the
// sheet's range order, each row's sorted by first column.
struct RowRanges {
    std::vector<quint32> start; // rows + 1 entries
    std::vector<quint32> items;

    void Build(const TXLSWorksheet& sheet, int firstRow, int lastRow) {
        const size_t rows = size_t(lastRow - firstRow + 1);
        start.assign(rows + 1, 0);
        for (int i = 0; i < sheet.RangeCount(); ++i) {
            const TXLSRange& r = sheet.RangeAt(i);
            for (int row = r.FirstRow(); row <= r.LastRow(); ++row)
                ++start[size_t(row - firstRow) + 1];
        }
        for (size_t i = 1; i <= rows; ++i)
            start[i] += start[i - 1];
        items.resize(start[rows]);
        std::vector<quint32> fill(start.begin(), start.end() - 1);
        for (int i = 0; i < sheet.RangeCount(); ++i) {
            const TXLSRange& r = sheet.RangeAt(i);
            for (int row = r.FirstRow(); row <= r.LastRow(); ++row)
                items[fill[size_t(row - firstRow)]++] = quint32(i);
        }
        auto byColumn = [&sheet](quint32 a, quint32 b) {
            return sheet.RangeAt(int(a)).FirstCol() < sheet.RangeAt(int(b)).FirstCol();
        };
        for (size_t row = 0; row < rows; ++row) {
            auto first = items.begin() + start[row], last = items.begin() + start[row + 1];
            if (!std::is_sorted(first, last, byColumn))
                std::sort(first, last, byColumn);
        }
    }
};

// The cell records of one range on one row.
void writeCells(TBiffBuffer& out, const TXLSRange& range, const TRangeCells& cells, int row) {
    int col = range.FirstCol();
    const quint16 xf = cells.XF;
    if (row == range.FirstRow()) {
        if (range.IsNumeric()) {
            out.Header(idNumber, 14);
            out.U16(quint16(row));
            out.U16(quint16(col));
            out.U16(xf);
            out.F64(range.Value().toDouble());
            ++col;
        } else if (cells.String >= 0) {
            out.Header(idLabelSST, 10);
            out.U16(quint16(row));
            out.U16(quint16(col));
            out.U16(xf);
            out.U32(quint32(cells.String));
            ++col;
        }
    }
    if (col < range.LastCol()) {
        const int count = range.LastCol() - col + 1;
        out.Header(idMulBlank, quint16(6 + 2 * count));
        out.U16(quint16(row));
        out.U16(quint16(col));
        for (int i = 0; i < count; ++i)
            out.U16(xf);
        out.U16(quint16(range.LastCol()));
    } else if (col == range.LastCol()) {
        out.Header(idBlank, 6);
        out.U16(quint16(row));
        out.U16(quint16(col));
        out.U16(xf);
    }
}

// Row blocks of the used rows; fills dbcells with the DBCELL positions.
void writeRowBlocks(TWriteContext& c, const TXLSWorksheet& sheet,
                    const std::vector<TRangeCells>& cells, std::vector<quint32>& dbcells) {
    TBiffBuffer& out = c.Stream;
    const int firstRow = sheet.FirstRow(), lastRow = sheet.LastRow();
    RowRanges rows;
    rows.Build(sheet, firstRow, lastRow);

    TBiffBuffer block;
    std::vector<size_t> rowCells; // where each row's cells start in block
    for (int blockStart = firstRow; blockStart <= lastRow; blockStart += kRowsPerBlock) {
        base::CheckMemoryReserve();
        const int blockEnd = std::min(lastRow, blockStart + kRowsPerBlock - 1);
        const size_t firstRowRecord = out.Size();
        block.Clear();
        rowCells.clear();
        for (int r = blockStart; r <= blockEnd; ++r) {
            const size_t from = rows.start[size_t(r - firstRow)];
            const size_t to = rows.start[size_t(r - firstRow) + 1];
            const TXLSRow* entry = sheet.FindRow(r);
            out.Header(idRow, 16);
            out.U16(quint16(r));
            out.U16(from < to ? quint16(sheet.RangeAt(int(rows.items[from])).FirstCol()) : 0);
            out.U16(from < to ? quint16(sheet.RangeAt(int(rows.items[to - 1])).LastCol() + 1) : 0);
            out.U16(entry ? quint16(entry->Height * 20) : 255);
            out.U16(0);
            out.U16(0);
            out.U16(entry ? 0x0040 : 0);
            out.U16(0);

            rowCells.push_back(block.Size());
            for (size_t k = from; k < to; ++k) {
                const quint32 i = rows.items[k];
                writeCells(block, sheet.RangeAt(int(i)), cells[i], r);
            }
        }
        const size_t cellsStart = out.Size();
        out.Append(block);

        const size_t dbcell = out.Size();
        dbcells.push_back(quint32(dbcell));
        out.Header(idDBCell, quint16(4 + 2 * rowCells.size()));
        out.U32(quint32(dbcell - firstRowRecord));
        // The first offset counts from the second ROW record of the block,
        // each further one from the previous row's first cell.
        size_t from = firstRowRecord + kRowRecordSize;
        for (size_t at : rowCells) {
            out.U16(quint16(cellsStart + at - from));
            from = cellsStart + at;
        }
    }
}

void writeMergedCells(TBiffBuffer& out, const TXLSWorksheet& sheet) {
    std::vector<const TXLSRange*> merged;
    for (int i = 0; i < sheet.RangeCount(); ++i)
        if (!sheet.RangeAt(i).Rect().IsSingleCell())
            merged.push_back(&sheet.RangeAt(i));
    // Several records of at most 1026 areas each: one record must stay within
    // the record size limit, as readers do not join MERGEDCELLS continuations.
    for (size_t done = 0; done < merged.size(); done += kMergesPerRecord) {
        const size_t count = std::min(kMergesPerRecord, merged.size() - done);
        TBiffBuffer body;
        body.U16(quint16(count));
        for (size_t k = done; k < done + count; ++k) {
            body.U16(quint16(merged[k]->FirstRow()));
            body.U16(quint16(merged[k]->LastRow()));
            body.U16(quint16(merged[k]->FirstCol()));
            body.U16(quint16(merged[k]->LastCol()));
        }
        out.Record(idMergedCells, body);
    }
}

} // namespace

void WriteSheet(TWriteContext& c, int index) {
    const TXLSWorksheet& sheet = c.Workbook.Sheet(index);
    const TXLSPageSetup& p = sheet.PageSetup;
    TBiffBuffer& out = c.Stream;

    WriteBOF(out, 0x0010, 0);

    const bool haveRows = sheet.FirstRow() >= 0 && sheet.LastRow() >= 0;
    const int blocks =
        haveRows ? (sheet.LastRow() - sheet.FirstRow() + kRowsPerBlock) / kRowsPerBlock : 0;
    const size_t indexAt = out.Size();
    {
        TBiffBuffer body;
        body.U32(0);
        body.U32(haveRows ? quint32(sheet.FirstRow()) : 0);
        body.U32(haveRows ? quint32(sheet.LastRow() + 1) : 0);
        body.U32(0);
        for (int b = 0; b < blocks; ++b)
            body.U32(0); // DBCELL positions, patched below
        out.Record(idIndex, body);
    }

    out.WordRecord(idCalcMode, 1);
    out.WordRecord(idCalcCount, 100);
    out.WordRecord(idRefMode, 1);
    out.WordRecord(idIteration, 0);
    out.DoubleRecord(idDelta, 0.001);
    out.WordRecord(idSaveRecalc, 1);
    out.WordRecord(idPrintHeaders, p.PrintHeadings ? 1 : 0);
    out.WordRecord(idPrintGridlines, p.PrintGridlines ? 1 : 0);
    out.WordRecord(idGridSet, 1);
    {
        const char zero[8] = {};
        out.Record(idGuts, zero, 8);
    }
    {
        TBiffBuffer body;
        body.U16(0);
        body.U16(255);
        out.Record(idDefaultRowHeight, body);
    }
    out.WordRecord(idWsBool, 0x04C1);
    putText(out, idHeader, PageHeaderText(p));
    putText(out, idFooter, PageFooterText(p));
    out.WordRecord(idHCenter, p.CenterHorizontally ? 1 : 0);
    out.WordRecord(idVCenter, p.CenterVertically ? 1 : 0);
    out.DoubleRecord(idLeftMargin, p.LeftMargin);
    out.DoubleRecord(idRightMargin, p.RightMargin);
    out.DoubleRecord(idTopMargin, p.TopMargin);
    out.DoubleRecord(idBottomMargin, p.BottomMargin);
    writeSetup(out, p);
    out.WordRecord(idDefColWidth, 8);
    for (int i = 0; i < sheet.ColCount(); ++i) {
        const TXLSCol& col = sheet.ColAt(i);
        TBiffBuffer body;
        body.U16(quint16(col.Index));
        body.U16(quint16(col.Index));
        body.U16(quint16(col.Width));
        body.U16(0);
        body.U16(0);
        body.U8(0);
        out.Record(idColInfo, body);
    }
    {
        const bool used = haveRows && sheet.FirstCol() >= 0 && sheet.LastCol() >= 0;
        TBiffBuffer body;
        body.U32(used ? quint32(sheet.FirstRow()) : 0);
        body.U32(used ? quint32(sheet.LastRow() + 1) : 0);
        body.U16(used ? quint16(sheet.FirstCol()) : 0);
        body.U16(used ? quint16(sheet.LastCol() + 1) : 0);
        body.U16(0);
        out.Record(idDimensions, body);
    }

    if (haveRows) {
        std::vector<quint32> dbcells;
        writeRowBlocks(c, sheet, c.Cells[size_t(index)], dbcells);
        for (size_t b = 0; b < dbcells.size(); ++b)
            out.Patch32(indexAt + 4 + 16 + 4 * b, dbcells[b]);
    }

    {
        TBiffBuffer body;
        body.U16(index == 0 ? 0x06B6 : 0x04B6);
        body.U16(0);
        body.U16(0);
        body.U32(64);
        body.U16(0);
        body.U16(0);
        body.U32(0);
        out.Record(idWindow2, body);
    }
    {
        TBiffBuffer body;
        body.U8(3);
        body.U16(0);
        body.U16(0);
        body.U16(0);
        body.U16(1);
        body.U16(0);
        body.U16(0);
        body.U8(0);
        body.U8(0);
        out.Record(idSelection, body);
    }
    writeMergedCells(out, sheet);
    out.Record(idEOF, nullptr, 0);
}

} // namespace tamsel::reports::xls
