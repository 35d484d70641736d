/*
 * Implements the SQL objects kept in the registry's SQLObjects slots, together with the factory
 * that creates, finds and frees them. A TSQLObject wraps a dataset. For every kind but the
 * in-memory client dataset, it wires a provider that reads through the connection and, for
 * writable kinds, a writer that derives its target table. Both reach the connection only on use
 * through Conn(), which holds it weakly. CreateSQL settles a slot and a name, maps the generic
 * query kind to the kind that fits the connection's driver, builds the object and fills the slot's
 * entry. FreeSQL empties the entry and closes the dataset.
 */
#include "data/sqlobject.h"

#include "data/memoryaccount.h"

#include <QRegularExpression>

namespace tamsel::data {

using dataset::TUpdateKind;
using sqldb::SourceKind;

namespace {

// ASCII only: a letter or underscore, then letters, digits or underscores. For example, 'Q_1'
// passes, while '1Q' and 'Q-1' do not.
bool IsComponentName(const QString& n) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(n).hasMatch();
}

// GetSQLTypeName indexes this by kind number from 0 to oADOTable, so the order must follow the
// kind numbers.
const char* const kKindNames[] = {"cUniQuery", "cSQLDataSet", "cSQLClientDataSet", "cClientDataSet",
                                  "cBDEQuery", "cBDETable", "cBDEStoredProc", "cBDEUpdateQuery",
                                  "cADSQuery", "cADSTable", "cADSStoredProc", "cDOADataSet",
                                  "cAdoQuery", "cAdoCommand", "cAdoStoredProc", "cAdoDataSet", "cAdoTable"};

// The rows of SQL objects count against the memory account (memoryaccount.h);
// a row past the run's budget is refused.
void ChargeRows(qint64 bytes) { ReserveMemory(bytes); }

} // namespace

// bound_ is false for a client dataset or a null connection, which makes Conn() raise. The client
// dataset's bound name is "none".
TSQLObject::TSQLObject(int kind, int slot, const QString& name, const std::shared_ptr<sqldb::Connection>& connection,
                       const QString& connectionName)
    : kind_(kind), bound_(connection != nullptr && kind != oClientDataSet),
      boundName_(kind == oClientDataSet ? QStringLiteral("none") : connectionName), connection_(connection) {
    DataSet.name = name;
    DataSet.tag = slot;
    // This is set before the early return, so the in-memory client dataset also has its rows
    // charged.
    DataSet.setMemoryAccount(&ChargeRows);
    if (kind_ == oClientDataSet)
        return; // in memory only
    // The provider and writer ask for the connection through this callback at each use instead of
    // holding it. A connection freed meanwhile shows up as Conn()'s error at that moment.
    auto resolve = [this]() -> sqldb::Connection& { return Conn(); };
    provider_ = std::make_unique<sqldb::SqlProvider>(resolve, SourceKind::Query);
    DataSet.setProvider(provider_.get());
    // Stored procedures and forward-only dbExpress datasets get no writer and are marked
    // read-only. Every other kind writes its changes back.
    bool writes = !IsStoredProc() && kind_ != oSQLDataSet;
    if (writes) {
        writer_ = std::make_unique<sqldb::SqlWriter>(resolve, [this]() {
            // The table is worked out again from the current command text at each use. A table
            // kind's text is the table name itself; any other kind takes it from its select
            // through TableOfSelect.
            return IsTable() ? DataSet.commandText().trimmed() : sqldb::TableOfSelect(DataSet.commandText());
        });
        DataSet.setWriter(writer_.get());
    } else {
        DataSet.setReadOnly(true);
    }
    // dbExpress datasets read forward only; the cached kinds keep their
    // changes until ApplyUpdates.
    DataSet.setUniDirectional(kind_ == oSQLDataSet);
    DataSet.setCachedUpdates(kind_ == oSQLClientDataSet || IsBde());
    DataSet.setParamCheck(!IsOracle() && !IsStoredProc());
    // Its text is read as its database reads it (the ":NAME" parameters
    // outside literals and comments).
    if (connection && connection->isSqlite())
        DataSet.setSqlDialect(dataset::TSqlDialect::Sqlite);
    configureSource();
}

