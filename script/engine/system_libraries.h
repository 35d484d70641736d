// The engine's share of unit SYSTEM, registered in its fixed order: the
// standard routines, the TScriptStringList class, the date and time
// functions with TDateTime, the transformation functions, and last the
// error functions. A host registers its own SYSTEM routines after these, so
// where names meet, the engine's routines are the ones scripts reach.
#pragma once

#include "script/engine/datetime_library.h"
#include "script/engine/stringlist_class.h"
#include "script/engine/transform_library.h"

namespace tamsel::engine {

void RegisterEngineSystemLibraries(TScriptEngine* engine, bool noMath);

} // namespace tamsel::engine
