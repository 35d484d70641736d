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
#include <functional>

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

// Why the desktop's opener did not open a document.
struct TOpenFailure {
    enum class TKind {
        NoOpener,   // there is no opener program
        NotStarted, // it could not be started
        Exit,       // it ended with a status other than 0 (Code)
        Signal,     // a signal ended it (Code: the signal's number)
    };
    TKind Kind = TKind::NoOpener;
    int Code = 0;
};

// Hands a document, a folder or an address to the desktop's opener, which
// runs on its own, in a session of its own (so that it, and the program it
// starts, outlive this one). It is watched from this thread's event loop:
// when it could not be started or ended having failed (xdg-open's statuses:
// 2 no such file, 3 no program for such files, 4 that program failed, 5 no
// permission to read it), failed is called with the failure, on this
// thread, once; nothing is called when it opened the document. An opener
// that runs the document's program and waits for it answers when that
// program ends.
void OpenDocument(const QString& target, std::function<void(const TOpenFailure&)> failed);

// How many openers OpenDocument started are still running.
int OpenersRunning();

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
