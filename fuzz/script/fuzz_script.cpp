// libFuzzer entry: the input, read as UTF-8, is compiled on a fresh engine
// with the standard routines and a LOG unit that discards its text; a text
// that compiles runs with a line hook that asks to stop after 2000 checks,
// and within a memory budget of 8 MB: far below the fuzzer's memory limit,
// and small enough that a script that fills it (the memory-* seeds) reaches
// the refusal in well under a second even under the sanitizers.
#include "script/engine/engine.h"
#include "script/engine/system_libraries.h"

#include <QString>

using namespace tamsel::engine;

namespace {

int g_lines = 0;

quint16 stopAfterBudget(void*, TScriptEngine*, qint32) { return ++g_lines > 2000 ? quint16(erStop) : 0; }

quint16 discard(TScriptEngine*, void*, TProcedure*, TVarList*, TScriptVariant*) { return 0; }

quint16 units(void*, TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        RegisterEngineSystemLibraries(engine, false);
        return 0;
    }
    if (name == QLatin1String("LOG")) {
        engine->RegisterNativeFunction(discard, QStringLiteral("procedure WriteLog(logtext: string)"), nullptr);
        return 0;
    }
    return erUnitNotFound;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TScriptEngine engine;
    engine.OnUnitRequest = units;
    engine.MaxNesting = 200;
    engine.MaxArrayLength = 10000;
    engine.MaxMemory = qint64(8) << 20;
    if (engine.LoadSource(text) == 0) {
        g_lines = 0;
        engine.OnLine = stopAfterBudget;
        engine.ExecuteMain();
        engine.ResetRuntime();
    }
    return 0;
}
