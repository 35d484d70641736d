/*
 * Turns the names that report dataset components use for other datasets into dataset pointers, and
 * turns those pointers back into names. FindReferencedDataSet splits an optional owner prefix off
 * at the first dot. "IMPORT" names go to the TDataMd SQL-object registry, and every other name is
 * searched among the report's dialog objects. DataSetReferenceName asks ComponentOfDataSet whether
 * to write a plain name or the "IMPORT." form. VisibleDataSetNames gathers both sources into one
 * list.
 */
#include "reports/datasets/repdsfinder.h"

#include "data/datamd.h"
#include "platform/report/reptemplate.h"
#include "reports/datasets/mxrepdataset.h"

namespace tamsel::reports {

namespace {

const QString kDialogForm = QStringLiteral("DialogForm");
const QString kImport = QStringLiteral("IMPORT");
const QString kScriptSuffix = QStringLiteral("_SCRIPT");

[[noreturn]] void notADataSet(const QString& name) {
    throw report::ERepError(QStringLiteral("Неверное приведение типа: %1 не является набором данных").arg(name));
}

} // namespace

dataset::TDataSet* FindReferencedDataSet(report::TRepReport* report, const QString& name) {
    QString n = name.trimmed();
    if (n.isEmpty())
        return nullptr;
    // Only the first dot splits the name, so "IMPORT.A.B" looks up the SQL object "A.B".
    const qsizetype dot = n.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString owner = n.left(dot);
        n = n.mid(dot + 1);
        if (owner.compare(kImport, Qt::CaseInsensitive) == 0) {
            data::TDataMd* md = data::TDataMd::Instance();
            if (!md)
                return nullptr;
            dataset::TDataSet* ds = md->FindSQLDataSet(n);
            // The name bands give the SQL object's report dataset
            // (RepImportSQL): its dataset is the SQL object's own.
            if (!ds && n.endsWith(kScriptSuffix, Qt::CaseInsensitive))
                ds = md->FindSQLDataSet(n.chopped(kScriptSuffix.size()));
            return ds;
        }
        // Any other owner prefix, such as "Form1.X", finds nothing instead of searching the
        // report.
        if (owner.compare(kDialogForm, Qt::CaseInsensitive) != 0)
            return nullptr;
    }
    if (!report)
        return nullptr;
    for (const auto& o : report->DialogObjects()) {
        auto* c = dynamic_cast<TMxRepDataSet*>(o.get());
        // The name is checked before the type, so a non-dataset object of that name raises the
        // error instead of being skipped.
        if (o->Name.compare(n, Qt::CaseInsensitive) == 0) {
            if (!c)
                notADataSet(name);
            return &c->DataSet();
        }
        if (c && (c->DataSourceName().compare(n, Qt::CaseInsensitive) == 0 ||
                  c->ReportDataSetName().compare(n, Qt::CaseInsensitive) == 0))
            notADataSet(name);
    }
    return nullptr;
}

TMxRepDataSet* ComponentOfDataSet(report::TRepReport* report, const dataset::TDataSet* ds) {
    if (!report || !ds)
        return nullptr;
    for (const auto& o : report->DialogObjects())
        if (auto* c = dynamic_cast<TMxRepDataSet*>(o.get()); c && &c->DataSet() == ds)
            return c;
    return nullptr;
}

QString DataSetReferenceName(report::TRepReport* report, const dataset::TDataSet* ds) {
    if (!ds)
        return {};
    // A dataset wrapped by a component of this report gets its bare name. Any other dataset,
    // including every dataset when the report is null, gets the "IMPORT." prefix.
    if (ComponentOfDataSet(report, ds))
        return ds->name;
    return kImport + QLatin1Char('.') + ds->name;
}

QStringList VisibleDataSetNames(report::TRepReport* report, const dataset::TDataSet* except) {
    QStringList names;
    if (report)
        for (const auto& o : report->DialogObjects())
            if (auto* c = dynamic_cast<TMxRepDataSet*>(o.get()); c && &c->DataSet() != except)
                names << c->DataSet().name;
    if (data::TDataMd* md = data::TDataMd::Instance())
        for (int i = 0; i < data::RegistrySize; ++i) {
            dataset::TDataSet* ds = md->FindSQLDataSet(md->SQLObjects[i].Name);
            if (!md->SQLObjects[i].Name.isEmpty() && ds && ds != except)
                names << kImport + QLatin1Char('.') + ds->name;
        }
    // The case-insensitive sort mixes report names and "IMPORT." names into one order.
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace tamsel::reports
