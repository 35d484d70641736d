/*
 * Writes a template blob into one row of a template table inside a transaction, after checking
 * that the row still exists and is not a folder.
 */
#include "reports/templaterow.h"

#include "data/registry.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/transaction.h"

namespace tamsel::reports {

void WriteTemplateData(int updateSql, const QString& table, int id, const QByteArray& data, const QString& what) {
    data::RunInTransaction(0, [&] {
        data::TScopedSQL check;
        // The table name and id go into the text directly; table T and id 42 give " select ID from
        // T where ISFOLDER<>1 and ID=42".
        data::SetSQLText(check.Handle(),
                         QStringLiteral(" select ID from ") + table + QStringLiteral(" where ISFOLDER<>1 and ID=") +
                             QString::number(id),
                         true);
        data::SQLOpen(check.Handle());
        if (data::SQLEof(check.Handle()))
            throw data::EDataError(QStringLiteral("%1 %2 больше не существует").arg(what).arg(id));
        // Reached only when the check found the row, so a missing row leaves the update unrun and
        // the throw rolls the transaction back.
        data::SetParamAs(updateSql, QStringLiteral("REPDATA"), data, data::vAsBlob);
        data::SQLExecute(updateSql);
    });
}

} // namespace tamsel::reports
