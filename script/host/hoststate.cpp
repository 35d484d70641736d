/*
 * Defines the host's process-wide run variables and the helpers around them: the window-message
 * pump and its throttle, log output, line counting, the machine-name lookup and the reset. The
 * variables are plain globals that the line hooks, the tracer and other host code read and write
 * directly. The time of the last pump is kept only in this file, and ResetHostState puts it back
 * together with every exported variable.
 */
#include "script/host/hoststate.h"

#include "data/localsettings.h"
#include "data/messagewindow.h"
#include "data/strutils.h"
#include "platform/ini/inifile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>

namespace tamsel::host {

TScriptRunState ScriptRunState;
quint8 TracedRun = 0;
int TracedLine = 0;
// Starts as the pump, matching what SetRunScriptSpeed(0) installs.
std::function<void()> MessagePumpHook = ProcessPendingMessages;
std::function<void(const QString&)> WriteLogTraceTarget;
std::function<void(bool settled)> WatchRefreshHook;
QString LastErrorText;
int RunLogId = 0;
QString CurrentScriptName;

void ProcessPendingMessages() {
    // Without an application object there are no events to process, so the call is skipped.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void SetRunScriptSpeed(int speed) {
    if (speed == 0)
        MessagePumpHook = ProcessPendingMessages;
    else
        MessagePumpHook = nullptr;
}

namespace {

// When the window messages were last processed by a line hook.
std::chrono::steady_clock::time_point lastPump{};

} // namespace

bool PumpDue() {
    const auto now = std::chrono::steady_clock::now();
    // lastPump starts at the clock's epoch, so the first call after start or reset answers true.
    // Example: after a pump at 100 ms, a call at 115 ms answers false, and one at 120 ms answers
    // true and restarts the interval from 120.
    if (now - lastPump < std::chrono::milliseconds(kPumpIntervalMs))
        return false;
    lastPump = now;
    return true;
}

void SetWriteLogTrace(int on) {
    if (on == 1)
        WriteLogTraceTarget = [](const QString& text) { WriteLog(text); };
    else
        WriteLogTraceTarget = nullptr;
}

void WriteLog(const QString& line) {
    if (data::TMessageLog* log = data::MessageLog())
        log->AddLine(line);
}

void ClearLog() {
    if (data::TMessageLog* log = data::MessageLog())
        log->ClearText();
}

int PositionToLine(const QString& text, int count) {
    int line = 1;
    // Example: text "a\nb\nc" with count 3 scans 'a', '\n' and 'b' and gives 2. A count past the
    // end is clamped, and a count of 0 or below gives 1.
    const qsizetype end = qMin<qsizetype>(count, text.size());
    for (qsizetype i = 0; i < end; ++i)
        if (text.at(i) == QLatin1Char('\n'))
            ++line;
    return line;
}

QString ComputerNameWithFallback() {
    const QString name = data::ReadComputerName();
    // ReadComputerName reports failure with this marker text; only then is the ini file consulted.
    if (name != QLatin1String("!!!NOT FOUND!!!"))
        return name;
    const QString iniName = data::LocalIni();
    // When there is no ini file name, or the file does not exist, the ini file is not opened.
    if (iniName.isEmpty() || !QFileInfo::exists(iniName))
        return QStringLiteral("-NONE-");
    const ini::IniFile ini(iniName);
    return ini.readString(QStringLiteral("USER"), QStringLiteral("CNAME"), QStringLiteral("-NONE-"));
}

void ResetHostState() {
    // Goes through the operator, so running statements are stopped and the waiter is notified only
    // if the state was not already 0.
    ScriptRunState = 0;
    TracedRun = 0;
    TracedLine = 0;
    MessagePumpHook = ProcessPendingMessages;
    lastPump = {};
    // Raised explicitly because the assignment above raises nothing when the state was already 0.
    RaiseLineHookDue();
    WriteLogTraceTarget = nullptr;
    WatchRefreshHook = nullptr;
    LastErrorText.clear();
    RunLogId = 0;
    CurrentScriptName.clear();
}

} // namespace tamsel::host
