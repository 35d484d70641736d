// The program's command line:
//
//   tamsel <database code> <user> <password> <script> <close after run>
//
// With at least five parameters the main window logs in without the dialog
// on its first showing, runs the script (unless it is exactly "NONE") and,
// when the fifth parameter reads TRUE, closes the program without asking.
// Fewer parameters are ignored. Parameters are kept as given (not trimmed),
// except that the password "-" is resolved (passwords.h) so that the real
// password need not show in the process list.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsel::workbench {

struct TCommandLine {
    bool Active = false;
    QString DatabaseCode;
    QString UserName;
    QString Password; // never logged or shown
    QString ScriptName;
    bool CloseAfterRun = false;
};

TCommandLine& CommandLine();

// Reads the program's arguments (argument 0 the program itself). The
// password resolver is called only for an active command line.
TCommandLine ParseCommandLine(const QStringList& arguments);
// Parses the arguments into CommandLine(), resolving the password "-".
void ReadCommandLine(const QStringList& arguments);

// An unattended run: the command line is active and closes the program after
// its script, so nothing may wait for anyone.
bool IsUnattendedRun();

// When on, closing the main window does not ask first (the command line's
// close, the script procedure AppExit).
bool& QuietExit();

} // namespace tamsel::workbench
