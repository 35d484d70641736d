/*
 * Registers the REPORTS routines in two groups, each behind its own hook that forwards to a
 * dispatcher installed at run time. The report routines use one dispatcher, and the RepPr
 * print-form routines use the other. Both groups register under the single unit name REPORTS. Each
 * hook reads its dispatcher on every call, so registration can happen before anything is
 * installed. While a slot is still null, the call is handed to DispatchInstalledOrNotAvailable
 * with that null dispatcher.
 */
#include "script/host/lib_reports.h"

#include "script/host/pendingunits.h"

namespace tamsel::host {

namespace {

// Holds the report dispatcher, which starts as null.
NativeDispatcher& installed() {
    static NativeDispatcher dispatcher = nullptr;
    return dispatcher;
}

// Holds the print-form dispatcher in a separate slot, so either dispatcher can be installed or
// removed without the other.
NativeDispatcher& installedPrintForms() {
    static NativeDispatcher dispatcher = nullptr;
    return dispatcher;
}

// Reads the slot at call time, so installing a dispatcher later takes effect for routines that are
// already registered.
quint16 DispatchReportsHook(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                            TScriptVariant* result) {
    return DispatchInstalledOrNotAvailable(installed(), engine, hostContext, proc, params, result);
}

quint16 DispatchPrintFormsHook(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                               TScriptVariant* result) {
    return DispatchInstalledOrNotAvailable(installedPrintForms(), engine, hostContext, proc, params, result);
}

} // namespace

// Returns the dispatcher installed before, so a caller can put it back; installing nullptr empties
// the slot.
NativeDispatcher SetReportsDispatcher(NativeDispatcher dispatcher) {
    NativeDispatcher previous = installed();
    installed() = dispatcher;
    return previous;
}

// Works like SetReportsDispatcher, but on the print-form slot only.
NativeDispatcher SetPrintFormsDispatcher(NativeDispatcher dispatcher) {
    NativeDispatcher previous = installedPrintForms();
    installedPrintForms() = dispatcher;
    return previous;
}

void RegisterReportsUnit(TScriptEngine* engine) {
    // Static, so the name array lasts for the life of the program; every routine in both groups is
    // registered under it.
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
    // The second group is bound to the print-form hook rather than the report hook.
    for (const char* declaration :
         {"procedure RepPrTxDesign(Id:integer)", "procedure RepPrDesign(Id:integer)",
          "procedure RepPrTxPreview(Id:integer)", "procedure RepPrPreview(Id:integer)",
          "procedure RepPrTxSetVar(VarName:string,Value:string)", "procedure RepPrSetVar(VarName:string,Value:string)",
          "function RepPrGetVar(VarName:string):string", "function RepPrTxGetVar(VarName:string):string",
          "procedure RepPrTxSetProp(PropName:string,Value:string)",
          "procedure RepPrSetProp(PropName:string,Value:string)", "function RepPrGetProp(PropName:string):string",
          "function RepPrTxGetProp(PropName:string):string", "function RepPrTxFindByName(RepName:string):integer",
          "function RepPrFindByName(RepName:string):integer"})
        engine->RegisterNativeFunction(DispatchPrintFormsHook, NativeDeclaration(declaration), unitName);
}

} // namespace tamsel::host
