// DispatchPrintForms: the print-form routines of the REPORTS script unit,
// served by the print-form bridge module (installed into the script host by
// the module).
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::reports {

quint16 DispatchPrintForms(host::TScriptEngine* engine, void* hostContext, host::TProcedure* proc,
                           host::TVarList* params, host::TScriptVariant* result);

} // namespace tamsel::reports
