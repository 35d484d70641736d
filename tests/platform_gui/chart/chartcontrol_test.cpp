// The chart control: what each series kind puts into the Qt chart, the
// per-point colours, the axes and their titles.
#include "platform/chart/chartcontrol.h"
#include "support/deadline.h"
#include "support/shownnumbers.h"
#include "support/widgets/pixels.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QValueAxis>
#include <QCategoryAxis>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace tamsel::chart;

namespace {

std::vector<TChartPoint> ThreePoints() {
    return {{3, "a", QColor(255, 0, 0)}, {5, "b", QColor(0, 255, 0)}, {-2, "a", QColor(0, 0, 255)}};
}

QAbstractAxis* AxisAt(QChart* c, Qt::Alignment side) {
    const auto axes = c->axes(side == Qt::AlignBottom || side == Qt::AlignTop ? Qt::Horizontal : Qt::Vertical);
    return axes.isEmpty() ? nullptr : axes.first();
}

}  // namespace

TEST(ChartControl, EachKindMakesOneSeriesOfItsType) {
    TChartControl c;
    EXPECT_TRUE(c.chart()->series().isEmpty());
    struct Case {
        TSeriesKind kind;
        QAbstractSeries::SeriesType type;
    } cases[] = {
        {TSeriesKind::Line, QAbstractSeries::SeriesTypeLine},
        {TSeriesKind::Bar, QAbstractSeries::SeriesTypeArea},
        {TSeriesKind::HorizontalBar, QAbstractSeries::SeriesTypeArea},
        {TSeriesKind::Area, QAbstractSeries::SeriesTypeArea},
        {TSeriesKind::Point, QAbstractSeries::SeriesTypeScatter},
        {TSeriesKind::Pie, QAbstractSeries::SeriesTypePie},
    };
    for (const Case& k : cases) {
        // Three points of one colour (bars make one series per colour).
        auto points = ThreePoints();
        for (auto& p : points)
            p.Color = Qt::red;
        c.SetSeries(k.kind, points);
        ASSERT_EQ(c.chart()->series().size(), 1) << int(k.kind);
        EXPECT_EQ(c.chart()->series().first()->type(), k.type) << int(k.kind);
        EXPECT_EQ(c.chart()->axes().size(), k.kind == TSeriesKind::Pie ? 0 : 2) << int(k.kind);
    }
    c.ClearSeries();
    EXPECT_FALSE(c.HasSeries());
    EXPECT_TRUE(c.chart()->series().isEmpty());
    EXPECT_TRUE(c.chart()->axes().isEmpty());
}

TEST(ChartControl, BarsAreRectanglesInTheirPointsColours) {
    TChartControl c;
    c.SetAxisTitle(TAxisSide::Bottom, "Товар");
    c.SetAxisTitle(TAxisSide::Left, "Сумма");
    // Points 0 and 2 share a colour: two series, the first with two bars,
    // each a rectangle from zero to the value around its category.
    auto points = ThreePoints();
    points[2].Color = points[0].Color;
    c.SetSeries(TSeriesKind::Bar, points);
    const auto series = c.chart()->series();
    ASSERT_EQ(series.size(), 2);
    auto* first = static_cast<QAreaSeries*>(series[0]);
    EXPECT_EQ(first->color(), QColor(255, 0, 0));
    EXPECT_EQ(static_cast<QAreaSeries*>(series[1])->color(), QColor(0, 255, 0));
    const QList<QPointF> outline{{-0.3, 0}, {-0.3, 3}, {0.3, 3}, {0.3, 0}, {1.7, 0}, {1.7, -2}, {2.3, -2}, {2.3, 0}};
    ASSERT_EQ(first->upperSeries()->count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(first->upperSeries()->at(i).x(), outline[i].x(), 1e-9) << i;
        EXPECT_EQ(first->upperSeries()->at(i).y(), outline[i].y()) << i;
        EXPECT_EQ(first->lowerSeries()->at(i).y(), 0) << i;
    }

    // Two points labelled alike stay two categories.
    auto* categories = qobject_cast<QBarCategoryAxis*>(AxisAt(c.chart(), Qt::AlignBottom));
    ASSERT_NE(categories, nullptr);
    EXPECT_EQ(categories->count(), 3);
    EXPECT_EQ(categories->titleText(), "Товар");
    auto* values = qobject_cast<QValueAxis*>(AxisAt(c.chart(), Qt::AlignLeft));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->titleText(), "Сумма");
    EXPECT_LE(values->min(), -2);
    EXPECT_GE(values->max(), 5);

    // A horizontal bar puts the labels on the left and the values below.
    c.SetSeries(TSeriesKind::HorizontalBar, ThreePoints());
    EXPECT_EQ(static_cast<QAreaSeries*>(c.chart()->series()[0])->upperSeries()->at(1), QPointF(3, -0.3));
    EXPECT_NE(qobject_cast<QBarCategoryAxis*>(AxisAt(c.chart(), Qt::AlignLeft)), nullptr);
    EXPECT_EQ(AxisAt(c.chart(), Qt::AlignLeft)->titleText(), "Сумма");
    EXPECT_NE(qobject_cast<QValueAxis*>(AxisAt(c.chart(), Qt::AlignBottom)), nullptr);

    c.SetAxisVisible(TAxisSide::Left, false);
    EXPECT_FALSE(AxisAt(c.chart(), Qt::AlignLeft)->isVisible());
}

