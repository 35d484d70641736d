#include "reports/sqlobjectwalk.h"

#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "platform/report/repcommon.h"

namespace tamsel::reports {

dataset::TDataSet& TSQLObjectWalk::WalkDataSet() const { return data::SQLObjectOf(WalkSlot()).DataSet; }

void TSQLObjectWalk::Open() {
    const int slot = WalkSlot();
    if (!data::SQLObjectOf(slot).DataSet.active())
        data::SQLOpen(slot);
}

void TSQLObjectWalk::First() {
    const int slot = WalkSlot();
    // A one-way query cannot go back: it is run again instead, so that a
    // report can walk it (twice, when it counts its pages first).
    dataset::TDataSet& ds = data::SQLObjectOf(slot).DataSet;
    if (ds.active())
        data::SQLRewind(slot);
    else
        ds.first();
}

void TSQLObjectWalk::Next() { WalkDataSet().next(); }

bool TSQLObjectWalk::Eof() const {
    const dataset::TDataSet& ds = WalkDataSet();
    return !ds.active() || ds.eof();
}

QStringList TSQLObjectWalk::FieldNames() const { return WalkDataSet().fieldNames(); }

bool TSQLObjectWalk::HasField(const QString& name) const { return WalkDataSet().findField(name) != nullptr; }

QVariant TSQLObjectWalk::FieldValue(const QString& name) const {
    const dataset::TField* f = WalkDataSet().findField(name);
    if (!f)
        throw report::ERepError(QStringLiteral("Поле '%1' не найдено в %2").arg(name, WalkName()));
    const QVariant& v = f->value();
    return v.isValid() ? v : QVariant();
}

} // namespace tamsel::reports
