// The pivot grid control: its parts and their placement, the properties
// it passes on to the drawing grid and the view model, the rebuild after
// the model's notifications, the saved views menu and the toggle button.
#include "olap/grid/hiercubegrid.h"

#include "olap/engine/hiercube.h"
#include "olap/grid/dimpanels.h"
#include "olap/grid/griderrors.h"
#include "olap/grid/gridhooks.h"
#include "olap/grid/internalgrid.h"
#include "olap/grid/stddialogs.h"
#include "olap/grid/syscolors.h"
#include "olap/grid/xpcontrols.h"

#include <QActionGroup>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <exception>

namespace tamsel::olap {

namespace {

// Builds the pivot grid control from its parts and keeps those parts in step with the view model
// and the visual settings. The constructor creates the panels, the drawing grid, the two buttons
// and the views menu, and only then TVisualSettings, whose setters write each colour or font into
// those parts. layoutParts places the parts from the current size and the pivot visibility. Model
// notifications arrive in GridInfoUpdated, which passes them to the drawing grid and then rebuilds
// the panels or the saved views menu as the kind requires. SaveView and ChooseView move layouts
// between the model's saved pivot states and the menu, whose items carry the view names.
const QString kHidePanels = QStringLiteral("Скрыть панели настройки Куба");
const QString kShowPanels = QStringLiteral("Показать панели настройки Куба");

}  // namespace

// ---- visual settings ------------------------------------------------------------

TVisualSettings::TVisualSettings(TCustomHierCubeGrid* grid)
    : grid_(grid),
      backgroundColor_(syscolors::clBtnFace),
      captionColor_(syscolors::clBtnFace),
      dimPanelColor_(syscolors::clBtnFace),
      labelColor_(syscolors::clBtnFace),
      labelSumColor_(syscolors::clBtnFace),
      dataColor_(syscolors::clInfoBk),
      gridLineColor_(syscolors::clBtnFace) {
    // The caption font is made bold before PushAll, so the first push already carries it.
    captionFont_.setBold(true);
    // PushAll reads grid_->grid_ and the panels, so this object must be created after the
    // control's parts exist.
    PushAll();
}

// Values go through the setters so each one reaches all of its targets. Schema and style are
// pushed directly because their setters return early when the value is unchanged, which it always
// is on this first push.
void TVisualSettings::PushAll() {
    SetBackgroundColor(backgroundColor_);
    SetCaptionColor(captionColor_);
    SetCaptionFont(captionFont_);
    SetDimPanelColor(dimPanelColor_);
    SetDimPanelFont(dimPanelFont_);
    SetLabelColor(labelColor_);
    SetLabelFont(labelFont_);
    SetLabelSumColor(labelSumColor_);
    SetDataColor(dataColor_);
    SetDataFont(dataFont_);
    SetGridLineColor(gridLineColor_);
    grid_->grid_->SetColorSchema(colorSchema_);
    grid_->grid_->SetXPLook(visualStyle_ == vsXP);
}

// The background goes to four places: this object, the control's own colour used by paintEvent,
// the drawing grid, and the three pivot panels. The facts panel and the control are only
// repainted.
void TVisualSettings::SetBackgroundColor(const QColor& c) {
    backgroundColor_ = c;
    grid_->backgroundColor_ = c;
    grid_->grid_->SetBackgroundColor(c);
    for (TPivotPanel* panel : {grid_->rowPanel_, grid_->columnPanel_, grid_->filterPanel_})
        panel->SetPanelColor(c);
    grid_->aggPanel_->update();
    grid_->update();
}

void TVisualSettings::SetCaptionColor(const QColor& c) {
    captionColor_ = c;
    grid_->grid_->SetCaptionColor(c);
}

void TVisualSettings::SetCaptionFont(const QFont& f) {
    captionFont_ = f;
    grid_->grid_->SetCaptionFont(f);
}

void TVisualSettings::SetDimPanelColor(const QColor& c) {
    dimPanelColor_ = c;
    // The dim panel colour reaches the facts panel and the buttons of the three pivot panels, not
    // the backgrounds of those panels.
    grid_->aggPanel_->SetColor(c);
    for (TPivotPanel* panel : {grid_->rowPanel_, grid_->columnPanel_, grid_->filterPanel_})
        panel->SetButtonColor(c);
}

void TVisualSettings::SetDimPanelFont(const QFont& f) {
    dimPanelFont_ = f;
    grid_->aggPanel_->setFont(f);
    for (TPivotPanel* panel : {grid_->rowPanel_, grid_->columnPanel_, grid_->filterPanel_})
        panel->SetPanelFont(f);
}

void TVisualSettings::SetLabelColor(const QColor& c) {
    labelColor_ = c;
    grid_->grid_->SetLabelColor(c);
}

void TVisualSettings::SetLabelFont(const QFont& f) {
    labelFont_ = f;
    grid_->grid_->SetLabelFont(f);
}

void TVisualSettings::SetLabelSumColor(const QColor& c) {
    labelSumColor_ = c;
    grid_->grid_->SetLabelSumColor(c);
}

void TVisualSettings::SetDataColor(const QColor& c) {
    dataColor_ = c;
    grid_->grid_->SetDataColor(c);
}

void TVisualSettings::SetDataFont(const QFont& f) {
    dataFont_ = f;
    grid_->grid_->SetDataFont(f);
}

void TVisualSettings::SetGridLineColor(const QColor& c) {
    gridLineColor_ = c;
    grid_->grid_->SetGridLineColor(c);
}

void TVisualSettings::SetColorSchema(TxhcColorSchema s) {
    // An unchanged value is ignored, so setting the current schema again does no work.
    if (s == colorSchema_)
        return;
    colorSchema_ = s;
    grid_->grid_->SetColorSchema(s);
}

void TVisualSettings::SetVisualStyle(TxhVisualStyle s) {
    if (s == visualStyle_)
        return;
    visualStyle_ = s;
    // The panel buttons and the drawing grid switch to or from the XP look together.
    for (TPivotPanel* panel : {grid_->rowPanel_, grid_->columnPanel_, grid_->filterPanel_})
        panel->SetButtonsXP(s == vsXP);
    grid_->grid_->SetXPLook(s == vsXP);
}

void TVisualSettings::SetWordWrap(bool on) {
    if (on == wordWrap_)
        return;
    wordWrap_ = on;
    // Word wrap goes to the view model, not to the drawing grid.
    grid_->model_->SetWordWrap(on);
}

// ---- the control ------------------------------------------------------------------

TCustomHierCubeGrid::TCustomHierCubeGrid(QWidget* parent)
    : QWidget(parent), model_(std::make_unique<TGridInfo>(this)), backgroundColor_(syscolors::clBtnFace) {
    // The parents decide ownership and placement: the filter and row panels and the drawing grid
    // are children of the control, while the facts and column panels are children of the top strip
    // and move and hide with it.
    filterPanel_ = new TPivotPanel(this, kAxisFilters, this);
    topStrip_ = new QWidget(this);
    aggPanel_ = new TAggPanel(this, topStrip_);
    columnPanel_ = new TPivotPanel(this, kAxisColumns, topStrip_);
    rowPanel_ = new TPivotPanel(this, kAxisRows, this);
    grid_ = new TInternalGrid(model_.get(), this);

    // A child of the drawing grid, placed at its top-left corner, so it stays visible when the
    // panels are hidden. It starts checked because the panels start shown.
    toggleButton_ = new TXHButton(grid_);
    toggleButton_->setIcon(QIcon(LoadResBitmap(QStringLiteral("xhTogglePivot"))));
    toggleButton_->setIconSize(QSize(15, 15));
    toggleButton_->setGeometry(2, 2, 16, 16);
    toggleButton_->setCheckable(true);
    toggleButton_->setChecked(true);
    toggleButton_->setToolTip(kHidePanels);
    connect(toggleButton_, &QToolButton::clicked, this, [this] { TogglePivot(); });

    saveButton_ = new TXHButton(aggPanel_);
    saveButton_->setIcon(QIcon(LoadResBitmap(QStringLiteral("SavePivotState"))));
    saveButton_->setIconSize(QSize(16, 16));
    saveButton_->setToolTip(QStringLiteral("Сохранить вид текущего Куба"));
    connect(saveButton_, &QToolButton::clicked, this, [this] { SaveView(); });

    viewsMenu_ = new QMenu(this);
    // Each view item joins this exclusive group, so checking one item unchecks the others; the
    // menu's triggered signal passes the chosen item to ChooseView.
    viewsGroup_ = new QActionGroup(viewsMenu_);
    viewsGroup_->setExclusive(true);
    connect(viewsMenu_, &QMenu::triggered, this, [this](QAction* item) { ChooseView(item); });

    // Created last, because the settings push their values into every part built above.
    visualSettings_ = std::make_unique<TVisualSettings>(this);
    // SetPivotWidth makes both panel widths 150; the next line then widens them to 152, two pixels
    // more than the button width, before the first layout.
    SetPivotWidth(pivotWidth_);
    rowPanelWidth_ = aggPanelWidth_ = pivotWidth_ + 2;
    layoutParts();
}

TCustomHierCubeGrid::~TCustomHierCubeGrid() {
    // Charts let go while the view model still exists.
    ChartGridFreed();
    // The settings go before the parts they write into.
    visualSettings_.reset();
    // The parts go before the view model they point to.
    delete grid_;
    // Deleting the top strip also deletes the facts and column panels, and the toggle and save
    // buttons go with their parents, the drawing grid and the facts panel; only after all of them
    // is the model freed.
    delete rowPanel_;
    delete filterPanel_;
    delete topStrip_;
    model_.reset();
}

TPivotPanel* TCustomHierCubeGrid::PanelOfGroup(int group) const {
    // Maps an axis group number to its panel; any other number gives null.
    switch (group) {
    case kAxisRows: return rowPanel_;
    case kAxisColumns: return columnPanel_;
    case kAxisFilters: return filterPanel_;
    default: return nullptr;
    }
}

// Example with pivot visible, 600 x 400 and both panel widths 152: filter panel 0,0,600,23; strip
// 0,23,600,41 with facts panel 0,0,152,41 and column panel 152,0,448,41 inside it; row panel
// 0,64,152,336; drawing grid 152,64,448,336. With pivot hidden the grid fills 0,0,600,400. Widths
// and heights are clamped to zero on very small sizes.
void TCustomHierCubeGrid::layoutParts() {
    const int w = width(), h = height();
    int x = 0, y = 0;
    filterPanel_->setVisible(pivotVisible_);
    topStrip_->setVisible(pivotVisible_);
    rowPanel_->setVisible(pivotVisible_);
    if (pivotVisible_) {
        filterPanel_->setGeometry(0, 0, w, 23);
        y = 23;
        topStrip_->setGeometry(0, y, w, 41);
        aggPanel_->setGeometry(0, 0, aggPanelWidth_, 41);
        columnPanel_->setGeometry(aggPanelWidth_, 0, std::max(0, w - aggPanelWidth_), 41);
        y += 41;
        rowPanel_->setGeometry(0, y, rowPanelWidth_, std::max(0, h - y));
        x = rowPanelWidth_;
    }
    grid_->setGeometry(x, y, std::max(0, w - x), std::max(0, h - y));
    // The save button is pinned to the right end of the facts panel: with width 152 it sits at x
    // 131 with size 19.
    saveButton_->setGeometry(aggPanel_->width() - 21, 2, 19, 19);
    // Raised each time, so the toggle button stays above the drawing grid's other children.
    toggleButton_->raise();
}

void TCustomHierCubeGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void TCustomHierCubeGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Only the background is filled; the parts paint themselves on top of it.
    p.fillRect(event->rect(), backgroundColor_);
}

