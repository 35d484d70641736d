#include "platform/chart/chartcontrol.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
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
    values->setLabelFormat(QStringLiteral("%.10g"));

    std::vector<QAbstractSeries*> series;
    switch (kind_) {
    case TSeriesKind::Bar:
    case TSeriesKind::HorizontalBar:
        series = barSeries(horizontal);
        break;
    case TSeriesKind::Line:
    case TSeriesKind::Point:
    case TSeriesKind::Area: {
        QXYSeries* xy = kind_ == TSeriesKind::Point ? static_cast<QXYSeries*>(new QScatterSeries) : new QLineSeries;
        for (int i = 0; i < n; ++i)
            xy->append(i, points_[size_t(i)].Value);
        if (kind_ == TSeriesKind::Point) {
            xy->setMarkerSize(12);
        } else {
            xy->setPointsVisible(true);
            xy->setMarkerSize(7);
            xy->setPen(QPen(QColor(96, 96, 96), 2));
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
            series.push_back(area);
        } else {
            series.push_back(xy);
        }
        break;
    }
    case TSeriesKind::Pie:
        break;
    }

    for (QAbstractSeries* one : series)
        c->addSeries(one);
    QAbstractAxis* bottomAxis = horizontal ? static_cast<QAbstractAxis*>(values) : categories;
    QAbstractAxis* leftAxis = horizontal ? static_cast<QAbstractAxis*>(categories) : values;
    bottomAxis->setTitleText(bottom_.Title);
    bottomAxis->setVisible(bottom_.Visible);
    leftAxis->setTitleText(left_.Title);
    leftAxis->setVisible(left_.Visible);
    c->addAxis(bottomAxis, Qt::AlignBottom);
    c->addAxis(leftAxis, Qt::AlignLeft);
    for (QAbstractSeries* one : series) {
        one->attachAxis(bottomAxis);
        one->attachAxis(leftAxis);
    }
}

// Bars as filled outlines, one area series per colour: the outline of a
// colour runs from bar to bar along the zero line, up (or across) each bar
// of that colour and back, so every bar is a rectangle of its own colour
// from zero to its value. Qt's bar series colour whole sets, and a set per
// point would make the chart draw points x points rectangles.
std::vector<QAbstractSeries*> TChartControl::barSeries(bool horizontal) const {
    constexpr double kHalfWidth = 0.3;  // of a category's width of 1
    std::vector<QAbstractSeries*> out;
    std::vector<std::pair<QRgb, QAreaSeries*>> byColour;
    auto at = [horizontal](double category, double value) {
        return horizontal ? QPointF(value, category) : QPointF(category, value);
    };
    for (size_t i = 0; i < points_.size(); ++i) {
        const QColor colour = PointColor(points_[i]);
        auto found = std::find_if(byColour.begin(), byColour.end(),
                                  [&](const auto& entry) { return entry.first == colour.rgba(); });
        QAreaSeries* area;
        if (found == byColour.end()) {
            area = new QAreaSeries;
            auto* upper = new QLineSeries(area);
            auto* lower = new QLineSeries(area);
            area->setUpperSeries(upper);
            area->setLowerSeries(lower);
            area->setColor(colour);
            area->setPen(Qt::NoPen);  // an outline would also trace the zero line between bars
            byColour.emplace_back(colour.rgba(), area);
            out.push_back(area);
        } else {
            area = found->second;
        }
        const double x = double(i), v = points_[i].Value;
        area->upperSeries()->append({at(x - kHalfWidth, 0), at(x - kHalfWidth, v), at(x + kHalfWidth, v),
                                     at(x + kHalfWidth, 0)});
        area->lowerSeries()->append({at(x - kHalfWidth, 0), at(x - kHalfWidth, 0), at(x + kHalfWidth, 0),
                                     at(x + kHalfWidth, 0)});
    }
    if (out.empty()) {
        // No points: an empty series still carries the axes.
        auto* area = new QAreaSeries;
        area->setUpperSeries(new QLineSeries(area));
        out.push_back(area);
    }
    return out;
}

}  // namespace tamsel::chart
