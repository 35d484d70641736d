/*
 * Holds the process-wide script host hooks and exit status as function-local statics; running a
 * script with no host installed yields Missing.
 */
#include "workbench/loginscripts.h"

namespace tamsel::workbench {

TScriptHostHooks& ScriptHostHooks() {
    static TScriptHostHooks hooks;
    return hooks;
}

TScriptRunOutcome RunStoredScript(const QString& name, bool reportMissing) {
    if (!ScriptHostHooks().RunScriptByName)
        return TScriptRunOutcome::Missing;
    return ScriptHostHooks().RunScriptByName(name, reportMissing);
}

int& CommandLineExitStatus() {
    static int status = 1;
    return status;
}

} // namespace tamsel::workbench