// ---- properties -------------------------------------------------------------------

void TCustomHierCubeGrid::SetHierCube(THierCube* cube) {
    // Setting the same cube again does nothing. A new cube is given to the drawing grid before the
    // model; a null cube is removed in the opposite order, model first, then the panels and views
    // menu are rebuilt, then the grid.
    if (cube == cube_)
        return;
    cube_ = cube;
    if (cube) {
        grid_->SetCube(cube);
        model_->SetCube(cube);
    } else {
        model_->SetCube(nullptr);
        RebuildPanels(true);
        grid_->SetCube(nullptr);
    }
}

void TCustomHierCubeGrid::SetPivotVisible(bool on) {
    pivotVisible_ = on;
    layoutParts();
}

void TCustomHierCubeGrid::SetPivotWidth(int width) {
    // The width goes to the dimension buttons of all three panels and to both side panels, then
    // the parts are placed again; unlike the constructor, the panels get exactly this width.
    pivotWidth_ = width;
    rowPanelWidth_ = width;
    aggPanelWidth_ = width;
    for (TPivotPanel* panel : {rowPanel_, columnPanel_, filterPanel_})
        panel->SetButtonWidth(width);
    layoutParts();
}

void TCustomHierCubeGrid::SetShowPivotControlButton(bool on) {
    // The check state and tooltip are brought in line with pivotVisible_ only when the button is
    // shown, since the visibility may have changed while it was hidden.
    showPivotButton_ = on;
    toggleButton_->setVisible(on);
    if (on) {
        toggleButton_->setChecked(pivotVisible_);
        toggleButton_->setToolTip(pivotVisible_ ? kHidePanels : kShowPanels);
    }
}

