// The main data module: the registries of script-visible objects.
//
// One TDataMd is created at start-up and holds every 501-slot registry: the
// SQL objects (the table the workbench's hidden IMPORT form shows), the
// connections, the memory streams, and the registries of the file-area,
// string-list, ini, event-listener and plug-in libraries, whose entries are
// opaque TScriptObjects here. Those libraries may install their own free
// routine per kind; FreeAllObjects (the disconnect clean-up) calls each
// registry's free routine for every handle, SQL objects first, so no SQL
// object outlives its connection's clean-up.
#pragma once

#include "data/localsettings.h"
#include "data/memstream.h"
#include "data/registry.h"
#include "platform/sqldb/connection.h"

#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::data {

class TSQLObject;

// The dbExpress transaction descriptor of a connection slot.
struct TTransDesc {
    quint32 TransactionID = 0;
    quint32 GlobalID = 0;
    quint32 IsolationLevel = 0;
    quint32 CustomIsolation = 0;
};

struct TConnectionEntry {
    QString Name;
    // Shared with the SQL objects created on it, which hold it weakly: once
    // the connection is freed they raise instead of touching it.
    std::shared_ptr<sqldb::Connection> Connection;
    quint8 DriverType = 0;
    TTransDesc TransDesc;
    quint8 AdsCharType = 0;
    quint8 AdsTableType = 0;
    quint8 AdsLockType = 0;
    bool AdoCommand = false; // an ADO slot runs ExecADOCommand on its connection
    quint8 InTransaction = 0;
    QString GetIdSQL;
    QString UpdateIdSQL;
    QString AdoConnectionTemplate;
    sqldb::LayerSettings Settings; // what the section selected
    QString DataName;              // the connection section it was made from
};

struct TSQLObjectEntry {
    QString Name;
    std::unique_ptr<TSQLObject> DataSet;
    quint8 DriverType = 0;
    int SQLType = 0;
    QString Template;
    std::unique_ptr<TScriptObject> ReportWrapper;
    QString CalcProcName;
};

struct TStreamEntry {
    QString Name;
    std::unique_ptr<TMemoryStream> Stream;
};

class TDataMd {
public:
    TDataMd();
    ~TDataMd();
    TDataMd(const TDataMd&) = delete;
    TDataMd& operator=(const TDataMd&) = delete;

    // The module created at start-up (the most recent live one).
    static TDataMd* Instance();

    TRegistry<TSQLObjectEntry> SQLObjects;
    TRegistry<TConnectionEntry> Connections;
    TRegistry<TStreamEntry> Streams;
    TRegistry<TObjectEntry> FileAreas;
    TRegistry<TObjectEntry> StringLists;
    TRegistry<TObjectEntry> IniObjects;
    TRegistry<TObjectEntry> EventListeners;
    TRegistry<TObjectEntry> PluginObjects;

    TAdsSettings AdsSettings;

    // Free routine of one registry kind; the object registries (kinds 3..7)
    // default to dropping the entry.
    using TFreeRoutine = std::function<void(int handle)>;
    void SetFreeRoutine(int kind, TFreeRoutine routine);
    // The object registry of kinds 3..7; nullptr for other kinds.
    TRegistry<TObjectEntry>* ObjectRegistry(int kind);

    // Empties every registry, each free call in its own guard. Answers what
    // the objects it destroyed could not keep (TScriptObject::Release), one
    // text each, for the user to be told.
    QStringList FreeAllObjects();

    QString GetSQLObjectNamesText() const;
    QString GetSQLFieldNamesText(const QString& name) const;
    dataset::TDataSet* FindSQLDataSet(const QString& name) const;
    static QString GetFieldTypeNamesText();
    static int FieldTypeFromName(const QString& text);
    static QString FieldTypeName(int number);

    // The calculated-fields handler of SQL objects: runs the procedure named
    // by the slot's CalcProcName through the installed caller.
    void Table1CalcFields(dataset::TDataSet* dataSet);
    // CallProcedureByName of the script host (procedure name; no arguments).
    using TProcedureCaller = std::function<void(const QString& procName)>;
    void SetProcedureCaller(TProcedureCaller caller) { procedureCaller_ = std::move(caller); }

private:
    std::array<TFreeRoutine, RegistryKindCount> freeRoutines_;
    TProcedureCaller procedureCaller_;
    TDataMd* previous_ = nullptr;
};

// The data module every routine works on; raises when none exists.
TDataMd& DataMd();

// The lowest free slot of a registry kind 0..7; -1 when full or unknown kind.
int FindFreeSlot(int kind);

void ListSQLObjectNames(QStringList& list);
void ListConnectionNames(QStringList& list, quint8 driverFilter, bool withType);
void ListDbExpressConnectionNames(QStringList& list);
void ListBDEConnectionNames(QStringList& list);

} // namespace tamsel::data
