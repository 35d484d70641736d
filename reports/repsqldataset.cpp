#include "reports/repsqldataset.h"

#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "platform/report/repcommon.h"

namespace tamsel::reports {

TRepSQLDataSet::TRepSQLDataSet(int slot, const QString& name) : slot_(slot), name_(name) {
    report::RepGlobalDataSets::Register(QStringLiteral("IMPORT"), name_, this);
}

TRepSQLDataSet::~TRepSQLDataSet() = default; // the base unregisters

dataset::TDataSet& TRepSQLDataSet::dataSet() const {
    data::TSQLObject* object = data::SQLObjectOrNull(slot_);
    if (!object)
        throw report::ERepError(QStringLiteral("The SQL object of %1 has been freed").arg(name_));
    return object->DataSet;
}

void TRepSQLDataSet::Open() {
    if (!dataSet().active())
        data::SQLOpen(slot_);
}

void TRepSQLDataSet::First() {
    dataset::TDataSet& ds = dataSet();
    // A one-way query cannot go back: it is run again instead, so that a
    // report can walk it (twice, when it counts its pages first).
    if (ds.uniDirectional() && ds.active() && !ds.isEmpty() && (ds.recNo() > 1 || ds.eof())) {
        data::SQLClose(slot_);
        data::SQLOpen(slot_);
        return;
    }
    ds.first();
}
void TRepSQLDataSet::Next() { dataSet().next(); }
bool TRepSQLDataSet::Eof() const { return !dataSet().active() || dataSet().eof(); }
QStringList TRepSQLDataSet::FieldNames() const { return dataSet().fieldNames(); }
bool TRepSQLDataSet::HasField(const QString& name) const { return dataSet().findField(name) != nullptr; }

QVariant TRepSQLDataSet::FieldValue(const QString& name) const {
    const dataset::TField* f = dataSet().findField(name);
    if (!f)
        throw report::ERepError(QStringLiteral("Field '%1' not found in %2").arg(name, name_));
    const QVariant& v = f->value();
    return v.isValid() ? v : QVariant();
}

} // namespace tamsel::reports
