// Report bands walking the dataset of a script's SQL object: what the
// report wrapper of RepImportSQL and the script table share.
//
// The walk goes through the SQL object's slot, so that a closed object is
// opened by the data layer (its provider runs the statement) and a one-way
// query that has moved on is run again when a band starts over.
#pragma once

#include "platform/report/repdataset.h"

#include <QString>

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::reports {

class TSQLObjectWalk : public report::TRepDataSet {
public:
    // Opens the SQL object when it is closed (it is never closed here).
    void Open() override;
    // A one-way query that has moved on is run again.
    void First() override;
    void Next() override;
    bool Eof() const override;
    QStringList FieldNames() const override;
    bool HasField(const QString& name) const override;
    // Throws ERepError naming the field and the dataset when it has none.
    QVariant FieldValue(const QString& name) const override;

protected:
    // The slot of the SQL object walked; throws ERepError when it is gone.
    virtual int WalkSlot() const = 0;
    // How messages name the dataset.
    virtual QString WalkName() const = 0;
    dataset::TDataSet& WalkDataSet() const;
};

} // namespace tamsel::reports
