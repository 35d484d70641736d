/*
 * Provides the fallback dispatcher for library routines whose module is not installed: it sets a
 * 0x8009 run-time error naming the unit and the routine. The forwarding helper falls back to it
 * whenever no installed dispatcher is given.
 */
#include "script/host/pendingunits.h"

#include "script/host/libsupport.h"

namespace tamsel::host {

using namespace tamsel::engine;

quint16 DispatchNotAvailable(TScriptEngine* engine, void*, TProcedure* proc, TVarList*, TScriptVariant*) {
    // With user pointing at "FILES" and a routine named Copy, the message is "FILES.COPY is not
    // available yet"; a null user leaves the unit part empty.
    const QString unit = proc && proc->user ? QString::fromLatin1(static_cast<const char*>(proc->user)) : QString();
    const QString message =
        QStringLiteral("%1.%2 is not available yet").arg(unit, proc ? proc->name.toUpper() : QString());
    engine->SetRunErrorText(engine, kRunErrorCode, message);
    return kRunErrorCode;
}

quint16 DispatchInstalledOrNotAvailable(NativeDispatcher installed, TScriptEngine* engine, void* hostContext,
                                        TProcedure* proc, TVarList* params, TScriptVariant* result) {
    if (installed)
        return installed(engine, hostContext, proc, params, result);
    return DispatchNotAvailable(engine, hostContext, proc, params, result);
}

} // namespace tamsel::host
