/*
 * Keeps a process-wide table of window-opening handlers, keyed by trimmed, upper-cased procedure
 * name. The COMMONFORM procedures are registered with a single dispatcher. That dispatcher looks
 * up the called procedure's name in the table and either runs the handler or records a run error.
 */
#include "script/host/lib_commonform.h"

#include <QHash>

namespace tamsel::host {

namespace {

QHash<QString, TCommonFormHandler>& handlers() {
    // A function-local static exists from its first use, so handlers can be installed at start-up
    // whatever order the other statics are initialized in.
    static QHash<QString, TCommonFormHandler> table;
    return table;
}

} // namespace

void SetCommonFormHandler(const QString& procedureName, TCommonFormHandler handler) {
    // Normalizing the key makes " sqlrunnershow" and "SQLRunnerShow" name the same entry.
    const QString key = procedureName.trimmed().toUpper();
    if (handler)
        handlers().insert(key, std::move(handler));
    else
        handlers().remove(key);
}

bool HasCommonFormHandler(const QString& procedureName) {
    return handlers().contains(procedureName.trimmed().toUpper());
}

void RegisterCommonFormUnit(TScriptEngine* engine) {
    RegisterDeclarations(engine, DispatchCommonForm,
                         {"procedure ReportShowTree", "procedure ReportPrShowTree", "procedure ReportPrTxShowTree",
                          "procedure UserGroupShow", "procedure MenuShowTree", "procedure VarShowTree",
                          "procedure IniShowTree", "procedure SQLRunnerShow", "procedure CubeShowTree"});
}

quint16 DispatchCommonForm(TScriptEngine* engine, void*, TProcedure* proc, TVarList*, TScriptVariant*) {
    return GuardedCall(engine, false, [&]() -> quint16 {
        const QString name = CalledName(proc);
        // A copy: the handler may install or remove handlers while it runs.
        const TCommonFormHandler handler = handlers().value(name);
        // QHash::value gives an empty function for a missing key, which stands for "not
        // installed".
        if (!handler) {
            RecordRunError(engine, QStringLiteral("COMMONFORM.%1 is not available yet").arg(name), false);
            return kRunErrorCode;
        }
        handler();
        return 0;
    });
}

} // namespace tamsel::host
