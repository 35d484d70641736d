// Units whose libraries are not built yet: their declarations, types and
// constants are registered so that scripts naming them compile, and every
// call answers the run-time error "<UNIT>.<FUNCTION> is not available yet".
#include "script/host/pendingunits.h"

#include "script/host/libsupport.h"

#include <iterator>

namespace tamsel::host {

using namespace tamsel::engine;

namespace {

constexpr const char* kEnterDlgDeclarations[] = {
    "procedure ENTERSETBTCAPTION(IsOk:boolean;Caption:string)",
    // The unit's documentation names this parameter Is, a reserved word that
    // the declaration reader refuses as a parameter name.
    "procedure ENTERSETISTOOLBAR(IsOn:boolean)",
    "procedure ENTERCLOSE(IsOk:boolean)",
    "procedure ENTERHIDEOBJ(Index:integer)",
    "procedure ENTERSHOWOBJ(Index:integer)",
    "procedure ENTERWRITEOBJINI(SectionName:string)",
    "procedure ENTERREADOBJINI(SectionName:string)",
    "function EnterAddLabel2(obname:string;ObLen:integer;CaptionText:string;ValueText:string;FontSize:integer;FontColor:string;IsBold:boolean):integer",
    "procedure EnterObjClearValue(index:integer)",
    "procedure EnterSetObjReadOnly(index:integer; Value:boolean)",
    "function EnterGetObjReadOnly(index:integer):boolean",
    "procedure EnterSetCaption(Caption:string)",
    "procedure EnterInit",
    "function EnterGetObjCount:integer",
    "function EnterGetObjCaption(index:integer):string",
    "function EnterStart(ObjIndex:integer):boolean",
    "function EnterFindObj(ObjName:string):integer",
    "function EnterGetValue(ObjIndex:integer):string",
    "procedure EnterSetValue(ObjIndex:integer;Value:string)",
    "function EnterAddString(obname:string;ObLen:integer;CaptionText:string;EnterMask:string):integer",
    "function EnterAddButton(obname:string;ObLen:integer;CaptionBtn:string;CaptionText:string;ProcOnClick:string):integer",
    "function EnterAddBoolean(obname:string;CaptionText:string):integer",
    "function EnterAddDate(obname:string;ObLen:integer;CaptionText:string):integer",
    "function EnterAddNum(obname:string;ObLen:integer;CaptionText:string;Len:integer;Dig:integer):integer",
    "function EnterAddList(obname:string;ObLen:integer;CaptionText:string;ListValues:string):integer",
    "procedure EnterSetSQLProp(obindex:integer;ConnectionId:integer;SQLText:string;FieldName:string;FieldId:string)",
    "function EnterAddSQLList(obname:string;ObLen:integer;CaptionText:string):integer",
    "function EnterGetNameText(ObjIndex:integer):string",
    "procedure EnterSetNameText(ObjIndex:integer;Value:string)",
    "function EnterAddSQLCheckList(obname:string;ObLen:integer;CaptionText:string):integer",
    "function EnterAddSQLCheckOrderList(obname:string;ObLen:integer;ObHeight:integer;CaptionText:string):integer",
    "function EnterAddSQLGridList(obname:string;ObLen:integer;CaptionText:string):integer",
    "function EnterAddSQLTreeList(obname:string;ObLen:integer;CaptionText:string):integer",
    "procedure EnterSetSQLGridCol(obindex:integer;ColDef:string)",
    "procedure EnterSetSQLGridFilter(obindex:integer;FilterDef:string)",
    "procedure EnterSetFilterName(obindex:integer;FilterNum:integer)",
    "function EnterChOb:integer",
    "function EnterGetOnChange:string",
    "procedure EnterSetOnChange(Value:string)",
    "function EnterGetOnClose:string",
    "procedure EnterSetOnClose(Value:string)",
    "function EnterGetCanClose:boolean",
    "procedure EnterSetCanClose(Value:boolean)",
    "function EnterGetIsOk:boolean",
    "procedure EnterSetIsOk(Value:boolean)",
    "function EnterGetListIndex(ObjIndex:integer):integer",
    "function EnterAddLabel(obname:string;ObLen:integer;CaptionText:string;FontSize:integer;FontColor:string;IsBold:boolean):integer",
    "procedure EnterSetListIndex(ObjIndex:integer;Value:integer)",
    "function EnterGetBooleanValue(ObjIndex:integer):boolean",
    "procedure EnterSetBooleanValue(ObjIndex:integer;Value:boolean)",
    "function EnterCreateObj(ObjName:string;ObjType:integer):integer",
    "function EnterGetPropListObj(Obj:integer):string",
    "function EnterGetPropObj(Obj:integer;PropName:string):string",
    "procedure EnterSetPropObj(Obj:integer;PropName:string;Value:string)",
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
    Unit("ENTERDLG", kEnterDlgDeclarations), Unit("REPORTS", kPrintFormsDeclarations), Unit("CUBE", kCubeDeclarations),
};

} // namespace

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
