// Starting other programs and opening documents.
//
// A program always starts directly with its arguments as a list, never
// through a shell, so no character of a file name or parameter is ever read
// as shell syntax. A document, a folder or an address (URL) opens with the
// desktop's opener, xdg-open, which gets it as its one argument.
//
// Every program started here gets the signal actions a program started from
// a shell gets: none ignored (this program ignores SIGXFSZ, and may have been
// started with others ignored), none blocked; its standard input reads
// nothing. Every place that starts a program goes through these functions.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsel::os {

// What a name given to the starting routines stands for.
enum class TTargetKind {
    Program,      // an executable file (a bare name is also looked up in PATH)
    Document,     // a readable file or a folder that is not executable, or an address
    NotFound,     // the folder exists, the file does not
    PathNotFound, // the folder does not exist
    AccessDenied, // the file exists but cannot be read
};

struct TTarget {
    TTargetKind kind = TTargetKind::NotFound;
    QString path; // the program's or document's full path, or the address
};

// Classifies fileName; a relative name is taken in directory (the current
// folder when empty), a bare name is also looked up in PATH.
TTarget ResolveTarget(const QString& fileName, const QString& directory);

// The desktop opener's program.
QString DesktopOpener();

// Starts a program that outlives this one if need be; false when it could
// not be started (the answer comes once the program runs or failed).
bool StartDetached(const QString& program, const QStringList& arguments, const QString& directory);

// Starts a program and waits for its end while this program's events go on
// being processed (windows repaint, timers run; the wait itself uses no
// processor time). The answer is the exit code (128 + the signal number
// for a program ended by a signal); -1 when it could not be started; 259
// when this program is asked to quit before it ends (it is left running).
int RunAndWait(const QString& program, const QStringList& arguments, const QString& directory);

// The parameters text split into arguments: blanks separate them, double
// quotes group them (a doubled quote inside quotes is one quote).
QStringList SplitParameters(const QString& parameters);

} // namespace tamsel::os
