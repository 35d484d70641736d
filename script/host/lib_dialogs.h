// The DIALOGS unit: the message-box constants and types, ShowError,
// ShowYesNo and ShowOk, and MessageBox bound by declaration to the
// program's message-box routine.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

// Styles, buttons and modal results, then the types TModalResult,
// TMessageStyle and TMessageButton.
void RegisterDialogsConstants(TScriptEngine* engine);
void RegisterDialogsUnit(TScriptEngine* engine);

// The native dispatcher of the script library DIALOGS: SHOWERROR and SHOWOK
// show their text argument, SHOWYESNO stores AskYesNo's answer (6 or 7) in
// the result; other names do nothing. Always 0, unless an exception becomes
// the run-time error 0x8009 with its message.
quint16 DispatchDialogs(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                        TScriptVariant* result);

} // namespace tamsel::host