TSQLObject::~TSQLObject() {
    // The provider and writer are detached from the dataset, so it keeps no pointer to them once
    // they are destroyed.
    DataSet.setProvider(nullptr);
    DataSet.setWriter(nullptr);
}

void TSQLObject::configureSource() {
    // An in-memory client dataset has no provider, so there is nothing to set.
    if (!provider_)
        return;
    SourceKind k = SourceKind::Query;
    // Table and stored-procedure kinds are fixed. Only the two dbExpress kinds follow
    // commandType_: 3 gives a table, 2 a stored procedure, and anything else a query.
    if (IsTable())
        k = SourceKind::Table;
    else if (IsStoredProc())
        k = SourceKind::StoredProc;
    else if (kind_ == oSQLDataSet || kind_ == oSQLClientDataSet)
        k = commandType_ == 3 ? SourceKind::Table : commandType_ == 2 ? SourceKind::StoredProc : SourceKind::Query;
    provider_->setKind(k);
}

void TSQLObject::SetCommandType(int type) {
    // Values outside 1 to 3 are ignored without an error, and the previous type stays in place.
    if (type < 1 || type > 3)
        return;
    commandType_ = type;
    configureSource();
}

sqldb::Connection& TSQLObject::Conn() {
    if (!bound_)
        throw EDataError(QStringLiteral("SQL object %1 is not bound to a connection").arg(DataSet.name));
    // lock() gives null once the registry's connection has been freed.
    std::shared_ptr<sqldb::Connection> c = connection_.lock();
    if (!c)
        throw EDataError(QStringLiteral("The connection of SQL object %1 has been freed").arg(DataSet.name));
    return *c;
}

void TSQLObject::SetText(const QString& text, bool keepParams) {
    // A plain client dataset has no statement, so its text is neither set nor kept.
    if (IsPlainClientDataSet())
        return;
    // New text means a new statement: the rows of the old one must not stay
    // readable, and the next SQLOpen has to run the new text.
    if (DataSet.active())
        DataSet.close();
    DataSet.setCommandText(text);
    // With a new text, Oracle objects drop their parameters and Oracle types, unless keepParams
    // keeps them, as when PrepareMacro only restores the template.
    if (IsOracle() && !keepParams) {
        DataSet.params().clear();
        OracleTypes.clear();
    }
    // A dbExpress kind with command type 2 counts as a procedure too.
    bool procedure = IsStoredProc() || ((kind_ == oSQLDataSet || kind_ == oSQLClientDataSet) && commandType_ == 2);
    if (procedure && !keepParams) {
        // The parameters of a procedure come from the server; before the
        // connection is open (or on SQLite) they are left for the call to
        // report. A failure is kept, so that a parameter asked for by name
        // meanwhile says why there is none.
        describeProcedure();
    }
}

void TSQLObject::describeProcedure() {
    // The previous error is cleared first, so a success or a skipped description leaves it empty.
    procedureParamsError_.clear();
    const QString text = DataSet.commandText();
    try {
        std::shared_ptr<sqldb::Connection> c = connection_.lock();
        // There is no description without a connection, with a closed one, or for blank text. The
        // parameters are then left untouched.
        if (c && c->isOpen() && !text.trimmed().isEmpty())
            sqldb::DescribeProcedure(*c, text, DataSet.params());
    } catch (const std::exception& e) {
        // The program's errors carry their message as UTF-8.
        procedureParamsError_ = QString::fromUtf8(e.what());
    }
}

bool TSQLObject::RetryProcedureParams() {
    // This returns false at once when the last description succeeded or was skipped. Otherwise it
    // describes again and reports whether that worked.
    if (procedureParamsError_.isEmpty())
        return false;
    describeProcedure();
    return procedureParamsError_.isEmpty();
}

QString TSQLObject::Text() const { return IsPlainClientDataSet() ? QString() : DataSet.commandText(); }

