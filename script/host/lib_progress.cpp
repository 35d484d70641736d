/*
 * Registers the PROGRESS routines and forwards each call to the progress window, which is created
 * whenever it is missing. Setters and actions change the window. The three getters put its
 * caption, maximum or position into the result. Each call does its work through EnsureProgressFm,
 * so no routine depends on the window made at registration still existing.
 */
#include "script/host/lib_progress.h"

#include "data/progresswindow.h"

namespace tamsel::host {

void RegisterProgressUnit(TScriptEngine* engine) {
    // Registration creates the window in advance if none exists yet.
    if (!data::ProgressFm())
        data::EnsureProgressFm();
    RegisterDeclarations(engine, DispatchProgress,
                         {"procedure ProgressShow(Text:string)", "procedure ProgressShowTime(Text:string)",
                          "procedure ProgressHide", "procedure ProgressSetCaption(Caption:string)",
                          "function ProgressGetCaption:string", "procedure ProgressSetMax(MaxVal:integer)",
                          "function ProgressGetMax:integer)", "function ProgressGetPosition:integer)",
                          "procedure ProgressStep(StepBy:integer)"});
}

quint16 DispatchProgress(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, false, [&]() -> quint16 {
        const QString n = CalledName(proc);
        // A script unit compiled in an earlier run may call after the host
        // freed the window: it is made again rather than left missing.
        data::TProgressFm* fm = data::EnsureProgressFm();
        // Names are matched exactly, so PROGRESSSHOWTIME is never taken for PROGRESSSHOW even
        // though one begins with the other.
        if (n == QLatin1String("PROGRESSSHOW"))
            fm->ShowProgress(ArgStr(params, 0));
        else if (n == QLatin1String("PROGRESSSHOWTIME"))
            fm->ShowProgressTime(ArgStr(params, 0));
        else if (n == QLatin1String("PROGRESSHIDE"))
            fm->HideProgress();
        else if (n == QLatin1String("PROGRESSSETCAPTION"))
            fm->SetCaption(ArgStr(params, 0));
        else if (n == QLatin1String("PROGRESSGETCAPTION"))
            SetResultStr(result, fm->Caption());
        else if (n == QLatin1String("PROGRESSSETMAX"))
            fm->SetMax(ArgInt(params, 0));
        else if (n == QLatin1String("PROGRESSGETMAX"))
            SetResultInt(result, fm->Max());
        else if (n == QLatin1String("PROGRESSGETPOSITION"))
            SetResultInt(result, fm->Position());
        else if (n == QLatin1String("PROGRESSSTEP"))
            fm->Step(ArgInt(params, 0));
        // A name that matches no branch returns 0 and leaves the window unchanged.
        return 0;
    });
}

} // namespace tamsel::host
