// The pivot grid control: shows a built cube as a pivot table and lets the
// user rearrange it. A composite widget:
//
//   +-----------------------------------------------+
//   | filter panel (23)                             |
//   +-------------+---------------------------------+
//   | facts panel | column panel          (strip 41)|
//   +-------------+---------------------------------+
//   | row panel   | drawing grid                    |
//   |             | [toggle button at 2, 2]         |
//   +-------------+---------------------------------+
//
// It owns one pivot view model (TGridInfo), which holds the layout and
// computes the cells; the control turns user actions into model commands
// and rebuilds its panels when the model notifies it. The chart and the
// cube window read the same model through GridInfo().
//
// The model notifies synchronously; the control passes every notification
// to the drawing grid first, then rebuilds what the kind asks for. A full
// rebuild frees every dimension button, so nothing keeps a button or a node
// across a model command.
#pragma once

#include "olap/chart/chartgrid.h"
#include "olap/engine/gridinfo.h"
#include "olap/grid/gridevents.h"
#include "olap/grid/gridexport.h"

#include <QWidget>
#include <memory>

class QMenu;
class QActionGroup;
class QAction;
class QToolButton;

namespace tamsel::olap {

class TInternalGrid;
class TPivotPanel;
class TAggPanel;
class TXHButton;
class TCustomHierCubeGrid;

enum TxhVisualStyle { vsNormal, vsXP };

// Colours, fonts and style of the control; every value is pushed into the
// control, its panels and the drawing grid at once.
class TVisualSettings {
public:
    explicit TVisualSettings(TCustomHierCubeGrid* grid);

    QColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const QColor& c);
    QColor CaptionColor() const { return captionColor_; }
    void SetCaptionColor(const QColor& c);
    QFont CaptionFont() const { return captionFont_; }
    void SetCaptionFont(const QFont& f);
    QColor DimPanelColor() const { return dimPanelColor_; }
    void SetDimPanelColor(const QColor& c);
    QFont DimPanelFont() const { return dimPanelFont_; }
    void SetDimPanelFont(const QFont& f);
    QColor LabelColor() const { return labelColor_; }
    void SetLabelColor(const QColor& c);
    QFont LabelFont() const { return labelFont_; }
    void SetLabelFont(const QFont& f);
    QColor LabelSumColor() const { return labelSumColor_; }
    void SetLabelSumColor(const QColor& c);
    QColor DataColor() const { return dataColor_; }
    void SetDataColor(const QColor& c);
    QFont DataFont() const { return dataFont_; }
    void SetDataFont(const QFont& f);
    QColor GridLineColor() const { return gridLineColor_; }
    void SetGridLineColor(const QColor& c);
    TxhcColorSchema ColorSchema() const { return colorSchema_; }
    void SetColorSchema(TxhcColorSchema s);
    TxhVisualStyle VisualStyle() const { return visualStyle_; }
    void SetVisualStyle(TxhVisualStyle s);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool on);

    // Pushes every value (the constructor does it once).
    void PushAll();

private:
    TCustomHierCubeGrid* grid_;
    QColor backgroundColor_, captionColor_, dimPanelColor_, labelColor_, labelSumColor_, dataColor_, gridLineColor_;
    QFont captionFont_, dimPanelFont_, labelFont_, dataFont_;
    TxhcColorSchema colorSchema_ = xhcHighestIsHot;
    TxhVisualStyle visualStyle_ = vsNormal;
    bool wordWrap_ = false;
};

// The model's dimension events, raised with the control as sender.
using THierCubeBeforeSwapDimsEvent = std::function<void(QWidget* sender, int dimA, int dimB, bool& allowSwap)>;
using THierCubeAfterSwapDimsEvent = std::function<void(QWidget* sender, int dimA, int dimB)>;
using THierCubeBeforeMoveDimEvent =
    std::function<void(QWidget* sender, int dim, int group, int index, bool& allowMove)>;
using THierCubeAfterMoveDimEvent = std::function<void(QWidget* sender, int dim, int group, int index)>;
using THierCubeOnExpandDimValueEvent = std::function<void(QWidget* sender, int dim, int member, bool expanded)>;

class TCustomHierCubeGrid : public QWidget, public TGridInfoClient, public TCubeChartGrid {
    Q_OBJECT
public:
    explicit TCustomHierCubeGrid(QWidget* parent = nullptr);
    ~TCustomHierCubeGrid() override;

    // ---- parts ----
    // The view model; the chart and the cube window read it.
    TGridInfo* GridInfo() const { return model_.get(); }
    // What the cube chart reads.
    TGridInfo* ChartGridInfo() const override { return model_.get(); }
    THierCube* ChartHierCube() const override { return cube_; }
    TInternalGrid* InternalGrid() const { return grid_; }
    TAggPanel* AggPanel() const { return aggPanel_; }
    TPivotPanel* RowPanel() const { return rowPanel_; }
    TPivotPanel* ColumnPanel() const { return columnPanel_; }
    TPivotPanel* FilterPanel() const { return filterPanel_; }
    TPivotPanel* PanelOfGroup(int group) const;
    QWidget* TopStrip() const { return topStrip_; }
    TXHButton* TogglePivotButton() const { return toggleButton_; }
    TXHButton* SaveViewButton() const { return saveButton_; }
    QMenu* ViewsMenu() const { return viewsMenu_; }
    QString CurrentViewName;

