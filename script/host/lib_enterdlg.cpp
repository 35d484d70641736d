/*
 * Exposes the parameter dialog to scripts. Every declaration is registered with one dispatcher,
 * which finds the called name's branch in a table of lambdas and runs it on the dialog held in a
 * single process-wide slot. SetEnterDlg fills or empties that slot, and EnterDlg reads it. Each
 * branch reads its arguments by position, in the order of its declaration, and calls one TEnterDlg
 * operation; for functions it stores the answer in the result. Only ENTERINIT passes the engine
 * on.
 */
#include "script/host/lib_enterdlg.h"

#include <QHash>

namespace tamsel::host {

namespace {

// A function-local static gives one slot shared by SetEnterDlg, EnterDlg and the dispatcher; it
// starts empty, so every routine fails until a dialog is installed.
TEnterDlg*& InstalledDialog() {
    static TEnterDlg* dialog = nullptr;
    return dialog;
}

// The names here are in mixed case, but the dispatcher looks each called name up among the
// upper-case keys of Branches; a declaration with no matching key registers a routine that does
// nothing.
constexpr const char* kDeclarations[] = {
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

// One branch per routine: reads the arguments by position, calls the
// dialog, stores the result.
using TBranch = void (*)(TEnterDlg& d, TScriptEngine* e, TVarList* p, TScriptVariant* r);

// Built once on the first dispatch and only read after that; each key is a routine's name in upper
// case.
const QHash<QString, TBranch>& Branches() {
    static const QHash<QString, TBranch> table = {
        {"ENTERSETBTCAPTION", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // The first argument chooses the OK or the Cancel button, as SetBtCaption's ok
             // parameter does.
             d.SetBtCaption(ArgBool(p, 0), ArgStr(p, 1));
         }},
        {"ENTERSETISTOOLBAR", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // The declaration calls this argument IsOn; it is passed on as the on flag.
             d.SetIsToolBar(ArgBool(p, 0));
         }},
        {"ENTERCLOSE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) { d.Close(ArgBool(p, 0)); }},
        {"ENTERHIDEOBJ", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) { d.HideObj(ArgInt(p, 0)); }},
        {"ENTERSHOWOBJ", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) { d.ShowObj(ArgInt(p, 0)); }},
        {"ENTERWRITEOBJINI", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // Only the section name is passed; the dialog itself decides which item values it
             // saves.
             d.WriteIni(ArgStr(p, 0));
         }},
        {"ENTERREADOBJINI", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // The dialog restores the values from the section that EnterWriteObjIni wrote.
             d.ReadIni(ArgStr(p, 0));
         }},
        {"ENTERADDLABEL2", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // Seven arguments: name, width, caption, value text, font size, colour and bold. The
             // value text at position 3 is what sets it apart from ENTERADDLABEL and shifts the
             // later arguments by one.
             SetResultInt(r, d.AddLabel2(ArgStr(p, 0), ArgInt(p, 1), ArgStr(p, 2), ArgStr(p, 3), ArgInt(p, 4),
                                         ArgStr(p, 5), ArgBool(p, 6)));
         }},
        {"ENTEROBJCLEARVALUE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.ClearValue(ArgInt(p, 0));
         }},
        {"ENTERSETOBJREADONLY", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // Read-only state is kept per item: the item index, then the flag.
             d.SetReadOnly(ArgInt(p, 0), ArgBool(p, 1));
         }},
        {"ENTERGETOBJREADONLY", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // Answers the flag for one item index.
             SetResultBool(r, d.GetReadOnly(ArgInt(p, 0)));
         }},
        {"ENTERSETCAPTION", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetCaption(ArgStr(p, 0));
         }},
        {"ENTERINIT", [](TEnterDlg& d, TScriptEngine* e, TVarList*, TScriptVariant*) { d.Init(e); }},
        {"ENTERGETOBJCOUNT", [](TEnterDlg& d, TScriptEngine*, TVarList*, TScriptVariant* r) {
             SetResultInt(r, d.GetCount());
         }},
        {"ENTERGETOBJCAPTION", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // GetCaption fails for an index outside the list, unlike most of the operations.
             SetResultStr(r, d.GetCaption(ArgInt(p, 0)));
         }},
        {"ENTERSTART", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // Start shows the dialog modally, so the script waits here. The argument is the index
             // of the item to focus, and the result is true only when the dialog closed with OK.
             SetResultBool(r, d.Start(ArgInt(p, 0)));
         }},
        {"ENTERFINDOBJ", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultInt(r, d.FindObj(ArgStr(p, 0)));
         }},
        {"ENTERGETVALUE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultStr(r, d.GetValue(ArgInt(p, 0)));
         }},
        {"ENTERSETVALUE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // Values are read and written as text whatever the item's kind; the Boolean and
             // list-index routines give typed access.
             d.SetValue(ArgInt(p, 0), ArgStr(p, 1));
         }},
        {"ENTERADDSTRING", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // Each Add branch stores the new item's index, the number that later routines take as
             // ObjIndex or index.
             SetResultInt(r, d.AddString(ArgStr(p, 0), ArgInt(p, 1), ArgStr(p, 2), ArgStr(p, 3)));
         }},
        {"ENTERADDBUTTON", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultInt(r, d.AddButton(ArgStr(p, 0), ArgInt(p, 1), ArgStr(p, 2), ArgStr(p, 3), ArgStr(p, 4)));
         }},
        {"ENTERADDBOOLEAN", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultInt(r, d.AddBoolean(ArgStr(p, 0), ArgStr(p, 1)));
         }},
        {"ENTERADDDATE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultInt(r, d.AddDate(ArgStr(p, 0), ArgInt(p, 1), ArgStr(p, 2)));
         }},
        {"ENTERADDNUM", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // Len and Dig go to AddNum as maxValue and decimals.
             SetResultInt(r, d.AddNum(ArgStr(p, 0), ArgInt(p, 1), ArgStr(p, 2), ArgInt(p, 3), ArgInt(p, 4)));
         }},
        {"ENTERADDLIST", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // ListValues arrives as one string and is passed on unsplit as AddList's commaList.
             SetResultInt(r, d.AddList(ArgStr(p, 0), ArgInt(p, 1), ArgStr(p, 2), ArgStr(p, 3)));
         }},
        {"ENTERSETSQLPROP", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // Positions 0 to 4 are the item index, the connection number, the SQL text, the field
             // shown as the name and the field used as the ID.
             d.SetSQLProp(ArgInt(p, 0), ArgInt(p, 1), ArgStr(p, 2), ArgStr(p, 3), ArgStr(p, 4));
         }},
        {"ENTERADDSQLLIST", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // The five SQL pickers share AddPicker and differ by kind: 7 list, 8 check list, 9
             // grid list, 10 tree list, 11 ordered check list. All but kind 11 pass a height of 0.
             SetResultInt(r, d.AddPicker(7, ArgStr(p, 0), ArgInt(p, 1), 0, ArgStr(p, 2)));
         }},
        {"ENTERGETNAMETEXT", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultStr(r, d.GetNameText(ArgInt(p, 0)));
         }},
        {"ENTERSETNAMETEXT", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetNameText(ArgInt(p, 0), ArgStr(p, 1));
         }},
        {"ENTERADDSQLCHECKLIST", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultInt(r, d.AddPicker(8, ArgStr(p, 0), ArgInt(p, 1), 0, ArgStr(p, 2)));
         }},
        {"ENTERADDSQLCHECKORDERLIST", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // Only this picker declares ObHeight, so its caption is argument 3 rather than 2. For
             // example, EnterAddSQLCheckOrderList('A', 200, 150, 'Pick') becomes AddPicker(11,
             // 'A', 200, 150, 'Pick').
             SetResultInt(r, d.AddPicker(11, ArgStr(p, 0), ArgInt(p, 1), ArgInt(p, 2), ArgStr(p, 3)));
         }},
        {"ENTERADDSQLGRIDLIST", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultInt(r, d.AddPicker(9, ArgStr(p, 0), ArgInt(p, 1), 0, ArgStr(p, 2)));
         }},
        {"ENTERADDSQLTREELIST", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultInt(r, d.AddPicker(10, ArgStr(p, 0), ArgInt(p, 1), 0, ArgStr(p, 2)));
         }},
        {"ENTERSETSQLGRIDCOL", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // The column definition is passed on as a single string.
             d.SetGridColumns(ArgInt(p, 0), ArgStr(p, 1));
         }},
        {"ENTERSETSQLGRIDFILTER", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             // The filter definition is passed on as a single string, in the same way as the
             // column definition.
             d.SetGridFilters(ArgInt(p, 0), ArgStr(p, 1));
         }},
        {"ENTERSETFILTERNAME", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetFilterName(ArgInt(p, 0), ArgInt(p, 1));
         }},
        {"ENTERCHOB", [](TEnterDlg& d, TScriptEngine*, TVarList*, TScriptVariant* r) {
             SetResultInt(r, d.ChangedIndex());
         }},
        {"ENTERGETONCHANGE", [](TEnterDlg& d, TScriptEngine*, TVarList*, TScriptVariant* r) {
             SetResultStr(r, d.OnChangeProcName());
         }},
        {"ENTERSETONCHANGE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetOnChangeProcName(ArgStr(p, 0));
         }},
        {"ENTERGETONCLOSE", [](TEnterDlg& d, TScriptEngine*, TVarList*, TScriptVariant* r) {
             SetResultStr(r, d.OnCloseProcName());
         }},
        {"ENTERSETONCLOSE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetOnCloseProcName(ArgStr(p, 0));
         }},
        {"ENTERGETCANCLOSE", [](TEnterDlg& d, TScriptEngine*, TVarList*, TScriptVariant* r) {
             SetResultBool(r, d.CanClose());
         }},
        {"ENTERSETCANCLOSE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetCanClose(ArgBool(p, 0));
         }},
        {"ENTERGETISOK", [](TEnterDlg& d, TScriptEngine*, TVarList*, TScriptVariant* r) {
             SetResultBool(r, d.IsOk());
         }},
        {"ENTERSETISOK", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetIsOk(ArgBool(p, 0));
         }},
        {"ENTERGETLISTINDEX", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // The list index is a position within one list item, separate from the item's own
             // index given as ObjIndex.
             SetResultInt(r, d.GetListIndex(ArgInt(p, 0)));
         }},
        {"ENTERADDLABEL", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultInt(r, d.AddLabel(ArgStr(p, 0), ArgInt(p, 1), ArgStr(p, 2), ArgInt(p, 3), ArgStr(p, 4),
                                        ArgBool(p, 5)));
         }},
        {"ENTERSETLISTINDEX", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetListIndex(ArgInt(p, 0), ArgInt(p, 1));
         }},
        {"ENTERGETBOOLEANVALUE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultBool(r, d.GetBooleanValue(ArgInt(p, 0)));
         }},
        {"ENTERSETBOOLEANVALUE", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetBooleanValue(ArgInt(p, 0), ArgBool(p, 1));
         }},
        {"ENTERCREATEOBJ", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // ObjType is passed as a plain integer; its meaning belongs to the installed dialog.
             SetResultInt(r, d.CreateObj(ArgStr(p, 0), ArgInt(p, 1)));
         }},
        {"ENTERGETPROPLISTOBJ", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             SetResultStr(r, d.GetPropList(ArgInt(p, 0)));
         }},
        {"ENTERGETPROPOBJ", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant* r) {
             // Properties are addressed by name, and their values travel as text in both
             // directions.
             SetResultStr(r, d.GetProp(ArgInt(p, 0), ArgStr(p, 1)));
         }},
        {"ENTERSETPROPOBJ", [](TEnterDlg& d, TScriptEngine*, TVarList* p, TScriptVariant*) {
             d.SetProp(ArgInt(p, 0), ArgStr(p, 1), ArgStr(p, 2));
         }},
    };
    return table;
}

} // namespace

