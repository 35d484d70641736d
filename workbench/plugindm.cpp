/*
 * Manages plug-in packages loaded through QPluginLoader and the objects made from their classes.
 * Packages sit in packages_ in load order. Script objects live in the data module's plug-in
 * registry as TPluginObjectEntry, tied to their package. Bridge objects are shared_ptrs counted in
 * the package's OwnedObjects. Method runs and property reads and writes go through CallObject,
 * which counts the calls under way. FreePluginObject parks a busy object in freed_, and
 * DestroyIdleFreedObjects deletes it when its count reaches zero. The module installs itself as
 * the current library and host, and restores the previous ones when it goes.
 */
#include "workbench/plugindm.h"

#include "data/datamd.h"
#include "data/localsettings.h"
#include "data/messagebox.h"
#include "platform/ini/inifile.h"
#include "script/host/scriptdm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tamsel::workbench {

namespace {

// The object kept in a slot of the plug-in object table.
struct TPluginObjectEntry : data::TScriptObject {
    std::unique_ptr<plugin::TMxPluginObject> Object; // deleted by the package's own code
    QString ClassName;                                // as the script gave it
    // The package the object came from; LiveObjectsOf counts objects by this pointer.
    const TPluginDm::TMxPluginModuleInfo* Package = nullptr;
    int Calls = 0; // calls into the object under way
};

// A function-local static holding the live module; each constructor stacks onto it through
// previous_.
TPluginDm*& Current() {
    static TPluginDm* module = nullptr;
    return module;
}

QString Key(const QString& name) { return name.trimmed().toUpper(); }

data::TRegistry<data::TObjectEntry>& Objects() { return data::DataMd().PluginObjects; }

TPluginObjectEntry* EntryOf(int slot) {
    if (!data::TDataMd::Instance() || !Objects().isLive(slot))
        return nullptr;
    // dynamic_cast yields nullptr when the slot holds some other kind of script object.
    return dynamic_cast<TPluginObjectEntry*>(Objects()[slot].Object.get());
}

// The file of a package name in folder: the name itself, with ".so", or
// with "lib" before and ".so" after; exact spelling first, then any case.
QString PackageFile(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QStringList candidates = {name, name + QStringLiteral(".so"),
                                    QStringLiteral("lib") + name + QStringLiteral(".so")};
    for (const QString& c : candidates)
        if (QFileInfo(dir.filePath(c)).isFile())
            return dir.filePath(c);
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString& c : candidates)
        for (const QString& f : files)
            if (f.compare(c, Qt::CaseInsensitive) == 0)
                return dir.filePath(f);
    // If nothing matched, this returns the path of the plain name, which LoadPluginPackage then
    // reports as not found.
    return dir.filePath(name);
}

} // namespace

// previous_ is read before Current() is overwritten, so nested modules unwind in reverse order.
TPluginDm::TPluginDm() : previous_(Current()) {
    Current() = this;
    previousLibrary_ = host::SetPluginLibrary(this);
    previousPrintFormHost_ = reports::SetPrintFormPluginHost(this);
    // The registry's free routine for plug-in slots goes through FreePluginObject, so frees made
    // by the data module also respect calls that are still running.
    if (data::TDataMd* md = data::TDataMd::Instance())
        md->SetFreeRoutine(data::rkPluginObjects, [this](int slot) { FreePluginObject(slot); });
}

TPluginDm::~TPluginDm() {
    // Objects first: their code lives in the packages.
    if (data::TDataMd* md = data::TDataMd::Instance()) {
        // The free routine is removed first so the registry cannot call back into a module being
        // destroyed; then every slot is freed while the package code is still loaded.
        md->SetFreeRoutine(data::rkPluginObjects, nullptr);
        for (int slot = 0; slot < data::RegistrySize; ++slot)
            FreePluginObject(slot);
    }
    // Parked objects go too, before their packages' code is unloaded.
    freed_.clear();
    while (!packages_.empty()) {
        // A package whose objects someone else still owns stays loaded.
        if (*packages_.front()->OwnedObjects == 0)
            packages_.front()->Loader->unload();
        // The entry is erased in either case; destroying a QPluginLoader does not unload its
        // library, so a skipped package stays mapped for its live objects.
        packages_.erase(packages_.begin());
    }
    host::SetPluginLibrary(previousLibrary_);
    if (reports::PrintFormPluginHost() == this)
        reports::SetPrintFormPluginHost(previousPrintFormHost_);
    if (Current() == this)
        Current() = previous_;
}

TPluginDm* TPluginDm::Instance() { return Current(); }

QString TPluginDm::PluginFolder() {
    const QString local = data::LocalIni();
    if (!local.isEmpty()) {
        const QString named = ini::IniFile(local).readString(QStringLiteral("Path"), QStringLiteral("PluginPath"));
        if (!named.trimmed().isEmpty())
            return data::ResolveSettingsPath(local, named.trimmed());
    }
    return QCoreApplication::applicationDirPath();
}

