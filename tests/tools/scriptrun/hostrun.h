// The host mode of the script runner: scripts run through the script host
// with every host library, the local settings read from a given file.
#pragma once

#include <QStringList>

// args (without the program name):
//   --local-ini FILE [--connection S] SCRIPT.pas  run a script file
//   --local-ini FILE [--connection S] --run NAME  run the stored script NAME
// Connection 0 ("DEFAULT") is opened as the workbench opens it before a
// login, with the section's default account (MXZeroUser): from section S of
// the first layer whose connection file has it, else from the connection the
// local ini offers for the login ([User] DefaultDataBaseCode, "SECTION=DBX").
// A stored script needs it; a script file runs without it when the local ini
// names none (or, with a warning, when the one it names cannot be opened).
// Message-window lines go to standard output as they are written, message
// boxes to standard error (answered with their default button); the parameter
// dialog is unattended (showing it answers Cancel), and so are the report and
// cube modules (a preview, a designer or a cube window prints its caption to
// standard error and the script goes on); a COMMONFORM window is not shown
// either (its caption goes to standard error). Exit status:
// 0 success, 1 the run ended with an error, 2 bad arguments or set-up.
int RunScriptWithHost(const QStringList& args);
