// The DIALOGS unit: the message-box constants and types, ShowError,
// ShowYesNo and ShowOk, and MessageBox.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

// Styles, buttons and modal results, then the types TModalResult,
// TMessageStyle and TMessageButton.
void RegisterDialogsConstants(TScriptEngine* engine);
void RegisterDialogsUnit(TScriptEngine* engine);
// MessageBox(Text, Style, Default, Escape, Button1, Button2, Button3).
quint16 DispatchMessageBox(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                           TScriptVariant* result);

} // namespace tamsel::host