int TPluginDm::FindPluginPackage(const QString& name) const {
    // Matched against the name first given to LoadPluginPackage, not the resolved file, so
    // 'mypack' and 'libmypack.so' count as different packages.
    const QString key = Key(name);
    for (size_t i = 0; i < packages_.size(); ++i)
        if (Key(packages_[i]->FileName) == key)
            return int(i);
    return -1;
}

void TPluginDm::LoadPluginPackage(const QString& name) {
    if (FindPluginPackage(name) >= 0)
        return;
    const QString file = name.trimmed();
    // A script names a package, never a place: nothing outside the plug-in
    // folder is loaded.
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
        file == QLatin1String(".") || file == QLatin1String(".."))
        throw data::EDataError(QStringLiteral("Пакет указывается именем его файла в папке модулей, без папки: \"%1\"")
                                   .arg(name));
    const QString path = PackageFile(PluginFolder(), file);
    auto loader = std::make_unique<QPluginLoader>(path);
    // instance() loads the library and returns its root object, or nullptr when loading fails.
    QObject* root = loader->instance();
    auto* package = qobject_cast<plugin::TMxPluginPackage*>(root);
    if (!package) {
        // The loader's own words only where the system has something to
        // say (a library it could not map, a symbol it lacks).
        const QString reason = root                       ? QStringLiteral("библиотека не является пакетом модулей Tamsel.")
                               : !QFileInfo::exists(path) ? QStringLiteral("файл пакета не найден.")
                                                          : QStringLiteral("библиотеку не удалось загрузить (%1)")
                                                                .arg(loader->errorString());
        // A library that loaded but is not a package is unloaded before the error; a failed load
        // leaves nothing to unload.
        if (root)
            loader->unload();
        const QString text = QStringLiteral("Ошибка загрузки пакета \"%1\": %2").arg(path, reason);
        data::ShowError(text);
        throw data::EDataError(text);
    }
    auto info = std::make_unique<TMxPluginModuleInfo>();
    info->FileName = name;
    info->Path = path;
    info->Loader = std::move(loader);
    info->Package = package;
    packages_.push_back(std::move(info));
}

int TPluginDm::LiveObjectsOf(const TMxPluginModuleInfo* package) const {
    int count = 0;
    auto counts = [&](const data::TScriptObject* o) {
        const auto* e = dynamic_cast<const TPluginObjectEntry*>(o);
        return e && e->Package == package;
    };
    if (data::TDataMd::Instance())
        for (int slot = 0; slot < data::RegistrySize; ++slot)
            if (!Objects()[slot].Name.isEmpty() && counts(Objects()[slot].Object.get()))
                ++count;
    for (const auto& o : freed_)
        if (counts(o.get()))
            ++count;
    // Example: two script objects in the table, one parked in freed_ and one bridge object alive
    // give 2+1+1 = 4.
    return count + *package->OwnedObjects;
}

void TPluginDm::UnloadPluginPackage(int index) {
    if (index < 0 || index >= PackageCount())
        return;
    TMxPluginModuleInfo& p = *packages_[size_t(index)];
    // Any nonzero count refuses the unload and names the count; nothing changes.
    if (const int live = LiveObjectsOf(&p))
        throw data::EDataError(QStringLiteral("The package \"%1\" cannot be unloaded while %2 object(s) of its "
                                              "classes exist; free them first")
                                   .arg(p.FileName)
                                   .arg(live));
    p.Loader->unload();
    // Erasing shifts every later package down by one, so script package indexes above this one
    // change.
    packages_.erase(packages_.begin() + index);
}

void TPluginDm::UnloadPluginPackageByName(const QString& name) {
    const int index = FindPluginPackage(name);
    if (index >= 0)
        UnloadPluginPackage(index);
}

TPluginDm::TPluginClass TPluginDm::FindPluginClass(const QString& name) const {
    const QString key = Key(name);
    // When two packages share a class name, the first in load order wins.
    for (const auto& p : packages_)
        for (const QString& c : p->Package->PluginClassNames())
            if (Key(c) == key)
                return {p.get(), c};
    return {};
}

plugin::TMxPluginObject* TPluginDm::PluginObject(int slot) const {
    const TPluginObjectEntry* e = EntryOf(slot);
    return e ? e->Object.get() : nullptr;
}

QString TPluginDm::PluginClassName(int slot) const {
    const TPluginObjectEntry* e = EntryOf(slot);
    return e ? e->ClassName : QString();
}

bool TPluginDm::PluginClassExists(const QString& className) const { return bool(FindPluginClass(className)); }

int TPluginDm::FindPluginObject(const QString& name) const {
    if (!data::TDataMd::Instance())
        return -1;
    return Objects().find(name);
}

bool TPluginDm::IsPluginNameFree(const QString& name) const { return FindPluginObject(name) == -1; }

