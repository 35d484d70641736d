/*
 * Implements the main data module, which owns the registries of SQL objects, connections, streams
 * and generic script objects, reachable through one module-wide pointer. Each new module becomes
 * current and remembers the previous one, which is restored when it is destroyed. DataMd() throws
 * when no module exists, while Instance() and FindFreeSlot give null or -1. FreeAllObjects empties
 * every registry kind in a fixed order.
 */
#include "data/datamd.h"

#include "data/breakkey.h"
#include "data/connection.h"
#include "data/sqlobject.h"
#include "data/statementkeepalive.h"
#include "platform/dataset/fieldtypes.h"

namespace tamsel::data {

namespace {

// The most recently constructed live module; previous_ links back to earlier ones.
TDataMd* current = nullptr;

QString CommaText(const QStringList& items) {
    // The comma text of a string list: items holding blanks, commas or
    // quotes are double-quoted with inner quotes doubled.
    QStringList out;
    // Example: items a b, c, x"y and an empty one give "a b",c,"x""y", with the empty item left
    // unquoted at the end.
    for (const QString& s : items) {
        bool quote = s.isEmpty() ? false
                                 : (s.contains(' ') || s.contains(',') || s.contains('"') || s.contains('\t'));
        if (quote) {
            QString q = s;
            q.replace('"', QStringLiteral("\"\""));
            out << '"' + q + '"';
        } else {
            out << s;
        }
    }
    return out.join(',');
}

} // namespace

TDataMd::TDataMd() : previous_(current) {
    current = this;
    // Runs on every construction; SeeBreakAsPause does nothing once its filter is installed.
    KeepWindowsAliveDuringStatements();
    SeeBreakAsPause();
    for (int i = 0; i < RegistrySize; ++i)
        Connections[i].DriverType = 0;
}

TDataMd::~TDataMd() {
    // SQL objects go before the connections they may reference.
    for (int i = 0; i < RegistrySize; ++i) {
        SQLObjects[i].DataSet.reset();
        SQLObjects[i].ReportWrapper.reset();
    }
    // A module destroyed while not current leaves the current pointer unchanged.
    if (current == this)
        current = previous_;
}

TDataMd* TDataMd::Instance() { return current; }

TDataMd& DataMd() {
    if (!current)
        throw EDataError(QStringLiteral("The main data module has not been created"));
    return *current;
}

void TDataMd::SetFreeRoutine(int kind, TFreeRoutine routine) {
    // Kinds outside 0..RegistryKindCount-1 are ignored; a set routine replaces the built-in
    // freeing of its kind in FreeAllObjects.
    if (kind >= 0 && kind < RegistryKindCount)
        freeRoutines_[size_t(kind)] = std::move(routine);
}

// Only the five generic kinds have TObjectEntry registries; SQL objects, connections, streams and
// unknown kinds give null.
TRegistry<TObjectEntry>* TDataMd::ObjectRegistry(int kind) {
    switch (kind) {
    case rkFileAreas: return &FileAreas;
    case rkStringLists: return &StringLists;
    case rkIniObjects: return &IniObjects;
    case rkEventListeners: return &EventListeners;
    case rkPluginObjects: return &PluginObjects;
    default: return nullptr;
    }
}

QStringList TDataMd::FreeAllObjects() {
    QStringList lost;
    // SQL objects go first, then connections, streams and the generic kinds; every handle
    // 0..RegistrySize-1 is visited, empty slots included, and one failing free skips only its
    // handle.
    for (int kind : {rkSQLObjects, rkConnections, rkStreams, rkFileAreas, rkStringLists, rkIniObjects,
                     rkEventListeners, rkPluginObjects}) {
        for (int h = 0; h < RegistrySize; ++h) {
            try {
                if (freeRoutines_[size_t(kind)]) {
                    freeRoutines_[size_t(kind)](h);
                } else if (kind == rkSQLObjects) {
                    FreeSQL(h);
                } else if (kind == rkConnections) {
                    FreeConnection(h);
                } else if (kind == rkStreams) {
                    StreamFree(h);
                } else if (TRegistry<TObjectEntry>* r = ObjectRegistry(kind)) {
                    TObjectEntry& e = (*r)[h];
                    // The object is moved out and the name cleared before Release, so the slot is
                    // empty even if Release throws; a non-empty returned reason is collected.
                    std::unique_ptr<TScriptObject> o = std::move(e.Object);
                    e.Name.clear();
                    if (o) {
                        const QString reason = o->Release();
                        if (!reason.isEmpty())
                            lost << reason;
                    }
                }
            } catch (...) {
                // a failing free leaves its slot; the clean-up goes on
            }
        }
    }
    return lost;
}

QString TDataMd::GetSQLObjectNamesText() const {
    QStringList names;
    for (int i = 0; i < RegistrySize; ++i)
        if (!SQLObjects[i].Name.isEmpty() && SQLObjects[i].DataSet)
            names << SQLObjects[i].Name;
    return CommaText(names);
}

QString TDataMd::GetSQLFieldNamesText(const QString& name) const {
    int h = SQLObjects.find(name);
    if (h < 0 || !SQLObjects[h].DataSet)
        return {};
    const dataset::TDataSet& ds = SQLObjects[h].DataSet->DataSet;
    QStringList names = ds.fieldNames();
    // A closed data set with no fields falls back to its field definitions; an unknown name gives
    // an empty text.
    if (names.isEmpty() && !ds.active())
        for (const dataset::TFieldDef& d : ds.fieldDefs().list())
            names << d.name;
    return CommaText(names);
}

dataset::TDataSet* TDataMd::FindSQLDataSet(const QString& name) const {
    int h = SQLObjects.find(name);
    if (h < 0 || !SQLObjects[h].DataSet)
        return nullptr;
    return &SQLObjects[h].DataSet->DataSet;
}

QString TDataMd::GetFieldTypeNamesText() { return CommaText(dataset::FieldTypeNames()); }

int TDataMd::FieldTypeFromName(const QString& text) {
    // Matching ignores case and surrounding blanks; an unknown name also gives 0, the same as the
    // first type name.
    QString t = text.trimmed().toUpper();
    const QStringList& names = dataset::FieldTypeNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].toUpper() == t)
            return i;
    return 0;
}

