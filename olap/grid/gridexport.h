// The pivot grid's content for exports: one record per grid cell saying
// what the cell shows (a value, a member label, a header) and how many
// columns and rows it covers, built from the view model, never from the
// screen; and the options (fonts, colours, borders) of the exports.
//
// Layout of the structure: as many columns and rows as the drawing grid,
// R row-label columns at the left, C + 3 header rows at the top (C
// column-label rows, then the fact, function and sub-function header rows),
// data cells from column R and row C + 3. The grid's filler column (column
// dimensions but no row dimension) has no counterpart: its place is the
// last column, which stays empty. The corner cell (0, 0) covers the label
// columns of the header rows and exists only when R > 0. A cell inside
// another cell's span keeps kind ekNothing. Spans are plain integers, so a
// label over more than 255 rows or columns keeps its true span.
#pragma once

#include <QColor>
#include <QFont>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tamsel::olap {

class TGridInfo;
class TLabelNode;
class TSubLevelNode;

enum TExportKind : quint8 {
    ekNothing = 0,
    ekValue = 1,
    ekLabel = 2,
    ekFunctionHeader = 4,
    ekSubFunctionHeader = 5,
    ekFactHeader = 6,
};

struct TExportNode {
    quint8 Kind = ekNothing;
    int ColSpan = 0;
    int RowSpan = 0;
    double Value = 0;                       // ekValue
    TLabelNode* Label = nullptr;            // ekLabel
    TSubLevelNode* Header = nullptr;        // the header kinds
    bool IsEmpty = false;                   // ekValue: the cell has no value
    QString FormatString;                   // ekValue: the column's number format
    quint8 Alignment = 0;                   // ekValue: the column's alignment

    // The text the cell shows: a value by its format ("" when empty), a
    // label's or header's caption.
    QString Text() const;
};

class TGridExportStructure {
public:
    TGridExportStructure(int colCount, int rowCount);

    int ColCount;
    int RowCount;
    int LabelCols;       // R
    int HeaderRowCount;  // C + 3

    TExportNode& GetCell(int col, int row) { return cells_[size_t(col) + size_t(row) * size_t(ColCount)]; }
    const TExportNode& GetCell(int col, int row) const {
        return cells_[size_t(col) + size_t(row) * size_t(ColCount)];
    }

    // The structure of a laid-out view: R row-label columns, filler
    // columns, C column-label rows. Null for an inactive view.
    static std::unique_ptr<TGridExportStructure> Build(TGridInfo& view, int fillerCols);

private:
    std::vector<TExportNode> cells_;
};

// Writes the structure as an HTML table (see gridexport.cpp for the exact
// lines). Cell texts are escaped as HTML text before the cell event sees
// them; the event may change the text and add attributes and tags around
// it. Texts are written in Windows-1251, characters that code page lacks as
// numeric character references. A failed write raises std::runtime_error.
using TExportHTMLCellHook = std::function<void(QString& value, TExportNode* node, QString& additionalTDTags,
                                               QString& beginTags, QString& endTags)>;
void WriteHTMLTable(TGridExportStructure& structure, QIODevice& out, const QString& tableAttributes,
                    const TExportHTMLCellHook& onCell);

// Excel border weights.
enum TExcelBordersWeight { bwHairline, bwMedium, bwThick, bwThin };

class TExportOptions : public QObject {
    Q_OBJECT
public:
    explicit TExportOptions(QObject* parent = nullptr);

    bool PrintColCaptions = true;
    bool PrintRowCaptions = true;
    bool PrintEmptyWhenZero = false;
    bool UseFontStyles = false;
    bool DrawBorders = false;
    QFont DataFont;
    QFont CaptionFont;
    QFont LabelFont;
    // Font colours; invalid (no colour) at start.
    QColor DataFontColor, CaptionFontColor, LabelFontColor;
    QColor DataColor;     // invalid: no colour
    QColor CaptionColor;
    QColor LabelColor;
    TExcelBordersWeight BordersWeight = bwThin;

    // The Excel constant of BordersWeight: 1, -4138, 4 or 2.
    int GetExcelBorderWeight() const;
};

}  // namespace tamsel::olap
