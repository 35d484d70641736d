// The objects of a page arranged in rows, for the export filters that
// write tables or lines of text (CSV, text, HTML, RTF).
//
// Memos (every printed line, whatever the memo's height shows), check boxes
// ("X" or a blank) and pictures
// are collected; objects whose tops lie within half a unit of each other
// share a row; a row's cells run from left to right. An object at the same
// position as an earlier one with the same text is dropped.
#pragma once

#include "platform/report/repviews.h"

#include <QString>
#include <vector>

namespace tamsel::report {

struct TRepCell {
    const TRepView* View = nullptr;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    QString Text; // printed lines joined with "\n"; empty for pictures
};

struct TRepRow {
    double Top = 0;
    double Height = 0; // the tallest cell
    std::vector<TRepCell> Cells;
};

class TRepRowCollector {
public:
    void Clear() { rows_.clear(); }
    void Add(double x, double y, const TRepView& view);
    // Rows from top to bottom.
    std::vector<TRepRow> Rows() const;

private:
    std::vector<TRepRow> rows_;
};

} // namespace tamsel::report