void TSQLObject::SetUpdateText(int updateKind, const QString& text) {
    // Custom update texts exist only for update-query objects with a writer, and other calls are
    // ignored.
    if (kind_ != oBDEUpdateQuery || !writer_)
        return;
    // updateKind 1, 2 and 3 select insert, delete and modify. Any other value is ignored here, and
    // UpdateText gives empty text for it.
    switch (updateKind) {
    case 1: writer_->setCustomText(TUpdateKind::ukInsert, text); break;
    case 2: writer_->setCustomText(TUpdateKind::ukDelete, text); break;
    case 3: writer_->setCustomText(TUpdateKind::ukModify, text); break;
    default: break;
    }
}

QString TSQLObject::UpdateText(int updateKind) const {
    if (kind_ != oBDEUpdateQuery || !writer_)
        return {};
    switch (updateKind) {
    case 1: return writer_->customText(TUpdateKind::ukInsert);
    case 2: return writer_->customText(TUpdateKind::ukDelete);
    case 3: return writer_->customText(TUpdateKind::ukModify);
    default: return {};
    }
}

int TSQLObject::OracleTypeOf(const QString& name) const {
    // The search is linear and case-insensitive, the first match wins, and a name not found gives
    // 0.
    for (const auto& [n, t] : OracleTypes)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return 0;
}

// ---- the factory --------------------------------------------------------

int CreateSQL(int connection, int kind, const QString& name, bool internal) {
    TDataMd& md = DataMd();
    QString n = RegistryName(name);
    // The slot is found first, so a nameless request can be named after it. With no free slot, the
    // result is -1.
    int slot = FindFreeSlot(rkSQLObjects);
    if (n.isEmpty()) {
        if (slot < 0)
            return -1;
        n = AutoObjectName(slot);
    } else if (n.startsWith('_') && !internal) {
        return -1;
    }
    if (!IsNameUnique(n) || slot < 0)
        return -1;
    // The generic kind is created again with a concrete kind chosen by the connection's driver
    // type (for example 2 gives oSQLDataSet), with the settled name and internal set. A handle
    // that is not live or has no connection gives -1.
    if (kind == oUniQuery) {
        if (!IsRegistryHandle(connection) || !md.Connections[connection].Connection)
            return -1;
        switch (md.Connections[connection].DriverType) {
        case 2: return CreateSQL(connection, oSQLDataSet, n, true);
        case 3: return CreateSQL(connection, oADSQuery, n, true);
        case 1: return CreateSQL(connection, oBDEQuery, n, true);
        case 4: return CreateSQL(connection, oDOADataSet, n, true);
        case 5: return CreateSQL(connection, oADOQuery, n, true);
        default: return -1;
        }
    }
    // Kinds outside 1 to oADOTable, and the ADO command kind, are not created.
    if (kind < 1 || kind > oADOTable || kind == oADOCommand)
        return -1;
    // The name becomes the dataset's component name: refuse a bad one before
    // the slot is taken, so a failed creation leaves nothing behind.
    if (!IsComponentName(n))
        throw EDataError(QStringLiteral("'%1' is not a valid component name").arg(n));
    std::shared_ptr<sqldb::Connection> conn;
    QString boundName;
    TConnectionEntry* ce = nullptr;
    if (kind != oClientDataSet) {
        // Unlike the earlier checks, a bad connection handle here raises instead of giving -1.
        if (!IsRegistryHandle(connection))
            RaiseInvalidHandle(connection);
        ce = &md.Connections[connection];
        conn = ce->Connection;
        // BDE kinds are bound by the connection's DataName and the others by its Name.
        boundName = (kind >= oBDEQuery && kind <= oBDEUpdateQuery) ? ce->DataName : ce->Name;
    }
    auto object = std::make_unique<TSQLObject>(kind, slot, n, conn, boundName);
    // The entry's driver type follows the object's family: 1 BDE, 3 ADS, 4 Oracle, 5 ADO,
    // otherwise 2. These are the same numbers the generic kind is resolved by above.
    quint8 driverType = 2;
    if (object->IsBde())
        driverType = 1;
    else if (object->IsAds())
        driverType = 3;
    else if (object->IsOracle())
        driverType = 4;
    else if (object->IsAdo())
        driverType = 5;
    if (object->IsAds() && ce) {
        object->AdsCharType = ce->AdsCharType;
        object->AdsLockType = ce->AdsLockType;
        // Queries read NTX tables as CDX; tables keep the connection's type.
        object->AdsTableType = (kind == oADSQuery && ce->AdsTableType == 1) ? 0 : ce->AdsTableType;
    }
    TSQLObjectEntry& e = md.SQLObjects[slot];
    e.Name = n;
    e.DataSet = std::move(object);
    e.DriverType = driverType;
    e.SQLType = kind;
    // The slot may be reused, so the template, report wrapper and calc procedure of an earlier
    // object are cleared.
    e.Template.clear();
    e.ReportWrapper.reset();
    e.CalcProcName.clear();
    return slot;
}

