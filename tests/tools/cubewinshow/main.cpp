// cubewinshow
//
// Fills the SQL object SALES from a small SQLite table (regions, shops,
// products and amounts) and opens the cube window on the definition
// sales.cube beside this file (regions on rows, products on columns, shops
// as a filter), as the CUBE library's preview would. Run it under a virtual display:
//   Xvfb :93 -screen 0 1280x900x24 & DISPLAY=:93 openbox &
//   DISPLAY=:93 QT_QPA_PLATFORM=xcb build/tests/tools/cubewinshow/cubewinshow
#include "data/datamd.h"
#include "data/sqlobject.h"
#include "olap/engine/cubedefinition.h"
#include "olap/window/cubefm.h"
#include "olap/window/cubewindow.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>

using namespace tamsel;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    data::TDataMd md;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        return 1;
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE sales(region TEXT, shop TEXT, product TEXT, amount REAL)"));
    q.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 59) "
        "INSERT INTO sales SELECT CASE i % 3 WHEN 0 THEN 'Север' WHEN 1 THEN 'Юг' ELSE 'Запад' END, "
        "'Магазин ' || (i % 4 + 1), CASE i % 5 WHEN 0 THEN 'Хлеб' WHEN 1 THEN 'Молоко' WHEN 2 THEN 'Сыр' "
        "WHEN 3 THEN 'Масло' ELSE 'Чай' END, 10 + (i * 37) % 90 FROM n"));
    const int sales = data::CreateSQL(0, data::oClientDataSet, "SALES", false);
    dataset::TDataSet& ds = data::SQLObjectOf(sales).DataSet;
    ds.fieldDefs().add("REGION", dataset::ftString, 20);
    ds.fieldDefs().add("SHOP", dataset::ftString, 20);
    ds.fieldDefs().add("PRODUCT", dataset::ftString, 20);
    ds.fieldDefs().add("AMOUNT", dataset::ftFloat);
    ds.beginLoad();
    q.exec(QStringLiteral("SELECT region, shop, product, amount FROM sales"));
    while (q.next()) {
        QVariant* cells = ds.appendLoadRow();
        for (int c = 0; c < 4; ++c)
            cells[c] = q.value(c);
    }
    ds.endLoad();

    olap::InstallCubeHandlers();
    olap::TCubeWindowRequest r;
    r.CubeId = 1;
    r.Name = QStringLiteral("Продажи");
    r.TitleLines = {QStringLiteral("Все магазины"), QStringLiteral("2026 год")};
    r.Number = 1;
    r.CanAddToWindowList = true;
    try {
        r.Definition = olap::LoadCubeDefinitionFile(QStringLiteral(TAMSEL_CUBEWINSHOW_DIR "/sales.cube"));
        olap::TCubeFm* fm = olap::OpenCubeWindow(r);
        QObject::connect(fm, &QObject::destroyed, &app, &QApplication::quit);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return app.exec();
}
