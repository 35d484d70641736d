/*
 * Registers the CUBE procedures with a single forwarding dispatcher. On every call, that
 * dispatcher hands the call to the dispatcher currently installed by SetCubeDispatcher, through
 * DispatchInstalledOrNotAvailable.
 */
#include "script/host/lib_cube.h"

#include "script/host/pendingunits.h"

namespace tamsel::host {

namespace {

NativeDispatcher& installedCube() {
    // The slot is null until SetCubeDispatcher installs a dispatcher.
    static NativeDispatcher dispatcher = nullptr;
    return dispatcher;
}

quint16 DispatchCubeHook(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                         TScriptVariant* result) {
    // The slot is read at each call, so a dispatcher installed after registration also serves
    // engines that were registered earlier.
    return DispatchInstalledOrNotAvailable(installedCube(), engine, hostContext, proc, params, result);
}

} // namespace

NativeDispatcher SetCubeDispatcher(NativeDispatcher dispatcher) {
    NativeDispatcher previous = installedCube();
    installedCube() = dispatcher;
    // Returning the previous dispatcher lets the caller put it back later.
    return previous;
}

void RegisterCubeUnit(TScriptEngine* engine) {
    // Static, so the name handed to every engine stays valid for the program's lifetime.
    static char unitName[] = "CUBE";
    for (const char* declaration :
         {"function CubeDesign(CubeId:integer):boolean", "function CubeFind(CubeName:string):integer",
          "function CubePreview(CubeId:integer;isModal:boolean):boolean", "procedure CubeTitleAdd(Value:string)",
          "procedure CubeTitleClear"})
        engine->RegisterNativeFunction(DispatchCubeHook, NativeDeclaration(declaration), unitName);
}

} // namespace tamsel::host
