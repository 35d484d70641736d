/*
 * Keeps the program-wide list of datasets that reports may name, each found by owner and name,
 * ignoring case. Registering the same owner and name again rewrites that entry in place, keeping
 * its position. A dataset's destructor removes every entry that points at it.
 */
#include "platform/report/repdataset.h"

#include <QList>
#include <algorithm>

namespace tamsel::report {

TRepDataSet::~TRepDataSet() { RepGlobalDataSets::Unregister(this); }

// Fetches the whole field list on each call and compares names ignoring case.
bool TRepDataSet::HasField(const QString& name) const {
    return FieldNames().contains(name, Qt::CaseInsensitive);
}

namespace RepGlobalDataSets {

namespace {
struct Entry {
    QString owner;
    QString name;
    TRepDataSet* dataSet;
};
QList<Entry>& entries() {
    // A function-local static, built on first use.
    static QList<Entry> list;
    return list;
}
} // namespace

void Register(const QString& owner, const QString& name, TRepDataSet* dataSet) {
    QList<Entry>& list = entries();
    for (Entry& e : list)
        if (e.owner.compare(owner, Qt::CaseInsensitive) == 0 && e.name.compare(name, Qt::CaseInsensitive) == 0) {
            e.dataSet = dataSet;
            return;
        }
    list.append(Entry{owner, name, dataSet});
}

void Unregister(TRepDataSet* dataSet) {
    QList<Entry>& list = entries();
    // Drops every entry of this dataset, under whatever names it was registered.
    list.erase(std::remove_if(list.begin(), list.end(), [dataSet](const Entry& e) { return e.dataSet == dataSet; }),
               list.end());
}

TRepDataSet* Find(const QString& name) {
    const QString n = name.trimmed();
    // Only the first dot splits, so "IMPORT.a.b" looks for owner IMPORT and name "a.b". Without a
    // dot, the first entry with that name in registration order wins, whatever its owner.
    const qsizetype dot = n.indexOf(QLatin1Char('.'));
    for (const Entry& e : entries()) {
        if (dot >= 0) {
            if (e.owner.compare(n.left(dot), Qt::CaseInsensitive) == 0 &&
                e.name.compare(n.mid(dot + 1), Qt::CaseInsensitive) == 0)
                return e.dataSet;
        } else if (e.name.compare(n, Qt::CaseInsensitive) == 0) {
            return e.dataSet;
        }
    }
    return nullptr;
}

QStringList Names() {
    QStringList out;
    for (const Entry& e : entries())
        out << e.owner + QLatin1Char('.') + e.name;
    // Sorted ignoring case, so the order does not follow registration.
    out.sort(Qt::CaseInsensitive);
    return out;
}

} // namespace RepGlobalDataSets

} // namespace tamsel::report
