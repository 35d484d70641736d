#include "cubewindowfixture.h"

#include "data/sqlobject.h"

#include <QStringList>

using namespace tamsel;

namespace cubewindowtest {

namespace {

dataset::TDataSet& salesDataSet() {
    const int sales = data::CreateSQL(0, data::oClientDataSet, "SALES", false);
    dataset::TDataSet& ds = data::SQLObjectOf(sales).DataSet;
    ds.fieldDefs().add("REGION", dataset::ftString, 20);
    ds.fieldDefs().add("PRODUCT", dataset::ftString, 20);
    ds.fieldDefs().add("AMOUNT", dataset::ftFloat);
    return ds;
}

void addRow(dataset::TDataSet& ds, const QString& region, const QString& product, double amount) {
    QVariant* cells = ds.appendLoadRow();
    cells[0] = region;
    cells[1] = product;
    cells[2] = amount;
}

}  // namespace

SalesObjects::SalesObjects() {
    dataset::TDataSet& ds = salesDataSet();
    const QStringList regions{QStringLiteral("Север"), QStringLiteral("Юг")};
    const QStringList products{QStringLiteral("Хлеб"), QStringLiteral("Молоко"), QStringLiteral("Сыр")};
    ds.beginLoad();
    for (int i = 0; i < 6; ++i)
        addRow(ds, regions[i % 2], products[i % 3], 10.0 * (i + 1));
    ds.endLoad();
}

SalesObjects::SalesObjects(int regions, int products) {
    dataset::TDataSet& ds = salesDataSet();
    ds.beginLoad();
    for (int r = 0; r < regions; ++r)
        for (int p = 0; p < products; ++p)
            addRow(ds, QStringLiteral("Регион %1").arg(r + 1, 2, 10, QLatin1Char('0')),
                   QStringLiteral("Товар %1").arg(p + 1, 2, 10, QLatin1Char('0')), r * products + p + 1);
    ds.endLoad();
}

QString SalesDefinition(const QString& mainObject, int isMain, const QString& userFormula) {
    QString facts = QStringLiteral(
        "[CUBE_FACT]\nFACT_0=Продажи\n%1[FACT_0]\nNAME=AMOUNT\nISUSER=0\n"
        "[FACT_0_FORMULA]\nFACT_0_FORMULA_1=Сумма\n[FACT_0_FORMULA_1]\nSUBFORMULA_1=0.00\n")
                        .arg(userFormula.isEmpty() ? QString() : QStringLiteral("FACT_1=Удвоенный\n"));
    if (!userFormula.isEmpty())
        facts += QStringLiteral(
                     "[FACT_1]\nNAME=Удвоенный\nISUSER=1\nFORMULA=%1\n"
                     "[FACT_1_FORMULA]\nFACT_1_FORMULA_1=Сумма\n[FACT_1_FORMULA_1]\nSUBFORMULA_1=0.00\n")
                     .arg(userFormula);
    return QStringLiteral(
               "[CUBE_DATASET]\nDATASET_1=%1\n[DATASET_1]\nIsMain=%2\n"
               "[CUBE_FIELD]\nFIELD_1=REGION\nFIELD_2=PRODUCT\nFIELD_3=AMOUNT\n"
               "[FIELD_1]\nTitle=Регион\nVidField=2\nTypeField=String\n"
               "[FIELD_2]\nTitle=Товар\nVidField=3\nTypeField=String\n"
               "[FIELD_3]\nTitle=Сумма\nVidField=4\nTypeField=Float\n")
               .arg(mainObject)
               .arg(isMain) +
           facts;
}

}  // namespace cubewindowtest
