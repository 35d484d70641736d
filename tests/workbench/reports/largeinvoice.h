// The demo's invoice over 20,000 rows, for the tests of a large preview:
// some 400 pages, with the total of every row on the last one and the page
// count in every page footer.
#pragma once

#include "support/testfiles.h"
#include "workbench/login/loginfixture.h"

#include <QString>

namespace tamsel::test {

// Stores the demo's invoice template in the world's MX_REP as 'Счёт'.
inline bool AddInvoiceTemplate(LoginWorld& world) {
    QString xml = readTextFile(sourceDir() + QStringLiteral("/tools/demodb/reports/invoice.xml"));
    return !xml.isEmpty() && world.Exec(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, "
                                                       "REPDATA) values (70, 0, 'Счёт', 'СЧЁТ', 0, '%1')")
                                            .arg(xml.replace(QLatin1Char('\''), QLatin1String("''"))));
}

// Script statements that make the SQL object h of the invoice's 20,000 rows
// (not yet open).
inline QString LargeInvoiceRows() {
    return QStringLiteral(
        "  h := CreateSQL(0, 0, 'invoice_items');\n"
        "  SetSQLText(h, 'with recursive n(k) as (select 1 union all select k + 1 from n where k < 20000) ' +\n"
        "    'select substr(''0000'' || k, -5) as CODE, ''Позиция номер '' || k as NAME, ' +\n"
        "    'k % 9 + 1 as QTY, (k % 100) * 1.25 as PRICE from n');\n");
}

} // namespace tamsel::test
