// TPluginDm: the plug-in module. It keeps the loaded plug-in packages (in
// load order; the index is the script's pack index), creates and frees the
// objects of their classes in the plug-in object table of the main data
// module, and is the PLUGIN unit's library while it lives.
//
// Packages load only from the program's plug-in folder: [Path] PluginPath
// of the local ini file (relative to that file's folder), else the
// program's own folder. A package name is a file name in that folder
// (found also without its "lib" prefix and ".so" suffix, and in any letter
// case); names with a folder part are refused before anything is loaded. A
// package whose classes still have objects cannot be unloaded; the
// disconnect clean-up frees the objects, and the module's end frees them
// before it unloads the packages. An object is never destroyed while one of
// its own calls runs (a script procedure it called back may free it): it
// leaves its slot at once and goes when that call returns.
//
// The module is also the print-form bridge's plug-in host: it loads the
// engine's package and makes engine objects that the bridge owns outside
// the script's table; a package cannot be unloaded while such an object
// lives, and one whose objects outlive the module stays loaded.
#pragma once

#include "plugins/tamselplugin.h"
#include "reports/prepdm.h"
#include "script/host/lib_plugin.h"

#include <QPluginLoader>
#include <QString>
#include <memory>
#include <vector>

namespace tamsel::workbench {

class TPluginDm : public host::TPluginLibrary, public reports::TPrintFormPluginHost {
public:
    TPluginDm();
    ~TPluginDm() override;
    TPluginDm(const TPluginDm&) = delete;
    TPluginDm& operator=(const TPluginDm&) = delete;

    // The live module, or nullptr.
    static TPluginDm* Instance();

    // The folder packages load from.
    static QString PluginFolder();

    struct TMxPluginModuleInfo {
        QString FileName; // as the script gave it
        QString Path;     // the file loaded
        std::unique_ptr<QPluginLoader> Loader;
        plugin::TMxPluginPackage* Package = nullptr;
        // Objects made for the print-form bridge that still live.
        std::shared_ptr<int> OwnedObjects = std::make_shared<int>(0);
    };
    int PackageCount() const { return int(packages_.size()); }
    const TMxPluginModuleInfo& Package(int index) const { return *packages_[size_t(index)]; }

    // A class of a loaded package: the package and the class's plug-in name.
    struct TPluginClass {
        TMxPluginModuleInfo* Package = nullptr;
        QString Name;
        explicit operator bool() const { return Package != nullptr; }
    };
    TPluginClass FindPluginClass(const QString& name) const;
    // The object of a live slot of the plug-in object table, else nullptr.
    plugin::TMxPluginObject* PluginObject(int slot) const;
    // The class name a live slot's object was created with, else "".
    QString PluginClassName(int slot) const;
    bool IsPluginNameFree(const QString& name) const;
    // Runs the script procedure named by the sender's property propName.
    void PluginCallScript(plugin::TMxPluginObject* sender, const QString& propName);

    void LoadPluginPackage(const QString& name) override;
    void UnloadPluginPackage(int index) override;
    void UnloadPluginPackageByName(const QString& name) override;
    int FindPluginPackage(const QString& name) const override;
    bool PluginClassExists(const QString& className) const override;
    int CreatePluginObject(const QString& name, const QString& className) override;
    bool FreePluginObject(int slot) override;
    int FindPluginObject(const QString& name) const override;
    bool RunPluginMethod(int slot, const QString& name) override;
    QString GetPluginProp(int slot, const QString& name) override;
    void SetPluginProp(int slot, const QString& name, const QString& value) override;

    std::shared_ptr<plugin::TMxPluginObject> CreateOwnedPluginObject(const QString& className) override;

private:
    // The live objects of a package's classes (also those waiting to go).
    int LiveObjectsOf(const TMxPluginModuleInfo* package) const;
    template <class Call> auto CallObject(int slot, Call call);
    void DestroyIdleFreedObjects();

    std::vector<std::unique_ptr<TMxPluginModuleInfo>> packages_;
    std::vector<std::unique_ptr<data::TScriptObject>> freed_;
    host::TPluginLibrary* previousLibrary_ = nullptr;
    reports::TPrintFormPluginHost* previousPrintFormHost_ = nullptr;
    TPluginDm* previous_ = nullptr;
};

} // namespace tamsel::workbench
