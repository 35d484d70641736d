// HostUnitRequestHandler: supplies the units a script names. The built-in
// unit names register their types, constants and native functions into the
// requesting engine; any other name is a stored script compiled as a unit in
// an engine of its own and attached to the requesting engine.
#pragma once

#include "script/engine/engine.h"

#include <QString>

namespace tamsel::host {

// 0 registered or attached; 0x8000 no such unit, a unit that failed to
// compile (its error copied into engine) or a unit already being compiled
// further up the chain (units that use each other); 0x8009 attach refused.
quint16 HostUnitRequestHandler(void* hostContext, engine::TScriptEngine* engine, const QString& unitName);

// Script-unit engines alive now (compiled units not yet freed).
int LiveScriptUnitEngines();

} // namespace tamsel::host
