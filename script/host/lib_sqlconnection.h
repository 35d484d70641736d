// The SQLCONNECTION script library: connections created, opened, closed and
// freed from scripts by integer handle.
#pragma once

#include "script/engine/values.h"

#include <QStringList>

namespace tamsel::engine {
class TScriptEngine;
}

namespace tamsel::host {

// The native dispatcher of every SQLCONNECTION function.
quint16 DispatchSQLConnection(engine::TScriptEngine* engine, void* hostContext, engine::TProcedure* proc,
                              engine::TVarList* params, engine::TScriptVariant* result);

// The declaration texts, in registration order.
const QStringList& SqlConnectionDeclarations();

// Declares the library's functions into an engine (unit SQLCONNECTION).
void RegisterSqlConnectionLibrary(engine::TScriptEngine* engine);

} // namespace tamsel::host
