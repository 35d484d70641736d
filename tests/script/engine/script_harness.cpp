/*
 * Implements ScriptHarness. Its unit request handler answers SYSTEM with the engine's system
 * libraries and LOG with a native WriteLog. WriteLog appends each logged text plus a newline to
 * the harness output, which it finds through the engine's HostContext. run compiles, executes only
 * clean compiles, copies the error state, then resets the engine's runtime for the next script.
 */
#include "script_harness.h"

#include "script/engine/system_libraries.h"

namespace tamsel::engine::test {

namespace {

quint16 writeLog(TScriptEngine* engine, void*, TProcedure*, TVarList* params, TScriptVariant*) {
    // Needs HostContext to be this harness. The argument is followed through any var reference, so
    // a by-reference argument logs its target's text.
    auto* h = static_cast<ScriptHarness*>(engine->HostContext);
    h->output += GetVarString(FollowVarRef(GetVarListValue(params, 0))) + QLatin1Char('\n');
    return 0;
}

} // namespace

quint16 HarnessUnitRequest(void*, TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        RegisterEngineSystemLibraries(engine, false);
        return 0;
    }
    if (name == QLatin1String("LOG")) {
        engine->RegisterNativeFunction(writeLog, QStringLiteral("procedure WriteLog(logtext: string)"), nullptr);
        return 0;
    }
    // Any other unit name fails with erUnitNotFound.
    return erUnitNotFound;
}

ScriptHarness::ScriptHarness() : engine(this) {
    engine.OnUnitRequest = HarnessUnitRequest;
    engine.MaxNesting = 1000;
}

quint16 ScriptHarness::compile(const QString& text) { return engine.LoadSource(text); }

ScriptRun ScriptHarness::run(const QString& text) {
    output.clear();
    // A compile error skips execution, so the returned run carries that compile error.
    if (compile(text) == 0) engine.ExecuteMain();
    ScriptRun r;
    r.output = output;
    r.code = engine.LastErrorCode();
    r.position = engine.LastErrorPosition();
    r.message = ErrorCodeToText(r.code, engine.LastErrorParam());
    r.module = engine.LastErrorModule();
    // The reset comes only after the error state has been copied, because that state is read from
    // the engine.
    engine.ResetRuntime();
    return r;
}

// Each round searches from one past the last hit, starting at -1 so the first search begins at 0.
// For "abab" with "b" and n 1, the hits are 1 and then 3. A miss in the last round gives -1.
qint32 ScriptHarness::posOf(const QString& text, const QString& needle, int n) {
    qsizetype p = -1;
    for (int i = 0; i <= n; ++i) p = text.indexOf(needle, p + 1);
    return qint32(p);
}

} // namespace tamsel::engine::test
