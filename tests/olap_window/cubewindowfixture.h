// The SQL object a cube window is built from in these tests, and the
// definitions over it.
#pragma once

#include "data/datamd.h"

#include <QString>

namespace cubewindowtest {

// SALES (REGION, PRODUCT, AMOUNT) on a data module of its own. The default
// is six rows: region i % 2 of Север, Юг, product i % 3 of Хлеб, Молоко,
// Сыр, amount 10 * (i + 1). Given counts, one row per pair of "Регион NN"
// and "Товар NN" instead.
struct SalesObjects {
    tamsel::data::TDataMd md;
    SalesObjects();
    SalesObjects(int regions, int products);
};

// MONTHLY (REGION, PRODUCT, MONTH, AMOUNT) on a data module of its own: one
// row per "Регион NN", "Товар NNN" and "Месяц NN", amounts all different.
struct MonthlySalesObjects {
    tamsel::data::TDataMd md;
    MonthlySalesObjects(int regions, int products, int months);
};

// Over MONTHLY: products on the rows with months under them (collapsed),
// regions on the columns, the sum and the count of AMOUNT (its field
// titled "Сумма") as the fact "Сумма продаж".
QString MonthlySalesDefinition();

// Regions on the rows, products on the columns, the sum of AMOUNT as
// "Продажи" shown as 0.00; with a formula, also a user fact "Удвоенный"
// computed by it.
QString SalesDefinition(const QString& mainObject = QStringLiteral("SALES"), int isMain = 1,
                        const QString& userFormula = QString());

// Accounts on the rows, codes on the columns, the sum of AMOUNT as
// "Остаток", over the SQL object ACCOUNTS (ACCOUNT, CODE, AMOUNT).
QString AccountsDefinition();

}  // namespace cubewindowtest
