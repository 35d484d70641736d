/*
 * Answers whether a connection already has a transaction open and, if so, refuses with an error
 * box worded by whether a script is running.
 */
#include "workbench/admintransaction.h"

#include "data/datamd.h"
#include "data/messagebox.h"
#include "script/host/hoststate.h"

namespace tamsel::workbench {

bool ForeignTransactionOpen(int connection) {
    // Without the data module, or for a handle IsRegistryHandle rejects, nothing is guarded and
    // Connections is never indexed.
    if (!data::TDataMd::Instance() || !data::IsRegistryHandle(connection))
        return false;
    const data::TConnectionEntry& entry = data::DataMd().Connections[connection];
    // Either the entry's count or the live connection counts as open; a null Connection leaves the
    // count alone.
    return entry.InTransaction != 0 || (entry.Connection && entry.Connection->inTransaction());
}

bool RefuseWhileTransactionOpen(int connection) {
    if (!ForeignTransactionOpen(connection))
        return false;
    if (host::ScriptRunState != 0)
        data::ShowError(QStringLiteral("Выполняется скрипт, у которого открыта транзакция: изменение не сохранено. "
                                       "Повторите его, когда скрипт закончит работу."));
    else
        data::ShowError(QStringLiteral("На соединении с базой данных открыта транзакция (SQL Runner или скрипт): "
                                       "изменение не сохранено. Подтвердите или отмените её (Commit или Rollback) "
                                       "и повторите изменение."));
    return true;
}

} // namespace tamsel::workbench