bool FreeSQL(int handle) {
    TDataMd& md = DataMd();
    // A handle that is not live gives false and changes nothing.
    if (!md.SQLObjects.isLive(handle))
        return false;
    TSQLObjectEntry& e = md.SQLObjects[handle];
    // The object and wrapper are moved out first, so the entry is already empty while they are
    // torn down. The wrapper is destroyed before the dataset is closed.
    std::unique_ptr<TSQLObject> object = std::move(e.DataSet);
    std::unique_ptr<TScriptObject> wrapper = std::move(e.ReportWrapper);
    e.Name.clear();
    wrapper.reset();
    // Close errors are swallowed so that freeing still completes. The object itself is destroyed
    // when this function returns.
    if (object && object->DataSet.active()) {
        try {
            object->DataSet.close();
        } catch (const std::exception&) {
            // closing an in-memory dataset drops rows only
        }
    }
    return true;
}

int FindSQL(const QString& name) { return DataMd().SQLObjects.find(name); }

// A name is unique when FindSQL finds no slot for it, that is, gives a negative number.
bool IsNameUnique(const QString& name) { return FindSQL(name) < 0; }

int TypeOfSQL(int handle) {
    TSQLObject* o = SQLObjectOrNull(handle);
    // SQLType is the concrete kind the object was created with, never the generic query kind. A
    // handle holding no object gives -1.
    return o ? DataMd().SQLObjects[handle].SQLType : -1;
}

QString GetSQLTypeName(int kind) {
    // An out-of-range kind gives "none" instead of reading past the name table.
    if (kind < 0 || kind > oADOTable)
        return QStringLiteral("none");
    return QLatin1String(kKindNames[kind]);
}

QString GetSQLTextTypeName(int textType) {
    switch (textType) {
    case ctQuery: return QStringLiteral("Query");
    case ctStoredProc: return QStringLiteral("StoredProc");
    case ctTable: return QStringLiteral("Table");
    default: return QStringLiteral("unknown");
    }
}

QString GetSQLConnectionName(int handle) {
    TSQLObject* o = SQLObjectOrNull(handle);
    return o ? o->BoundName() : QStringLiteral("none");
}

TSQLObjectEntry& SQLEntryOf(int handle) {
    TSQLObjectEntry& e = DataMd().SQLObjects.live(handle);
    // An entry whose dataset is gone raises the same invalid-handle error as a bad handle.
    if (!e.DataSet)
        RaiseInvalidHandle(handle);
    return e;
}

TSQLObject& SQLObjectOf(int handle) { return *SQLEntryOf(handle).DataSet; }

// Unlike SQLObjectOf, this gives null instead of raising, for callers that report "none" or -1.
TSQLObject* SQLObjectOrNull(int handle) {
    TDataMd& md = DataMd();
    if (!md.SQLObjects.isLive(handle))
        return nullptr;
    return md.SQLObjects[handle].DataSet.get();
}

} // namespace tamsel::data