void TCustomHierCubeGrid::TogglePivot() {
    // The tooltip then follows the button's check state rather than pivotVisible_.
    SetPivotVisible(!pivotVisible_);
    // The button's own click has already toggled its state.
    toggleButton_->setToolTip(toggleButton_->isChecked() ? kHidePanels : kShowPanels);
}

bool TCustomHierCubeGrid::ShowColorHint() const { return grid_->ShowColorHint(); }
void TCustomHierCubeGrid::SetShowColorHint(bool on) { grid_->SetShowColorHint(on); }
THierCubeGridOptions TCustomHierCubeGrid::Options() const { return grid_->GridOptions(); }
void TCustomHierCubeGrid::SetOptions(THierCubeGridOptions options) {
    // The options reach the drawing grid only when they differ from its current ones.
    if (options != grid_->GridOptions())
        grid_->SetGridOptions(options);
}
bool TCustomHierCubeGrid::FormatNulls() const { return grid_->FormatNulls(); }
void TCustomHierCubeGrid::SetFormatNulls(bool on) { grid_->SetFormatNulls(on); }
bool TCustomHierCubeGrid::DefaultDrawing() const { return grid_->DefaultDrawing(); }
void TCustomHierCubeGrid::SetDefaultDrawing(bool on) { grid_->SetDefaultDrawing(on); }
TExportOptions* TCustomHierCubeGrid::ExportOptions() const { return grid_->ExportOptions(); }
void TCustomHierCubeGrid::SetExportOptions(TExportOptions* options) { grid_->SetExportOptions(options); }

