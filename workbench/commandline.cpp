/*
 * Holds the parsed command line and the quiet-exit flag as function-local statics, and fills the
 * first from the program's arguments.
 */
#include "workbench/commandline.h"

#include "data/passwords.h"
#include "data/strutils.h"

namespace tamsel::workbench {

TCommandLine& CommandLine() {
    static TCommandLine line;
    return line;
}

bool& QuietExit() {
    static bool quiet = false;
    return quiet;
}

TCommandLine ParseCommandLine(const QStringList& arguments) {
    TCommandLine line;
    // Argument 0 is the program, so six entries give indices 1 to 5; five or fewer return the
    // inactive default.
    if (arguments.size() <= 5)
        return line;
    line.Active = true;
    line.DatabaseCode = arguments.at(1);
    line.UserName = arguments.at(2);
    line.Password = arguments.at(3);
    line.ScriptName = arguments.at(4);
    // A fifth parameter that TextToBoolDef cannot read counts as false.
    line.CloseAfterRun = data::TextToBoolDef(arguments.at(5), false);
    return line;
}

void ReadCommandLine(const QStringList& arguments) {
    TCommandLine line = ParseCommandLine(arguments);
    if (line.Active)
        line.Password = data::ResolveCommandLinePassword(line.Password);
    CommandLine() = line;
}

bool IsUnattendedRun() { return CommandLine().Active && CommandLine().CloseAfterRun; }

} // namespace tamsel::workbench
