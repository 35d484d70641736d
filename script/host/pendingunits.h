// Units registered by name whose libraries come later: CUBE.
#pragma once

#include "script/engine/engine.h"

#include <QString>

namespace tamsel::host {

bool IsPendingUnit(const QString& unitName);
// Registers the unit's types, constants and declarations; false when the
// name is not one of these units or a declaration was refused.
bool RegisterPendingUnit(engine::TScriptEngine* engine, const QString& unitName);

// Answers "<UNIT>.<FUNCTION> is not available yet" (unit name in the user pointer).
quint16 DispatchNotAvailable(engine::TScriptEngine* engine, void* hostContext, engine::TProcedure* proc,
                             engine::TVarList* params, engine::TScriptVariant* result);

} // namespace tamsel::host
