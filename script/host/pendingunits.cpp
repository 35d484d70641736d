// Units whose libraries are not built yet: their declarations, types and
// constants are registered so that scripts naming them compile, and every
// call answers the run-time error "<UNIT>.<FUNCTION> is not available yet".
#include "script/host/pendingunits.h"

#include "script/host/libsupport.h"

#include <iterator>

namespace tamsel::host {

using namespace tamsel::engine;

namespace {

constexpr const char* kCubeDeclarations[] = {
    "function CubeDesign(CubeId:integer):boolean",
    "function CubeFind(CubeName:string):integer",
    "function CubePreview(CubeId:integer;isModal:boolean):boolean",
    "procedure CubeTitleAdd(Value:string)",
    "procedure CubeTitleClear",
};
struct TPendingUnit {
    const char* name;
    const char* const* declarations;
    int count;
};

template <size_t N> constexpr TPendingUnit Unit(const char* name, const char* const (&d)[N]) {
    return {name, d, int(N)};
}

const TPendingUnit kPendingUnits[] = {
    Unit("CUBE", kCubeDeclarations),
};

} // namespace

quint16 DispatchNotAvailable(TScriptEngine* engine, void*, TProcedure* proc, TVarList*, TScriptVariant*) {
    const QString unit = proc && proc->user ? QString::fromLatin1(static_cast<const char*>(proc->user)) : QString();
    const QString message =
        QStringLiteral("%1.%2 is not available yet").arg(unit, proc ? proc->name.toUpper() : QString());
    engine->SetRunErrorText(engine, kRunErrorCode, message);
    return kRunErrorCode;
}

bool IsPendingUnit(const QString& unitName) {
    for (const TPendingUnit& u : kPendingUnits)
        if (unitName == QLatin1String(u.name))
            return true;
    return false;
}

bool RegisterPendingUnit(TScriptEngine* engine, const QString& unitName) {
    bool known = false, all = true;
    for (const TPendingUnit& u : kPendingUnits) {
        if (unitName != QLatin1String(u.name))
            continue;
        known = true;
        for (int i = 0; i < u.count; ++i)
            if (!engine->RegisterNativeFunction(DispatchNotAvailable, NativeDeclaration(u.declarations[i]),
                                                const_cast<char*>(u.name)))
                all = false;
    }
    return known && all;
}

} // namespace tamsel::host
