#include "data/transaction.h"

#include "data/datamd.h"
#include "platform/sqldb/drivertype.h"

namespace tamsel::data {

namespace {

// The slot of a handle that holds a connection; "invalid handle N" otherwise.
TConnectionEntry& Slot(int handle) {
    if (!IsRegistryHandle(handle) || !DataMd().Connections[handle].Connection)
        RaiseInvalidHandle(handle);
    return DataMd().Connections[handle];
}

bool AsksConnection(const TConnectionEntry& e) {
    return e.DriverType == sqldb::dtDbExpress || e.DriverType == sqldb::dtBDE;
}

// A transaction was open when the connection went away: the server has
// rolled it back. The slot forgets it, and the caller is told.
bool Lost(TConnectionEntry& e) {
    sqldb::Connection& c = *e.Connection;
    if (!c.transactionLost() && !(e.InTransaction == 1 && !c.isOpen()))
        return false;
    c.forgetTransaction();
    e.InTransaction = 0;
    return true;
}

} // namespace

void StartTransaction(int connection) {
    TConnectionEntry& e = Slot(connection);
    sqldb::Connection& c = *e.Connection;
    if (AsksConnection(e)) {
        if (!c.inTransaction())
            c.begin();
        e.InTransaction = c.inTransaction() ? 1 : 0;
        return;
    }
    if (e.InTransaction != 0 && !Lost(e))
        return;
    // Oracle runs every statement in an implicit transaction; here the
    // server commits each statement unless one is begun, so one is.
    try {
        c.begin();
    } catch (...) {
        e.InTransaction = 0;
        throw;
    }
    e.InTransaction = 1;
}

void CommitTransaction(int connection) {
    TConnectionEntry& e = Slot(connection);
    sqldb::Connection& c = *e.Connection;
    if (Lost(e))
        throw EDataError(QStringLiteral("The connection %1 was lost: its transaction was not committed "
                                        "(the server has rolled it back)")
                             .arg(e.Name));
    // dbExpress and the Borland Database Engine commit what the connection
    // has open, the others what their flag says was begun.
    if (AsksConnection(e) ? !c.inTransaction() : e.InTransaction != 1)
        return;
    // A commit that failed may have ended the transaction all the same
    // (the server rolled it back): the flag follows the connection, so that
    // the next StartTransaction begins one.
    try {
        if (c.inTransaction())
            c.commit();
    } catch (...) {
        e.InTransaction = c.inTransaction() ? 1 : 0;
        throw;
    }
    e.InTransaction = c.inTransaction() ? 1 : 0;
}

void RollbackTransaction(int connection) {
    TConnectionEntry& e = Slot(connection);
    sqldb::Connection& c = *e.Connection;
    if (Lost(e))
        throw EDataError(QStringLiteral("The connection %1 was lost: the server has rolled its transaction back")
                             .arg(e.Name));
    bool roll = (AsksConnection(e) || e.DriverType == sqldb::dtDOA) ? c.inTransaction() : e.InTransaction == 1;
    if (roll && c.inTransaction())
        c.rollback();
    e.InTransaction = 0;
}

void DiscardTransaction(int connection) noexcept {
    if (!IsRegistryHandle(connection))
        return;
    TConnectionEntry& e = DataMd().Connections[connection];
    if (!e.Connection)
        return;
    try {
        if (!Lost(e) && e.Connection->inTransaction())
            e.Connection->rollback();
    } catch (...) {
        // the connection goes anyway
    }
    e.InTransaction = 0;
}

std::vector<TDiscardedTransaction> RollbackOpenTransactions() {
    std::vector<TDiscardedTransaction> out;
    TDataMd* md = TDataMd::Instance();
    if (!md)
        return out;
    for (int h = 0; h < RegistrySize; ++h) {
        TConnectionEntry& e = md->Connections[h];
        if (!e.Connection)
            continue;
        TDiscardedTransaction d;
        d.Handle = h;
        d.Name = e.Name;
        // A transaction lost with its session is told even when the script
        // has seen its commit fail and gone on.
        if (Lost(e) | e.Connection->takeLostTransaction()) {
            d.Lost = true;
        } else if (e.InTransaction == 1 || e.Connection->transactionOpen()) {
            try {
                if (e.Connection->transactionOpen())
                    e.Connection->rollback();
            } catch (const std::exception& ex) {
                d.Error = QString::fromUtf8(ex.what());
            }
            e.InTransaction = 0;
        } else {
            continue;
        }
        out.push_back(d);
    }
    return out;
}

} // namespace tamsel::data