// Answers the previous dialog so that a caller can restore it; the slot owns neither pointer.
TEnterDlg* SetEnterDlg(TEnterDlg* dialog) {
    TEnterDlg* previous = InstalledDialog();
    InstalledDialog() = dialog;
    return previous;
}

TEnterDlg* EnterDlg() { return InstalledDialog(); }

void RegisterEnterDlgUnit(TScriptEngine* engine) {
    // Every declaration gets the same dispatcher and a null context; the branch is chosen later,
    // by name.
    for (const char* d : kDeclarations)
        engine->RegisterNativeFunction(DispatchEnterDlg, NativeDeclaration(d), nullptr);
}

quint16 DispatchEnterDlg(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, false, [&]() -> quint16 {
        const QString name = CalledName(proc);
        // QHash::value answers a null TBranch for a name missing from the table.
        const TBranch branch = Branches().value(name);
        // An unknown name returns 0 before the dialog is checked, so it does nothing even while no
        // dialog is installed.
        if (!branch)
            return 0;
        TEnterDlg* dialog = InstalledDialog();
        // With no dialog installed, the call ends the script with a run error naming the routine,
        // for example "ENTERDLG.ENTERSTART is not available yet".
        if (!dialog) {
            RecordRunError(engine, QStringLiteral("ENTERDLG.%1 is not available yet").arg(name), false);
            return kRunErrorCode;
        }
        // Exceptions thrown by the operation are left to GuardedCall.
        branch(*dialog, engine, params, result);
        return 0;
    });
}

} // namespace tamsel::host
