// Units whose libraries are not built yet: their declarations, types and
// constants are registered so that scripts naming them compile, and every
// call answers the run-time error "<UNIT>.<FUNCTION> is not available yet".
#include "script/host/pendingunits.h"

#include "script/host/libsupport.h"
#include "script/host/winconstants.h"

#include <iterator>

namespace tamsel::host {

using namespace tamsel::engine;

namespace {

constexpr const char* kWinDeclarations[] = {
    "function Win_SetActive(Wnd:HWnd):HWnd",
    "function Win_SetTop(Wnd:HWnd):boolean",
    "function Win_Find(ClassName:string;Title:string):HWnd",
    "function Win_FindNext(WND:Hwnd;Repation:integer):HWnd",
    "function Win_SetKeyFocus(Wnd:HWnd):Hwnd",
    "function Win_PostMess(Wnd:HWnd; Mess:integer;wParam:integer;lParam:integer):boolean",
    "function Win_SendMess(Wnd:HWnd; Mess:integer;wParam:integer;lParam:integer):integer",
    "function Win_GetText(Wnd:HWnd):string",
    "procedure Win_SetText(Wnd:HWnd;Text:string)",
    "function Win_Show(Wnd:Hwnd;Command:integer):boolean",
    "procedure AppSetActive",
    "procedure Win_SendKeysSetPropWND(w:HWND)",
    "function Win_SendKeysGetPropWND:HWND",
    "procedure Win_SendKeysSetProp(PropName:string;Value:variant)",
    "function Win_SendKeysGetProp(PropName:string):variant;",
    "procedure Win_SendKeysSend(Keys:string)",
    "procedure Win_SendKeysGetWND(WinCaption:string)",
    "function Win_SendKeysGetPropList:string",
};
constexpr const char* kRunExternalDeclarations[] = {
    "function RunShell(FileName,Parameters:string;Directory:string;ShowCmd:integer;Operation:string):integer",
    "function RunExe(CmdLine:string;CmdShow:integer):integer",
    "function RunShellWait(FileName,Parameters:string;Directory:string;ShowCmd:integer):integer",
};
constexpr const char* kSqlEventDeclarations[] = {
    "function SQLEventCreate(Connection:integer;Name:string):integer",
    "procedure SQLEventFree(index:integer)",
    "function SQLEventFind(Name:string):integer",
    "procedure SQLEventSetProp(index:integer;PropName:string;PropValue:variant)",
    "function SQLEventGetProp(index:integer;PropName:string):variant",
    "procedure SQLEventDoMethod(index:integer;MethodName:string)",
    "function SQLEventGetInfo(index:integer):string",
    "function SQLEventGetLastEvent:string",
    "function SQLEventGetLastEventInfo:string",
};
constexpr const char* kPluginDeclarations[] = {
    "procedure PlugLoadPack(PackName:string)",
    "procedure PlugUnLoadPack(PackIndex:integer)",
    "procedure PlugUnLoadPackByName(PackName:string)",
    "function PlugFindPack(PackName:string):integer",
    "function PlugClassExists(ClassName:string):boolean",
    "function PlugObjCreate(NameOb:string;ClassName:string):integer",
    "function PlugObjFree(Index:integer):boolean",
    "function PlugObjFind(NameOb:string):integer",
    "function PlugObjRunMethod(index:integer;MethodName:string):boolean",
    "function PlugObjGetProp(index:integer;PropName:string):string",
    "procedure PlugObjSetProp(index:integer;PropName:string;Value:string)",
};
constexpr const char* kReportsDeclarations[] = {
    "procedure RepClickMemoSetProp(PropName:string;PropValue:string)",
    "procedure RepClosePreview",
    "procedure RepClosePreviewName(WindowName:string)",
    "procedure RepPreview(Id:integer;Modal:boolean)",
    "procedure RepPrint(Id:integer)",
    "procedure RepDesign(Id:integer)",
    "function RepFindByName(Name:string):integer",
    "procedure RepSetVar(VarName:string;VarValue:variant)",
    "procedure RepClearVars",
    "procedure RepDelVar(VarName:string)",
    "function RepGetVar(VarName:string):variant",
    "function RepGetVarStr(VarName:string):string",
    "procedure RepSetVarStr(VarName:string;VarVal:string)",
    "procedure RepImportSQL(Index:integer)",
};
constexpr const char* kPrintFormsDeclarations[] = {
    "procedure RepPrTxDesign(Id:integer)",
    "procedure RepPrDesign(Id:integer)",
    "procedure RepPrTxPreview(Id:integer)",
    "procedure RepPrPreview(Id:integer)",
    "procedure RepPrTxSetVar(VarName:string,Value:string)",
    "procedure RepPrSetVar(VarName:string,Value:string)",
    "function RepPrGetVar(VarName:string):string",
    "function RepPrTxGetVar(VarName:string):string",
    "procedure RepPrTxSetProp(PropName:string,Value:string)",
    "procedure RepPrSetProp(PropName:string,Value:string)",
    "function RepPrGetProp(PropName:string):string",
    "function RepPrTxGetProp(PropName:string):string",
    "function RepPrTxFindByName(RepName:string):integer",
    "function RepPrFindByName(RepName:string):integer",
};
constexpr const char* kCubeDeclarations[] = {
    "function CubeDesign(CubeId:integer):boolean",
    "function CubeFind(CubeName:string):integer",
    "function CubePreview(CubeId:integer;isModal:boolean):boolean",
    "procedure CubeTitleAdd(Value:string)",
    "procedure CubeTitleClear",
};
struct TPendingUnit {
    const char* name;
    const char* const* declarations;
    int count;
};

template <size_t N> constexpr TPendingUnit Unit(const char* name, const char* const (&d)[N]) {
    return {name, d, int(N)};
}

const TPendingUnit kPendingUnits[] = {
    Unit("WIN", kWinDeclarations),
    Unit("PLUGIN", kPluginDeclarations),
    Unit("REPORTS", kReportsDeclarations),
    Unit("REPORTS", kPrintFormsDeclarations), Unit("CUBE", kCubeDeclarations),
    Unit("RUNEXTERNAL", kRunExternalDeclarations),
    Unit("SQLEVENT", kSqlEventDeclarations),
};

void RegisterShowCmdConstants(TScriptEngine* engine) {
    DeclareIntegerTypes(engine, {"TShowCmd"});
    DeclareIntConstants(engine, {{"SW_HIDE", 0}, {"SW_SHOWNORMAL", 1}, {"SW_NORMAL", 1}, {"SW_SHOWMINIMIZED", 2},
                                 {"SW_SHOWMAXIMIZED", 3}, {"SW_MAXIMIZE", 3}, {"SW_SHOWNOACTIVATE", 4},
                                 {"SW_SHOW", 5}, {"SW_MINIMIZE", 6}, {"SW_SHOWMINNOACTIVE", 7}, {"SW_SHOWNA", 8},
                                 {"SW_RESTORE", 9}, {"SW_SHOWDEFAULT", 10}, {"SW_MAX", 10}});
}

void RegisterWinConstants(TScriptEngine* engine) {
    RegisterShowCmdConstants(engine);
    DeclareIntegerTypes(engine, {"HWnd"});
    DeclareIntConstants(engine, {{"TamselWnd", MainWindowHandle ? MainWindowHandle() : 0}});
    DeclareIntConstants(engine, {{"GW_HWNDFIRST", 0}, {"GW_HWNDLAST", 1}, {"GW_HWNDNEXT", 2}, {"GW_HWNDPREV", 3},
                                 {"GW_OWNER", 4}, {"GW_CHILD", 5}});
    RegisterWindowMessageConstants(engine);
}

} // namespace

std::function<qint32()> MainWindowHandle;

quint16 DispatchNotAvailable(TScriptEngine* engine, void*, TProcedure* proc, TVarList*, TScriptVariant*) {
    const QString unit = proc && proc->user ? QString::fromLatin1(static_cast<const char*>(proc->user)) : QString();
    const QString message =
        QStringLiteral("%1.%2 is not available yet").arg(unit, proc ? proc->name.toUpper() : QString());
    engine->SetRunErrorText(engine, kRunErrorCode, message);
    return kRunErrorCode;
}

bool IsPendingUnit(const QString& unitName) {
    for (const TPendingUnit& u : kPendingUnits)
        if (unitName == QLatin1String(u.name))
            return true;
    return false;
}

bool RegisterPendingUnit(TScriptEngine* engine, const QString& unitName) {
    bool known = false, all = true;
    if (unitName == QLatin1String("WIN"))
        RegisterWinConstants(engine);
    else if (unitName == QLatin1String("RUNEXTERNAL"))
        RegisterShowCmdConstants(engine);
    for (const TPendingUnit& u : kPendingUnits) {
        if (unitName != QLatin1String(u.name))
            continue;
        known = true;
        for (int i = 0; i < u.count; ++i)
            if (!engine->RegisterNativeFunction(DispatchNotAvailable, NativeDeclaration(u.declarations[i]),
                                                const_cast<char*>(u.name)))
                all = false;
    }
    return known && all;
}

} // namespace tamsel::host
