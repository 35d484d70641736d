// How the login, the logout, the command line and the menu reach the script
// host: run a stored script by name, and put the host's own per-statement
// hook back into its engine before a menu item runs.
//
// The program block installs the script host here; without one, every
// script counts as missing (and a login still works).
#pragma once

#include <QString>
#include <functional>

namespace tamsel::workbench {

enum class TScriptRunOutcome { Missing, Succeeded, Failed };

struct TScriptHostHooks {
    // (name, report a missing script) -> what happened.
    std::function<TScriptRunOutcome(const QString&, bool)> RunScriptByName;
    std::function<void()> RestoreLineHook;
};
TScriptHostHooks& ScriptHostHooks();

// Runs through the installed host; Missing when none is installed.
TScriptRunOutcome RunStoredScript(const QString& name, bool reportMissing);

// The exit status of an unattended run: 1 until the login and its script
// have succeeded.
int& CommandLineExitStatus();

} // namespace tamsel::workbench
