// Linked into the test programs that run scripts: with
// TAMSEL_EXECUTION_CACHES=off in the environment, every interpreter they
// make reads its statements from the tokens each time, without the
// execution caches. CTest runs each such program once more so
// (NAME_nocache), since the caches must change nothing a test can see.
#include "script/engine/engine.h"

namespace {

const bool g_cachesFromEnvironment = [] {
    if (qgetenv("TAMSEL_EXECUTION_CACHES") == "off") tamsel::engine::TScriptEngine::DefaultExecutionCaches = false;
    return true;
}();

} // namespace
