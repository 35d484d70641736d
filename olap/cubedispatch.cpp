/*
 * Serves the CUBE script unit inside GuardedCall. Each call is matched by its called name to a
 * TCubeDm method, its arguments are read by position, and the result is set as a bool or an int.
 * CUBETITLEADD and CUBETITLECLEAR set no result.
 */
#include "olap/cubedispatch.h"

#include "data/registry.h"
#include "olap/cubedm.h"

namespace tamsel::olap {

quint16 DispatchCube(host::TScriptEngine* engine, void*, host::TProcedure* proc, host::TVarList* params,
                     host::TScriptVariant* result) {
    return host::GuardedCall(engine, false, [&]() -> quint16 {
        const QString n = host::CalledName(proc);
        TCubeDm* dm = TCubeDm::Instance();
        // Before the module exists or after it is gone, every CUBE call ends with this error
        // instead of being ignored.
        if (!dm)
            throw data::EDataError(QStringLiteral("CUBE.%1 is not available yet").arg(n));
        if (n == QLatin1String("CUBEDESIGN"))
            host::SetResultBool(result, dm->DesignCube(host::ArgInt(params, 0)));
        else if (n == QLatin1String("CUBEFIND"))
            host::SetResultInt(result, dm->FindCubeId(host::ArgStr(params, 0)));
        else if (n == QLatin1String("CUBEPREVIEW"))
            host::SetResultBool(result, dm->PreviewCube(host::ArgInt(params, 0), host::ArgBool(params, 1)));
        else if (n == QLatin1String("CUBETITLEADD"))
            dm->AddTitleLine(host::ArgStr(params, 0));
        else if (n == QLatin1String("CUBETITLECLEAR"))
            dm->ClearTitleLines();
        return 0;
    });
}

} // namespace tamsel::olap
