// The report dataset of a script's SQL object (RepImportSQL): the report
// wrapper kept in the SQL object's slot, found by every report as
// IMPORT.<NAME>_SCRIPT (or <NAME>_SCRIPT) and walking the SQL object's
// dataset. It lives as long as the SQL object: freeing the object frees it.
#pragma once

#include "data/registry.h"
#include "platform/report/repdataset.h"

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::reports {

class TRepSQLDataSet : public data::TScriptObject, public report::TRepDataSet {
public:
    TRepSQLDataSet(int slot, const QString& name);
    ~TRepSQLDataSet() override;

    const QString& Name() const { return name_; }

    // Opens the SQL object when the script left it closed.
    void Open() override;
    // A one-way SQL object that has moved on is run again.
    void First() override;
    void Next() override;
    bool Eof() const override;
    QStringList FieldNames() const override;
    bool HasField(const QString& name) const override;
    QVariant FieldValue(const QString& name) const override;

private:
    dataset::TDataSet& dataSet() const;
    int slot_;
    QString name_;
};

} // namespace tamsel::reports
