// The DBLOG unit: a row per run in MX_LOG (DBLogStart) completed with the end
// time and the message window's text (DBLogStop).
//
// The rows are written on a second connection to the database of connection
// 0, opened for each write and closed after it, so a transaction the script
// has open on connection 0 is neither committed nor rolled back by the log,
// and the log row stays even when the script rolls its work back. Every
// value is bound as a parameter.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

void RegisterDBLogUnit(TScriptEngine* engine);
quint16 DispatchDBLog(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                      TScriptVariant* result);

void DBLogStart(const QString& description);
void DBLogStop();

} // namespace tamsel::host
