#include "script/host/lib_dblog.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/loginstate.h"
#include "data/messagewindow.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/transaction.h"
#include "platform/sqldb/connection.h"
#include "script/host/hoststate.h"

#include <QDateTime>

namespace tamsel::host {

namespace {

// A second connection to connection 0's database in a free slot of the
// connection table, for the time of one log write.
class TLogConnection {
public:
    TLogConnection() {
        data::TDataMd& md = data::DataMd();
        data::TConnectionEntry& main = md.Connections.live(0);
        if (!main.Connection || !main.Connection->isOpen())
            throw data::EDataError(QStringLiteral("Connection 0 is not open"));
        const int free = md.Connections.findFree();
        if (free < 0)
            throw data::EDataError(QStringLiteral("No free connection slot for the run log"));
        auto c = std::make_shared<sqldb::Connection>(main.Connection->spec());
        const QSqlDatabase db = main.Connection->database();
        if (!c->open(db.userName(), db.password()))
            throw data::EDataError(c->lastError());
        data::TConnectionEntry& e = md.Connections[free];
        e = data::TConnectionEntry();
        e.Name = QStringLiteral("#RUNLOG");
        e.Connection = std::move(c);
        e.DriverType = main.DriverType;
        e.AdsCharType = main.AdsCharType;
        e.AdsTableType = main.AdsTableType;
        e.AdsLockType = main.AdsLockType;
        e.AdoCommand = main.AdoCommand;
        e.GetIdSQL = main.GetIdSQL;
        e.UpdateIdSQL = main.UpdateIdSQL;
        e.Settings = main.Settings;
        e.DataName = main.DataName;
        slot = free;
    }
    ~TLogConnection() { data::FreeConnection(slot); }
    TLogConnection(const TLogConnection&) = delete;
    TLogConnection& operator=(const TLogConnection&) = delete;

    // Runs the object's statement in a transaction of its own.
    void execute(int sql) const {
        data::StartTransaction(slot);
        try {
            data::SQLExecute(sql);
            data::CommitTransaction(slot);
        } catch (...) {
            data::RollbackTransaction(slot);
            throw;
        }
    }

    int slot = -1;
};

struct TLogSQL {
    explicit TLogSQL(int connection) : handle(data::CreateSQL(connection, data::oUniQuery, QString(), true)) {
        if (handle < 0)
            throw data::EDataError(QStringLiteral("No SQL object can be created for the run log"));
    }
    ~TLogSQL() { data::FreeSQL(handle); }
    TLogSQL(const TLogSQL&) = delete;
    TLogSQL& operator=(const TLogSQL&) = delete;
    int handle;
};

} // namespace

void DBLogStart(const QString& description) {
    TLogConnection log;
    TLogSQL sql(log.slot);
    if (data::DefaultGetIdSQL().isEmpty())
        RunLogId = data::GetIdField(QStringLiteral("MX_LOGID"), log.slot, QStringLiteral("ID"));
    else
        RunLogId = data::GetIdOnSQLObject(sql.handle, QStringLiteral("MX_LOGID"), QStringLiteral("ID"));
    const QDateTime start = QDateTime::currentDateTime();
    data::SQLClose(sql.handle);
    data::SetSQLText(sql.handle,
                     QStringLiteral("insert into MX_LOG (NAMESCR,DESCR,RUNSTART,USERRUN,ID,COMPNAME) values "
                                    "(:NAMESCR,:DESCR,:RUNSTART,:USERRUN,:ID,:COMPNAME)"),
                     false);
    CurrentScriptName = CurrentScriptName.trimmed().toUpper();
    data::SetParamAs(sql.handle, QStringLiteral("NAMESCR"), CurrentScriptName, data::vAsString);
    data::SetParamAs(sql.handle, QStringLiteral("DESCR"), description, data::vAsString);
    data::SetParamAs(sql.handle, QStringLiteral("RUNSTART"), start, data::vAsDateTime);
    data::SetParamAs(sql.handle, QStringLiteral("USERRUN"), data::GetSysUser(), data::vAsString);
    data::SetParamAs(sql.handle, QStringLiteral("ID"), RunLogId, data::vAsInteger);
    data::SetParamAs(sql.handle, QStringLiteral("COMPNAME"), ComputerNameWithFallback(), data::vAsString);
    log.execute(sql.handle);
}

void DBLogStop() {
    const QDateTime end = QDateTime::currentDateTime();
    TLogConnection log;
    TLogSQL sql(log.slot);
    data::SetSQLText(sql.handle, QStringLiteral("update MX_LOG set RUNEND = :RUNEND, LOG = :LOG where ID = :ID"),
                     false);
    const data::TMessageLog* messages = data::MessageLog();
    data::SetParamAs(sql.handle, QStringLiteral("RUNEND"), end, data::vAsDateTime);
    data::SetParamAs(sql.handle, QStringLiteral("LOG"), messages ? messages->Text() : QString(), data::vAsMemo);
    data::SetParamAs(sql.handle, QStringLiteral("ID"), RunLogId, data::vAsInteger);
    log.execute(sql.handle);
}

void RegisterDBLogUnit(TScriptEngine* engine) {
    RegisterDeclarations(engine, DispatchDBLog, {"procedure DBLogStart(Description:string)", "procedure DBLogStop"});
}

quint16 DispatchDBLog(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant*) {
    return GuardedCall(engine, false, [&]() -> quint16 {
        const QString n = CalledName(proc);
        if (n == QLatin1String("DBLOGSTART"))
            DBLogStart(ArgStr(params, 0));
        else if (n == QLatin1String("DBLOGSTOP"))
            DBLogStop();
        return 0;
    });
}

} // namespace tamsel::host
