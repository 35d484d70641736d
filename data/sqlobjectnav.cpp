/*
 * Navigation, filtering, indexing and editing over an SQL object's dataset. Each routine resolves
 * its handle through SQLObjectOf, which raises on a bad handle. The predicates in the anonymous
 * namespace decide by kind which operations apply; a routine that does not apply to a kind returns
 * quietly or yields an empty text. Filter texts and located text keys are converted with
 * ToDatabaseText, and a filter read back is converted with FromDatabaseText.
 */
#include "data/sqlobjectnav.h"

#include "data/sqlobject.h"
#include "data/textconvert.h"

namespace tamsel::data {

using namespace tamsel::dataset;

namespace {

TDataSet& DS(int handle) { return SQLObjectOf(handle).DataSet; }

// Every kind except 0, 1 and 13 takes a filter.
bool Filters(const TSQLObject& o) {
    return o.IsClientDataSet() || o.IsOracle() || o.IsAds() || o.IsBde() || o.IsAdo();
}
// Narrower than Filters: Oracle, Advantage and ADO query or procedure objects accept a filter, yet
// GetFilterExpr gives an empty text for them.
bool ReadsFilterBack(const TSQLObject& o) {
    return o.IsClientDataSet() || o.IsBde() || o.Kind() == oADOTable || o.Kind() == oADODataSet;
}
// ADO kinds are left out, so CancelFilter and RestoreFilter do nothing for them even though
// SetFilter filters them.
bool TogglesFilter(const TSQLObject& o) { return o.IsClientDataSet() || o.IsOracle() || o.IsAds() || o.IsBde(); }
bool SetsIndex(const TSQLObject& o) {
    return o.IsClientDataSet() || o.Kind() == oADSTable || o.Kind() == oBDETable || o.Kind() == oADODataSet ||
           o.Kind() == oADOTable;
}
// Only these kinds keep changes until SQLApplyUpdates; for every other kind, apply and cancel of
// updates do nothing.
bool CachesUpdates(const TSQLObject& o) {
    return o.IsClientDataSet() || o.IsOracle() || o.Kind() == oBDEQuery || o.Kind() == oBDETable ||
           o.Kind() == oBDEUpdateQuery;
}

} // namespace

void SQLNext(int handle) { DS(handle).next(); }
void SQLLast(int handle) { DS(handle).last(); }
void SQLPrior(int handle) { DS(handle).prior(); }
void SQLFirst(int handle) { DS(handle).first(); }
bool SQLEof(int handle) { return DS(handle).eof(); }
int SQLRecordCount(int handle) { return DS(handle).recordCount(); }
int SQLRecNo(int handle) { return DS(handle).recNo(); }
void SQLSetRecNo(int handle, int recNo) { DS(handle).setRecNo(recNo); }

void SetFilter(int handle, const QString& filter) {
    TSQLObject& o = SQLObjectOf(handle);
    if (!Filters(o))
        return;
    o.DataSet.setFilter(ToDatabaseText(filter));
    // Setting a filter also turns filtering on, even after an earlier CancelFilter.
    o.DataSet.setFiltered(true);
}

QString GetFilterExpr(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    return ReadsFilterBack(o) ? FromDatabaseText(o.DataSet.filter()) : QString();
}

void CancelFilter(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    if (TogglesFilter(o))
        o.DataSet.setFiltered(false);
}

// The filter text stays set through CancelFilter, so this turns the same expression back on.
void RestoreFilter(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    if (TogglesFilter(o))
        o.DataSet.setFiltered(true);
}

bool SQLLocate(int handle, const QString& keyFields, const QVariant& keyValue, bool isCase, bool isPart) {
    QVariant v = keyValue;
    if (v.typeId() == QMetaType::QString)
        v = ToDatabaseText(v.toString());
    TLocateOptions options;
    // A true isCase asks for a case-insensitive match, not a case-sensitive one.
    options.caseInsensitive = isCase;
    options.partialKey = isPart;
    return DS(handle).locate(keyFields, v, options);
}

void SetIndexName(int handle, const QString& name) {
    TSQLObject& o = SQLObjectOf(handle);
    if (SetsIndex(o))
        o.DataSet.setIndexName(name);
}

QString GetIndexName(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    // ADO queries and procedures can report an index name but cannot set one.
    return (SetsIndex(o) || o.IsAdo()) ? o.DataSet.indexName() : QString();
}

void SetIndexFields(int handle, const QString& fields) {
    TSQLObject& o = SQLObjectOf(handle);
    if (SetsIndex(o))
        o.DataSet.setIndexFieldNames(fields);
}

QString GetIndexFields(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    return SetsIndex(o) ? o.DataSet.indexFieldNames() : QString();
}

void AddIndex(int handle, const QString& name, const QString& fields, bool descending, bool caseInsensitive,
              const QString& descFields) {
    TSQLObject& o = SQLObjectOf(handle);
    // Only client datasets take index definitions; other kinds return without error.
    if (!o.IsClientDataSet())
        return;
    TIndexDef def;
    def.name = name;
    def.fields = fields;
    // The flags are OR-ed, so descending plus case-insensitive gives ixDescending |
    // ixCaseInsensitive; neither gives 0.
    def.options = (descending ? unsigned(ixDescending) : 0u) | (caseInsensitive ? unsigned(ixCaseInsensitive) : 0u);
    def.descFields = descFields;
    o.DataSet.addIndex(def);
}

void SQLAppend(int handle) { DS(handle).append(); }
void SQLPost(int handle) { DS(handle).post(); }
void SQLCancel(int handle) { DS(handle).cancel(); }
void SQLDeleteRec(int handle) { DS(handle).deleteRecord(); }
void SQLEdit(int handle) { DS(handle).edit(); }

void SQLApplyUpdates(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    if (!CachesUpdates(o))
        return;
    // The connection is checked only when changes are pending, so applying with none succeeds even
    // after FreeConnection.
    if (o.HasConnection() && o.DataSet.changeCount() > 0)
        o.Conn();
    o.DataSet.applyUpdates(0);
}

void SQLCancelUpdates(int handle) {
    TSQLObject& o = SQLObjectOf(handle);
    if (CachesUpdates(o))
        o.DataSet.cancelUpdates();
}

// The update text is kept on the object itself (see SetUpdateText), not in the dataset.
void SetUpdateSQL(int handle, int updateKind, const QString& text) {
    SQLObjectOf(handle).SetUpdateText(updateKind, text);
}

QString GetUpdateSQL(int handle, int updateKind) { return SQLObjectOf(handle).UpdateText(updateKind); }

} // namespace tamsel::data
