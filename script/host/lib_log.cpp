/*
 * Registers the LOG routines with one dispatcher, which picks the action by comparing the called
 * name with upper-case names. Text goes to WriteLog or to the trace target. Window calls go to the
 * message log only when one exists, and are otherwise skipped without an error.
 */
#include "script/host/lib_log.h"

#include "data/messagewindow.h"
#include "script/host/hoststate.h"

namespace tamsel::host {

void RegisterLogUnit(TScriptEngine* engine) {
    RegisterDeclarations(engine, DispatchLog,
                         {"procedure WriteLog(logtext:string)", "procedure WriteLogTrace(logtext:string)",
                          "procedure SetWriteLogTrace(pOn:boolean)", "procedure ClearLog", "procedure ClearLogFile",
                          "procedure ShowLog", "procedure HideLog", "procedure LOGSIZESCREEN(Scale:integer)",
                          "procedure LOGSIZE(Width:integer;Height:integer)"});
}

// The result parameter is unnamed because every routine of this unit is a procedure.
quint16 DispatchLog(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant*) {
    return GuardedCall(engine, false, [&]() -> quint16 {
        const QString n = CalledName(proc);
        data::TMessageLog* log = data::MessageLog();
        if (n == QLatin1String("WRITELOG")) {
            WriteLog(ArgStr(params, 0));
        } else if (n == QLatin1String("WRITELOGTRACE")) {
            // WriteLogTrace does nothing while no trace target is set.
            if (WriteLogTraceTarget)
                WriteLogTraceTarget(ArgStr(params, 0));
        } else if (n == QLatin1String("SETWRITELOGTRACE")) {
            // Tracing can be switched only while TracedRun is zero; otherwise the call is ignored.
            // The boolean argument is stored as 1 or 0.
            if (TracedRun == 0)
                SetWriteLogTrace(ArgBool(params, 0) ? 1 : 0);
        } else if (n == QLatin1String("CLEARLOG")) {
            ClearLog();
        } else if (n == QLatin1String("SHOWLOG")) {
            if (log)
                log->ShowLocked();
        } else if (n == QLatin1String("HIDELOG")) {
            if (log)
                log->HideLog();
        } else if (n == QLatin1String("LOGSIZESCREEN")) {
            const int scale = ArgInt(params, 0);
            // The scale is checked even when there is no message window to resize.
            data::CheckScreenScale(scale);
            if (log)
                log->SizeToScreen(scale);
        } else if (n == QLatin1String("LOGSIZE")) {
            if (log)
                log->SetSizeCentered(ArgInt(params, 0), ArgInt(params, 1));
        }
        // A name that matches no branch also ends here and returns 0 with no effect.
        return 0;
    });
}

} // namespace tamsel::host
