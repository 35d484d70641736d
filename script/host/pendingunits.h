// The answer of a library routine whose module is not installed.
#pragma once

#include "script/engine/engine.h"

namespace tamsel::host {

// Answers the run-time error "<UNIT>.<FUNCTION> is not available yet" (the
// unit name in the procedure's user pointer).
quint16 DispatchNotAvailable(engine::TScriptEngine* engine, void* hostContext, engine::TProcedure* proc,
                             engine::TVarList* params, engine::TScriptVariant* result);

// Calls installed when there is one, else DispatchNotAvailable: the hook of a
// unit whose module installs its dispatcher later.
quint16 DispatchInstalledOrNotAvailable(engine::NativeDispatcher installed, engine::TScriptEngine* engine,
                                        void* hostContext, engine::TProcedure* proc, engine::TVarList* params,
                                        engine::TScriptVariant* result);

} // namespace tamsel::host
