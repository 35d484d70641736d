/*
 * Registers the DIALOGS script unit. It declares integer constants for message styles, buttons and
 * modal results, and the types that carry them. It adds three routines served by DispatchDialogs,
 * and MessageBox, which the engine binds directly to NativeMessageBox through its declaration
 * text. The dispatcher matches the upper-cased procedure name and reads its one text argument.
 * MessageBox's seven declared parameters reach NativeMessageBox in the same order.
 */
#include "script/host/lib_dialogs.h"

#include "data/messagebox.h"
#include "script/engine/native_binding.h"
#include "script/host/nativeroutines.h"

namespace tamsel::host {

namespace {

// The program's message box in the shape its declaration lays out: the text
// as a UTF-8 pointer (nil for an empty text), then six integers. Nothing may
// unwind through the native call, so a failure answers mrNone.
qint32 NativeMessageBox(const char* text, qint32 style, qint32 defaultButton, qint32 escape, qint32 button1,
                        qint32 button2, qint32 button3) noexcept {
    // The function is called natively and is noexcept, so every exception is caught here; 0 is the
    // value of mrNone.
    try {
        return data::MessageBox(text ? QString::fromUtf8(text) : QString(), style, defaultButton, escape, button1,
                                button2, button3);
    } catch (...) {
        return 0;
    }
}

constexpr const char* kMessageBoxDeclaration =
    "function MessageBox(Text:string;Style:TMessageStyle;Default:TMessageButton ;"
    "Escape:TMessageButton ;Button1:TMessageButton ;Button2:TMessageButton ;"
    "Button3:TMessageButton ):TModalResult;";

} // namespace

quint16 DispatchDialogs(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    try {
        const QString name = proc ? proc->name.toUpper() : QString();
        // Only a branch that needs the text reads it, after following a by-reference argument to
        // its value.
        auto text = [&] { return GetVarString(FollowVarRef(GetVarListValue(params, 0))); };
        if (name == QLatin1String("SHOWERROR")) {
            data::ShowError(text());
        } else if (name == QLatin1String("SHOWYESNO")) {
            const int answer = data::AskYesNo(text());
            // With a null result pointer the answer is shown to the user but not stored.
            if (result)
                SetVarInteger(result, answer);
        } else if (name == QLatin1String("SHOWOK")) {
            data::ShowInfo(text());
        }
        return 0;
    } catch (const std::exception& e) {
        engine->SetRunErrorText(engine, 0x8009, QString::fromUtf8(e.what()));
    } catch (...) {
        engine->SetRunErrorText(engine, 0x8009, QStringLiteral("unknown error"));
    }
    // Reached only after an exception, once the same code has been recorded as the run error with
    // the exception's message.
    return 0x8009;
}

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
    // The constants and types are registered first because these declarations and MessageBox's
    // name TModalResult, TMessageStyle and TMessageButton.
    RegisterDeclarations(engine, DispatchDialogs,
                         {"procedure ShowError(ErrorString:string)", "function ShowYesNo(Text:string):TModalResult",
                          "procedure ShowOk(Text:string)"});
    // MessageBox is the program's routine itself, bound by its declaration.
    if (!engine::NativeRoutineBinder())
        InstallNativeRoutineBinder();
    engine->RegisterNativeRoutine(QLatin1String(kMessageBoxDeclaration),
                                  reinterpret_cast<void*>(&NativeMessageBox));
}

} // namespace tamsel::host
