/*
 * Maps each STREAMWORK function name to a handler that reads its arguments by position and passes
 * them to the matching data stream function, returning its value when it has one.
 * DispatchStreamWork looks the called name up in this table. RegisterStreamWorkLibrary declares
 * the texts from StreamWorkDeclarations with that dispatcher, so each table name must match a
 * declaration.
 */
#include "script/host/lib_streamwork.h"

#include "data/memstream.h"
#include "script/host/lib_sqldataset_values.h"

namespace tamsel::host {

using namespace tamsel::engine;
using sqllib::TCall;

namespace {

const sqllib::TFunctionTable& functions() {
    // Built once, on the first dispatch; the keys are the upper-case forms of the declared names.
    static const sqllib::TFunctionTable table{
        {QStringLiteral("STREAMCREATE"), [](const TCall& c) { c.ReturnInt(data::StreamCreate(c.Str(0))); }},
        {QStringLiteral("STREAMLOADFIELD"), [](const TCall& c) { data::StreamLoadField(c.Int(0), c.Int(1), c.Str(2)); }},
        {QStringLiteral("STREAMSAVETOFIELD"),
         [](const TCall& c) { data::StreamSaveToField(c.Int(0), c.Int(1), c.Str(2)); }},
        {QStringLiteral("STREAMLOADPARAM"), [](const TCall& c) { data::StreamLoadParam(c.Int(0), c.Int(1), c.Str(2)); }},
        {QStringLiteral("STREAMSAVETOPARAM"),
         [](const TCall& c) { data::StreamSaveToParam(c.Int(0), c.Int(1), c.Str(2)); }},
        {QStringLiteral("STREAMFREE"), [](const TCall& c) { c.ReturnBool(data::StreamFree(c.Int(0))); }},
        {QStringLiteral("STREAMFINDBYNAME"), [](const TCall& c) { c.ReturnInt(data::StreamFindByName(c.Str(0))); }},
        {QStringLiteral("ISSTREAMNAMEUNIQUE"), [](const TCall& c) { c.ReturnBool(data::IsStreamNameUnique(c.Str(0))); }},
    };
    return table;
}

} // namespace

quint16 DispatchStreamWork(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return sqllib::Dispatch(functions(), engine, proc, params, result);
}

const QStringList& StreamWorkDeclarations() {
    // Argument order here sets the handler indices: StreamLoadField(Stream, SQLIndex, FieldName)
    // is read as Int(0), Int(1), Str(2).
    static const QStringList list{
        QStringLiteral("function StreamCreate(name:string):integer"),
        QStringLiteral("procedure StreamLoadField(Stream:integer;SQLIndex:integer;FieldName:string)"),
        QStringLiteral("procedure StreamSaveToField(Stream:integer;SQLIndex:integer;FieldName:string)"),
        QStringLiteral("procedure StreamLoadParam(Stream:integer;SQLIndex:integer;ParamName:string)"),
        QStringLiteral("procedure StreamSaveToParam(Stream:integer;SQLIndex:integer;ParamName:string)"),
        QStringLiteral("function StreamFree(Stream:integer):boolean"),
        QStringLiteral("function StreamFindByName(Name:string):integer"),
        QStringLiteral("function IsStreamNameUnique(Name:string):boolean"),
    };
    return list;
}

void RegisterStreamWorkLibrary(TScriptEngine* engine) {
    sqllib::DeclareFunctions(engine, DispatchStreamWork, StreamWorkDeclarations());
}

} // namespace tamsel::host
