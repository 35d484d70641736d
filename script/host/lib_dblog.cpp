/*
 * Writes one MX_LOG row per script run. DBLogStart takes a new ID into the shared RunLogId and
 * inserts the row with the script name, description, start time, system user and computer name.
 * DBLogStop updates the row with that ID, adding the end time and the message log's text. Both
 * build their statement on a scoped SQL object of connection 0 and pass it to ExecuteLogStatement,
 * which joins a transaction already open there or runs in one of its own. DBLogStart must run
 * first, since the update finds its row only through RunLogId.
 */
#include "script/host/lib_dblog.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/loginstate.h"
#include "data/messagewindow.h"
#include "data/scopedsql.h"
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

// Runs the object's statement on connection 0: in a transaction of its own
// when none is open, else inside the open one, which is left open. When the
// statement fails, its error is the one reported, whatever the roll-back
// that follows meets (a lost connection fails that too).
void ExecuteLogStatement(int sql) {
    // Connection entry 0 is read only to learn whether a transaction is open; a null Connection
    // counts as none.
    data::TConnectionEntry& main = data::DataMd().Connections.live(0);
    if (main.Connection && main.Connection->inTransaction()) {
        data::SQLExecute(sql);
        return;
    }
    data::RunInTransaction(0, [sql] { data::SQLExecute(sql); });
}

// The run log's SQL object on connection 0, freed when the scope ends.
class TLogSQL : public data::TScopedSQL {
public:
    TLogSQL()
        : TScopedSQL(0, data::oUniQuery, QString(),
                     QStringLiteral("Журнал выполнения скрипта не записан. ") + data::CreateSQLFailureText(0)) {}
};

} // namespace

void DBLogStart(const QString& description) {
    TLogSQL sql;
    // Without a default ID statement the next ID comes from the ID field of MX_LOGID on connection
    // 0; otherwise the log's own SQL object fetches it.
    if (data::DefaultGetIdSQL().isEmpty())
        RunLogId = data::GetIdField(QStringLiteral("MX_LOGID"), 0, QStringLiteral("ID"));
    else
        RunLogId = data::GetIdOnSQLObject(sql.Handle(), QStringLiteral("MX_LOGID"), QStringLiteral("ID"));
    const QDateTime start = QDateTime::currentDateTime();
    // The ID step may have used the object, so it is closed before it takes the insert text.
    data::SQLClose(sql.Handle());
    data::SetSQLText(sql.Handle(),
                     QStringLiteral("insert into MX_LOG (NAMESCR,DESCR,RUNSTART,USERRUN,ID,COMPNAME) values "
                                    "(:NAMESCR,:DESCR,:RUNSTART,:USERRUN,:ID,:COMPNAME)"),
                     false);
    // The normalized name is written back to the shared CurrentScriptName, so that name stays
    // trimmed and upper-cased after the call.
    CurrentScriptName = CurrentScriptName.trimmed().toUpper();
    data::SetParamAs(sql.Handle(), QStringLiteral("NAMESCR"), CurrentScriptName, data::vAsString);
    data::SetParamAs(sql.Handle(), QStringLiteral("DESCR"), description, data::vAsString);
    data::SetParamAs(sql.Handle(), QStringLiteral("RUNSTART"), start, data::vAsDateTime);
    data::SetParamAs(sql.Handle(), QStringLiteral("USERRUN"), data::GetSysUser(), data::vAsString);
    data::SetParamAs(sql.Handle(), QStringLiteral("ID"), RunLogId, data::vAsInteger);
    data::SetParamAs(sql.Handle(), QStringLiteral("COMPNAME"), ComputerNameWithFallback(), data::vAsString);
    ExecuteLogStatement(sql.Handle());
}

void DBLogStop() {
    // The end time is read before the SQL object is made, so making the object does not count
    // toward the run's length.
    const QDateTime end = QDateTime::currentDateTime();
    TLogSQL sql;
    data::SetSQLText(sql.Handle(), QStringLiteral("update MX_LOG set RUNEND = :RUNEND, LOG = :LOG where ID = :ID"),
                     false);
    const data::TMessageLog* messages = data::MessageLog();
    data::SetParamAs(sql.Handle(), QStringLiteral("RUNEND"), end, data::vAsDateTime);
    // With no message log, the LOG column gets an empty memo.
    data::SetParamAs(sql.Handle(), QStringLiteral("LOG"), messages ? messages->Text() : QString(), data::vAsMemo);
    data::SetParamAs(sql.Handle(), QStringLiteral("ID"), RunLogId, data::vAsInteger);
    ExecuteLogStatement(sql.Handle());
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
