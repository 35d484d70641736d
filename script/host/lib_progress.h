// The PROGRESS unit: the progress window driven from scripts.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

// Creates the progress window when there is none (the host frees it after
// every run), then registers the functions.
void RegisterProgressUnit(TScriptEngine* engine);
quint16 DispatchProgress(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                         TScriptVariant* result);

} // namespace tamsel::host
