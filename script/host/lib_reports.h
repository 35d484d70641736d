// The REPORTS unit. Its report routines (previews, printing, templates,
// report variables, the SQL objects' report datasets, drill-down) belong to
// the report data module, and its print-form routines to the print-form
// bridge module, which the script host cannot reach: each module installs
// its dispatcher here when it is created. Until then a call answers
// "REPORTS.<ROUTINE> is not available yet".
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

// Registers the fourteen report routines and the print-form routines.
void RegisterReportsUnit(TScriptEngine* engine);

// Installs the dispatcher of the report routines and returns the previous
// one; nullptr uninstalls.
NativeDispatcher SetReportsDispatcher(NativeDispatcher dispatcher);
// The same for the dispatcher of the print-form routines.
NativeDispatcher SetPrintFormsDispatcher(NativeDispatcher dispatcher);

} // namespace tamsel::host
