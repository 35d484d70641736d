// The text objects of one report page arranged as a grid of rows and
// columns, ready to become worksheet cells.
//
// Objects are collected into rows by their top (equal tops share a row,
// cells ordered by their left). At the end of the page Arrange() turns the
// rows into a grid:
//   1. an empty cell that lies behind the cells after it (their widths add
//      up to no more than its own) moves behind them, shrinking to what is
//      left of it on their right;
//   2. rows are sorted from top to bottom;
//   3. rows are made equally long with filler cells;
//   4. the export's column pattern becomes the first row without filler
//      cells that has more cells than the pattern (the pattern lives across
//      the pages of one export, so later pages line up with earlier ones);
//   5. each cell moves right, into filler places, past every pattern column
//      whose middle lies left of the cell;
//   6. a vertical gap between two rows becomes a row of its own, whose
//      first cell carries the gap's top and height;
//   7. filler cells get the filler look (the filler's font, no alignment,
//      white fill, no wrap);
//   8. the pattern is chosen again over the rows with the gaps.
// The grid's shape decides the cells, merges, row heights and column widths
// of the sheet (xlsexport.h).
#pragma once

#include "reports/xls/xlstypes.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace tamsel::reports::xls {

// One collected text object. Positions are whole units of the page.
struct TCellVal {
    int Top = 0;
    int Left = 0;
    std::optional<QString> Value; // the cleaned text; none for a filler cell
    double Height = 0;
    double Width = 0;
    TXLSFont Font;
    // Low two bits: 0 left, 1 right, 2 centre, 3 justify; value 4: vertical
    // text; bits 3-4: 0 top, 1 middle, 2 bottom.
    int Alignment = 0;
    quint16 FrameTyp = 0; // 1 right, 2 bottom, 4 left, 8 top
    TColor FrameColor = 0;
    bool WordWrap = false;
    TColor FillColor = clWhite;

    bool IsFiller() const { return !Value; }
};

using TCellRow = std::vector<TCellVal>;
using TarrCellVal = std::vector<TCellRow>;

// A filler cell: no value, zero position and size, the given font,
// alignment 0, no frame, white fill, no wrap.
TCellVal FillerCell(const TXLSFont& font);

class TPageGrid {
public:
    void Clear();
    // Adds a cell to the row of its top, before the first cell further
    // right; a cell with the same left, top and text as one collected
    // before is dropped.
    void Add(TCellVal cell);
    bool IsEmpty() const { return rows_.empty(); }

    // Steps 1-8 above. pattern is the export's column pattern and may grow;
    // fillerFont is the font of filler cells.
    void Arrange(TCellRow& pattern, const TXLSFont& fillerFont);

    const TarrCellVal& Rows() const { return rows_; }

private:
    TarrCellVal rows_;
    QHash<int, size_t> rowOfTop_; // valid while collecting
};

// The nearest whole number, halves to the even one (clamped to int; NaN
// gives 0).
int RoundEven(double value);

} // namespace tamsel::reports::xls
