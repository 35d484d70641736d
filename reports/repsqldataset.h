// The report dataset of a script's SQL object (RepImportSQL): the report
// wrapper kept in the SQL object's slot, found by every report as
// IMPORT.<NAME>_SCRIPT (or <NAME>_SCRIPT) and walking the SQL object's
// dataset. It lives as long as the SQL object: freeing the object frees it.
#pragma once

#include "data/registry.h"
#include "reports/sqlobjectwalk.h"

namespace tamsel::reports {

class TRepSQLDataSet : public data::TScriptObject, public TSQLObjectWalk {
public:
    TRepSQLDataSet(int slot, const QString& name);
    ~TRepSQLDataSet() override;

    const QString& Name() const { return name_; }

protected:
    int WalkSlot() const override;
    QString WalkName() const override { return name_; }

private:
    int slot_;
    QString name_;
};

} // namespace tamsel::reports
