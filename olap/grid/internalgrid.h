// The drawing grid of the pivot grid control: a scrollable grid of cells
// sized from the pivot view model and painted in one pass, node by node for
// the labels, captions and headers (which span several cells) and cell by
// cell for the values. The mouse expands and collapses labels, shows and
// hides hierarchy levels, sorts rows by a column's values and opens the
// context menus; resting on a data cell colours the cells that belong with
// it (the colour hint).
//
// Design notes
// ------------
// Geometry. With R = the model's row-label depth and C its column-label
// depth the grid has R + FillerCol fixed columns (FillerCol = 1 when R = 0
// and C > 0, standing in for the row-label area) and C + 3 fixed rows (the
// column labels, then the fact, function and sub-function header rows).
// Data cell (c, r) is grid cell (G + c, C + 3 + r), G = R + FillerCol.
// Every column takes its width plus the grid line; fixed cells stay put,
// the others scroll by whole cells (LeftCol, TopRow are the first shown).
//
// Nodes. Painting writes every label, caption, header and button rectangle
// into the model's nodes (viewport pixels, both bounds inside); the hit
// tests read what the last paint wrote. Extents are computed for every
// column and row, scrolled out or not, so a label spanning the viewport's
// edge gets its full extent; then every header and label keeps the part of
// it that can be seen, where its text and button are drawn and found.
//
// The model notifies synchronously, after its work and with its update
// bracket closed; a notification that rebuilds the trees invalidates every
// node pointer, so the grid drops its hot button at each layout and never
// keeps a node across a model command.
#pragma once

#include "olap/grid/gridevents.h"
#include "olap/grid/gridexport.h"

#include <QAbstractScrollArea>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

namespace tamsel::olap {

class TGridInfo;
class THierCube;
class TQuickMenu;
struct TGridButton;
class TCaptionNode;
class TLabelNode;
class TSubLevelNode;

// Cell zones of the mouse (see CellZone).
enum TCellZone {
    czNone = 0,
    czData = 1,
    czRowCaptions = 2,
    czColumnCaptions = 3,
    czRowLabels = 4,
    czColumnLabels = 5,
    czFactHeaders = 6,
    czFunctionHeaders = 7,
    czSubFunctionHeaders = 8,
};

class TInternalGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    TInternalGrid(TGridInfo* model, QWidget* parent = nullptr);
    ~TInternalGrid() override;

    TGridInfo* Model() const { return model_; }
    THierCube* Cube() const { return cube_; }
    // Stores the cube; null lays the grid out at once (which empties it).
    void SetCube(THierCube* cube);

    // ---- geometry of the view ----
    void LayoutGrid();
    int R() const { return r_; }
    int C() const { return c_; }
    int FillerCol() const { return fillerCol_; }
    int HeaderRows() const { return 3; }
    bool ViewShown() const { return viewShown_; }
    // Grid cell to data cell: negative results lie outside the data area.
    void CellToDataCoord(int& col, int& row) const;
    // The zone of a data-coordinate cell.
    int CellZone(int dataCol, int dataRow) const;
    // The zone under a viewport point (czNone outside every cell).
    int ZoneAt(const QPoint& pos) const;

