// The SQL unit: statements run directly on a connection, and transactions.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

void RegisterSqlUnit(TScriptEngine* engine);
quint16 DispatchSqlExec(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                        TScriptVariant* result);

} // namespace tamsel::host
