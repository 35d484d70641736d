#include "platform/chart/chartcontrol.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <utility>

namespace tamsel::chart {

namespace {

// Category axes need distinct labels; points may share a caption (two
// members written alike). A repeated label gets zero-width spaces, which
// keep it distinct without changing what is shown.
QStringList DistinctLabels(const std::vector<TChartPoint>& points) {
    QStringList labels;
    for (const TChartPoint& p : points) {
        QString label = p.Label;
        while (labels.contains(label))
            label += QChar(0x200B);
        labels << label;
    }
    return labels;
}

// The value range of the points; bars and areas grow from zero, so their
// range always holds it.
std::pair<double, double> ValueRange(const std::vector<TChartPoint>& points, bool withZero) {
    double lo = withZero || points.empty() ? 0 : points.front().Value;
    double hi = lo;
    for (const TChartPoint& p : points) {
        lo = std::min(lo, p.Value);
        hi = std::max(hi, p.Value);
    }
    if (lo == hi) {
        if (withZero || lo == 0)
            hi = lo + 1;
        else {
            lo -= 1;
            hi += 1;
        }
    }
    return {lo, hi};
}

QColor PointColor(const TChartPoint& p) { return p.Color.isValid() ? p.Color : QColor(Qt::gray); }

}  // namespace

TChartControl::TChartControl(QWidget* parent) : QChartView(new QChart, parent) {
    setRenderHint(QPainter::Antialiasing);
    chart()->legend()->hide();
    render();
}

TChartControl::~TChartControl() = default;

void TChartControl::SetTitle(const QString& text) {
    title_ = text;
    chart()->setTitle(text);
}

void TChartControl::SetSeries(TSeriesKind kind, std::vector<TChartPoint> points) {
    hasSeries_ = true;
    kind_ = kind;
    points_ = std::move(points);
    render();
}

void TChartControl::ClearSeries() {
    hasSeries_ = false;
    points_.clear();
    render();
}

QString TChartControl::AxisTitle(TAxisSide side) const { return axisState(side).Title; }

void TChartControl::SetAxisTitle(TAxisSide side, const QString& text) {
    if (axisState(side).Title == text)
        return;
    axisState(side).Title = text;
    render();
}

bool TChartControl::AxisVisible(TAxisSide side) const { return axisState(side).Visible; }

void TChartControl::SetAxisVisible(TAxisSide side, bool visible) {
    if (axisState(side).Visible == visible)
        return;
    axisState(side).Visible = visible;
    render();
}

void TChartControl::render() {
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    if (!hasSeries_)
        return;

    const int n = int(points_.size());
    if (kind_ == TSeriesKind::Pie) {
        auto* pie = new QPieSeries;
        for (const TChartPoint& p : points_) {
            auto* slice = new QPieSlice(p.Label, p.Value);
            slice->setColor(PointColor(p));
            slice->setLabelVisible(true);
            pie->append(slice);
        }
        c->addSeries(pie);
        return;
    }

    const bool horizontal = kind_ == TSeriesKind::HorizontalBar;
    const bool fromZero = kind_ == TSeriesKind::Bar || horizontal || kind_ == TSeriesKind::Area;
    auto* categories = new QBarCategoryAxis;
    categories->append(DistinctLabels(points_));
    auto* values = new QValueAxis;
    const auto [lo, hi] = ValueRange(points_, fromZero);
    values->setRange(lo, hi);
    values->applyNiceNumbers();

    QAbstractSeries* series = nullptr;
    switch (kind_) {
    case TSeriesKind::Bar:
    case TSeriesKind::HorizontalBar: {
        // One stacked set per point, holding the point's value at its own
        // category and zero elsewhere: each bar gets its own colour and
        // the full width of its category.
        QAbstractBarSeries* bars = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries)
                                              : new QStackedBarSeries;
        for (int i = 0; i < n; ++i) {
            auto* set = new QBarSet(points_[size_t(i)].Label);
            for (int j = 0; j < n; ++j)
                set->append(i == j ? points_[size_t(i)].Value : 0.0);
            set->setColor(PointColor(points_[size_t(i)]));
            set->setBorderColor(PointColor(points_[size_t(i)]).darker(130));
            bars->append(set);
        }
        series = bars;
        break;
    }
    case TSeriesKind::Line:
    case TSeriesKind::Point:
    case TSeriesKind::Area: {
        QXYSeries* xy = kind_ == TSeriesKind::Point ? static_cast<QXYSeries*>(new QScatterSeries) : new QLineSeries;
        for (int i = 0; i < n; ++i)
            xy->append(i, points_[size_t(i)].Value);
        if (kind_ == TSeriesKind::Point)
            static_cast<QScatterSeries*>(xy)->setMarkerSize(12);
        else {
            xy->setPointsVisible(true);
            xy->setColor(QColor(96, 96, 96));
        }
        for (int i = 0; i < n; ++i)
            xy->setPointConfiguration(i, QXYSeries::PointConfiguration::Color, PointColor(points_[size_t(i)]));
        if (kind_ == TSeriesKind::Area) {
            auto* area = new QAreaSeries;
            xy->setParent(area);
            area->setUpperSeries(static_cast<QLineSeries*>(xy));
            // The fill runs through the points' colours from left to right.
            QLinearGradient g(0, 0, 1, 0);
            g.setCoordinateMode(QGradient::ObjectBoundingMode);
            for (int i = 0; i < n; ++i)
                g.setColorAt(n > 1 ? double(i) / (n - 1) : 0.0, PointColor(points_[size_t(i)]));
            area->setBrush(n > 0 ? QBrush(g) : QBrush(Qt::gray));
            area->setPen(QPen(QColor(96, 96, 96)));
            area->setPointsVisible(true);
            series = area;
        } else {
            series = xy;
        }
        break;
    }
    case TSeriesKind::Pie:
        break;
    }

    c->addSeries(series);
    QAbstractAxis* bottomAxis = horizontal ? static_cast<QAbstractAxis*>(values) : categories;
    QAbstractAxis* leftAxis = horizontal ? static_cast<QAbstractAxis*>(categories) : values;
    bottomAxis->setTitleText(bottom_.Title);
    bottomAxis->setVisible(bottom_.Visible);
    leftAxis->setTitleText(left_.Title);
    leftAxis->setVisible(left_.Visible);
    c->addAxis(bottomAxis, Qt::AlignBottom);
    c->addAxis(leftAxis, Qt::AlignLeft);
    series->attachAxis(bottomAxis);
    series->attachAxis(leftAxis);
}

}  // namespace tamsel::chart