void TCustomHierCubeGrid::SetDefaultColWidth(int width) {
    defaultColWidth_ = width;
    grid_->SetDefaultColWidth(width);
}

void TCustomHierCubeGrid::SetSummarySettings(const TSummarySettings& settings) {
    // Assigning the model's own settings to themselves is skipped; otherwise the facts are copied
    // and the model is told the summaries changed.
    if (&settings == &model_->SummarySettings())
        return;
    model_->SummarySettings().Assign(settings);
    model_->SummariesChanged(true);
}

void TCustomHierCubeGrid::SetOnDrawDataCell(TDrawDataCellEvent e) { grid_->OnDrawDataCell = std::move(e); }
void TCustomHierCubeGrid::SetOnDrawLabelCell(TDrawLabelCellEvent e) { grid_->OnDrawLabelCell = std::move(e); }
void TCustomHierCubeGrid::SetOnDrawCaptionCell(TDrawCaptionCellEvent e) { grid_->OnDrawCaptionCell = std::move(e); }
void TCustomHierCubeGrid::SetOnExportDataCell(TExportDataCellEvent e) { grid_->OnExportDataCell = std::move(e); }
void TCustomHierCubeGrid::SetOnExportLabelCell(TExportLabelCellEvent e) { grid_->OnExportLabelCell = std::move(e); }
void TCustomHierCubeGrid::SetOnInternalGridMouseDown(TInternalGridMouseEvent e) {
    grid_->OnInternalGridMouseDown = std::move(e);
}
void TCustomHierCubeGrid::SetOnInternalGridMouseUp(TInternalGridMouseEvent e) {
    grid_->OnInternalGridMouseUp = std::move(e);
}
void TCustomHierCubeGrid::SetOnInternalGridMouseMove(TInternalGridMouseMoveEvent e) {
    grid_->OnInternalGridMouseMove = std::move(e);
}

