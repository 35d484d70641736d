#include "platform/chart/chartcontrol.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QFontMetrics>
#include <QLineSeries>
#include <QLinearGradient>
#include <QLocale>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <utility>

namespace tamsel::chart {

namespace {

// The most characters of a label an axis is given: more than any screen
// shows in a legible font, so the axis cuts such a label to its room all the
// same. The axis's own cutting takes time growing with the square of the
// label's length (a name of 40,000 characters: seconds at every layout).
constexpr qsizetype kLongestAxisLabel = 1000;

// Category axes need distinct labels; points may share a caption (two
// members written alike, or alike in the part an axis is given). A
// repeated label gets zero-width spaces, which keep it distinct without
// changing what is shown.
QStringList DistinctLabels(const std::vector<TChartPoint>& points) {
    QStringList labels;
    for (const TChartPoint& p : points) {
        QString label = p.Label;
        if (label.size() > kLongestAxisLabel) {
            qsizetype cut = kLongestAxisLabel;
            if (label[cut - 1].isHighSurrogate())
                --cut;
            label = label.left(cut) + QChar(0x2026);
        }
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

// What the chart takes of its size besides the plot area along the
// category axis: its margins, the value axis with its labels and title on
// the one side, the title on the other. Generous, so that labels are
// thinned rather than crowded.
constexpr int kAxisAllowance = 160;
// Room for the labels along the bottom axis, in average characters: a label
// cut to its first few still names its point; thinned labels get room for
// this many (a longer one is cut by the axis all the same).
constexpr int kShortLabelCharacters = 6;
constexpr int kLabelCharacters = 12;
// The space the axis keeps between its labels.
constexpr int kLabelGap = 24;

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

// The axes are replaced once the resize is done: replaced while the chart
// lays itself out for the new size, the old axes would leave their labels
// and titles behind on the screen.
void TChartControl::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    if (!hasSeries_ || kind_ == TSeriesKind::Pie || relabelPending_)
        return;
    relabelPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            relabelPending_ = false;
            if (hasSeries_ && kind_ != TSeriesKind::Pie && fittingLabelStep() != labelStep_)
                render();
        },
        Qt::QueuedConnection);
}

int TChartControl::fittingLabelStep() const {
    const qsizetype n = qsizetype(points_.size());
    if (n <= 1)
        return 1;
    const bool horizontal = kind_ == TSeriesKind::HorizontalBar;
    const QFontMetrics fm(chart()->font());
    const int length = std::max(1, (horizontal ? height() : width()) - kAxisAllowance);
    // Labels every step points take ceil(n / step) places of need pixels.
    auto stepFor = [&](int need) {
        int step = 1;
        while ((n + step - 1) / step * need > length && step < n)
            ++step;
        return step;
    };
    if (horizontal)
        return stepFor(fm.height() + kLabelGap / 4);
    // Along the bottom, every label is shown while each gets room for the
    // start of its text (the axis cuts the rest); past that, labels are
    // thinned until each has room for its whole text.
    int widest = 0;
    for (const TChartPoint& p : points_)
        widest = std::max(widest, fm.horizontalAdvance(p.Label));
    const int cut = std::min(widest, fm.averageCharWidth() * kShortLabelCharacters) + kLabelGap / 3;
    if (n * cut <= length)
        return 1;
    return stepFor(std::min(widest, fm.averageCharWidth() * kLabelCharacters) + kLabelGap);
}

// Every point's label on a category axis when they fit. Else the points
// go in runs of labelStep_, each run a category of the axis (which runs
// over the points' positions, -0.5 to n - 0.5, as a category axis would)
// labelled with its middle point's label, which stands at that point.
QAbstractAxis* TChartControl::categoryAxis() const {
    if (labelStep_ <= 1) {
        auto* categories = new QBarCategoryAxis;
        categories->append(DistinctLabels(points_));
        return categories;
    }
    const size_t n = points_.size(), step = size_t(labelStep_);
    std::vector<TChartPoint> middles;
    std::vector<double> ends;
    for (size_t first = 0; first < n; first += step) {
        const size_t length = std::min(step, n - first);
        middles.push_back(points_[first + (length - 1) / 2]);
        ends.push_back(double(first + length) - 0.5);
    }
    const QStringList labels = DistinctLabels(middles);
    auto* axis = new QCategoryAxis;
    axis->setRange(-0.5, double(n) - 0.5);
    axis->setStartValue(-0.5);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    for (qsizetype k = 0; k < labels.size(); ++k)
        axis->append(labels[k], ends[size_t(k)]);
    return axis;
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
    labelStep_ = fittingLabelStep();
    QAbstractAxis* categories = categoryAxis();
    auto* values = new QValueAxis;
    const auto [lo, hi] = ValueRange(points_, fromZero);
    values->setRange(lo, hi);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.10g"));
    // The value labels are numbers shown to the user: in the system's number
    // settings (its decimal separator, without groups as before), not in the
    // C form the axis writes by default.
    QLocale numbers;
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    c->setLocale(numbers);
    c->setLocalizeNumbers(true);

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
    QAbstractAxis* leftAxis = horizontal ? categories : static_cast<QAbstractAxis*>(values);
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
