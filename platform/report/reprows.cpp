/*
 * Gathers a page's memos, check boxes and pictures into rows for the table and text exports. Add
 * puts each object into the first existing row whose top lies close enough to its own, or starts a
 * new row. Rows then returns a copy sorted from top to bottom.
 */
#include "platform/report/reprows.h"

#include "platform/report/reprender.h"

#include <algorithm>
#include <cmath>

namespace tamsel::report {

void TRepRowCollector::Add(double x, double y, const TRepView& view) {
    TRepCell cell;
    cell.View = &view;
    cell.Left = x;
    cell.Top = y;
    cell.Width = view.Width;
    cell.Height = view.Height;
    switch (view.Kind()) {
    case TRepViewKind::Memo:
        cell.Text = RepPrintedText(static_cast<const TRepMemoView&>(view));
        break;
    case TRepViewKind::CheckBox:
        cell.Text = static_cast<const TRepCheckBoxView&>(view).Checked ? QStringLiteral("X") : QStringLiteral(" ");
        break;
    case TRepViewKind::Picture:
        break;
    default:
        return; // lines and rectangles are drawing only
    }
    // Rows are tried in the order they were made, and a row keeps the top of the object that
    // started it. So tops 10, 10.4 and 10.8 make two rows: 10.4 joins row 10, but 10.8 is 0.8 from
    // it.
    for (TRepRow& row : rows_) {
        if (std::fabs(row.Top - y) > 0.5)
            continue;
        // A cell within half a unit of the same left, with the same text and kind, counts as a
        // repeat. Pictures all have empty text, so a second picture at that left is dropped.
        for (const TRepCell& c : row.Cells)
            if (std::fabs(c.Left - x) < 0.5 && c.Text == cell.Text && c.View->Kind() == view.Kind())
                return;
        // Inserting before the first cell further right keeps the cells in left order, with equal
        // lefts in arrival order.
        const auto at = std::find_if(row.Cells.begin(), row.Cells.end(), [x](const TRepCell& c) { return c.Left > x; });
        row.Cells.insert(at, cell);
        row.Height = std::max(row.Height, cell.Height);
        return;
    }
    TRepRow row;
    row.Top = y;
    row.Height = cell.Height;
    row.Cells.push_back(cell);
    rows_.push_back(row);
}

std::vector<TRepRow> TRepRowCollector::Rows() const {
    std::vector<TRepRow> out = rows_;
    // The stable sort keeps rows with equal tops in the order they were made.
    std::stable_sort(out.begin(), out.end(), [](const TRepRow& a, const TRepRow& b) { return a.Top < b.Top; });
    return out;
}

} // namespace tamsel::report