void TCustomHierCubeGrid::SetBeforeSwapDims(THierCubeBeforeSwapDimsEvent e) {
    // Each wrapper adds the control as sender before calling the user's event. An empty event
    // installs an empty function, which clears the model's hook.
    model_->BeforeSwapDims = e ? [this, e](int a, int b, bool& allow) { e(this, a, b, allow); }
                               : std::function<void(int, int, bool&)>();
}
void TCustomHierCubeGrid::SetAfterSwapDims(THierCubeAfterSwapDimsEvent e) {
    model_->AfterSwapDims = e ? [this, e](int a, int b) { e(this, a, b); } : std::function<void(int, int)>();
}
void TCustomHierCubeGrid::SetBeforeMoveDim(THierCubeBeforeMoveDimEvent e) {
    model_->BeforeMoveDim = e ? [this, e](int d, int g, int i, bool& allow) { e(this, d, g, i, allow); }
                              : std::function<void(int, int, int, bool&)>();
}
void TCustomHierCubeGrid::SetAfterMoveDim(THierCubeAfterMoveDimEvent e) {
    model_->AfterMoveDim = e ? [this, e](int d, int g, int i) { e(this, d, g, i); }
                             : std::function<void(int, int, int)>();
}
void TCustomHierCubeGrid::SetOnExpandDimValue(THierCubeOnExpandDimValueEvent e) {
    model_->OnExpandDimValue = e ? [this, e](int d, int m, bool x) { e(this, d, m, x); }
                                 : std::function<void(int, int, bool)>();
}

// ---- operations ---------------------------------------------------------------------

std::unique_ptr<TGridExportStructure> TCustomHierCubeGrid::CreateExportStructure() const {
    return grid_->CreateExportStructure();
}

void TCustomHierCubeGrid::ExportHTMLTable(QIODevice& stream, const QString& tableAttributes) {
    std::unique_ptr<TGridExportStructure> s = CreateExportStructure();
    // Without an export structure nothing is written. The HTML hook stays empty while
    // OnExportHTMLCell is unset; otherwise it passes each cell's value, node and extra, begin and
    // end strings on with the control as sender.
    if (!s)
        return;
    TExportHTMLCellHook hook;
    if (OnExportHTMLCell)
        hook = [this](QString& value, TExportNode* node, QString& extra, QString& begin, QString& end) {
            OnExportHTMLCell(this, value, node, extra, begin, end);
        };
    WriteHTMLTable(*s, stream, tableAttributes, hook);
}

void TCustomHierCubeGrid::CellToDataCoord(int& col, int& row) const { grid_->CellToDataCoord(col, row); }

TSummaryInfo* TCustomHierCubeGrid::AddSummary(const QString& name, const QString& formula) {
    return model_->SummarySettings().AddSummary(name, formula);
}

void TCustomHierCubeGrid::SwapDimensionsAt(int groupA, int groupB, int posA, int posB) {
    model_->SwapDimensionsAt(groupA, groupB, posA, posB);
}

void TCustomHierCubeGrid::MoveDimensionAt(int fromGroup, int toGroup, int fromPos, int toPos) {
    model_->MoveDimensionAt(fromGroup, toGroup, fromPos, toPos);
}

void TCustomHierCubeGrid::EnableDimButtons(bool on) {
    for (TPivotPanel* panel : {rowPanel_, columnPanel_, filterPanel_})
        panel->EnableButtons(on);
}

// ---- notifications and rebuilds -------------------------------------------------------

void TCustomHierCubeGrid::GridInfoUpdated(TGridInfo*, int kind) {
    // The drawing grid hears every kind first. Reset, layout and page filter rebuild the panels
    // and the views menu; a row or column order change refreshes only that panel's buttons; a
    // pivot state change rebuilds the panels but leaves the menu as it is.
    grid_->ModelUpdated(kind);
    switch (kind) {
    case kUpdateReset:
    case kUpdateLayout:
    case kUpdatePageFilter:
        RebuildPanels(true);
        break;
    case kUpdateRowOrder:
        rowPanel_->RefreshButtons();
        break;
    case kUpdateColumnOrder:
        columnPanel_->RefreshButtons();
        break;
    case kUpdatePivotState:
    case 7:
        RebuildPanels(false);
        break;
    case kUpdateCubeChanged:
        // The bound cube was freed: the model has left it already.
        if (cube_ && !model_->Cube()) {
            cube_ = nullptr;
            grid_->SetCube(nullptr);
            RebuildPanels(true);
        }
        break;
    default:
        break;
    }
}

void TCustomHierCubeGrid::RebuildPanels(bool withViewsMenu) {
    // The buttons are always cleared but rebuilt only while the model is active, so an inactive
    // model leaves empty panels. The filter panel is raised above the other parts.
    for (TPivotPanel* panel : {rowPanel_, columnPanel_, filterPanel_})
        panel->ClearButtons();
    if (model_->IsActive()) {
        columnPanel_->BuildPivotPanel();
        rowPanel_->BuildPivotPanel();
        filterPanel_->BuildPivotPanel();
        filterPanel_->raise();
        update();
        columnPanel_->update();
    }
    if (withViewsMenu)
        rebuildViewsMenu();
    aggPanel_->update();
}

