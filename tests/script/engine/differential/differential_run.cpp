/*
 * Runs a script once per call with the engine's execution caches set as asked, and records what
 * the run leaves: WriteLog lines, line-hook positions, the error state, decoded body runs and
 * value records made. One TTraceContext per run is handed to the engine and read back by both
 * WriteLog and the line hook, so both write into the same trace and share the hookDue flag.
 * CompareRuns checks the error state first, then output, then hook positions, and RunBothWays,
 * StopsBothWays and RunWorkTwice are built from RunTraced and CompareRuns.
 */
#include "differential_run.h"

#include "script/engine/engine.h"
#include "script/engine/system_libraries.h"

#include <QFile>

namespace tamsel::engine::test {

namespace {

struct TTraceContext {
    TRunTrace* trace;
    int budget;
    // Starts raised, so with hookWhenRaised the first line check reaches the hook; WriteLog raises
    // it again and traceLine lowers it.
    std::atomic<quint8> hookDue{1};
};

quint16 traceWriteLog(TScriptEngine* engine, void*, TProcedure*, TVarList* params, TScriptVariant*) {
    auto* c = static_cast<TTraceContext*>(engine->HostContext);
    // Only the first parameter is read, and each call ends its text with a newline, so logging "a"
    // then "b" gives "a\nb\n".
    c->trace->output += GetVarString(FollowVarRef(GetVarListValue(params, 0))) + QLatin1Char('\n');
    c->hookDue = 1;
    return 0;
}

quint16 traceUnits(void*, TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        RegisterEngineSystemLibraries(engine, false);
        return 0;
    }
    if (name == QLatin1String("LOG")) {
        engine->RegisterNativeFunction(traceWriteLog, QStringLiteral("procedure WriteLog(logtext: string)"), nullptr);
        return 0;
    }
    // Any unit other than these two fails loading with erUnitNotFound.
    return erUnitNotFound;
}

quint16 traceLine(void* context, TScriptEngine*, qint32 position) {
    auto* c = static_cast<TTraceContext*>(context);
    // Exactly budget positions are recorded before the next call returns erStop; with a budget of
    // 0 the first line check ends the run.
    if (c->trace->lines.size() >= c->budget) return erStop;
    c->hookDue = 0;
    c->trace->lines.append(position);
    return 0;
}

} // namespace

TRunTrace RunTraced(const QString& text, bool caches, const TDifferentialOptions& options) {
    TRunTrace trace;
    TTraceContext context{&trace, options.lineBudget};
    TScriptEngine engine(&context);
    engine.ExecutionCaches = caches;
    engine.OnUnitRequest = traceUnits;
    engine.MaxNesting = options.maxNesting;
    engine.MaxArrayLength = 10000;
    engine.MaxMemory = options.maxMemory;
    if (options.hookWhenRaised) engine.LineHookDue = &context.hookDue;
    trace.compiled = engine.LoadSource(text) == 0;
    if (trace.compiled) {
        if (options.lineHook) engine.OnLine = traceLine;
        // ValuesMade is a running count, so the difference taken around ExecuteMain leaves out
        // values made while loading.
        const quint64 made = ValuesMade();
        engine.ExecuteMain();
        trace.valuesMade = ValuesMade() - made;
    }
    // Read even when loading failed, so a compile error still shows in the compared state.
    trace.decodedRuns = engine.DecodedBodyRuns();
    trace.code = engine.LastErrorCode();
    trace.position = engine.LastErrorPosition();
    trace.param = engine.LastErrorParam();
    trace.module = engine.LastErrorModule();
    engine.ResetRuntime();
    return trace;
}

QString CompareRuns(const TRunTrace& off, const TRunTrace& on) {
    auto state = [](const TRunTrace& t) {
        return QStringLiteral("code %1 at %2, param '%3', module %4").arg(t.code).arg(t.position).arg(t.param, t.module);
    };
    if (state(off) != state(on))
        return QStringLiteral("error state differs: caches off %1; on %2").arg(state(off), state(on));
    if (off.output != on.output)
        return QStringLiteral("output differs:\n--- caches off ---\n%1--- caches on ---\n%2").arg(off.output, on.output);
    if (off.lines != on.lines) {
        // i stops at the first differing call or at the shorter length, and a missing position
        // prints as -1: off [3,5,7] and on [3,5] report call 2, off 7, on -1.
        qsizetype i = 0;
        while (i < off.lines.size() && i < on.lines.size() && off.lines[i] == on.lines[i]) ++i;
        return QStringLiteral("line hooks differ at call %1 (off %2 calls, on %3): off %4, on %5")
            .arg(i)
            .arg(off.lines.size())
            .arg(on.lines.size())
            .arg(i < off.lines.size() ? off.lines[i] : -1)
            .arg(i < on.lines.size() ? on.lines[i] : -1);
    }
    return QString();
}

QString RunBothWays(const QString& text, const TDifferentialOptions& options) {
    const TRunTrace off = RunTraced(text, false, options);
    const TRunTrace on = RunTraced(text, true, options);
    return CompareRuns(off, on);
}

QString StopsBothWays(const QString& text, int samples) {
    TDifferentialOptions options;
    options.lineBudget = 1000000;
    const qsizetype lines = RunTraced(text, false, options).lines.size();
    // The step is 1 + lines / samples: 600 checks and 120 samples give budgets 0, 6, … 600.
    for (qsizetype budget = 0; budget <= lines; budget += 1 + lines / samples) {
        options.lineBudget = int(budget);
        const QString diff = RunBothWays(text, options);
        if (!diff.isEmpty()) return QStringLiteral("budget %1: %2").arg(budget).arg(diff);
    }
    return QString();
}

TWorkRuns RunWorkTwice(QString (*text)(int n), int n) {
    TDifferentialOptions options;
    options.lineBudget = 1000000;
    TWorkRuns runs;
    runs.few = RunTraced(text(n), true, options);
    runs.many = RunTraced(text(2 * n), true, options);
    // The 2n text runs a third time without caches, only to compare against the cached run.
    runs.walker = CompareRuns(RunTraced(text(2 * n), false, options), runs.many);
    return runs;
}

QString GoldenScriptText(const QString& fileName) {
    // An unset variable or a missing file yields an empty string, which the tests assert against.
    QFile file(qEnvironmentVariable("TAMSEL_SOURCE_DIR") + QStringLiteral("/tests/scripts/") + fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace tamsel::engine::test