    // ---- the grid ----
    int ColCount() const { return int(colWidths_.size()); }
    int RowCount() const { return int(rowHeights_.size()); }
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    int ColWidth(int col) const { return colWidths_.at(size_t(col)); }
    void SetColWidth(int col, int width);
    int RowHeight(int row) const { return rowHeights_.at(size_t(row)); }
    int DefaultColWidth() const { return defaultColWidth_; }
    // Every column takes the new default width.
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return defaultRowHeight_; }
    int GridLineWidth() const { return gridLineWidth_; }
    int TopRow() const { return topRow_; }
    int LeftCol() const { return leftCol_; }
    void SetTopRow(int row);
    void SetLeftCol(int col);
    // The current (focused) cell and the selected range, in grid cells.
    QPoint CurrentCell() const { return current_; }
    void SetCurrentCell(int col, int row, bool extend = false);
    QRect Selection() const;
    // The viewport rectangle of a cell including its grid lines (its
    // position also when scrolled out of view).
    QRect CellRect(int col, int row) const;
    // The cell under a viewport point; (-1, -1) when none.
    QPoint MouseCoord(const QPoint& pos) const;

    // ---- settings passed by the control ----
    THierCubeGridOptions GridOptions() const { return gridOptions_; }
    void SetGridOptions(THierCubeGridOptions value);
    void SetCaptionColor(const QColor& c);
    void SetCaptionFont(const QFont& f);
    void SetLabelColor(const QColor& c);
    void SetLabelFont(const QFont& f);
    void SetLabelSumColor(const QColor& c);
    void SetDataColor(const QColor& c);
    void SetDataFont(const QFont& f);
    void SetGridLineColor(const QColor& c);
    void SetBackgroundColor(const QColor& c);
    void SetColorSchema(TxhcColorSchema s);
    void SetXPLook(bool on);
    void SetShowColorHint(bool on);
    void SetFormatNulls(bool on);
    void SetDefaultDrawing(bool on) { defaultDrawing_ = on; }
    void SetShowTotals(bool on);
    QColor CaptionColor() const { return captionColor_; }
    QFont CaptionFont() const { return captionFont_; }
    QColor LabelColor() const { return labelColor_; }
    QFont LabelFont() const { return labelFont_; }
    QColor LabelSumColor() const { return labelSumColor_; }
    QColor DataColor() const { return dataColor_; }
    QFont DataFont() const { return dataFont_; }
    QColor GridLineColor() const { return gridLineColor_; }
    QColor BackgroundColor() const { return backgroundColor_; }
    TxhcColorSchema ColorSchema() const { return colorSchema_; }
    bool XPLook() const { return xpLook_; }
    bool ShowColorHint() const { return showColorHint_; }
    bool FormatNulls() const { return formatNulls_; }
    bool DefaultDrawing() const { return defaultDrawing_; }

    TExportOptions* ExportOptions() const { return exportOptions_; }
    void SetExportOptions(TExportOptions* options);
    // The export structure of the shown view; null when none is shown.
    std::unique_ptr<TGridExportStructure> CreateExportStructure() const;

    // ---- painting ----
    void LockPaint();
    void UnlockPaint();
    int PaintLock() const { return paintLock_; }
    // The hint colour of a position 0 .. 1 on the scale: 0 red, 0.5 green,
    // 1 blue.
    static QColor HintColor(double x);
    // Breaks a text into lines narrower than width, as WrapTextLines does
    // (wraptext.h); a single word too long for a line is broken between
    // characters.
    static QStringList WrapText(const QString& text, int width, const QFontMetrics& fm);
    // The text of a data cell as drawn ("" for an empty cell unless nulls
    // are formatted).
    QString DataCellText(int dataCol, int dataRow) const;
    // The brush of a data cell's value under the colour hint; invalid when
    // the cell is not hinted.
    QColor HintedColor(int dataCol, int dataRow) const;

    // ---- mouse state (read by tests and the control) ----
    TGridButton* HotButton() const { return hotButton_; }
    TQuickMenu* QuickMenu() const { return quickMenu_; }
    QTimer* HintTimer() const { return hintTimer_; }
    QPoint MouseCell() const { return mouseCell_; }
    bool MouseOverData() const { return mouseOverData_; }
    QPoint HintedCell() const { return hintedCell_; }
    bool HintShown() const { return hintShown_; }
    // What the hint timer does on its tick.
    void HintTimerTick();
    // The action of a context-menu item with the tag.
    void QuickMenuAction(int tag);

    // The model changed (the control passes its notification on).
    void ModelUpdated(int kind);

    // Events passed on by the control.
    TDrawDataCellEvent OnDrawDataCell;
    TDrawLabelCellEvent OnDrawLabelCell;
    TDrawCaptionCellEvent OnDrawCaptionCell;
    TExportDataCellEvent OnExportDataCell;
    TExportLabelCellEvent OnExportLabelCell;
    TInternalGridMouseEvent OnInternalGridMouseDown;
    TInternalGridMouseEvent OnInternalGridMouseUp;
    TInternalGridMouseMoveEvent OnInternalGridMouseMove;
    // Asked for the statistic functions option of the cube in the fact
    // header's menu.
    bool UseStatisticFunctions() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum TGridState { gsNormal, gsSelecting, gsColSizing };

    // Grid structure.
    void setGridSize(int cols, int rows, int fixedCols, int fixedRows);
    void updateRowHeights();
    void updateScrollBars();
    int maxTopRow() const;
    int maxLeftCol() const;
    void scrollToCurrent();
    // Left edge of every column and top edge of every row in viewport
    // pixels (one entry more: the edge after the last).
    std::vector<int> columnEdges() const;
    std::vector<int> rowEdges() const;
    int fixedWidth() const;
    int fixedHeight() const;
    // The left (top) edge of fixed column (row) i, and for i equal to the
    // fixed count the end of the fixed area: the edge lists hold there the
    // position of the first scrolling cell, which lies further left (up)
    // once the grid is scrolled.
    int fixedColumnEdge(const std::vector<int>& xs, int i) const;
    int fixedRowEdge(const std::vector<int>& ys, int i) const;

    // Painting (internalgridpaint.cpp).
    void paintView(QPainter& p, const QRect& clip);
    void layoutNodes(const std::vector<int>& xs, const std::vector<int>& ys);
    void placeColumnCaptions(const std::vector<int>& ys);
    void placeRowCaptions(const std::vector<int>& xs, const std::vector<int>& ys);
    void placeCaptionButtons(TCaptionNode& node);
    void placeHeaders(const std::vector<int>& xs, const std::vector<int>& ys);
    void placeColumnLabels(const std::vector<int>& ys);
    void placeRowLabels(const std::vector<int>& xs, const std::vector<int>& ys);
    void keepShownParts();
    void drawDataCell(QPainter& p, int col, int row, const QRect& rect);
    void drawLabelCell(QPainter& p, TLabelNode& node);
    void drawCaptionCell(QPainter& p, TCaptionNode& node, bool isColumn);
    void drawHeaderCell(QPainter& p, TSubLevelNode& node);
    void drawNodeFace(QPainter& p, const QRect& r, const QColor& color);
    void drawWrapped(QPainter& p, const QRect& area, const QString& text);

    // Mouse (internalgridmouse.cpp).
    void clickAction(int zone, const QPoint& pos);
    void contextMenu(int zone, const QPoint& pos);
    void trackHotButton(int zone, const QPoint& pos);
    TGridButton* buttonAt(int zone, const QPoint& pos) const;
    int sizingColumnAt(const QPoint& pos) const;
    void hideHint();
    // The colour hint after the layout changed: built again for the cell
    // that was hinted, where that cell is now, or dropped when it is gone.
    void followColorHint();

    // A data cell by what it shows rather than where: the (dimension,
    // member) pairs of its row label and of its column label (-1 for a
    // total), and the fact, function and sub-function of its column.
    struct TCellIdentity {
        std::vector<std::pair<int, int>> Row, Column;
        int Fact = -1, Function = -1, SubFunction = -1;
        bool operator==(const TCellIdentity&) const = default;
    };
    std::vector<std::pair<int, int>> labelIdentity(const TLabelNode* rowNode, const TLabelNode* columnLabel) const;
    TCellIdentity cellIdentity(int dataCol, int dataRow) const;

    TGridInfo* model_;
    THierCube* cube_ = nullptr;
    QPointer<TExportOptions> exportOptions_;
    bool ownsExportOptions_ = true;

    int r_ = 0, c_ = 0, fillerCol_ = 0;
    bool viewShown_ = false;
    int paintLock_ = 0;

    std::vector<int> colWidths_{100};
    std::vector<int> rowHeights_{20};
    int fixedCols_ = 0, fixedRows_ = 0;
    int defaultColWidth_ = 100;
    int defaultRowHeight_ = 20;
    int gridLineWidth_ = 1;
    int topRow_ = 0, leftCol_ = 0;
    bool settingBars_ = false;  // updateScrollBars is at work
    QPoint current_{0, 0};
    QPoint anchor_{0, 0};
    TGridState state_ = gsNormal;
    int sizingCol_ = -1;
    int sizingPos_ = 0;

    THierCubeGridOptions gridOptions_ = kAllGridOptions;
    QColor captionColor_, labelColor_, labelSumColor_, dataColor_, gridLineColor_, backgroundColor_;
    QFont captionFont_, labelFont_, dataFont_;
    TxhcColorSchema colorSchema_ = xhcHighestIsHot;
    bool xpLook_ = false;
    bool showColorHint_ = true;
    bool formatNulls_ = false;
    bool defaultDrawing_ = true;
    bool showTotals_ = true;

    TGridButton* hotButton_ = nullptr;
    TQuickMenu* quickMenu_;
    QTimer* hintTimer_;
    qint64 hintTimerTag_ = -1;
    QPoint mouseCell_{-1, -1};
    bool mouseOverData_ = false;
    QPoint hintedCell_{-9, -9};
    bool hintShown_ = false;
    TCellIdentity hintedIdentity_;

    std::vector<QPixmap> buttonImages_;
    std::vector<QPixmap> headerImages_;
};

}  // namespace tamsel::olap
