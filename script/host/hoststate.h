// Process-wide state of the script host, shared by the host run, the tracer,
// the script editor, the watch window and the database-event listeners.
//
// Everything here lives on the user-interface thread; no locks are used.
// Other code talks to a running script only through ScriptRunState: setting
// it to 0 makes the host's line hook stop the run at the next statement
// (every change of it raises HostLineHookDue, linehookticker.h), and ends a
// database statement that runs meanwhile (platform/sqldb/statementwait.h).
#pragma once

#include "platform/sqldb/statementwait.h"
#include "script/host/linehookticker.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace tamsel::host {

// The run state: 0 idle (or: stop requested), 1 running, 2 stepping,
// 3 paused. It reads and assigns like a byte; an assignment that changes
// the value calls ScriptRunStateChanged, so a run paused in an event loop
// wakes up as soon as anyone changes the state, and has the next line check
// call the line hook, which reads the new state.
class TScriptRunState {
public:
    operator quint8() const { return value_; }
    TScriptRunState& operator=(quint8 value) {
        if (value != value_) {
            value_ = value;
            RaiseLineHookDue();
            if (value == 0)
                sqldb::StopRunningStatements();
            if (ScriptRunStateChanged)
                ScriptRunStateChanged();
        }
        return *this;
    }
    // Set by whoever waits for the state to change (the tracer's pause).
    static inline void (*ScriptRunStateChanged)() = nullptr;

private:
    quint8 value_ = 0;
};
extern TScriptRunState ScriptRunState;
// 1 while the tracer runs a script; every host run clears it.
extern quint8 TracedRun;
// The line of the statement at which the tracer last stopped or moved the
// caret (0: none); a traced run pauses only on a line other than this one.
extern int TracedLine;
// What the line hooks call to keep windows alive while a script runs:
// processes the pending window messages, or is empty after
// SetRunScriptSpeed(non-zero). The hooks call it when PumpDue says so.
extern std::function<void()> MessagePumpHook;
// The target of the script procedure WriteLogTrace: WriteLog or nothing.
extern std::function<void(const QString&)> WriteLogTraceTarget;
// Refresh of the variable-watch window; set by that window while it shows.
// The line hooks call it before statements with settled false: while the
// script runs on, the window may leave refreshes out. With settled true the
// values stand still to be looked at (a pause of the tracer, the end of a
// run's main block before the run's storage goes): the window shows them.
extern std::function<void(bool settled)> WatchRefreshHook;
// The message of the last exception a library turned into a script error.
extern QString LastErrorText;
// Id of the current run's row in MX_LOG; -1 until DBLogStart in a run by name.
extern int RunLogId;
// The name given to the last run by name.
extern QString CurrentScriptName;

// Processes the pending window messages once (the default pump).
void ProcessPendingMessages();
// Speed 0: the line hooks pump window messages; other values: they do not.
void SetRunScriptSpeed(int speed);
// Asked by the line hooks at each call: true when the window messages are
// due, kPumpIntervalMs after they were last processed.
bool PumpDue();
inline constexpr int kPumpIntervalMs = 20;
// 1: WriteLogTrace writes to the message window; other values: it drops the text.
void SetWriteLogTrace(int on);

// One line appended to the message window (nothing when there is none).
void WriteLog(const QString& line);
void ClearLog();

// 1 plus the number of line feeds among the first count characters of text.
int PositionToLine(const QString& text, int count);

// The machine's name, else CNAME of [USER] in the local ini file, else "-NONE-".
QString ComputerNameWithFallback();

// Back to the start values (the program's end, and tests).
void ResetHostState();

} // namespace tamsel::host