QString TDataMd::FieldTypeName(int number) { return dataset::FieldTypeName(number); }

void TDataMd::Table1CalcFields(dataset::TDataSet* dataSet) {
    // The data set's tag is taken as the handle of the SQL object whose calculation procedure
    // runs; nothing happens without a caller or with a blank procedure name.
    if (!dataSet || !IsRegistryHandle(dataSet->tag) || !procedureCaller_)
        return;
    const QString& proc = SQLObjects[dataSet->tag].CalcProcName;
    if (proc.trimmed().isEmpty())
        return;
    procedureCaller_(proc);
}

int FindFreeSlot(int kind) {
    TDataMd* md = TDataMd::Instance();
    // Unlike DataMd(), gives -1 rather than throwing when no module exists.
    if (!md)
        return -1;
    switch (kind) {
    case rkSQLObjects: return md->SQLObjects.findFree();
    case rkConnections: return md->Connections.findFree();
    case rkStreams: return md->Streams.findFree();
    default:
        if (TRegistry<TObjectEntry>* r = md->ObjectRegistry(kind))
            return r->findFree();
        return -1;
    }
}

void ListSQLObjectNames(QStringList& list) {
    list.clear();
    TDataMd& md = DataMd();
    for (int i = 0; i < RegistrySize; ++i)
        if (!md.SQLObjects[i].Name.isEmpty())
            list << md.SQLObjects[i].Name;
}

void ListConnectionNames(QStringList& list, quint8 driverFilter, bool withType) {
    list.clear();
    TDataMd& md = DataMd();
    for (int i = 0; i < RegistrySize; ++i) {
        const TConnectionEntry& e = md.Connections[i];
        // A filter of 0 lists every slot, empty ones as empty names; a non-zero filter skips
        // unnamed slots and other driver types, and withType gives name=type entries.
        if (driverFilter != 0 && (e.Name.isEmpty() || e.DriverType != driverFilter))
            continue;
        list << (withType ? e.Name + '=' + DriverTypeName(e.DriverType) : e.Name);
    }
}

void ListDbExpressConnectionNames(QStringList& list) { ListConnectionNames(list, 2, false); }
void ListBDEConnectionNames(QStringList& list) { ListConnectionNames(list, 1, false); }

} // namespace tamsel::data
