#include "script/host/lib_reports.h"

#include "script/host/pendingunits.h"

namespace tamsel::host {

namespace {

NativeDispatcher& installed() {
    static NativeDispatcher dispatcher = nullptr;
    return dispatcher;
}

quint16 DispatchReportsHook(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                            TScriptVariant* result) {
    if (NativeDispatcher d = installed())
        return d(engine, hostContext, proc, params, result);
    return DispatchNotAvailable(engine, hostContext, proc, params, result);
}

} // namespace

NativeDispatcher SetReportsDispatcher(NativeDispatcher dispatcher) {
    NativeDispatcher previous = installed();
    installed() = dispatcher;
    return previous;
}

void RegisterReportsUnit(TScriptEngine* engine) {
    static char unitName[] = "REPORTS";
    for (const char* declaration :
         {"procedure RepClickMemoSetProp(PropName:string;PropValue:string)", "procedure RepClosePreview",
          "procedure RepClosePreviewName(WindowName:string)", "procedure RepPreview(Id:integer;Modal:boolean)",
          "procedure RepPrint(Id:integer)", "procedure RepDesign(Id:integer)",
          "function RepFindByName(Name:string):integer", "procedure RepSetVar(VarName:string;VarValue:variant)",
          "procedure RepClearVars", "procedure RepDelVar(VarName:string)",
          "function RepGetVar(VarName:string):variant", "function RepGetVarStr(VarName:string):string",
          "procedure RepSetVarStr(VarName:string;VarVal:string)", "procedure RepImportSQL(Index:integer)"})
        engine->RegisterNativeFunction(DispatchReportsHook, NativeDeclaration(declaration), unitName);
    // The print-form routines come later.
    RegisterPendingUnit(engine, QStringLiteral("REPORTS"));
}

} // namespace tamsel::host
