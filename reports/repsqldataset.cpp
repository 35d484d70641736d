/*
 * Wraps a script SQL object's slot as a report dataset registered under IMPORT by name, and checks
 * before each walk that the slot still holds an SQL object.
 */
#include "reports/repsqldataset.h"

#include "data/sqlobject.h"
#include "platform/report/repcommon.h"

namespace tamsel::reports {

TRepSQLDataSet::TRepSQLDataSet(int slot, const QString& name) : slot_(slot), name_(name) {
    report::RepGlobalDataSets::Register(QStringLiteral("IMPORT"), name_, this);
}

TRepSQLDataSet::~TRepSQLDataSet() = default; // the base unregisters

int TRepSQLDataSet::WalkSlot() const {
    if (!data::SQLObjectOrNull(slot_))
        throw report::ERepError(QStringLiteral("SQL-объект %1 уже освобожден").arg(name_));
    return slot_;
}

} // namespace tamsel::reports
