/*
 * Builds the SQL objects the cube window tests open and the definition texts that describe cubes
 * over them. Each fixture constructor creates a named object, declares its fields, then appends
 * rows between beginLoad and endLoad. The definition functions return the sectioned text the
 * designer and the window read, naming those objects and their fields by the same names.
 */
#include "cubewindowfixture.h"

#include "data/sqlobject.h"

#include <QStringList>

using namespace tamsel;

namespace cubewindowtest {

namespace {

// Registers the object under the name SALES and declares its fields in the order addRow fills
// them: REGION, PRODUCT, AMOUNT.
dataset::TDataSet& salesDataSet() {
    const int sales = data::CreateSQL(0, data::oClientDataSet, "SALES", false);
    dataset::TDataSet& ds = data::SQLObjectOf(sales).DataSet;
    ds.fieldDefs().add("REGION", dataset::ftString, 20);
    ds.fieldDefs().add("PRODUCT", dataset::ftString, 20);
    ds.fieldDefs().add("AMOUNT", dataset::ftFloat);
    return ds;
}

// Cells are indexed by declaration order, so this must stay in step with the fields added in
// salesDataSet.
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
    // Since 2 and 3 share no factor, the six values of i give each region and product pair exactly
    // once; for example, i = 5 gives Юг, Сыр and 60.
    for (int i = 0; i < 6; ++i)
        addRow(ds, regions[i % 2], products[i % 3], 10.0 * (i + 1));
    ds.endLoad();
}

// Amounts run 1 to regions * products, each one different; with 3 and 4, r = 2 and p = 3 gives 12.
// Names are padded to two digits, such as "Регион 01".
SalesObjects::SalesObjects(int regions, int products) {
    dataset::TDataSet& ds = salesDataSet();
    ds.beginLoad();
    for (int r = 0; r < regions; ++r)
        for (int p = 0; p < products; ++p)
            addRow(ds, QStringLiteral("Регион %1").arg(r + 1, 2, 10, QLatin1Char('0')),
                   QStringLiteral("Товар %1").arg(p + 1, 2, 10, QLatin1Char('0')), r * products + p + 1);
    ds.endLoad();
}

// The %1 inside the fact list becomes "FACT_1=Удвоенный" only when a formula is given, so the list
// names both facts before their own sections follow.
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
    // The chained arg calls fill %1 with the object name, then %2 with the IsMain flag.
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

// Products are padded to three digits, such as "Товар 001", and the rest to two. n counts from 1,
// so the last AMOUNT is regions * products * months, for example 12 * 40 * 3 = 1440.
MonthlySalesObjects::MonthlySalesObjects(int regions, int products, int months) {
    const int handle = data::CreateSQL(0, data::oClientDataSet, "MONTHLY", false);
    dataset::TDataSet& ds = data::SQLObjectOf(handle).DataSet;
    ds.fieldDefs().add("REGION", dataset::ftString, 20);
    ds.fieldDefs().add("PRODUCT", dataset::ftString, 20);
    ds.fieldDefs().add("MONTH", dataset::ftString, 20);
    ds.fieldDefs().add("AMOUNT", dataset::ftFloat);
    ds.beginLoad();
    int n = 0;
    for (int r = 0; r < regions; ++r)
        for (int p = 0; p < products; ++p)
            for (int m = 0; m < months; ++m) {
                QVariant* cells = ds.appendLoadRow();
                cells[0] = QStringLiteral("Регион %1").arg(r + 1, 2, 10, QLatin1Char('0'));
                cells[1] = QStringLiteral("Товар %1").arg(p + 1, 3, 10, QLatin1Char('0'));
                cells[2] = QStringLiteral("Месяц %1").arg(m + 1, 2, 10, QLatin1Char('0'));
                cells[3] = ++n;
            }
    ds.endLoad();
}

// PRODUCT and MONTH share VidField 2, and the single fact carries two formulas, each with its own
// format section.
QString MonthlySalesDefinition() {
    return QStringLiteral(
        "[CUBE_DATASET]\nDATASET_1=MONTHLY\n[DATASET_1]\nIsMain=1\n"
        "[CUBE_FIELD]\nFIELD_1=PRODUCT\nFIELD_2=MONTH\nFIELD_3=REGION\nFIELD_4=AMOUNT\n"
        "[FIELD_1]\nTitle=Товар\nVidField=2\nTypeField=String\n"
        "[FIELD_2]\nTitle=Месяц\nVidField=2\nTypeField=String\n"
        "[FIELD_3]\nTitle=Регион\nVidField=3\nTypeField=String\n"
        "[FIELD_4]\nTitle=Сумма\nVidField=4\nTypeField=Float\n"
        "[CUBE_FACT]\nFACT_0=Сумма продаж\n[FACT_0]\nNAME=AMOUNT\nISUSER=0\n"
        "[FACT_0_FORMULA]\nFACT_0_FORMULA_1=Сумма\nFACT_0_FORMULA_2=Колич\n"
        "[FACT_0_FORMULA_1]\nSUBFORMULA_1=#,##0.00\n[FACT_0_FORMULA_2]\nSUBFORMULA_1=0\n");
}

// Uses the same layout as SalesDefinition with no user fact, but over the object ACCOUNTS.
QString AccountsDefinition() {
    return QStringLiteral(
        "[CUBE_DATASET]\nDATASET_1=ACCOUNTS\n[DATASET_1]\nIsMain=1\n"
        "[CUBE_FIELD]\nFIELD_1=ACCOUNT\nFIELD_2=CODE\nFIELD_3=AMOUNT\n"
        "[FIELD_1]\nTitle=Счёт\nVidField=2\nTypeField=String\n"
        "[FIELD_2]\nTitle=Код\nVidField=3\nTypeField=String\n"
        "[FIELD_3]\nTitle=Сумма\nVidField=4\nTypeField=Float\n"
        "[CUBE_FACT]\nFACT_0=Остаток\n[FACT_0]\nNAME=AMOUNT\nISUSER=0\n"
        "[FACT_0_FORMULA]\nFACT_0_FORMULA_1=Сумма\n[FACT_0_FORMULA_1]\nSUBFORMULA_1=0.00\n");
}

}  // namespace cubewindowtest