TEST(ChartControl, PointsAndSlicesCarryTheirColours) {
    TChartControl c;
    c.SetSeries(TSeriesKind::Point, ThreePoints());
    auto* xy = static_cast<QXYSeries*>(c.chart()->series().first());
    ASSERT_EQ(xy->count(), 3);
    EXPECT_EQ(xy->at(1), QPointF(1, 5));
    EXPECT_EQ(xy->pointConfiguration(2).value(QXYSeries::PointConfiguration::Color).value<QColor>(), QColor(0, 0, 255));

    c.SetSeries(TSeriesKind::Area, ThreePoints());
    auto* area = static_cast<QAreaSeries*>(c.chart()->series().first());
    ASSERT_NE(area->upperSeries(), nullptr);
    EXPECT_EQ(area->upperSeries()->count(), 3);

    c.SetSeries(TSeriesKind::Pie, {{1, "x", QColor(1, 2, 3)}, {2, "y", QColor(4, 5, 6)}});
    auto* pie = static_cast<QPieSeries*>(c.chart()->series().first());
    ASSERT_EQ(pie->count(), 2);
    EXPECT_EQ(pie->slices()[1]->label(), "y");
    EXPECT_EQ(pie->slices()[1]->color(), QColor(4, 5, 6));

    // No points: an empty series with its axes.
    c.SetSeries(TSeriesKind::Line, {});
    EXPECT_EQ(c.chart()->series().size(), 1);
    EXPECT_EQ(c.chart()->axes().size(), 2);
}

// A thousand points on a shown chart, first laid out while it was hidden:
// every few points one label, whole and apart from the next, the axis
// title below them and nothing left in the chart's corner; resized, the
// labels follow. A few points keep a label each.
TEST(ChartControl, ManyPointsGetTheLabelsThatFit) {
    std::vector<TChartPoint> points;
    for (int i = 0; i < 1000; ++i)
        points.push_back({double(i % 37 + 1), QStringLiteral("Регион %1").arg(i + 1, 4, 10, QLatin1Char('0')),
                          QColor(Qt::red)});
    TChartControl c;
    c.resize(760, 420);
    c.SetAxisTitle(TAxisSide::Bottom, QStringLiteral("Регион"));
    c.SetAxisTitle(TAxisSide::Left, QStringLiteral("Сумма"));
    c.SetSeries(TSeriesKind::Bar, points);
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c, tamsel::test::kDeadlineMs));
    // The chart lays itself out for its size in the events that follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.chart()->plotArea().width() > c.width() / 2; },
                                tamsel::test::kDeadlineMs));

    auto* axis = qobject_cast<QCategoryAxis*>(AxisAt(c.chart(), Qt::AlignBottom));
    ASSERT_NE(axis, nullptr);
    const int step = c.CategoryLabelStep();
    EXPECT_GT(step, 1);
    const QStringList labels = axis->categoriesLabels();
    EXPECT_EQ(labels.size(), (1000 + step - 1) / step);
    EXPECT_EQ(labels.first(), points[size_t((step - 1) / 2)].Label);
    const QRectF plot = c.chart()->plotArea();
    const QFontMetrics fm(c.chart()->font());
    EXPECT_LE(labels.size() * fm.horizontalAdvance(labels.first()), plot.width()) << "the labels overlap";
    EXPECT_EQ(axis->titleText(), QStringLiteral("Регион"));

    const QImage shot = c.grab().toImage();
    auto dark = [&](const QRect& area) { return tamsel::test::DarkPixels(shot, area); };
    const int below = int(plot.bottom()) + 4;
    EXPECT_EQ(dark(QRect(0, 0, int(plot.left()) - 30, int(plot.top()))), 0) << "something in the top-left corner";
    EXPECT_GT(dark(QRect(int(plot.left()), below, int(plot.width()), fm.height())), 100) << "no labels";
    const int middle = int(plot.center().x());
    EXPECT_GT(dark(QRect(middle - 40, below + fm.height(), 80, shot.height() - below - fm.height())), 20)
        << "no axis title below the labels";

    // Twice as wide: about twice as many labels.
    c.resize(1520, 420);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.CategoryLabelStep() < step; }, tamsel::test::kDeadlineMs));
    auto* wider = qobject_cast<QCategoryAxis*>(AxisAt(c.chart(), Qt::AlignBottom));
    ASSERT_NE(wider, nullptr);
    EXPECT_GT(wider->categoriesLabels().size(), labels.size() * 3 / 2);

    // A horizontal bar thins its labels on the left by their height.
    c.SetSeries(TSeriesKind::HorizontalBar, points);
    EXPECT_GT(c.CategoryLabelStep(), 1);
    EXPECT_NE(qobject_cast<QCategoryAxis*>(AxisAt(c.chart(), Qt::AlignLeft)), nullptr);

    // Six points: each its own label.
    points.resize(6);
    c.SetSeries(TSeriesKind::Bar, points);
    EXPECT_EQ(c.CategoryLabelStep(), 1);
    auto* six = qobject_cast<QBarCategoryAxis*>(AxisAt(c.chart(), Qt::AlignBottom));
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(six->count(), 6);
}

