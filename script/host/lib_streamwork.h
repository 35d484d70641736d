// The STREAMWORK script library: named memory streams that move blob data
// between fields and parameters of SQL objects.
#pragma once

#include "script/engine/values.h"

#include <QStringList>

namespace tamsel::engine {
class TScriptEngine;
}

namespace tamsel::host {

// The native dispatcher of every STREAMWORK function.
quint16 DispatchStreamWork(engine::TScriptEngine* engine, void* hostContext, engine::TProcedure* proc,
                           engine::TVarList* params, engine::TScriptVariant* result);

// The declaration texts, in registration order.
const QStringList& StreamWorkDeclarations();

// Declares the library's functions into an engine (unit STREAMWORK).
void RegisterStreamWorkLibrary(engine::TScriptEngine* engine);

} // namespace tamsel::host
