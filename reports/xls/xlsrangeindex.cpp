#include "reports/xls/xlsrangeindex.h"

#include <algorithm>

namespace tamsel::reports::xls {

size_t TXLSRangeIndex::RectHash::operator()(const TXLSRect& r) const noexcept {
    quint64 a = (quint64(quint32(r.FirstRow)) << 32) | quint32(r.FirstCol);
    quint64 b = (quint64(quint32(r.LastRow)) << 32) | quint32(r.LastCol);
    return std::hash<quint64>()(a * 0x9E3779B97F4A7C15ull ^ b);
}

void TXLSRangeIndex::Insert(TXLSRange* range) {
    const TXLSRect& r = range->Rect();
    exact_.emplace(r, range);
    if (r.CellCount() > kCellIndexedArea) {
        large_.push_back(range);
        return;
    }
    for (qint64 row = r.FirstRow; row <= r.LastRow; ++row)
        for (qint64 col = r.FirstCol; col <= r.LastCol; ++col)
            cells_[cellKey(int(col), int(row))] = range;
}

void TXLSRangeIndex::Erase(TXLSRange* range) {
    const TXLSRect& r = range->Rect();
    exact_.erase(r);
    if (r.CellCount() > kCellIndexedArea) {
        large_.erase(std::find(large_.begin(), large_.end(), range));
        return;
    }
    for (qint64 row = r.FirstRow; row <= r.LastRow; ++row)
        for (qint64 col = r.FirstCol; col <= r.LastCol; ++col)
            cells_.erase(cellKey(int(col), int(row)));
}

TXLSRange* TXLSRangeIndex::Find(const TXLSRect& rect) const {
    auto it = exact_.find(rect);
    return it == exact_.end() ? nullptr : it->second;
}

std::vector<TXLSRange*>
TXLSRangeIndex::Overlapping(const TXLSRect& rect,
                            const std::vector<std::unique_ptr<TXLSRange>>& all) const {
    std::vector<TXLSRange*> found;
    for (TXLSRange* range : large_)
        if (range->Rect().Overlaps(rect))
            found.push_back(range);
    if (cells_.empty())
        return found;

    if (rect.CellCount() > qint64(all.size())) {
        for (const auto& range : all)
            if (range && range->Rect().CellCount() <= kCellIndexedArea &&
                range->Rect().Overlaps(rect))
                found.push_back(range.get());
        return found;
    }

    const size_t largeCount = found.size();
    // 64-bit counters: bounds may reach the largest int.
    for (qint64 row = rect.FirstRow; row <= rect.LastRow; ++row) {
        for (qint64 col = rect.FirstCol; col <= rect.LastCol; ++col) {
            auto it = cells_.find(cellKey(int(col), int(row)));
            if (it == cells_.end())
                continue;
            TXLSRange* range = it->second;
            // The range covers its whole column span on this row.
            col = range->LastCol();
            if (std::find(found.begin() + qsizetype(largeCount), found.end(), range) == found.end())
                found.push_back(range);
        }
    }
    return found;
}

} // namespace tamsel::reports::xls
