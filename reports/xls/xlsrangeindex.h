// Look-up structure behind a worksheet's ranges.
//
// Two questions are asked for every range an export adds: "is there a range
// with exactly these bounds?" and "which ranges share a cell with this
// rectangle?". Walking the range list for either makes filling a sheet
// quadratic, so:
//
// - every cell of a range of at most kCellIndexedArea cells is a key of a
//   cell table pointing at its range; the overlap search probes the cells
//   of the rectangle, or walks the sheet's ranges when there are fewer of
//   them than cells in the rectangle; the exact search probes the first cell;
// - larger ranges (few: ranges never share cells) sit in a short list that
//   every search walks, so a sheet-sized range costs no memory per cell.
//
// The cell table is an open-addressing hash (linear probing, deletion by
// shifting back), as a million cells are common and node-based maps spend
// most of their time allocating.
//
// The index never owns ranges; the worksheet inserts and erases them.
#pragma once

#include "reports/xls/xlstypes.h"

#include <memory>
#include <vector>

namespace tamsel::reports::xls {

class TXLSRangeIndex {
public:
    static constexpr qint64 kCellIndexedArea = 4096;

    void Insert(TXLSRange* range);
    void Erase(TXLSRange* range);
    TXLSRange* Find(const TXLSRect& rect) const;
    // Fills found with the ranges sharing at least one cell with rect, each
    // once, in no particular order. all is the sheet's range storage (null
    // holes allowed), walked when that is the shorter way.
    void Overlapping(const TXLSRect& rect, const std::vector<std::unique_ptr<TXLSRange>>& all,
                     std::vector<TXLSRange*>& found) const;

private:
    struct Slot {
        quint64 key;
        TXLSRange* range;
    };
    static constexpr quint64 kEmpty = ~quint64(0); // no cell has this key
    static quint64 cellKey(qint64 col, qint64 row) { return quint64(row) << 32 | quint64(col); }
    size_t home(quint64 key) const {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    TXLSRange* cellAt(quint64 key) const;
    void putCell(quint64 key, TXLSRange* range);
    void eraseCell(quint64 key);
    void grow();

    std::vector<Slot> slots_;
    size_t used_ = 0;
    int shift_ = 64;
    std::vector<TXLSRange*> large_;
};

} // namespace tamsel::reports::xls