QAction* TCustomHierCubeGrid::insertViewItem(const QString& name) {
    // The name as it stands: "&" is no mnemonic here.
    auto* item = new QAction(QString(name).replace(QLatin1Char('&'), QStringLiteral("&&")), viewsMenu_);
    item->setData(name);
    item->setCheckable(true);
    viewsGroup_->addAction(item);
    const QList<QAction*> items = viewsMenu_->actions();
    // Each item goes before the current first one, so new items appear at the top: rebuilding from
    // names A, B, C gives the menu order C, B, A.
    viewsMenu_->insertAction(items.isEmpty() ? nullptr : items.front(), item);
    return item;
}

void TCustomHierCubeGrid::rebuildViewsMenu() {
    // Each old item leaves both the menu and the group before it is deleted. An inactive model
    // leaves the menu empty, and CurrentViewName is cleared only when the model has saved names.
    for (QAction* item : viewsMenu_->actions()) {
        viewsMenu_->removeAction(item);
        viewsGroup_->removeAction(item);
        delete item;
    }
    if (!model_->IsActive())
        return;
    const QStringList& names = model_->PivotStates().Names;
    for (const QString& name : names)
        insertViewItem(name);
    if (!names.isEmpty())
        CurrentViewName.clear();
}

void TCustomHierCubeGrid::SaveView() {
    // Does nothing without a shown view and an active model. An installed dialog hook asks for the
    // name, otherwise the built-in query does; a cancel leaves everything unchanged.
    if (!grid_->ViewShown() || !model_->IsActive())
        return;
    QString name;
    const QString caption = QStringLiteral("Сохранение вида Куба"), prompt = QStringLiteral("Сохранить вид Куба как...");
    bool ok = false;
    if (CubeGridDialogs().InputQuery) {
        ok = CubeGridDialogs().InputQuery(this, caption, prompt, name);
    } else {
        ok = InputQueryText(this, caption, prompt, name);
    }
    if (!ok)
        return;
    try {
        TPivotStates& states = model_->PivotStates();
        // A new name adds a state, puts its item checked at the top and makes it current. An
        // existing name only checks its menu item and leaves CurrentViewName as it is. Either way
        // the present layout is stored into the state, overwriting what it held, and any error is
        // reported instead of passed on.
        const int index = states.IndexOfName(name);
        TPivotState* state = nullptr;
        if (index < 0) {
            state = states.AddState(name);
            insertViewItem(name)->setChecked(true);
            CurrentViewName = name;
            aggPanel_->update();
        } else {
            state = states.Items(index);
            for (QAction* item : viewsMenu_->actions())
                if (item->data().toString() == states.Names.value(index))
                    item->setChecked(true);
        }
        state->StoreLayout(*model_);
    } catch (const std::exception& e) {
        ShowGridError(QString::fromUtf8(e.what()));
    }
}

void TCustomHierCubeGrid::ChooseView(QAction* item) {
    // Ignored with no item or no cube. The item is checked and its name made current before the
    // state is applied; a name with no saved state applies null.
    if (!item || !cube_)
        return;
    item->setChecked(true);
    const QString name = item->data().toString();
    const int index = model_->PivotStates().IndexOfName(name);
    CurrentViewName = name;
    aggPanel_->update();
    try {
        model_->ApplyPivotState(index < 0 ? nullptr : model_->PivotStates().Items(index));
    } catch (const std::exception& e) {
        ShowGridError(QString::fromUtf8(e.what()));
    }
}

// ---- cube files -------------------------------------------------------------------------

void THierCubeGrid::LoadFromFile(const QString& fileName) {
    // If the model's load throws, the rest of this method is skipped and the exception reaches the
    // caller.
    GridInfo()->LoadFromFile(fileName);
    // The file brings its own saved views: the menu lists them at once.
    RebuildPanels(true);
    // A user fact whose formula does not fit the file's facts stays, with
    // empty cells; the user learns why.
    const QString formulaErrors = GridInfo()->SummarySettings().FormulaErrors();
    if (!formulaErrors.isEmpty())
        ShowGridError(formulaErrors);
}

// Saving goes straight to the view model, with no change to the control.
void THierCubeGrid::SaveToFile(const QString& fileName) { GridInfo()->SaveToFile(fileName); }

}  // namespace tamsel::olap
