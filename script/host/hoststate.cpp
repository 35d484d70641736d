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
std::function<void()> MessagePumpHook = ProcessPendingMessages;
std::function<void(const QString&)> WriteLogTraceTarget;
std::function<void()> WatchRefreshHook;
QString LastErrorText;
int RunLogId = 0;
QString CurrentScriptName;

void ProcessPendingMessages() {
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

// The pump's clock: when messages were last processed, when the clock was
// last read, and how many statements pass between two readings.
struct TPumpClock {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPump{};
    Clock::time_point lastLook{};
    quint32 stride = 1;
};
TPumpClock pumpClock;

} // namespace

quint32 PumpCountdown = 1;

bool PumpDueByClock() {
    TPumpClock& c = pumpClock;
    const auto now = TPumpClock::Clock::now();
    // Aim at a reading about every millisecond: fast statements widen the
    // stride, slow ones narrow it at once.
    const auto sinceLook = now - c.lastLook;
    if (sinceLook < std::chrono::microseconds(500))
        c.stride = qMin(c.stride * 2, kMaxPumpStride);
    else if (sinceLook > std::chrono::milliseconds(1))
        c.stride = 1;
    PumpCountdown = c.stride;
    c.lastLook = now;
    if (now - c.lastPump < std::chrono::milliseconds(kPumpIntervalMs))
        return false;
    c.lastPump = now;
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
    const qsizetype end = qMin<qsizetype>(count, text.size());
    for (qsizetype i = 0; i < end; ++i)
        if (text.at(i) == QLatin1Char('\n'))
            ++line;
    return line;
}

QString ComputerNameWithFallback() {
    const QString name = data::ReadComputerName();
    if (name != QLatin1String("!!!NOT FOUND!!!"))
        return name;
    const QString iniName = data::LocalIni();
    if (iniName.isEmpty() || !QFileInfo::exists(iniName))
        return QStringLiteral("-NONE-");
    const ini::IniFile ini(iniName);
    return ini.readString(QStringLiteral("USER"), QStringLiteral("CNAME"), QStringLiteral("-NONE-"));
}

void ResetHostState() {
    ScriptRunState = 0;
    TracedRun = 0;
    TracedLine = 0;
    MessagePumpHook = ProcessPendingMessages;
    pumpClock = TPumpClock();
    PumpCountdown = 1;
    WriteLogTraceTarget = nullptr;
    WatchRefreshHook = nullptr;
    LastErrorText.clear();
    RunLogId = 0;
    CurrentScriptName.clear();
}

} // namespace tamsel::host
