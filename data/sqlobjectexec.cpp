/*
 * Opens, closes, rewinds and executes SQL objects, and runs ad-hoc texts on registered
 * connections. A call to Conn() placed before a dataset operation only checks that the connection
 * still lives, so a freed one raises before the dataset touches it. ExecSQL and ExecADOCommand
 * convert the text with ToDatabaseText. They then either execute it directly on the connection or
 * go through a temporary object (TScopedSQL) that SetSQLText and SQLExecute drive.
 */
#include "data/sqlobjectexec.h"

#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/textconvert.h"
#include "platform/sqldb/drivertype.h"
#include "platform/sqldb/tablesql.h"

#include <algorithm>

namespace tamsel::data {

void SQLOpen(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    // Called for its check only; a plain client dataset has no connection and skips it.
    if (o.HasConnection())
        o.Conn();
    o.DataSet.open();
    // After opening, each server index of the table that the dataset does not already define
    // (names compared case-insensitively) is added, so none is added twice.
    if (o.IsTable()) {
        // A table's own indexes can be chosen by name, as on its layer.
        for (const dataset::TIndexDef& d : sqldb::TableIndexes(o.Conn(), o.DataSet.commandText())) {
            const auto& defs = o.DataSet.indexDefs();
            if (std::none_of(defs.begin(), defs.end(), [&](const dataset::TIndexDef& e) {
                    return e.name.compare(d.name, Qt::CaseInsensitive) == 0;
                }))
                o.DataSet.addIndex(d);
        }
    }
}

void SQLClose(int handle) { SQLObjectOf(handle).DataSet.close(); }

void SQLRewind(int handle) {
    dataset::TDataSet& ds = SQLObjectOf(handle).DataSet;
    if (!ds.active()) {
        SQLOpen(handle);
        return;
    }
    // Only a one-way dataset that has moved on must be run again: one read to record 3, or to eof,
    // is closed and reopened. One still on record 1, or empty, just calls first().
    if (ds.uniDirectional() && !ds.isEmpty() && (ds.recNo() > 1 || ds.eof())) {
        SQLClose(handle);
        SQLOpen(handle);
        return;
    }
    ds.first();
}

bool SQLActive(int handle) {
    TSQLObject* o = SQLObjectOrNull(handle);
    return o && o->DataSet.active();
}

void SQLExecute(int handle) {
    TSQLObject* o = &SQLObjectOf(handle);
    // These kinds return quietly instead of executing.
    if (o->IsTable() || o->IsPlainClientDataSet() || o->Kind() == oADODataSet)
        return;
    o->Conn();
    o->DataSet.execute();
}

void ExecSQL(const QString& text, int connection) {
    if (!IsRegistryHandle(connection) || !DataMd().Connections[connection].Connection)
        RaiseInvalidHandle(connection);
    TConnectionEntry& e = DataMd().Connections[connection];
    QString t = ToDatabaseText(text);
    // dbExpress and BDE connections run the text directly. Other drivers go through a temporary
    // query object that is released when sql leaves scope.
    if (e.DriverType == sqldb::dtDbExpress || e.DriverType == sqldb::dtBDE) {
        e.Connection->execDirect(t);
        return;
    }
    TScopedSQL sql(connection, oUniQuery);
    SetSQLText(sql.Handle(), t, false);
    SQLExecute(sql.Handle());
}

void ExecADOCommand(const QString& text, int connection, int commandType) {
    if (!IsRegistryHandle(connection) || !DataMd().Connections[connection].Connection ||
        DataMd().Connections[connection].DriverType != sqldb::dtADO)
        throw EDataError(QStringLiteral("Соединение должно быть типа ADOConnection."));
    TConnectionEntry& e = DataMd().Connections[connection];
    QString t = ToDatabaseText(text);
    switch (commandType) {
    case 2: {
        TScopedSQL sql(connection, oADOStoredProc);
        SetSQLText(sql.Handle(), t, false);
        SQLExecute(sql.Handle());
        break;
    }
    case 3:
        throw EDataError(QStringLiteral("Commands from files are not supported"));
    case 4:
        // A table named as a command returns its rows, which are released unread.
        break;
    // Type 1 and any unknown type run the text directly on the connection.
    default:
        e.Connection->execDirect(t);
        break;
    }
}

} // namespace tamsel::data