// A label of tens of thousands of characters reaches the axis cut to a
// length no screen shows whole (the axis would cut it all the same, in time
// growing with the square of its length); labels alike in that part stay
// apart, and short ones stay whole.
TEST(ChartControl, VeryLongLabelsReachTheAxisCut) {
    const QString name(40000, QChar(u'Ж'));
    TChartControl c;
    c.SetSeries(TSeriesKind::Bar, {{1, name + QStringLiteral("1"), QColor(Qt::red)},
                                   {2, name + QStringLiteral("2"), QColor(Qt::red)},
                                   {3, QStringLiteral("Юг"), QColor(Qt::red)}});
    auto* axis = qobject_cast<QBarCategoryAxis*>(AxisAt(c.chart(), Qt::AlignBottom));
    ASSERT_NE(axis, nullptr);
    const QStringList labels = axis->categories();
    ASSERT_EQ(labels.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_LE(labels[i].size(), 1002);
        EXPECT_TRUE(labels[i].startsWith(name.left(900)));
        EXPECT_TRUE(labels[i].contains(QChar(0x2026)));
    }
    EXPECT_NE(labels[0], labels[1]);
    EXPECT_EQ(labels[2], QStringLiteral("Юг"));
    EXPECT_EQ(c.SeriesPoints()[0].Label, name + QStringLiteral("1"));  // the points keep their labels
}

// The value axis writes its numbers as the system does: with its decimal
// separator and without group separators.
TEST(ChartControl, ValueLabelsAreInTheSystemsNumberSettings) {
    TChartControl c;
    c.resize(500, 400);
    c.SetSeries(TSeriesKind::Line, {{0.1, "a", Qt::red}, {0.25, "b", Qt::red}, {0.35, "c", Qt::red}});
    c.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c, tamsel::test::kDeadlineMs));
    // The value axis's labels, once the chart has laid itself out.
    QStringList numbers;
    const bool labelled = QTest::qWaitFor(
        [&] {
            numbers.clear();
            for (QGraphicsItem* item : c.scene()->items())
                if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                    if (const QString t = text->toPlainText(); !t.isEmpty() && (t[0].isDigit() || t[0] == u'-'))
                        numbers << t;
            return !numbers.isEmpty();
        },
        tamsel::test::kDeadlineMs);
    ASSERT_TRUE(labelled);
    const QString separator = tamsel::test::ShownNumber(".");
    const QString other = separator == QStringLiteral(".") ? QStringLiteral(",") : QStringLiteral(".");
    EXPECT_TRUE(std::any_of(numbers.begin(), numbers.end(), [&](const QString& t) { return t.contains(separator); }))
        << numbers.join(u' ').toStdString();
    EXPECT_FALSE(std::any_of(numbers.begin(), numbers.end(), [&](const QString& t) { return t.contains(other); }))
        << numbers.join(u' ').toStdString();
}
