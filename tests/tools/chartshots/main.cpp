// chartshots FILE.png [bar|line|horbar|area|point|pie] [rows|columns]
//            [grid|name|value] [hot|cold] [REGIONS]
//
// Builds a small sales cube (regions on the rows, quarters on the columns,
// amount and count as facts; six named regions, or REGIONS numbered ones), lays it out in a view model, shows the cube
// chart over it in a window and saves what the window shows, frame
// included, as a PNG. Run it under a virtual display with a window manager:
//   Xvfb :91 & openbox & DISPLAY=:91 chartshots chart.png bar rows
#include "olap/chart/chartgrid.h"
#include "olap/chart/hiercubechart.h"
#include "olap/engine/hiercube.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

// The view model as a pivot grid would hold it.
struct Grid : TCubeChartGrid {
    // Owned here, while the overrides hand out raw pointers. grid is declared before window in
    // main, so the chart is destroyed before the model.
    std::unique_ptr<TGridInfo> model = std::make_unique<TGridInfo>();
    TGridInfo* ChartGridInfo() const override { return model.get(); }
    THierCube* ChartHierCube() const override { return model->Cube(); }
    // Drops the model in the derived destructor, so it is gone before TCubeChartGrid's own
    // destructor runs.
    ~Grid() override { model.reset(); }
};

std::unique_ptr<dataset::TDataSet> SalesData(int regionCount) {
    auto ds = std::make_unique<dataset::TDataSet>();
    ds->name = QStringLiteral("SALES");
    ds->fieldDefs().add(QStringLiteral("REGION"), dataset::ftString);
    ds->fieldDefs().add(QStringLiteral("QUARTER"), dataset::ftString);
    ds->fieldDefs().add(QStringLiteral("AMOUNT"), dataset::ftFloat);
    ds->fieldDefs().add(QStringLiteral("ORDERS"), dataset::ftInteger);
    const char* regions[] = {"Москва", "Санкт-Петербург", "Казань", "Новосибирск", "Екатеринбург", "Самара"};
    const char* quarters[] = {"I кв.", "II кв.", "III кв.", "IV кв."};
    const double base[] = {420, 310, 120, 180, 150, 95};
    // A count of zero or less selects the six named regions; a positive count gives that many
    // numbered ones.
    const bool named = regionCount <= 0;
    const int count = named ? 6 : regionCount;
    ds->beginLoad();
    for (int r = 0; r < count; ++r)
        for (int q = 0; q < 4; ++q) {
            QVariant* cells = ds->appendLoadRow();
            // Numbered names are padded with zeros to four digits, e.g. region 7 becomes "Регион
            // 0007", so sorting by name keeps numeric order up to 9999.
            cells[0] = named ? QString::fromUtf8(regions[r]) : QStringLiteral("Регион %1").arg(r + 1, 4, 10, QLatin1Char('0'));
            cells[1] = QString::fromUtf8(quarters[q]);
            // Amounts grow 15% per quarter from the region's base, plus an offset of 0 to 40. For
            // r=1, q=2: 310·1.3 + 10·((7+6)%5) = 403 + 30 = 433. Bases repeat every six regions.
            cells[2] = base[r % 6] * (1.0 + 0.15 * q) + 10 * ((r * 7 + q * 3) % 5);
            // Orders stay within 10..22; for r=1, q=2 the value is 10 + (5+14)%13 = 16.
            cells[3] = 10 + (r * 5 + q * 7) % 13;
        }
    ds->endLoad();
    return ds;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: chartshots FILE.png [kind] [rows|columns] [grid|name|value] [hot|cold] [REGIONS]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    // Missing arguments fall back to their defaults, so argv is never read past argc.
    auto arg = [&](int i, const char* fallback) { return QString::fromLocal8Bit(argc > i ? argv[i] : fallback); };

    // A non-numeric REGIONS argument gives 0 from toInt, and therefore the named regions.
    auto data = SalesData(arg(6, "0").toInt());
    THierCube cube;
    cube.Options.ShowProgressBar = false;
    cube.SetDataSet(data.get());
    // Fields are looked up in the dimension map below, so the map is built from the dataset first.
    cube.UpdateDimensionMap();
    cube.UseFieldAsDimension(QStringLiteral("REGION"), dgRow);
    cube.UseFieldAsDimension(QStringLiteral("QUARTER"), dgCol);
    cube.UseFieldAsSummary(QStringLiteral("AMOUNT"));
    cube.UseFieldAsSummary(QStringLiteral("ORDERS"));
    cube.DimensionMap.FindByFieldName(QStringLiteral("REGION"))->DisplayName = QStringLiteral("Регион");
    cube.DimensionMap.FindByFieldName(QStringLiteral("QUARTER"))->DisplayName = QStringLiteral("Квартал");
    cube.DimensionMap.FindByFieldName(QStringLiteral("AMOUNT"))->DisplayName = QStringLiteral("Сумма продаж");
    cube.SetActive(true);

    Grid grid;
    grid.model->SetCube(&cube);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Диаграмма куба"));
    auto* layout = new QVBoxLayout(&window);
    auto* chart = new THierCubeChart(&window);
    layout->addWidget(chart);
    const QString kind = arg(2, "bar");
    const std::pair<const char*, TxhSeries> kinds[] = {{"bar", csBar},   {"line", csLine},   {"horbar", csHorBar},
                                                       {"area", csArea}, {"point", csPoint}, {"pie", csPie}};
    // A kind that matches no entry leaves the chart's default series unchanged.
    for (const auto& [name, series] : kinds)
        if (kind == QLatin1String(name))
            chart->SetDefaultSeries(series);
    // Any word but "columns" charts the rows. In the same way, an unknown sort word gives grid
    // order, and anything but "cold" gives the hot schema.
    chart->SetUseDimension(arg(3, "rows") == QLatin1String("columns") ? xhcColumns : xhcRows);
    const QString sort = arg(4, "grid");
    chart->SetSortType(sort == QLatin1String("name") ? xhcName : sort == QLatin1String("value") ? xhcValue : xhcGrid);
    chart->SetColorSchema(arg(5, "hot") == QLatin1String("cold") ? xhcHighestIsCold : xhcHighestIsHot);
    chart->SetHierGrid(&grid);
    window.resize(760, 420);
    window.show();

    int rc = 1;
    // The 800 ms give the window manager time to map and frame the window. grabWindow(0, …) then
    // takes that rectangle of the whole screen, frame included.
    QTimer::singleShot(800, [&] {
        const QRect frame = window.frameGeometry();
        const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        // The exit code stays 1 unless the PNG was written.
        rc = shot.save(file) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}
