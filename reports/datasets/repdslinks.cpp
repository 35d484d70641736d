// A detail table's link to its master's fields, as the field-link editor
// shows and changes it.
//
// A table follows its master by a key (datasetlink.cpp): the i-th field that
// MasterFields names gives the value of the i-th field of the table's key
// (the fields of its IndexName, else its IndexFieldNames); master fields
// beyond the key match the table's field of the same name. The editor works
// on pairs instead, a table's field and a master's field, and any row may
// be linked; what is stored is exactly the rows linked. Pairs the key cannot
// express make the linked fields the key (IndexFieldNames) where the layer
// keeps that in its record (dbExpress), and a field whose link is cleared
// leaves that key; the other layers store only an index name, so there such
// a link is refused with an error instead of being dropped or stored as
// another one.
#include "platform/report/reptemplate.h"
#include "platform/sqldb/tablesql.h"
#include "reports/datasets/mxrepdataset.h"
#include "reports/datasets/repdsfinder.h"

#include <algorithm>

namespace tamsel::reports {

using namespace tamsel::dataset;

namespace {

QStringList splitFields(const QString& text) {
    QStringList out;
    for (const QString& f : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            out << f.trimmed();
    return out;
}

bool sameField(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Whether MasterFields alone, over this key, links the pairs as given.
bool keyExpresses(const QList<report::TRepFieldLink>& links, const QStringList& key) {
    for (int i = 0; i < links.size(); ++i) {
        const QString& own = i < key.size() ? key.at(i) : links.at(i).MasterField;
        if (!sameField(links.at(i).DetailField, own))
            return false;
    }
    return true;
}

} // namespace

QStringList TMxRepDataSet::IndexKeyFields() {
    // The index name wins when the table opens (ApplyIndexName).
    if (!indexName_.isEmpty()) {
        try {
            for (const TIndexDef& d : sqldb::TableIndexes(ResolveConnection(), tableName_))
                if (d.name.compare(indexName_, Qt::CaseInsensitive) == 0)
                    return splitFields(d.fields);
        } catch (const std::exception&) {
        }
        return {};
    }
    return splitFields(dataSet_.indexFieldNames());
}

QList<report::TRepFieldLink> TMxRepDataSet::FieldLinks(const QStringList& key) const {
    QList<report::TRepFieldLink> links;
    const QStringList masters = splitFields(masterFieldsText_);
    for (int i = 0; i < masters.size(); ++i)
        links << report::TRepFieldLink{i < key.size() ? key.at(i) : masters.at(i), masters.at(i)};
    return links;
}

void TMxRepDataSet::SetFieldLinks(const QList<report::TRepFieldLink>& links, const QStringList& key) {
    QStringList details, masters;
    for (const report::TRepFieldLink& l : links) {
        details << l.DetailField;
        masters << l.MasterField;
    }
    // The key's fields the links had: the first as many as there were
    // master fields. The rest of the key is the table's own order.
    const qsizetype linkedBefore = std::min(key.size(), splitFields(masterFieldsText_).size());
    // A key the links made (IndexFieldNames) loses the fields no longer
    // linked; an index named by IndexName stays what it is.
    const bool keyStays = keyExpresses(links, key) && (links.size() >= linkedBefore || !indexName_.isEmpty());
    if (layer_ != TRepDsLayer::Dbx && !keyExpresses(links, key))
        throw report::ERepError(
            QStringLiteral("%1: связь %2 = %3 не сохранить: таблица связывается с главным набором данных по "
                           "полям своего индекса (IndexName) по порядку, начиная с первого, а остальные поля - "
                           "с полями того же имени")
                .arg(Name, details.join(QLatin1Char(';')), masters.join(QLatin1Char(';'))));
    const QString oldIndexName = indexName_, oldIndexFields = dataSet_.indexFieldNames(),
                  oldMasterFields = masterFieldsText_;
    try {
        // The master link is taken off while the key changes: its old master
        // fields may name more fields than the new key has.
        dataSet_.clearMaster();
        if (!keyStays && layer_ == TRepDsLayer::Dbx) {
            // The linked fields become the table's key, in the order of the
            // links; a linked field that is no longer linked leaves it.
            QStringList newKey = details;
            for (const QString& f : key.mid(linkedBefore))
                if (!newKey.contains(f, Qt::CaseInsensitive))
                    newKey << f;
            Guarded([&] {
                indexName_.clear();
                dataSet_.setIndexFieldNames(newKey.join(QLatin1Char(';')));
            });
        }
        masterFieldsText_ = masters.join(QLatin1Char(';'));
        SetMaster(masterName_);
    } catch (...) {
        // The links stay what they were.
        indexName_ = oldIndexName;
        masterFieldsText_ = oldMasterFields;
        try {
            dataSet_.clearMaster();
            if (oldIndexName.isEmpty())
                dataSet_.setIndexFieldNames(oldIndexFields);
            else if (dataSet_.active())
                ApplyIndexName();
            SetMaster(masterName_);
        } catch (const std::exception&) {
        }
        throw;
    }
}

void TMxRepDataSet::RunMasterFieldsEditor() {
    TDataSet* master = dataSet_.master() ? dataSet_.master() : FindReferencedDataSet(Report(), masterName_);
    if (!master)
        return;
    // The key's fields first, in their order; dbExpress, which can take
    // any fields as its key, offers the rest of its fields after them.
    const QStringList key = IndexKeyFields();
    QStringList offered = key;
    if (key.isEmpty() || layer_ == TRepDsLayer::Dbx)
        for (const QString& f : FieldNamesOf(dataSet_))
            if (!offered.contains(f, Qt::CaseInsensitive))
                offered << f;
    QList<report::TRepFieldLink> links = FieldLinks(key);
    if (report::RepObjectEditors().EditFieldsLink(Name, offered, FieldNamesOf(*master), links))
        SetFieldLinks(links, key);
    if (Report())
        Report()->Modified();
}

} // namespace tamsel::reports
