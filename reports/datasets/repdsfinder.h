// Finding the datasets that report dataset components refer to by name
// (master and data-source datasets, lookup datasets).
//
// A plain name (or "DialogForm." + name) is looked up among the objects of
// the component's own report: a dataset component answers with its wrapped
// dataset; any other object, and the companions of a dataset component
// ("S" + name, "_" + name), are components that are not datasets and raise
// an invalid-cast error. "IMPORT." + name is the dataset of the scripts' SQL
// object of that name; "IMPORT." + name + "_SCRIPT", the name bands use for
// that object's report dataset, names it too. A name that finds nothing
// gives nullptr.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsel::dataset {
class TDataSet;
}
namespace tamsel::report {
class TRepReport;
}

namespace tamsel::reports {

class TMxRepDataSet;

dataset::TDataSet* FindReferencedDataSet(report::TRepReport* report, const QString& name);
// The dataset component of the report wrapping the dataset; nullptr when none.
TMxRepDataSet* ComponentOfDataSet(report::TRepReport* report, const dataset::TDataSet* ds);
// How a reference to the dataset is written: the plain name for a dataset
// of the report, "IMPORT." + name for a SQL object's; empty for nullptr.
QString DataSetReferenceName(report::TRepReport* report, const dataset::TDataSet* ds);
// Every dataset the report can refer to, sorted, without `except`.
QStringList VisibleDataSetNames(report::TRepReport* report, const dataset::TDataSet* except);

} // namespace tamsel::reports
