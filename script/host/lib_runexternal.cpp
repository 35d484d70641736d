/*
 * Starts programs and opens documents for scripts, and maps each outcome onto a fixed scale of
 * integer answers. RegisterRunExternalUnit declares three script functions, and all of them route
 * to DispatchRunExternal. The dispatcher picks RunShell, RunExe or RunShellWait by the called name
 * and turns the script arguments into Qt strings and integers. Each of the three resolves its
 * target through os::ResolveTarget, starts a program directly and hands a document to the desktop
 * opener. RunShell and RunExe start detached, while RunShellWait blocks and answers the process's
 * exit code. All three accept the show-command argument and ignore it.
 */
#include "script/host/lib_runexternal.h"

#include "platform/os/process.h"

#include <QDir>

namespace tamsel::host {

namespace {

// The parameter order in these texts fixes the argument indices that DispatchRunExternal reads.
constexpr const char* kRunExternalDeclarations[] = {
    "function RunShell(FileName,Parameters:string;Directory:string;ShowCmd:integer;Operation:string):integer",
    "function RunExe(CmdLine:string;CmdShow:integer):integer",
    "function RunShellWait(FileName,Parameters:string;Directory:string;ShowCmd:integer):integer",
};

// Maps a failed resolution onto the answer scale: PathNotFound gives 3, AccessDenied gives 5, and
// every other kind falls to 2. The callers here reach it only after handling Program and, in
// RunShell, Document.
int FailureAnswer(os::TTargetKind kind) {
    switch (kind) {
    case os::TTargetKind::PathNotFound: return kPathNotFound;
    case os::TTargetKind::AccessDenied: return kAccessDenied;
    default: return kFileNotFound;
    }
}

// A blank or whitespace-only directory counts as present, so leaving the directory out never
// fails. Otherwise the trimmed path must exist: "  /tmp  " is checked as "/tmp".
bool FolderMissing(const QString& directory) {
    return !directory.trimmed().isEmpty() && !QDir(directory.trimmed()).exists();
}

} // namespace

// Declares TShowCmd and the SW_* names as integers, and several names share a value: SW_SHOWNORMAL
// and SW_NORMAL are both 1, SW_SHOWDEFAULT and SW_MAX are both 10. The values reach only the
// unnamed showCmd parameters, which ignore them.
void RegisterShowCmdConstants(TScriptEngine* engine) {
    DeclareIntegerTypes(engine, {"TShowCmd"});
    DeclareIntConstants(engine, {{"SW_HIDE", 0}, {"SW_SHOWNORMAL", 1}, {"SW_NORMAL", 1}, {"SW_SHOWMINIMIZED", 2},
                                 {"SW_SHOWMAXIMIZED", 3}, {"SW_MAXIMIZE", 3}, {"SW_SHOWNOACTIVATE", 4},
                                 {"SW_SHOW", 5}, {"SW_MINIMIZE", 6}, {"SW_SHOWMINNOACTIVE", 7}, {"SW_SHOWNA", 8},
                                 {"SW_RESTORE", 9}, {"SW_SHOWDEFAULT", 10}, {"SW_MAX", 10}});
}

// Registers the show-command constants, then binds each of the three declaration texts to
// DispatchRunExternal with a null host context.
void RegisterRunExternalUnit(TScriptEngine* engine) {
    RegisterShowCmdConstants(engine);
    for (const char* d : kRunExternalDeclarations)
        engine->RegisterNativeFunction(DispatchRunExternal, NativeDeclaration(d), nullptr);
}

// The trailing unnamed int is the show command, and it is ignored.
int RunShell(const QString& fileName, const QString& parameters, const QString& directory, const QString& operation,
             int) {
    // The verb is trimmed and compared in lower case. So "", "Open" and " EXPLORE " pass, while
    // "print" answers 31 before anything is resolved or started. Both accepted verbs take the same
    // path below.
    const QString verb = operation.trimmed().toLower();
    if (!verb.isEmpty() && verb != QLatin1String("open") && verb != QLatin1String("explore"))
        return kNoAssociation;
    // A directory that is named but missing answers 3 before the target is resolved.
    if (FolderMissing(directory))
        return kPathNotFound;
    const os::TTarget target = os::ResolveTarget(fileName, directory);
    // A program starts detached, with its parameters split into words: success answers 42 and a
    // failed start answers 11.
    if (target.kind == os::TTargetKind::Program)
        return os::StartDetached(target.path, os::SplitParameters(parameters), directory) ? kShellSucceeded
                                                                                          : kBadFormat;
    // Any kind other than a program or a document becomes 2, 3 or 5 through FailureAnswer.
    if (target.kind != os::TTargetKind::Document)
        return FailureAnswer(target.kind);
    // For a document, the opener is started with the resolved path as its only argument, and the
    // parameters string is not passed on. A missing opener and a failed start both answer 31.
    const QString opener = os::DesktopOpener();
    if (opener.isEmpty())
        return kNoAssociation;
    return os::StartDetached(opener, {target.path}, directory) ? kShellSucceeded : kNoAssociation;
}

// Splits the whole command line into words: the first names the program and the rest become its
// arguments, so a line of three words starts the first word's program with two arguments. No
// directory is used, either for resolution or for the start.
int RunExe(const QString& commandLine, int) {
    const QStringList words = os::SplitParameters(commandLine);
    // An empty or blank command line yields no words and answers 2.
    if (words.isEmpty())
        return kFileNotFound;
    const os::TTarget target = os::ResolveTarget(words.first(), QString());
    // Unlike RunShell, RunExe does not open a document: it answers 11.
    if (target.kind == os::TTargetKind::Document)
        return kBadFormat;
    if (target.kind != os::TTargetKind::Program)
        return FailureAnswer(target.kind);
    // A failed start also answers 11, and success answers 42.
    return os::StartDetached(target.path, words.mid(1), QString()) ? kShellSucceeded : kBadFormat;
}

// Answers -1 whenever nothing starts: a missing folder, a target that is neither a program nor a
// document, or no opener. Otherwise it answers whatever os::RunAndWait returns.
int RunShellWait(const QString& fileName, const QString& parameters, const QString& directory, int) {
    if (FolderMissing(directory))
        return -1;
    const os::TTarget target = os::ResolveTarget(fileName, directory);
    if (target.kind == os::TTargetKind::Program)
        return os::RunAndWait(target.path, os::SplitParameters(parameters), directory);
    if (target.kind != os::TTargetKind::Document)
        return -1;
    // A document: the opener is the process waited for.
    const QString opener = os::DesktopOpener();
    return opener.isEmpty() ? -1 : os::RunAndWait(opener, {target.path}, directory);
}

// Reads arguments by their position in the declared script order. A name that matches none of the
// three leaves result untouched and still returns 0.
quint16 DispatchRunExternal(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params,
                            TScriptVariant* result) {
    return GuardedCall(engine, true, [&]() -> quint16 {
        const QString n = CalledName(proc);
        auto s = [&](int i) { return ArgStr(params, i); };
        // RunShell's script order is FileName, Parameters, Directory, ShowCmd, Operation, but the
        // C++ function takes the operation before showCmd. That is why index 4 goes third and
        // index 3 goes last.
        if (n == QLatin1String("RUNSHELL"))
            SetResultInt(result, RunShell(s(0), s(1), s(2), s(4), ArgInt(params, 3)));
        else if (n == QLatin1String("RUNEXE"))
            SetResultInt(result, RunExe(s(0), ArgInt(params, 1)));
        else if (n == QLatin1String("RUNSHELLWAIT"))
            SetResultInt(result, RunShellWait(s(0), s(1), s(2), ArgInt(params, 3)));
        return 0;
    });
}

} // namespace tamsel::host
