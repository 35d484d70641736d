/*
 * Creates, fills and drops Advantage tables with names generated from the local clock, on
 * connections taken from the data module's registry. CopyToAdsTable takes its table's name from
 * the object's SQL text. When that text is blank, it generates a name and stores it as the text,
 * so later calls reuse the same table.
 */
#include "data/adstemptables.h"

#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/tablesql.h"

#include <QThread>
#include <cmath>

namespace tamsel::data {

using namespace tamsel::dataset;

namespace {

// Throws EDataError unless the handle is a registry handle whose slot holds a connection of driver
// type dtADS.
sqldb::Connection& AdsConnection(int connection) {
    if (!IsRegistryHandle(connection) || !DataMd().Connections[connection].Connection ||
        DataMd().Connections[connection].DriverType != sqldb::dtADS)
        throw EDataError(QStringLiteral("Connection %1 is not dtADS").arg(connection));
    return *DataMd().Connections[connection].Connection;
}

bool TableExists(const sqldb::Connection& c, const QString& table) {
    for (const QString& t : sqldb::ListTables(c))
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString Base36Char(int n) {
    if (n >= 0 && n <= 25)
        return QString(QChar('a' + n));
    if (n >= 26 && n <= 35)
        return QString(QChar('0' + (n - 26)));
    return {};
}

// Example: 14:05:09.125 on the 3rd gives hour 14 'o', day 3 'd' and hundredths nearbyint(12.5) =
// 12, so the name is od050912.
QString TempAdsTableName(const QDateTime& now) {
    QTime t = now.time();
    int hundredths = int(std::nearbyint(t.msec() / 10.0)); // halves to even
    return Base36Char(t.hour()) + Base36Char(now.date().day()) + QStringLiteral("%1%2%3")
                                                                     .arg(t.minute(), 2, 10, QChar('0'))
                                                                     .arg(t.second(), 2, 10, QChar('0'))
                                                                     .arg(hundredths, 2, 10, QChar('0'));
}

bool IsTempAdsTableName(const QString& name) {
    // Generated names start with a letter, since hours 0..23 map to a..x; characters 3 to 8 must
    // then read as a non-negative number, e.g. od050912 gives 50912.
    if (name.isEmpty() || name[0].isDigit())
        return false;
    bool ok = false;
    int v = name.mid(2, 6).toInt(&ok);
    return ok && v >= 0;
}

QString CopyToAdsTable(int from, int adsTable, int limit) {
    TSQLObject& t = SQLObjectOf(adsTable);
    if (t.Kind() != oADSTable)
        throw EDataError(QStringLiteral("Component is not oADSTable"));
    TDataSet& a = SQLObjectOf(from).DataSet;
    sqldb::Connection& c = t.Conn();
    t.DataSet.close();
    QString name = t.DataSet.commandText().trimmed();
    if (name.isEmpty()) {
        // Names change every hundredth of a second; wait for a free one.
        name = TempAdsTableName();
        // At most 100 waits of 10 ms; if the name is still taken after them, that name is used and
        // its table is dropped below.
        for (int tries = 0; tries < 100 && TableExists(c, name); ++tries) {
            QThread::msleep(10);
            name = TempAdsTableName();
        }
        SetSQLText(adsTable, name, false);
    }
    try {
        sqldb::DropTable(c, name);
    } catch (const std::exception&) {
        // it may not exist
    }
    // Only data fields become definitions, while the rows below are copied by position over the
    // first min of both field counts.
    TFieldDefs& defs = t.DataSet.fieldDefs();
    defs.clear();
    for (const TFieldDef& d : a.fieldDefs().list())
        if (d.kind == TFieldKind::fkData)
            defs.add(d.name, d.dataType, d.size, d.required);
    sqldb::CreateTable(c, name, defs);
    if (!a.uniDirectional())
        a.first();
    t.DataSet.open();
    if (limit > 0 || limit == -1) {
        // With limit 3, count becomes 2, 3, then 4 after the third row, which breaks; -1 copies
        // every row, while 0 or another negative value leaves the new table empty.
        int count = 1;
        const int n = std::min(a.fieldCount(), t.DataSet.fieldCount());
        while (!a.eof()) {
            t.DataSet.append();
            for (int i = 0; i < n; ++i)
                t.DataSet.field(i).setValue(a.field(i).value());
            t.DataSet.post();
            a.next();
            ++count;
            if (limit >= 0 && count > limit)
                break;
        }
    }
    return name;
}

QString DropADSTable(int connection, const QString& tableName) {
    sqldb::Connection& c = AdsConnection(connection);
    const TScopedSQL sql(connection, oADSTable);
    QString result;
    // A failure of either step is returned as its message; a bad connection handle throws from
    // AdsConnection before this.
    try {
        SetSQLText(sql.Handle(), tableName, false);
        sqldb::DropTable(c, tableName);
    } catch (const std::exception& e) {
        result = QString::fromUtf8(e.what());
    }
    return result;
}

bool DropAllADSTempTables(int connection) {
    sqldb::Connection& c = AdsConnection(connection);
    // A failing drop is not caught here, so it ends the loop and propagates; otherwise the result
    // is always true.
    for (const QString& table : sqldb::ListTables(c))
        if (IsTempAdsTableName(table))
            sqldb::DropTable(c, table);
    return true;
}

} // namespace tamsel::data
