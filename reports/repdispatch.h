// DispatchReports: the report routines of the REPORTS script unit, served
// by the report data module (installed into the script host by the module).
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::reports {

quint16 DispatchReports(host::TScriptEngine* engine, void* hostContext, host::TProcedure* proc,
                        host::TVarList* params, host::TScriptVariant* result);

// The value RepSetVarStr stores: the text in quotes, inner quotes doubled,
// so that the report reads it back as that very text.
QString QuotedVariableText(const QString& text);
// What RepGetVarStr answers for a variable's value.
QString VariableText(const QVariant& value);

} // namespace tamsel::reports
