/*
 * Collects a page's cells into rows by their top and reshapes them in place into a rectangular
 * grid. Add files each cell through rowOfTop_, a map from top to row position that holds only
 * while rows stay in arrival order. Arrange runs the helpers below over rows_, padding with filler
 * cells (cells without a value) in one font. The caller's column pattern is only ever replaced by
 * a longer row.
 */
#include "reports/xls/xlspagegrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsel::reports::xls {

int RoundEven(double value) {
    const double r = std::nearbyint(value);
    // A NaN fails every comparison, so it lands here and, not being below zero, gives 0; values at
    // or below the int minimum give that minimum.
    if (!(r > -2147483648.0)) // also NaN
        return r < 0 ? std::numeric_limits<int>::min() : 0;
    return r < 2147483647.0 ? int(r) : std::numeric_limits<int>::max();
}

TCellVal FillerCell(const TXLSFont& font) {
    TCellVal cell;
    cell.Font = font;
    return cell;
}

void TPageGrid::Clear() {
    rows_.clear();
    rowOfTop_.clear();
}

void TPageGrid::Add(TCellVal cell) {
    const auto found = rowOfTop_.constFind(cell.Top);
    if (found == rowOfTop_.cend()) {
        rowOfTop_.insert(cell.Top, rows_.size());
        rows_.push_back(TCellRow{std::move(cell)});
        return;
    }
    TCellRow& row = rows_[found.value()];
    for (const TCellVal& c : row)
        if (c.Left == cell.Left && c.Value == cell.Value)
            return;
    // Inserting before the first cell strictly further right puts an equal left after those
    // already there: lefts 10, 30 and a new 30 give 10, 30, 30.
    const auto at = std::find_if(row.begin(), row.end(), [&cell](const TCellVal& c) { return c.Left > cell.Left; });
    row.insert(at, std::move(cell));
}

namespace {

// Step 1: an empty cell whose row continues with cells that fit into its
// width is a background; it moves right past every cell it reaches as far
// as, taking what is left of it on their right.
void moveBackground(TCellRow& row) {
    const auto empty = std::find_if(row.begin(), row.end(),
                                    [](const TCellVal& c) { return c.Value && c.Value->isEmpty(); });
    if (empty == row.end())
        return;
    const size_t b = size_t(empty - row.begin());
    double after = 0;
    for (size_t k = b + 1; k < row.size(); ++k)
        after += row[k].Width;
    if (!(after > 0 && after <= row[b].Width))
        return;
    const TColor backgroundFill = row[b].FillColor;
    // Background at left 0, width 100, followed by cells (0, 30) and (30, 40): the first pass
    // makes it left 30, width 70 and swaps; the second makes it left 70, width 30, ending last.
    for (size_t k = b + 1; k < row.size(); ++k) {
        TCellVal& back = row[k - 1]; // the background, one place left of k
        TCellVal& cell = row[k];
        // It stops at the first real cell reaching past the background's right edge; that cell and
        // those after it keep their places.
        if (RoundEven(back.Left + back.Width) < RoundEven(cell.Left + cell.Width) && !cell.IsFiller())
            break;
        back.Left = RoundEven(cell.Left + cell.Width);
        back.Width -= cell.Width;
        back.FrameTyp = cell.FrameTyp;
        back.WordWrap = cell.WordWrap;
        cell.FillColor &= backgroundFill;
        std::swap(back, cell);
    }
}

// Steps 4 and 8.
void choosePattern(const TarrCellVal& rows, TCellRow& pattern) {
    for (const TCellRow& row : rows) {
        if (row.size() <= pattern.size())
            continue;
        if (std::none_of(row.begin(), row.end(), [](const TCellVal& c) { return c.IsFiller(); })) {
            pattern = row;
            return;
        }
    }
}

// Step 5 for one row.
void alignColumns(TCellRow& row, const TCellRow& pattern, const TCellVal& filler) {
    const size_t n = row.size();
    size_t a = 0;
    while (a < n) {
        size_t j = 0;
        // j counts the pattern columns from place a on whose middle lies left of the cell: middles
        // 25, 75, 125 and a cell at left 110 give j = 2.
        for (size_t c = a; c < n && c < pattern.size(); ++c)
            if (pattern[c].Left + pattern[c].Width / 2 < row[a].Left)
                ++j;
        // Each pass moves the cells from a on one place right, into the
        // filler places; a cell never leaves the row.
        for (size_t pass = 0; pass < j; ++pass)
            for (size_t q = n - 1; q >= a + 1 + pass && q < n; --q)
                if (row[q].IsFiller()) {
                    // Scanning from the right, the first filler found pulls every cell down to the
                    // pass's bound one place right, so [cell, filler, filler] with j = 2 ends as
                    // [filler, filler, cell].
                    row[q] = std::move(row[q - 1]);
                    row[q - 1] = filler;
                }
        // Skip past the moved cell to the next one not yet placed.
        a += j + 1;
    }
}

const TCellVal* firstRealCell(const TCellRow& row) {
    const auto found = std::find_if(row.begin(), row.end(), [](const TCellVal& c) { return !c.IsFiller(); });
    return found == row.end() ? nullptr : &*found;
}

} // namespace

void TPageGrid::Arrange(TCellRow& pattern, const TXLSFont& fillerFont) {
    // Positions in rowOfTop_ stop matching once rows are sorted and gap rows inserted.
    rowOfTop_.clear();
    if (rows_.empty())
        return;
    const TCellVal filler = FillerCell(fillerFont);

    for (TCellRow& row : rows_)
        moveBackground(row);

    std::stable_sort(rows_.begin(), rows_.end(),
                     [](const TCellRow& a, const TCellRow& b) { return a.front().Top < b.front().Top; });

    size_t width = 0;
    for (const TCellRow& row : rows_)
        width = std::max(width, row.size());
    // Fillers are appended at the end of each row; they are the room alignColumns moves cells
    // into.
    for (TCellRow& row : rows_)
        row.resize(width, filler);

    choosePattern(rows_, pattern);

    for (TCellRow& row : rows_)
        alignColumns(row, pattern, filler);

    // A gap row inserted at i + 1 has no real cell, so the next pass skips it and the one after
    // compares the lower row with its successor.
    for (size_t i = 0; i + 1 < rows_.size(); ++i) {
        const TCellVal* upper = firstRealCell(rows_[i]);
        const TCellVal* lower = firstRealCell(rows_[i + 1]);
        if (!upper || !lower)
            continue;
        // Only the upper row's first real cell is measured: top 10, height 20 and a lower top of
        // 45 give a gap row at 30 with height 15.
        const double bottom = upper->Top + upper->Height;
        if (lower->Top > bottom) {
            TCellRow gap(width, filler);
            gap.front().Top = RoundEven(bottom);
            gap.front().Height = lower->Top - bottom;
            rows_.insert(rows_.begin() + std::ptrdiff_t(i) + 1, std::move(gap));
        }
    }

    // Only the look is reset, so gap rows keep their top and height.
    for (TCellRow& row : rows_)
        for (TCellVal& c : row)
            if (c.IsFiller()) {
                c.Font = fillerFont;
                c.Alignment = 0;
                c.FillColor = clWhite;
                c.WordWrap = false;
            }

    choosePattern(rows_, pattern);
}

} // namespace tamsel::reports::xls
