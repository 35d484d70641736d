#include "script/host/pendingunits.h"

#include "script/host/libsupport.h"

namespace tamsel::host {

using namespace tamsel::engine;

quint16 DispatchNotAvailable(TScriptEngine* engine, void*, TProcedure* proc, TVarList*, TScriptVariant*) {
    const QString unit = proc && proc->user ? QString::fromLatin1(static_cast<const char*>(proc->user)) : QString();
    const QString message =
        QStringLiteral("%1.%2 is not available yet").arg(unit, proc ? proc->name.toUpper() : QString());
    engine->SetRunErrorText(engine, kRunErrorCode, message);
    return kRunErrorCode;
}

} // namespace tamsel::host
