// SQLDATASET: navigation, copies, locate, filters, indexes and editing.
#include "script/host/lib_sqldataset.h"

#include "data/adstemptables.h"
#include "data/registry.h"
#include "data/sqlobjectcopy.h"
#include "data/sqlobjectnav.h"
#include "data/textconvert.h"
#include "script/host/lib_sqldataset_values.h"

namespace tamsel::host {

using namespace tamsel::engine;
using sqllib::TCall;

namespace {

// Locate's key values: one value per key field, given as an array (one
// element per field) or, for a single key field, as the value itself. Text
// values are spelled the database's way (SQLLocate converts a single value
// itself). A count that does not match the key fields is the dataset's error.
QVariant locateKeyValues(const TCall& c, int index) {
    // Var raises EDataError when the argument has no Variant form, such as an array whose elements
    // are arrays, so such a key never reaches SQLLocate.
    QVariant v = c.Var(index);
    if (v.typeId() != QMetaType::QVariantList)
        return v;
    QVariantList values = v.toList();
    // A one-element array is unwrapped, so [5] and 5 reach SQLLocate identically, and a lone text
    // stays unconverted like any single value.
    if (values.size() == 1)
        return values.first();
    // Only QString elements are rewritten; numbers, Booleans, Null and nested lists pass
    // unchanged, e.g. ['abc', 7] becomes [ToDatabaseText('abc'), 7].
    for (QVariant& item : values)
        if (item.typeId() == QMetaType::QString)
            item = data::ToDatabaseText(item.toString());
    return QVariant(values);
}

// Each table maps an upper-case script name to a captureless lambda stored as THandler. The
// function-local static is built once, on the first dispatch, and every entry passes c.Int(0) as
// its first argument.
const sqllib::TFunctionTable& navigationFunctions() {
    using namespace tamsel::data;
    static const sqllib::TFunctionTable table{
        {QStringLiteral("NEXT"), [](const TCall& c) { SQLNext(c.Int(0)); }},
        {QStringLiteral("LAST"), [](const TCall& c) { SQLLast(c.Int(0)); }},
        {QStringLiteral("PRIOR"), [](const TCall& c) { SQLPrior(c.Int(0)); }},
        {QStringLiteral("FIRST"), [](const TCall& c) { SQLFirst(c.Int(0)); }},
        {QStringLiteral("EOF"), [](const TCall& c) { c.ReturnBool(SQLEof(c.Int(0))); }},
        {QStringLiteral("RECORDCOUNT"), [](const TCall& c) { c.ReturnInt(SQLRecordCount(c.Int(0))); }},
        {QStringLiteral("RECNO"), [](const TCall& c) { c.ReturnInt(SQLRecNo(c.Int(0))); }},
        {QStringLiteral("SETRECNO"), [](const TCall& c) { SQLSetRecNo(c.Int(0), c.Int(1)); }},
        {QStringLiteral("COPYFIELDS"), [](const TCall& c) { CopyFields(c.Int(0), c.Int(1), c.Str(2)); }},
        {QStringLiteral("COPYFIELDSTOPARAM"), [](const TCall& c) { CopyFieldsToParam(c.Int(0), c.Int(1), c.Str(2)); }},
        {QStringLiteral("COPYTOTEMP"), [](const TCall& c) { CopyToTemp(c.Int(0), c.Int(1), -1); }},
        {QStringLiteral("COPYTOTEMPCREATE"), [](const TCall& c) { c.ReturnInt(CopyToTempCreate(c.Int(0), c.Str(1), -1)); }},
        {QStringLiteral("COPYTOADSTABLE"), [](const TCall& c) { c.ReturnStr(CopyToAdsTable(c.Int(0), c.Int(1), -1)); }},
        {QStringLiteral("DROPADSTABLE"), [](const TCall& c) { c.ReturnStr(DropADSTable(c.Int(0), c.Str(1))); }},
        {QStringLiteral("DROPALLADSTEMPTABLES"), [](const TCall& c) { c.ReturnBool(DropAllADSTempTables(c.Int(0))); }},
    };
    return table;
}

const sqllib::TFunctionTable& filterFunctions() {
    using namespace tamsel::data;
    static const sqllib::TFunctionTable table{
        {QStringLiteral("LOCATE"),
         [](const TCall& c) {
             // The handle, the key field text, the key values and the two Booleans are passed
             // through in script order; SQLLocate's answer becomes the script's Boolean result.
             c.ReturnBool(SQLLocate(c.Int(0), c.Str(1), locateKeyValues(c, 2), c.Bool(3), c.Bool(4)));
         }},
        {QStringLiteral("GETFILTEREXPR"), [](const TCall& c) { c.ReturnStr(GetFilterExpr(c.Int(0))); }},
        {QStringLiteral("SETFILTER"), [](const TCall& c) { SetFilter(c.Int(0), c.Str(1)); }},
        {QStringLiteral("CANCELFILTER"), [](const TCall& c) { CancelFilter(c.Int(0)); }},
        {QStringLiteral("RESTOREFILTER"), [](const TCall& c) { RestoreFilter(c.Int(0)); }},
    };
    return table;
}

const sqllib::TFunctionTable& indexFunctions() {
    using namespace tamsel::data;
    static const sqllib::TFunctionTable table{
        {QStringLiteral("SETINDEXNAME"), [](const TCall& c) { SetIndexName(c.Int(0), c.Str(1)); }},
        {QStringLiteral("GETINDEXNAME"), [](const TCall& c) { c.ReturnStr(GetIndexName(c.Int(0))); }},
        {QStringLiteral("GETINDEXFIELDS"), [](const TCall& c) { c.ReturnStr(GetIndexFields(c.Int(0))); }},
        {QStringLiteral("SETINDEXFIELDS"), [](const TCall& c) { SetIndexFields(c.Int(0), c.Str(1)); }},
        {QStringLiteral("ADDINDEX"),
         [](const TCall& c) { AddIndex(c.Int(0), c.Str(1), c.Str(2), c.Bool(3), c.Bool(4), c.Str(5)); }},
    };
    return table;
}

const sqllib::TFunctionTable& editFunctions() {
    using namespace tamsel::data;
    static const sqllib::TFunctionTable table{
        {QStringLiteral("APPEND"), [](const TCall& c) { SQLAppend(c.Int(0)); }},
        {QStringLiteral("POST"), [](const TCall& c) { SQLPost(c.Int(0)); }},
        {QStringLiteral("CANCEL"), [](const TCall& c) { SQLCancel(c.Int(0)); }},
        {QStringLiteral("DELETEREC"), [](const TCall& c) { SQLDeleteRec(c.Int(0)); }},
        {QStringLiteral("EDIT"), [](const TCall& c) { SQLEdit(c.Int(0)); }},
        {QStringLiteral("APPLYUPDATES"), [](const TCall& c) { SQLApplyUpdates(c.Int(0)); }},
        {QStringLiteral("CANCELUPDATES"), [](const TCall& c) { SQLCancelUpdates(c.Int(0)); }},
    };
    return table;
}

} // namespace

// Each dispatcher ignores the host context and looks up proc->name only in its own table. A name
// from another table answers 0 and does nothing, so every name must be declared against the
// dispatcher that owns it.
quint16 DispatchSQLDataSetNavigation(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                                     TScriptVariant* result) {
    return sqllib::Dispatch(navigationFunctions(), engine, proc, params, result);
}

quint16 DispatchSQLDataSetFilter(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                                 TScriptVariant* result) {
    return sqllib::Dispatch(filterFunctions(), engine, proc, params, result);
}

quint16 DispatchSQLDataSetIndex(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                                TScriptVariant* result) {
    return sqllib::Dispatch(indexFunctions(), engine, proc, params, result);
}

// The edit functions return nothing; their result value stays as the engine created it.
quint16 DispatchSQLDataSetEdit(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                               TScriptVariant* result) {
    return sqllib::Dispatch(editFunctions(), engine, proc, params, result);
}

} // namespace tamsel::host
