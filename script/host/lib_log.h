// The LOG unit: the message window as the script's output.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

void RegisterLogUnit(TScriptEngine* engine);
quint16 DispatchLog(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                    TScriptVariant* result);

} // namespace tamsel::host
