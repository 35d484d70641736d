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

} // namespace tamsel::host
