// The transformation functions of unit SYSTEM: the raw bytes of a number as
// a text (one character per byte) and back (rtl_transform.h).
#pragma once

#include "script/engine/values.h"

namespace tamsel::engine {

void RegisterTransformLibrary(TScriptEngine* engine);
quint16 TransformDispatcher(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                            TScriptVariant* result);

} // namespace tamsel::engine
