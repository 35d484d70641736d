/*
 * Indexes a worksheet's ranges by cell: small ranges are spread over an open-addressing table of
 * cell keys, large ones kept in a list. The table is kept at most half full, so every probe run
 * ends at an empty slot. Insert and Erase must see the same rectangle for a range, since its area
 * decides which store holds it.
 */
#include "reports/xls/xlsrangeindex.h"

#include <algorithm>
#include <bit>

namespace tamsel::reports::xls {

// ---- cell table -----------------------------------------------------------

TXLSRange* TXLSRangeIndex::cellAt(quint64 key) const {
    if (slots_.empty())
        return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = home(key);; i = (i + 1) & mask) {
        if (slots_[i].key == key)
            return slots_[i].range;
        if (slots_[i].key == kEmpty)
            return nullptr;
    }
}

void TXLSRangeIndex::putCell(quint64 key, TXLSRange* range) {
    // Growing before the slot is taken keeps used_ at most half the slots; the first put makes
    // 1024.
    if ((used_ + 1) * 2 > slots_.size())
        grow();
    const size_t mask = slots_.size() - 1;
    for (size_t i = home(key);; i = (i + 1) & mask) {
        if (slots_[i].key == key) {
            slots_[i].range = range;
            return;
        }
        if (slots_[i].key == kEmpty) {
            slots_[i] = {key, range};
            ++used_;
            return;
        }
    }
}

void TXLSRangeIndex::eraseCell(quint64 key) {
    if (slots_.empty())
        return;
    const size_t mask = slots_.size() - 1;
    size_t hole = home(key);
    while (slots_[hole].key != key) {
        if (slots_[hole].key == kEmpty)
            return;
        hole = (hole + 1) & mask;
    }
    // Shift later members of the probe run back into the hole, so that no
    // search stops early at it.
    for (size_t next = (hole + 1) & mask; slots_[next].key != kEmpty; next = (next + 1) & mask) {
        const size_t want = home(slots_[next].key);
        // A member may fill the hole only if its home is not cyclically within (hole, next]: hole
        // 5, next 6 with home 6 stays, with home 4 moves and 6 becomes the hole.
        const bool movable = hole <= next ? (want <= hole || want > next)
                                          : (want <= hole && want > next);
        if (movable) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole].key = kEmpty;
    --used_;
}

void TXLSRangeIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    const size_t capacity = old.empty() ? 1024 : old.size() * 2;
    slots_.assign(capacity, Slot{kEmpty, nullptr});
    // The shift keeps the top log2(capacity) bits of the multiplied key: 1024 slots give 54, so
    // home lies in 0..1023.
    shift_ = 64 - std::countr_zero(capacity);
    used_ = 0;
    // Reinsertion cannot grow again: the old table was at most half full and the new one is twice
    // its size.
    for (const Slot& s : old)
        if (s.key != kEmpty)
            putCell(s.key, s.range);
}

// ---- ranges ---------------------------------------------------------------

void TXLSRangeIndex::Insert(TXLSRange* range) {
    const TXLSRect& r = range->Rect();
    // A 64 by 64 range (4096 cells) is still indexed per cell; 65 by 64 goes to the list.
    if (r.CellCount() > kCellIndexedArea) {
        large_.push_back(range);
        return;
    }
    for (qint64 row = r.FirstRow; row <= r.LastRow; ++row)
        for (qint64 col = r.FirstCol; col <= r.LastCol; ++col)
            putCell(cellKey(col, row), range);
}

void TXLSRangeIndex::Erase(TXLSRange* range) {
    const TXLSRect& r = range->Rect();
    if (r.CellCount() > kCellIndexedArea) {
        large_.erase(std::find(large_.begin(), large_.end(), range));
        return;
    }
    for (qint64 row = r.FirstRow; row <= r.LastRow; ++row)
        for (qint64 col = r.FirstCol; col <= r.LastCol; ++col)
            eraseCell(cellKey(col, row));
}

TXLSRange* TXLSRangeIndex::Find(const TXLSRect& rect) const {
    if (rect.CellCount() > kCellIndexedArea) {
        for (TXLSRange* range : large_)
            if (range->Rect() == rect)
                return range;
        return nullptr;
    }
    TXLSRange* range = cellAt(cellKey(rect.FirstCol, rect.FirstRow));
    // Only a range with exactly these bounds counts, even when another shares the corner.
    return range && range->Rect() == rect ? range : nullptr;
}

void TXLSRangeIndex::Overlapping(const TXLSRect& rect,
                                 const std::vector<std::unique_ptr<TXLSRange>>& all,
                                 std::vector<TXLSRange*>& found) const {
    found.clear();
    for (TXLSRange* range : large_)
        if (range->Rect().Overlaps(rect))
            found.push_back(range);
    if (used_ == 0)
        return;

    // Probing costs one look-up per cell of rect, walking one test per range: a 10 by 10 rect
    // walks a sheet of 50 ranges but probes one of 500. Large ranges are skipped, being in found
    // already.
    if (rect.CellCount() > qint64(all.size())) {
        for (const auto& range : all)
            if (range && range->Rect().CellCount() <= kCellIndexedArea &&
                range->Rect().Overlaps(rect))
                found.push_back(range.get());
        return;
    }

    const size_t largeCount = found.size();
    // 64-bit counters: bounds may reach the largest int.
    for (qint64 row = rect.FirstRow; row <= rect.LastRow; ++row) {
        for (qint64 col = rect.FirstCol; col <= rect.LastCol; ++col) {
            TXLSRange* range = cellAt(cellKey(col, row));
            if (!range)
                continue;
            // The range covers its whole column span on this row.
            col = range->LastCol();
            // A range is met again on each of its rows, so only the entries after the large ranges
            // need checking for it.
            if (std::find(found.begin() + qsizetype(largeCount), found.end(), range) == found.end())
                found.push_back(range);
        }
    }
}

} // namespace tamsel::reports::xls
