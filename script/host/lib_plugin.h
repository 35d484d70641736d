// The PLUGIN unit: plug-in packages and the objects of their classes.
//
// The packages and objects belong to the workbench's plug-in module, which
// installs itself here as the unit's library when it is created; until then
// (and after it is gone) every routine answers "PLUGIN.<NAME> is not
// available yet".
#pragma once

#include "script/host/libsupport.h"

#include <QString>

namespace tamsel::host {

// What the plug-in module offers the PLUGIN unit. Packages are addressed by
// their index in load order, objects by their slot in the plug-in object
// table of the main data module.
class TPluginLibrary {
public:
    virtual ~TPluginLibrary() = default;
    virtual void LoadPluginPackage(const QString& name) = 0;
    virtual void UnloadPluginPackage(int index) = 0;
    virtual void UnloadPluginPackageByName(const QString& name) = 0;
    virtual int FindPluginPackage(const QString& name) const = 0;
    virtual bool PluginClassExists(const QString& className) const = 0;
    virtual int CreatePluginObject(const QString& name, const QString& className) = 0;
    virtual bool FreePluginObject(int slot) = 0;
    virtual int FindPluginObject(const QString& name) const = 0;
    virtual bool RunPluginMethod(int slot, const QString& name) = 0;
    virtual QString GetPluginProp(int slot, const QString& name) = 0;
    virtual void SetPluginProp(int slot, const QString& name, const QString& value) = 0;
};

// The installed library, or nullptr.
TPluginLibrary* PluginLibrary();
// Installs library (nullptr removes it); answers the one installed before.
TPluginLibrary* SetPluginLibrary(TPluginLibrary* library);

void RegisterPluginUnit(TScriptEngine* engine);
quint16 DispatchPlugin(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                       TScriptVariant* result);

} // namespace tamsel::host
