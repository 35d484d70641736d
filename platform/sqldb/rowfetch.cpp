#include "platform/sqldb/rowfetch.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace tamsel::sqldb {

bool NextRow(QSqlQuery& q) {
    if (q.next())
        return true;
    // A query that has run has no error until a fetch fails: the drivers
    // keep the failure of the fetch as the query's error.
    const QSqlError error = q.lastError();
    if (error.type() == QSqlError::NoError)
        return false;
    throw RowFetchError(DriverError(error, QStringLiteral("Строки результата получены не все"), q.driver()));
}

} // namespace tamsel::sqldb
