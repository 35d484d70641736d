/*
 * Registers the engine's SYSTEM libraries in a fixed order; noMath reaches only the standard
 * library registration.
 */
#include "script/engine/system_libraries.h"

#include "script/engine/engine.h"

namespace tamsel::engine {

void RegisterEngineSystemLibraries(TScriptEngine* engine, bool noMath) {
    engine->RegisterStdLibrary(noMath);
    RegisterStringListClass(engine);
    RegisterDateTimeLibrary(engine);
    RegisterTransformLibrary(engine);
    engine->RegisterErrorLibrary();
}

} // namespace tamsel::engine
