/*
 * Fills the export grid from the view model in passes. Row-label leaves get their data rows and
 * header leaves their data columns. Header parents then span their children, column-label leaves
 * span their headers, and SpanLabelTree sizes the label parents. Each rectangle is kept in the
 * node's ExportCells and then written as a span record at its top-left cell. Data cells come next
 * and the corner last, so the corner overwrites cell (0, 0).
 */
#include "olap/grid/gridexport.h"

#include "base/memoryreserve.h"
#include "olap/engine/gridinfo.h"
#include "olap/grid/cellnumbers.h"
#include "olap/grid/labelspans.h"

#include <functional>

namespace tamsel::olap {

// ekNothing and any unlisted kind give an empty string, as does a null label or header pointer.
QString TExportNode::Text() const {
    switch (Kind) {
    case ekValue:
        return IsEmpty ? QString() : CellValueText(FormatString, Value);
    case ekLabel:
        return Label ? Label->GetCaption() : QString();
    case ekFunctionHeader:
    case ekSubFunctionHeader:
    case ekFactHeader:
        return Header ? Header->GetCaption() : QString();
    default:
        return QString();
    }
}

// Negative counts are clamped to zero only for the vector's size; ColCount and RowCount keep the
// values passed in.
TGridExportStructure::TGridExportStructure(int colCount, int rowCount)
    : ColCount(colCount), RowCount(rowCount), LabelCols(0), HeaderRowCount(3),
      cells_(size_t(std::max(0, colCount)) * size_t(std::max(0, rowCount))) {}

namespace {

void WriteSpanCell(TGridExportStructure& s, const TNodeRect& r, quint8 kind, TLabelNode* label, TSubLevelNode* header) {
    // Only the top-left corner is bounds-checked; the span is stored unclipped. For example, Left
    // 2 and Right 4 give ColSpan 3.
    if (r.IsEmpty() || r.Left < 0 || r.Top < 0 || r.Left >= s.ColCount || r.Top >= s.RowCount)
        return;
    TExportNode& cell = s.GetCell(r.Left, r.Top);
    cell.Kind = kind;
    cell.ColSpan = r.Right - r.Left + 1;
    cell.RowSpan = r.Bottom - r.Top + 1;
    cell.Label = label;
    cell.Header = header;
}

}  // namespace

std::unique_ptr<TGridExportStructure> TGridExportStructure::Build(TGridInfo& view, int fillerCols) {
    if (!view.IsActive())
        return nullptr;
    // With r = 2, c = 1, five data columns, ten data rows and no filler, the grid is 7 x 14 and
    // data starts at column 2, row 4.
    const int r = view.GetRowLabelDepth(), c = view.GetColumnLabelDepth();
    // The filler column of the screen has no counterpart here: headers,
    // labels and data start at column R, and the filler's place is the
    // last column, which stays empty.
    const int g = r;
    auto s = std::make_unique<TGridExportStructure>(view.GetDataColCount() + r + fillerCols,
                                                    view.GetDataRowCount() + c + 3);
    s->LabelCols = r;
    s->HeaderRowCount = c + 3;
    const bool totals = view.ShowTotals();

    // Row labels: leaves by their data row, parents around their children.
    if (r > 0) {
        const auto& rows = view.RowNodes();
        // Row node i lands on row c + 3 + i. The bound keeps i below the structure's data row
        // count.
        for (int i = 0; i < int(rows.size()) && i <= s->RowCount - c - 4; ++i) {
            TNodeRect& e = rows[size_t(i)]->ExportCells;
            e.Top = e.Bottom = c + 3 + i;
            e.Right = r - 1;
        }
        if (view.RowLabels())
            SpanLabelTree(
                *view.RowLabels(), totals, &TLabelNode::ExportCells,
                [](const TLabelNode& node) {
                    // A leaf spans from its own depth to the last label column, r - 1. With r = 2,
                    // a depth-0 leaf covers both label columns.
                    return TNodeRect{node.Depth, node.ExportCells.Top, node.ExportCells.Right, node.ExportCells.Bottom};
                },
                [](const TLabelNode& node, const TNodeRect& first, const TNodeRect& last) {
                    // A parent covers the columns from its depth to just left of its first child,
                    // and the rows from its first child's top to its last child's bottom.
                    return TNodeRect{node.Depth, first.Top, first.Left - 1, last.Bottom};
                },
                [](TLabelNode&) {});
    }

    // Data column headers: sub-functions by their column, the rest around them.
    const auto& columns = view.DataColumns();
    for (int i = 0; i < int(columns.size()) && i < s->ColCount - r - fillerCols; ++i) {
        TNodeRect& e = columns[size_t(i)]->ExportCells;
        e.Left = e.Right = g + i;
        // Each data column's leaf header sits on the sub-function row, c + 2.
        e.Top = e.Bottom = c + 2;
    }
    std::function<void(TSubLevelNode&)> header = [&](TSubLevelNode& node) {
        // The node's Kind serves as its row offset below the column-label rows.
        node.ExportCells.Top = node.ExportCells.Bottom = c + node.Kind;
        if (node.Kind == slSubFunction)
            return;
        // A non-leaf header without children gets an empty rectangle, which WriteSpanCell later
        // skips.
        if (!node.Children || node.Children->empty()) {
            node.ExportCells = TNodeRect{};
            return;
        }
        for (const auto& child : *node.Children)
            header(*child);
        // Children are placed first by the recursion above, so their columns are already known
        // here.
        node.ExportCells.Left = node.Children->front()->ExportCells.Left;
        node.ExportCells.Right = node.Children->back()->ExportCells.Right;
    };
    for (const auto& fact : view.ColumnHeaders())
        header(*fact);

    // Column labels: leaves over their fact headers, parents above their children.
    const bool columnLabels = !view.ColumnNodes().empty() && view.ColumnLabels();
    if (columnLabels) {
        for (TLabelNode* node : view.ColumnNodes()) {
            TNodeRect& e = node->ExportCells;
            // Leaves sit on row c - 1, just above the fact headers. A leaf without headers keeps
            // whatever columns ExportCells already held.
            e.Top = e.Bottom = c - 1;
            if (!node->Headers.empty()) {
                e.Left = node->Headers.front()->ExportCells.Left;
                e.Right = node->Headers.back()->ExportCells.Right;
            }
        }
        SpanLabelTree(
            *view.ColumnLabels(), totals, &TLabelNode::ExportCells,
            [](const TLabelNode& node) {
                return TNodeRect{node.ExportCells.Left, node.Depth, node.ExportCells.Right, node.ExportCells.Bottom};
            },
            [](const TLabelNode& node, const TNodeRect& first, const TNodeRect& last) {
                // A parent runs from its depth row down to the row above its first child.
                return TNodeRect{first.Left, node.Depth, last.Right, first.Top - 1};
            },
            [](TLabelNode&) {});
    }

    // Header cells, children before their parents.
    std::function<void(TSubLevelNode&)> headerCells = [&](TSubLevelNode& node) {
        if (node.Children)
            for (const auto& child : *node.Children)
                headerCells(*child);
        // Any kind other than fact or function is written as a sub-function header.
        const quint8 kind = node.Kind == slFact ? ekFactHeader : node.Kind == slFunction ? ekFunctionHeader : ekSubFunctionHeader;
        WriteSpanCell(*s, node.ExportCells, kind, nullptr, &node);
    };
    for (const auto& fact : view.ColumnHeaders())
        headerCells(*fact);

    // Label cells (each at its own top-left cell, so the order does not
    // matter).
    auto labelCell = [&](TLabelNode& node) { WriteSpanCell(*s, node.ExportCells, ekLabel, &node, nullptr); };
    if (columnLabels)
        ForEachShownLabel(*view.ColumnLabels(), totals, labelCell);
    // Row labels are written only when there are row nodes that received data rows above.
    if (r > 0 && view.RowLabels() && !view.RowNodes().empty())
        ForEachShownLabel(*view.RowLabels(), totals, labelCell);

    // Data cells.
    const int dataRows = s->RowCount - c - 3, dataCols = s->ColCount - r - fillerCols;
    for (int col = 0; col < dataCols; ++col) {
        base::CheckMemoryReserve(); // a safe point per column (base/memoryreserve.h)
        int fact = 0, function = 0, sub = 0;
        // When the column's info is unknown, info stays null and the cells keep an empty format
        // and alignment 0.
        const bool known = view.GetDataColumnInfo(col, fact, function, sub);
        const TSubFunctionInfo* info =
            known ? &view.SummarySettings().GetItem(fact)->Function(function).SubFunction(sub) : nullptr;
        for (int row = 0; row < dataRows; ++row) {
            TExportNode& cell = s->GetCell(g + col, c + 3 + row);
            cell.Kind = ekValue;
            cell.ColSpan = cell.RowSpan = 1;
            double v = 0;
            // A cell without a value is flagged empty and stores Value 0.
            cell.IsEmpty = !view.GetCellValue(row, col, v);
            cell.Value = cell.IsEmpty ? 0 : v;
            if (info) {
                cell.FormatString = info->FormatString;
                cell.Alignment = info->Alignment;
            }
        }
    }

    // The corner covers the row-label columns of the header rows. Without
    // row labels there is no corner: cell (0, 0) holds the first column
    // label or fact header then and is kept.
    if (r > 0) {
        // The corner is reset to a blank ekNothing record spanning r columns and c + 3 rows. For
        // example, r = 2 and c = 1 give a 2 x 4 corner.
        TExportNode& corner = s->GetCell(0, 0);
        corner = TExportNode{};
        corner.ColSpan = r;
        corner.RowSpan = c + 3;
    }
    return s;
}

// ---- export options -------------------------------------------------------------

TExportOptions::TExportOptions(QObject* parent)
    : QObject(parent), DataFont("Arial", 10), CaptionFont("Arial", 10), LabelFont("Arial", 10) {}

int TExportOptions::GetExcelBorderWeight() const {
    // bwThin and any value not listed map to 2.
    switch (BordersWeight) {
    case bwHairline:
        return 1;
    case bwMedium:
        return -4138;
    case bwThick:
        return 4;
    default:
        return 2;
    }
}

}  // namespace tamsel::olap