int TPluginDm::CreatePluginObject(const QString& name, const QString& className) {
    // An empty name gets an automatic one from the slot; a taken name or a full table gives -1
    // before anything is created.
    QString n = data::RegistryName(name);
    const int slot = data::FindFreeSlot(data::rkPluginObjects);
    if (slot >= 0 && n.isEmpty())
        n = data::AutoObjectName(slot);
    if (slot < 0 || !IsPluginNameFree(n))
        return -1;
    const TPluginClass cls = FindPluginClass(className);
    // An unknown class and a package that returns no object both raise the same error.
    std::unique_ptr<plugin::TMxPluginObject> object(cls ? cls.Package->Package->CreatePluginObject(cls.Name)
                                                        : nullptr);
    if (!object)
        throw data::EDataError(QStringLiteral("Класс не найден:") + className);
    // The object calls back into the module when it wants a script procedure run; see
    // PluginCallScript.
    object->SetOnCallScript(
        [this](plugin::TMxPluginObject* sender, const QString& propName) { PluginCallScript(sender, propName); });
    // The object's own name follows the slot number (slot 3 gives ObjPlugin3), whatever name the
    // script chose.
    object->SetName(QStringLiteral("ObjPlugin") + QString::number(slot));
    auto entry = std::make_unique<TPluginObjectEntry>();
    entry->Object = std::move(object);
    entry->ClassName = className;
    entry->Package = cls.Package;
    Objects()[slot].Object = std::move(entry);
    Objects()[slot].Name = n;
    return slot;
}

std::shared_ptr<plugin::TMxPluginObject> TPluginDm::CreateOwnedPluginObject(const QString& className) {
    const TPluginClass cls = FindPluginClass(className);
    if (!cls)
        return nullptr;
    plugin::TMxPluginObject* object = cls.Package->Package->CreatePluginObject(cls.Name);
    if (!object)
        return nullptr;
    // The counter is shared with the deleter, so it stays valid even after the package entry is
    // erased.
    std::shared_ptr<int> owned = cls.Package->OwnedObjects;
    ++*owned;
    // Deleting the last reference lowers the package's count; while the count is above zero the
    // package refuses to unload.
    return std::shared_ptr<plugin::TMxPluginObject>(object, [owned](plugin::TMxPluginObject* o) {
        delete o;
        --*owned;
    });
}

bool TPluginDm::FreePluginObject(int slot) {
    if (!data::TDataMd::Instance() || !Objects().isLive(slot))
        return false;
    // The slot is emptied at once, so the name is free and lookups miss even while the object
    // lives on.
    std::unique_ptr<data::TScriptObject> object = std::move(Objects()[slot].Object);
    Objects()[slot].Name.clear();
    const auto* e = dynamic_cast<const TPluginObjectEntry*>(object.get());
    // An object with calls under way is parked; otherwise the local unique_ptr destroys it on
    // return.
    if (e && e->Calls > 0)
        freed_.push_back(std::move(object)); // goes when its call returns
    return true;
}

template <class Call> auto TPluginDm::CallObject(int slot, Call call) {
    using TResult = decltype(call(std::declval<plugin::TMxPluginObject&>()));
    TPluginObjectEntry* e = EntryOf(slot);
    if (!e)
        return TResult();
    // The guard lowers the count even when the call throws, and at zero it sweeps freed_, so an
    // object freed during its own call goes then.
    struct TCallScope {
        TPluginDm* dm;
        TPluginObjectEntry* entry;
        ~TCallScope() {
            if (--entry->Calls == 0)
                dm->DestroyIdleFreedObjects();
        }
    };
    // Counted before the call, so a free from inside it (a script callback) parks the entry
    // instead of deleting it.
    ++e->Calls;
    TCallScope scope{this, e};
    return call(*e->Object);
}

void TPluginDm::DestroyIdleFreedObjects() {
    std::erase_if(freed_, [](const std::unique_ptr<data::TScriptObject>& o) {
        const auto* e = dynamic_cast<const TPluginObjectEntry*>(o.get());
        return !e || e->Calls == 0;
    });
}

bool TPluginDm::RunPluginMethod(int slot, const QString& name) {
    return CallObject(slot, [&](plugin::TMxPluginObject& o) { return o.RunMethod(name); });
}

QString TPluginDm::GetPluginProp(int slot, const QString& name) {
    return CallObject(slot, [&](plugin::TMxPluginObject& o) { return o.GetProp(name); });
}

void TPluginDm::SetPluginProp(int slot, const QString& name, const QString& value) {
    CallObject(slot, [&](plugin::TMxPluginObject& o) { o.SetProp(name, value); });
}

void TPluginDm::PluginCallScript(plugin::TMxPluginObject* sender, const QString& propName) {
    // The property name is normalised through Key; its value names the procedure, and a blank
    // value means no callback.
    const QString procName = sender->GetProp(Key(propName)).trimmed();
    if (procName.isEmpty())
        return;
    if (host::TScriptDm* dm = host::TScriptDm::Instance())
        host::CallProcedureByName(dm->Engine(), procName);
}

} // namespace tamsel::workbench
