// The date and time functions of unit SYSTEM and their type TDateTime (an
// alias of DOUBLE: days since 30 December 1899, the fraction the time of
// day). Texts follow the process-wide short date format of rtl_datetime.h.
#pragma once

#include "script/engine/values.h"

namespace tamsel::engine {

// Declares TDateTime, then the sixteen routines, in their fixed order.
void RegisterDateTimeLibrary(TScriptEngine* engine);
quint16 DateTimeDispatcher(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                           TScriptVariant* result);

} // namespace tamsel::engine
