#include "olap/chart/hiercubechart.h"

#include "olap/chart/chartgrid.h"
#include "olap/engine/cubenames.h"
#include "olap/engine/hiercube.h"

#include <algorithm>

namespace tamsel::olap {

using chart::TAxisSide;
using chart::TSeriesKind;

namespace {

TSeriesKind SeriesKindOf(TxhSeries s) {
    switch (s) {
    case csLine: return TSeriesKind::Line;
    case csBar: return TSeriesKind::Bar;
    case csHorBar: return TSeriesKind::HorizontalBar;
    case csArea: return TSeriesKind::Area;
    case csPoint: return TSeriesKind::Point;
    case csPie: return TSeriesKind::Pie;
    }
    return TSeriesKind::Bar;
}

}  // namespace

THierCubeChart::THierCubeChart(QWidget* parent) : TChartControl(parent) {
    // Point markers are drawn beyond what the chart reports as changed, so
    // a series taken away (the cube closed, another kind chosen) would leave
    // pieces of its markers behind: the chart repaints whole.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

THierCubeChart::~THierCubeChart() {
    if (hierGrid_) {
        std::erase(hierGrid_->charts_, this);
        // A grid that has not said goodbye still has its view model.
        if (gridInfo_)
            gridInfo_->RemoveChart(this);
    }
}

// ---- properties ---------------------------------------------------------------

void THierCubeChart::SetHierGrid(TCubeChartGrid* grid) {
    TGridInfo* oldModel = gridInfo_;
    gridInfo_ = grid ? grid->ChartGridInfo() : nullptr;
    cube_ = grid ? grid->ChartHierCube() : nullptr;
    if (grid != hierGrid_) {
        if (hierGrid_) {
            std::erase(hierGrid_->charts_, this);
            // The old grid is alive (it has not said goodbye), and so is its
            // model: stop listening to it.
            if (oldModel && oldModel != gridInfo_)
                oldModel->RemoveChart(this);
        }
        hierGrid_ = grid;
        if (grid) {
            grid->charts_.push_back(this);
            if (gridInfo_)
                gridInfo_->AddChart(this);  // notifies at once: the chart rebuilds
        }
    }
    if (!gridInfo_)
        Redraw(true);
}

void THierCubeChart::gridFreed() {
    // The grid and its model may be gone already: touch neither.
    hierGrid_ = nullptr;
    gridInfo_ = nullptr;
    cube_ = nullptr;
    Redraw(true);
}

void THierCubeChart::SetDefaultSeries(TxhSeries value) {
    if (value == defaultSeries_)
        return;
    defaultSeries_ = value;
    Redraw(true);
}

void THierCubeChart::SetUseDimension(TxhDimensionType value) {
    if (value == useDimension_)
        return;
    useDimension_ = value;
    Redraw(true);
}

void THierCubeChart::SetControlSummaryName(const QString& value) {
    if (value == controlSummaryName_)
        return;
    controlSummaryName_ = value;
    Redraw(true);
}

void THierCubeChart::SetColorSchema(TxhcColorSchema value) {
    if (value == colorSchema_)
        return;
    colorSchema_ = value;
    AssignChartColors(points_, colorSchema_);
    Redraw(true);
}

void THierCubeChart::SetSortType(TxhcSortType value) {
    if (value == sortType_)
        return;
    sortType_ = value;
    if (sortType_ == xhcGrid) {
        Redraw(true);  // the grid's order is only known to the view
        return;
    }
    SortChartPoints(points_, sortType_);
    Redraw(false);
}

// ---- notifications --------------------------------------------------------------

void THierCubeChart::GridInfoUpdated(TGridInfo*, int kind) {
    try {
        switch (kind) {
        case kUpdateReset:
        case kUpdateLayout:
        case kUpdatePivotState:
        case 7:
            Redraw(true);
            break;
        case kUpdateRowOrder:
        case kUpdateColumnOrder:
            if (sortType_ == xhcGrid)
                Redraw(true);
            break;
        case kUpdateCubeChanged:
            cube_ = gridInfo_ ? gridInfo_->Cube() : nullptr;
            Redraw(true);
            break;
        default:  // totals shown, a label toggled, levels, a filter dimension
            break;
        }
    } catch (...) {
        // A fact that cannot be computed (a malformed formula) leaves the
        // chart empty; the grid, notified before, reports the failure.
    }
}

// ---- drawing ----------------------------------------------------------------------

void THierCubeChart::Redraw(bool rebuild) {
    ClearSeries();
    if (!gridInfo_ || !gridInfo_->IsActive())
        return;
    if (rebuild) {
        Rebuild();
        return;
    }
    std::vector<chart::TChartPoint> shown;
    shown.reserve(points_.size());
    for (const TxhChartData& p : points_) {
        // A pie shows shares of a whole: a value below zero has no slice
        // (drawn by its size it would pass for a positive share).
        if (defaultSeries_ == csPie && !(p.Value > 0))
            continue;
        shown.push_back({p.Value, p.Caption, p.Color});
    }
    if (defaultSeries_ != csPie) {  // a pie has no axes
        // A horizontal bar has its values along the bottom.
        const bool horizontal = defaultSeries_ == csHorBar;
        SetAxisTitle(TAxisSide::Bottom, horizontal ? valueTitle_ : categoryTitle_);
        SetAxisTitle(TAxisSide::Left, horizontal ? categoryTitle_ : valueTitle_);
        SetAxisVisible(TAxisSide::Bottom, true);
        SetAxisVisible(TAxisSide::Left, true);
    }
    SetSeries(SeriesKindOf(defaultSeries_), std::move(shown));
}

void THierCubeChart::Rebuild() {
    // Titles go with the points: an empty chart names no fact or dimension.
    points_.clear();
    valueTitle_.clear();
    categoryTitle_.clear();
    function_ = -1;
    if (!gridInfo_ || !gridInfo_->IsActive())
        return;
    try {
        readPoints();
    } catch (...) {
        points_.clear();
        throw;
    }
    AssignChartColors(points_, colorSchema_);
    SortChartPoints(points_, sortType_);
    Redraw(false);
}

TSummaryInfo* THierCubeChart::plottedFact() const {
    const TSummarySettings& facts = gridInfo_->SummarySettings();
    for (int i = 0; i < facts.Count(); ++i) {
        TSummaryInfo* f = facts.GetItem(i);
        const QString name = f->IsUserFact() ? f->DisplayName() : f->FieldName;
        if (name.compare(controlSummaryName_, Qt::CaseInsensitive) == 0)
            return f;
    }
    for (int i = 0; i < facts.Count(); ++i)
        if (facts.GetItem(i)->Visible())
            return facts.GetItem(i);
    return nullptr;
}

void THierCubeChart::readPoints() {
    TSummaryInfo* fact = plottedFact();
    // A formula that does not parse has no values to plot.
    if (!fact || !fact->CheckFormula().isEmpty())
        return;
    int fn = 0;
    while (fn < kFunctionCount && !fact->Function(fn).Visible())
        ++fn;
    if (fn == kFunctionCount)
        return;
    function_ = fn;
    valueTitle_ = fact->DisplayName() + QStringLiteral(" (") + GetFunctionCaption(fn) + QStringLiteral(")");

    const bool rows = useDimension_ == xhcRows;
    const TIntegerArray* axis = rows ? gridInfo_->RowDimensions() : gridInfo_->ColumnDimensions();
    const TIntegerArray* other = rows ? gridInfo_->ColumnDimensions() : gridInfo_->RowDimensions();
    const TLabelNodes* labels = rows ? gridInfo_->RowLabels() : gridInfo_->ColumnLabels();
    if (!axis || axis->Count() == 0 || !labels || labels->empty())
        return;
    const int dimension = axis->items()[0];
    const TDimension* d = gridInfo_->Cache()->GetDimension(dimension);
    if (!d)
        return;
    categoryTitle_ = d->DisplayName;

    // The members of the first data cell, with the other axis' first
    // dimension at its total and the chosen dimension running over its
    // top-level members.
    std::vector<int> members = gridInfo_->GetCellMembers(0, 0);
    const std::vector<int>& positions = gridInfo_->ActivePositions();
    auto slotOf = [&](int dim) { return dim >= 0 && size_t(dim) < positions.size() ? positions[size_t(dim)] : -1; };
    if (other && other->Count() > 0) {
        const int s = slotOf(other->items()[0]);
        if (s >= 0 && size_t(s) < members.size())
            members[size_t(s)] = -1;
    }
    const int slot = slotOf(dimension);
    if (slot < 0 || size_t(slot) >= members.size())
        return;
    // The top-level list ends with the total node, which is no point.
    for (const auto& node : *labels) {
        if (node->IsTotal())
            continue;
        members[size_t(slot)] = node->Member;
        double value = 0;
        if (!fact->CalcValue(members, fn, value))
            value = 0;
        points_.push_back({d->GetMemberCaption(node->Member), value, QColor()});
    }
}

}  // namespace tamsel::olap
