// Look-up structure behind a worksheet's ranges.
//
// Two questions are asked for every range an export adds: "is there a range
// with exactly these bounds?" and "which ranges share a cell with this
// rectangle?". Walking the range list for either makes filling a sheet
// quadratic, so:
//
// - exact bounds go through a hash of the four bounds;
// - every cell of a range of at most kCellIndexedArea cells is a key of a
//   cell hash pointing at its range; the overlap search probes the cells of
//   the rectangle, or walks the candidate list when that is shorter than the
//   rectangle's area;
// - larger ranges (few: ranges never share cells) sit in a short list that
//   every overlap search walks, so a sheet-sized range costs no memory per
//   cell.
//
// The index never owns ranges; the worksheet inserts and erases them.
#pragma once

#include "reports/xls/xlstypes.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace tamsel::reports::xls {

class TXLSRangeIndex {
public:
    static constexpr qint64 kCellIndexedArea = 4096;

    void Insert(TXLSRange* range);
    void Erase(TXLSRange* range);
    TXLSRange* Find(const TXLSRect& rect) const;
    // The ranges sharing at least one cell with rect, each once, in no
    // particular order. all is the sheet's range storage (null holes
    // allowed), walked instead of probing cells when it is the shorter way.
    std::vector<TXLSRange*> Overlapping(const TXLSRect& rect,
                                        const std::vector<std::unique_ptr<TXLSRange>>& all) const;

private:
    struct RectHash {
        size_t operator()(const TXLSRect& r) const noexcept;
    };
    static quint64 cellKey(int col, int row) { return (quint64(quint32(row)) << 32) | quint32(col); }

    std::unordered_map<TXLSRect, TXLSRange*, RectHash> exact_;
    std::unordered_map<quint64, TXLSRange*> cells_;
    std::vector<TXLSRange*> large_;
};

} // namespace tamsel::reports::xls
