/*
 * Connects the PLUGIN routines to whichever TPluginLibrary is currently installed. The installed
 * pointer lives in one function-local static, read by PluginLibrary and replaced by
 * SetPluginLibrary. Each call fetches the library first. Without one, the call goes to
 * DispatchNotAvailable. Otherwise the called name selects one library method, and functions store
 * its answer in the result variant.
 */
#include "script/host/lib_plugin.h"

#include "script/host/pendingunits.h"

namespace tamsel::host {

namespace {

constexpr const char* kPluginDeclarations[] = {
    "procedure PlugLoadPack(PackName:string)",
    "procedure PlugUnLoadPack(PackIndex:integer)",
    "procedure PlugUnLoadPackByName(PackName:string)",
    "function PlugFindPack(PackName:string):integer",
    "function PlugClassExists(ClassName:string):boolean",
    "function PlugObjCreate(NameOb:string;ClassName:string):integer",
    "function PlugObjFree(Index:integer):boolean",
    "function PlugObjFind(NameOb:string):integer",
    "function PlugObjRunMethod(index:integer;MethodName:string):boolean",
    "function PlugObjGetProp(index:integer;PropName:string):string",
    "procedure PlugObjSetProp(index:integer;PropName:string;Value:string)",
};

// Returns a reference so that the getter and the setter share the same pointer; nullptr means no
// library is installed.
TPluginLibrary*& Installed() {
    static TPluginLibrary* library = nullptr;
    return library;
}

// One unit name shared by every routine registered below.
char kUnitName[] = "PLUGIN";

} // namespace

TPluginLibrary* PluginLibrary() { return Installed(); }

// Only stores the pointer and never deletes either library; the previous one is returned so that a
// caller can restore it.
TPluginLibrary* SetPluginLibrary(TPluginLibrary* library) {
    TPluginLibrary* previous = Installed();
    Installed() = library;
    return previous;
}

// Each declaration is registered separately, all with the same dispatcher and unit name.
void RegisterPluginUnit(TScriptEngine* engine) {
    for (const char* d : kPluginDeclarations)
        engine->RegisterNativeFunction(DispatchPlugin, NativeDeclaration(d), kUnitName);
}

quint16 DispatchPlugin(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                       TScriptVariant* result) {
    // The library is looked up on every call, so routines compiled before the module installs
    // itself start working once it does, and stop again when it is removed.
    TPluginLibrary* lib = PluginLibrary();
    if (!lib)
        return DispatchNotAvailable(engine, hostContext, proc, params, result);
    return GuardedCall(engine, false, [&]() -> quint16 {
        const QString n = CalledName(proc);
        // Short helpers that read argument i as a string or as an integer.
        auto s = [&](int i) { return ArgStr(params, i); };
        auto i = [&](int k) { return ArgInt(params, k); };
        // Procedures leave the result untouched; functions set it with the type their declaration
        // returns.
        if (n == QLatin1String("PLUGLOADPACK")) lib->LoadPluginPackage(s(0));
        else if (n == QLatin1String("PLUGUNLOADPACK")) lib->UnloadPluginPackage(i(0));
        else if (n == QLatin1String("PLUGUNLOADPACKBYNAME")) lib->UnloadPluginPackageByName(s(0));
        else if (n == QLatin1String("PLUGFINDPACK")) SetResultInt(result, lib->FindPluginPackage(s(0)));
        else if (n == QLatin1String("PLUGCLASSEXISTS")) SetResultBool(result, lib->PluginClassExists(s(0)));
        else if (n == QLatin1String("PLUGOBJCREATE")) SetResultInt(result, lib->CreatePluginObject(s(0), s(1)));
        else if (n == QLatin1String("PLUGOBJFREE")) SetResultBool(result, lib->FreePluginObject(i(0)));
        else if (n == QLatin1String("PLUGOBJFIND")) SetResultInt(result, lib->FindPluginObject(s(0)));
        else if (n == QLatin1String("PLUGOBJRUNMETHOD")) SetResultBool(result, lib->RunPluginMethod(i(0), s(1)));
        else if (n == QLatin1String("PLUGOBJGETPROP")) SetResultStr(result, lib->GetPluginProp(i(0), s(1)));
        else if (n == QLatin1String("PLUGOBJSETPROP")) lib->SetPluginProp(i(0), s(1), s(2));
        // A name that matches none of the branches returns 0 with no effect.
        return 0;
    });
}

} // namespace tamsel::host
