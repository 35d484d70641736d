#include "script/host/lib_dialogs.h"

#include "data/messagebox.h"

namespace tamsel::host {

void RegisterDialogsConstants(TScriptEngine* engine) {
    DeclareIntConstants(engine, {{"msInformation", 0}, {"msWarning", 1}, {"msError", 2}, {"msConfirm", 3}});
    DeclareIntConstants(engine, {{"btYes", 0}, {"btNo", 1}, {"btOK", 2}, {"btCancel", 3}, {"btHelp", 4},
                                 {"btAbort", 5}, {"btRetry", 6}, {"btIgnore", 7}, {"btAll", 8}, {"btNoToAll", 9},
                                 {"btYesToAll", 10}, {"btNone", 11}});
    DeclareIntConstants(engine, {{"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4},
                                 {"mrIgnore", 5}, {"mrYes", 6}, {"mrNo", 7}, {"mrAll", 8}, {"mrNoToAll", 9},
                                 {"mrYesToAll", 10}});
    DeclareIntegerTypes(engine, {"TModalResult", "TMessageStyle", "TMessageButton"});
}

void RegisterDialogsUnit(TScriptEngine* engine) {
    RegisterDialogsConstants(engine);
    RegisterDeclarations(engine, data::DispatchDialogs,
                         {"procedure ShowError(ErrorString:string)", "function ShowYesNo(Text:string):TModalResult",
                          "procedure ShowOk(Text:string)"});
    // Bound to the program's message-box routine; the engine has no binding
    // of declarations to native routines yet, so a dispatcher forwards it.
    RegisterDeclarations(engine, DispatchMessageBox,
                         {"function MessageBox(Text:string;Style:TMessageStyle;Default:TMessageButton ;"
                          "Escape:TMessageButton ;Button1:TMessageButton ;Button2:TMessageButton ;"
                          "Button3:TMessageButton ):TModalResult;"});
}

quint16 DispatchMessageBox(TScriptEngine* engine, void*, TProcedure*, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, false, [&]() -> quint16 {
        SetResultInt(result, data::MessageBox(ArgStr(params, 0), ArgInt(params, 1), ArgInt(params, 2),
                                              ArgInt(params, 3), ArgInt(params, 4), ArgInt(params, 5),
                                              ArgInt(params, 6)));
        return 0;
    });
}

} // namespace tamsel::host
