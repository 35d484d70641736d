/*
 * Gives scripts five procedures that run statements and control transactions. RegisterSqlUnit
 * declares them against DispatchSqlExec, which matches the called name and forwards the script
 * arguments to the data layer's statement and transaction functions. Each procedure takes an
 * integer index argument.
 */
#include "script/host/lib_sql.h"

#include "data/sqlobjectexec.h"
#include "data/transaction.h"

namespace tamsel::host {

void RegisterSqlUnit(TScriptEngine* engine) {
    RegisterDeclarations(engine, DispatchSqlExec,
                         {"procedure ExecSQL(Text: string;index:integer)",
                          "procedure ExecADOCommand(Text: string;index:integer;CommandType:integer)",
                          "procedure StartTransaction(index:integer)", "procedure Commit(index:integer)",
                          "procedure RollBack(index:integer)"});
}

// These are procedures only, so result is never written. A name that matches none of the five does
// nothing and returns 0.
quint16 DispatchSqlExec(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant*) {
    return GuardedCall(engine, true, [&]() -> quint16 {
        const QString n = CalledName(proc);
        // Names are compared as upper-case spellings of the declared names. Commit and RollBack
        // reach data functions with different names: CommitTransaction and RollbackTransaction.
        if (n == QLatin1String("EXECSQL"))
            data::ExecSQL(ArgStr(params, 0), ArgInt(params, 1));
        else if (n == QLatin1String("EXECADOCOMMAND"))
            data::ExecADOCommand(ArgStr(params, 0), ArgInt(params, 1), ArgInt(params, 2));
        else if (n == QLatin1String("STARTTRANSACTION"))
            data::StartTransaction(ArgInt(params, 0));
        else if (n == QLatin1String("COMMIT"))
            data::CommitTransaction(ArgInt(params, 0));
        else if (n == QLatin1String("ROLLBACK"))
            data::RollbackTransaction(ArgInt(params, 0));
        return 0;
    });
}

} // namespace tamsel::host
