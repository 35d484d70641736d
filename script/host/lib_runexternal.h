// The RUNEXTERNAL unit: starting programs and opening documents.
//
// The answers keep the scale scripts were written against: RunShell answers
// more than 32 on success, RunExe more than 31, and on failure 2 (file not
// found), 3 (folder not found), 5 (access denied), 11 (not a program that
// can start) or 31 (nothing opens it: no opener, or an operation other than
// open). RunShellWait answers the program's exit code, -1 when nothing could
// be started. The show command is accepted and has no effect: how a window
// first shows is the window manager's matter.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

void RegisterRunExternalUnit(TScriptEngine* engine);
quint16 DispatchRunExternal(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                            TScriptVariant* result);

// The type TShowCmd and the SW_* constants (also declared by WIN).
void RegisterShowCmdConstants(TScriptEngine* engine);

// Answers of RunShell and RunExe.
inline constexpr int kShellSucceeded = 42;
inline constexpr int kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kBadFormat = 11, kNoAssociation = 31;

int RunShell(const QString& fileName, const QString& parameters, const QString& directory, const QString& operation,
             int showCmd);
int RunExe(const QString& commandLine, int showCmd);
int RunShellWait(const QString& fileName, const QString& parameters, const QString& directory, int showCmd);

} // namespace tamsel::host
