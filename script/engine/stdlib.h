// Native dispatchers of the built-in library: the TObject methods, the error
// functions and the standard routines.
#pragma once

#include "script/engine/values.h"

namespace tamsel::engine {

quint16 TObjectDispatcher(TScriptEngine* engine, void* host, TProcedure* proc, TVarList* params,
                          TScriptVariant* result);
quint16 ErrorLibraryDispatcher(TScriptEngine* engine, void* host, TProcedure* proc, TVarList* params,
                               TScriptVariant* result);
quint16 StdLibraryDispatcher(TScriptEngine* engine, void* host, TProcedure* proc, TVarList* params,
                             TScriptVariant* result);

} // namespace tamsel::engine