    // ---- properties ----
    THierCube* HierCube() const { return cube_; }
    void SetHierCube(THierCube* cube);
    bool PivotVisible() const { return pivotVisible_; }
    void SetPivotVisible(bool on);
    int PivotWidth() const { return pivotWidth_; }
    void SetPivotWidth(int width);
    bool ShowPivotControlButton() const { return showPivotButton_; }
    void SetShowPivotControlButton(bool on);
    bool ShowColorHint() const;
    void SetShowColorHint(bool on);
    THierCubeGridOptions Options() const;
    void SetOptions(THierCubeGridOptions options);
    TVisualSettings& VisualSettings() { return *visualSettings_; }
    bool FormatNulls() const;
    void SetFormatNulls(bool on);
    TSummarySettings& SummarySettings() { return model_->SummarySettings(); }
    // Copies the facts into the view model's settings and rebuilds.
    void SetSummarySettings(const TSummarySettings& settings);
    bool DefaultDrawing() const;
    void SetDefaultDrawing(bool on);
    int DefaultColWidth() const { return defaultColWidth_; }
    void SetDefaultColWidth(int width);
    TExportOptions* ExportOptions() const;
    void SetExportOptions(TExportOptions* options);

    // ---- events ----
    void SetOnDrawDataCell(TDrawDataCellEvent e);
    void SetOnDrawLabelCell(TDrawLabelCellEvent e);
    void SetOnDrawCaptionCell(TDrawCaptionCellEvent e);
    void SetOnExportDataCell(TExportDataCellEvent e);
    void SetOnExportLabelCell(TExportLabelCellEvent e);
    TExportHTMLCellEvent OnExportHTMLCell;
    void SetOnInternalGridMouseDown(TInternalGridMouseEvent e);
    void SetOnInternalGridMouseUp(TInternalGridMouseEvent e);
    void SetOnInternalGridMouseMove(TInternalGridMouseMoveEvent e);
    void SetBeforeSwapDims(THierCubeBeforeSwapDimsEvent e);
    void SetAfterSwapDims(THierCubeAfterSwapDimsEvent e);
    void SetBeforeMoveDim(THierCubeBeforeMoveDimEvent e);
    void SetAfterMoveDim(THierCubeAfterMoveDimEvent e);
    void SetOnExpandDimValue(THierCubeOnExpandDimValueEvent e);

    // ---- operations ----
    // The export structure of the shown view; null when none is shown.
    std::unique_ptr<TGridExportStructure> CreateExportStructure() const;
    // The view as an HTML table; nothing is written without a shown view.
    void ExportHTMLTable(QIODevice& stream, const QString& tableAttributes);
    // Grid cell to data cell (negative: outside the data area).
    void CellToDataCoord(int& col, int& row) const;
    TSummaryInfo* AddSummary(const QString& name, const QString& formula);
    void SwapDimensionsAt(int groupA, int groupB, int posA, int posB);
    void MoveDimensionAt(int fromGroup, int toGroup, int fromPos, int toPos);
    // Enables or disables every button and scroller of the three panels.
    void EnableDimButtons(bool on);
    // Empties the panels and fills them from the model; with the views menu
    // the saved views menu is rebuilt too.
    void RebuildPanels(bool withViewsMenu);
    // The save-view button: asks for a name and stores the layout.
    void SaveView();
    // A views menu item chosen: applies the saved view of that name.
    void ChooseView(QAction* item);
    // The toggle button clicked.
    void TogglePivot();

    void GridInfoUpdated(TGridInfo* sender, int kind) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TVisualSettings;
    void layoutParts();
    void rebuildViewsMenu();
    QAction* insertViewItem(const QString& name);

    std::unique_ptr<TGridInfo> model_;
    THierCube* cube_ = nullptr;
    TPivotPanel* filterPanel_;
    QWidget* topStrip_;
    TAggPanel* aggPanel_;
    TPivotPanel* columnPanel_;
    TPivotPanel* rowPanel_;
    TInternalGrid* grid_;
    TXHButton* toggleButton_;
    TXHButton* saveButton_;
    QMenu* viewsMenu_;
    QActionGroup* viewsGroup_;
    std::unique_ptr<TVisualSettings> visualSettings_;

    bool pivotVisible_ = true;
    int pivotWidth_ = 150;
    int rowPanelWidth_ = 152;
    int aggPanelWidth_ = 152;
    bool showPivotButton_ = true;
    int defaultColWidth_ = 64;
    QColor backgroundColor_;
};

// The control with cube files.
class THierCubeGrid : public TCustomHierCubeGrid {
    Q_OBJECT
public:
    explicit THierCubeGrid(QWidget* parent = nullptr) : TCustomHierCubeGrid(parent) {}
    // The whole cube state as a cube file, through the view model. A file
    // that cannot be read raises and leaves cube and view as they were.
    // After a load the saved views menu lists the file's views, and user
    // facts whose formulas do not parse are reported (their cells are
    // empty).
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName);
};

}  // namespace tamsel::olap
