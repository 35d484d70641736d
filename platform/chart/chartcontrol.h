// TChartControl: a chart widget that shows one series of values with a
// label and a colour per point.
//
// The series kinds are line, bar (vertical), horizontal bar, area, point
// (scatter) and pie. The chart keeps what it shows as plain data (kind,
// points, the titles and visibility of its bottom and left axes, the chart
// title) and draws it with Qt Charts whenever that data changes, so callers
// and tests read back exactly what was set.
//
// Axes. The bottom and left axes are named by their place on the screen:
// for line, bar, area and point series the bottom axis carries the point
// labels and the left axis the values; a horizontal bar series turns them
// round (values along the bottom, labels on the left). A pie has no axes;
// their titles are kept for the next series that has them.
//
// Labels that fit. A category axis gives each point a label; when the
// points are too many for their labels to stand side by side along the
// axis (a dimension of a thousand members), only every n-th point is
// labelled, n the smallest step at which the labels fit, and the axis keeps
// its title in place. The step follows the size of the chart.
#pragma once

#include <QChartView>
#include <QColor>
#include <QString>
#include <vector>

namespace tamsel::chart {

enum class TSeriesKind { Line, Bar, HorizontalBar, Area, Point, Pie };
enum class TAxisSide { Bottom, Left };

struct TChartPoint {
    double Value = 0;
    QString Label;
    QColor Color;
};

class TChartControl : public QChartView {
    Q_OBJECT
public:
    explicit TChartControl(QWidget* parent = nullptr);
    ~TChartControl() override;

    QString Title() const { return title_; }
    void SetTitle(const QString& text);

    // Shows a series of this kind with these points in this order,
    // replacing the series shown before (an empty list shows an empty
    // series with its axes).
    void SetSeries(TSeriesKind kind, std::vector<TChartPoint> points);
    // Removes the series; the chart is empty.
    void ClearSeries();
    bool HasSeries() const { return hasSeries_; }
    TSeriesKind SeriesKind() const { return kind_; }
    const std::vector<TChartPoint>& SeriesPoints() const { return points_; }

    QString AxisTitle(TAxisSide side) const;
    void SetAxisTitle(TAxisSide side, const QString& text);
    bool AxisVisible(TAxisSide side) const;
    void SetAxisVisible(TAxisSide side, bool visible);

    // Every how many points the category axis shows a label (1: each).
    int CategoryLabelStep() const { return labelStep_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct TAxisState {
        QString Title;
        bool Visible = true;
    };
    TAxisState& axisState(TAxisSide side) { return side == TAxisSide::Bottom ? bottom_ : left_; }
    const TAxisState& axisState(TAxisSide side) const { return side == TAxisSide::Bottom ? bottom_ : left_; }
    // Replaces the Qt Charts objects by new ones for the current data.
    void render();
    std::vector<QAbstractSeries*> barSeries(bool horizontal) const;
    // The label step at which the category labels fit along the axis at
    // the chart's present size.
    int fittingLabelStep() const;
    QAbstractAxis* categoryAxis() const;

    QString title_;
    bool hasSeries_ = false;
    TSeriesKind kind_ = TSeriesKind::Bar;
    std::vector<TChartPoint> points_;
    TAxisState bottom_, left_;
    int labelStep_ = 1;
    bool relabelPending_ = false;  // a resize asked for the labels to be fitted
};

}  // namespace tamsel::chart
