#include "data/transaction.h"

#include "data/datamd.h"
#include "platform/sqldb/drivertype.h"

namespace tamsel::data {

namespace {

// The slot of a handle in range that holds a connection; nullptr for a
// handle out of range; raises for an empty slot when strict.
TConnectionEntry* Slot(int handle, bool strict) {
    if (!IsRegistryHandle(handle))
        return nullptr;
    TConnectionEntry& e = DataMd().Connections[handle];
    if (!e.Connection) {
        if (strict)
            RaiseInvalidHandle(handle);
        return nullptr;
    }
    return &e;
}

bool AsksConnection(const TConnectionEntry& e) {
    return e.DriverType == sqldb::dtDbExpress || e.DriverType == sqldb::dtBDE;
}

} // namespace

void StartTransaction(int connection) {
    TConnectionEntry* e = Slot(connection, true);
    if (!e)
        return;
    sqldb::Connection& c = *e->Connection;
    if (AsksConnection(*e)) {
        if (!c.inTransaction())
            c.begin();
        e->InTransaction = c.inTransaction() ? 1 : 0;
        return;
    }
    if (e->InTransaction != 0)
        return;
    // Oracle runs every statement in an implicit transaction; here the
    // server commits each statement unless one is begun, so one is.
    try {
        c.begin();
    } catch (...) {
        e->InTransaction = 0;
        throw;
    }
    e->InTransaction = 1;
}

void CommitTransaction(int connection) {
    TConnectionEntry* e = Slot(connection, true);
    if (!e)
        return;
    sqldb::Connection& c = *e->Connection;
    if (AsksConnection(*e)) {
        if (c.inTransaction()) {
            c.commit();
            e->InTransaction = c.inTransaction() ? 1 : 0;
        }
        return;
    }
    if (e->InTransaction != 1)
        return;
    if (c.inTransaction())
        c.commit();
    e->InTransaction = 0;
}

void RollbackTransaction(int connection) {
    TConnectionEntry* e = Slot(connection, false);
    if (!e)
        return;
    sqldb::Connection& c = *e->Connection;
    bool roll = (AsksConnection(*e) || e->DriverType == sqldb::dtDOA) ? c.inTransaction() : e->InTransaction == 1;
    if (roll && c.inTransaction())
        c.rollback();
    e->InTransaction = 0;
}

} // namespace tamsel::data
