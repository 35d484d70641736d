// The COMMONFORM unit: script procedures that open windows of the workbench
// (the SQL runner, the administration trees, the report and cube trees).
//
// The script host lies below the workbench and cannot create its windows,
// so each procedure runs a handler that the workbench installs at start-up
// under the procedure's name. A procedure whose handler is not installed
// (its window is not part of the program yet) ends the script with the
// run-time error "COMMONFORM.<NAME> is not available yet"; a handler that
// raises ends it with the exception's message (error 0x8009).
#pragma once

#include "script/host/libsupport.h"

#include <QString>
#include <functional>

namespace tamsel::host {

using TCommonFormHandler = std::function<void()>;

// Installs the handler of one procedure, named as declared (case ignored);
// an empty handler uninstalls it.
void SetCommonFormHandler(const QString& procedureName, TCommonFormHandler handler);
bool HasCommonFormHandler(const QString& procedureName);

void RegisterCommonFormUnit(TScriptEngine* engine);
quint16 DispatchCommonForm(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                           TScriptVariant* result);

} // namespace tamsel::host
