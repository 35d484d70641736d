// What bands walk: a report dataset, and where the engine finds one by name.
//
// A data band names its dataset. The engine looks the name up first among
// the report's own non-visual objects (an object that wraps a dataset offers
// it under its own name and under "_" + its name, also written
// "DialogForm.<name>"), then among the datasets the program has made known
// to every report: each belongs to an owner ("IMPORT" for the wrappers of
// the scripts' SQL objects) and is found as "<owner>.<name>" or by its plain
// name. Registering and unregistering is the owner's business: a wrapper
// registers itself when created and unregisters when freed.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tamsel::report {

class TRepDataSet {
public:
    virtual ~TRepDataSet();

    // Called before a band starts walking the dataset (opens a closed one).
    virtual void Open() {}
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual QStringList FieldNames() const = 0;
    virtual bool HasField(const QString& name) const;
    // The current record's value; throws ERepError for an unknown field.
    virtual QVariant FieldValue(const QString& name) const = 0;
};

// The datasets the program offers to every report.
namespace RepGlobalDataSets {
// Makes dataset known as owner.name (names compare ignoring case); a later
// registration of the same name replaces the earlier one.
void Register(const QString& owner, const QString& name, TRepDataSet* dataSet);
void Unregister(TRepDataSet* dataSet);
// "owner.name" or a plain name; nullptr when none.
TRepDataSet* Find(const QString& name);
// "owner.name" of every registered dataset, sorted.
QStringList Names();
} // namespace RepGlobalDataSets

} // namespace tamsel::report
