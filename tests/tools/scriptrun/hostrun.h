// The host mode of the script runner: scripts run through the script host
// with every host library, the local settings read from a given file.
#pragma once

#include <QStringList>

// args (without the program name):
//   --local-ini FILE SCRIPT.pas                 run a script file
//   --local-ini FILE --run NAME --connection S  run the stored script NAME on
//                                               connection 0 opened from section S
// Message-window lines go to standard output as they are written, message
// boxes to standard error (answered with their default button); the parameter
// dialog is unattended (showing it answers Cancel), and so are the report and
// cube modules (a preview, a designer or a cube window prints its caption to
// standard error and the script goes on); a COMMONFORM window is not shown
// either (its caption goes to standard error). Exit status:
// 0 success, 1 the run ended with an error, 2 bad arguments or set-up.
int RunScriptWithHost(const QStringList& args);
