// The SQLEVENT unit: database event listeners.
//
// A listener (TMxEvent) lives in the event-listener table of the main data
// module and listens on a connection of the Oracle layer, which runs on
// PostgreSQL: its alerts and pipes are PostgreSQL notification channels
// (LISTEN, and NOTIFY or pg_notify from any session), whose notifications
// the program reads itself (pgnotifications.h). Nothing waits in a thread
// of its own: a notification arrives while the program processes its
// events, which a running script does before every statement, so the
// listener's reactions always run on the user-interface thread, possibly
// nested inside a running script. A pipe message reaches every listener of
// its channel, as an alert does.
//
// Each listener reacts to an event, its start, its stop, a time-out (no
// event for TIMEOUT seconds after the start or the last event) and an error
// (a channel that cannot be heard, a notification that cannot be read, a
// lost connection) by calling a procedure of the stored script SCRIPTNAME
// compiled into its own engine, or, with RUNPROGRAM, by running the stored
// script of that name through the host.
// A reaction never commits or rolls back anything. A listener is never
// destroyed while one of its reactions runs: freed from inside one, it stops
// at once and goes when the reaction has returned.
#pragma once

#include "data/registry.h"
#include "script/engine/engine.h"
#include "script/host/libsupport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <deque>
#include <functional>
#include <memory>

namespace tamsel::sqldb {
class Connection;
}

namespace tamsel::host {

void RegisterSqlEventUnit(TScriptEngine* engine);
quint16 DispatchSqlEvent(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                         TScriptVariant* result);

// Called before a listener runs a stored script: unloads the tracer's
// script when the tracer exists (installed by the tracer; nothing until then).
extern std::function<void()> UnloadTracerScriptHook;

// The last event any listener received (name, information).
extern QString LastSqlEvent;
extern QString LastSqlEventInfo;

// The listener's engine: a script engine with the keep-running flag that its
// line hook reads.
class TMxScriptEngine : public engine::TScriptEngine {
public:
    TMxScriptEngine();
    bool KeepRunning = false;
};

// The listener engine's line hook, called while HostLineHookDue is up (a
// change of KeepRunning takes effect within a tick): pumps window messages
// when they are due (PumpDue), refreshes the watch window, and stops the
// procedure while the keep-running flag is off.
quint16 ListenerLineHook(void* hostContext, engine::TScriptEngine* engine, qint32 position);

class TMxEvent : public QObject, public data::TScriptObject {
public:
    explicit TMxEvent(int slot);
    // Stops first (which runs the stop reaction when it was started).
    ~TMxEvent() override;

    // Properties and methods by name (trimmed, any case); unknown names and
    // read-only properties raise.
    void SetPropValue(const QString& name, const QVariant& value);
    QVariant GetPropValue(const QString& name) const;
    void DoMethod(const QString& name);
    // Reads SCRIPTNAME and compiles it into the listener engine; false (the
    // engine keeps what it had) when there is no such script.
    bool LoadScript();

    TMxScriptEngine* Engine() const { return engine_.get(); }
    bool Started() const { return started_; }
    // True while one of its reactions runs.
    bool Busy() const { return busy_ > 0; }
    int Tag = -1;

    // From the channel hub.
    void Notified(const QString& channel, const QString& payload);
    // A notification that may be for the listener could not be read: its
    // error reaction runs with the reason, and it goes on listening.
    void NotificationRefused(const QString& message);
    void ConnectionLost(const QString& message);

private:
    enum class TReaction { Event, Start, Stop, TimeOut, Error };
    struct TPendingReaction {
        TReaction kind;
        QString name;
        QVariant info;
    };
    void Start();
    void Stop();
    void React(TReaction kind, const QString& name = {}, const QVariant& info = {});
    void RunReaction(const TPendingReaction& r);
    const QString& ProcedureOf(TReaction kind) const;
    void RestartTimeOut();

    std::unique_ptr<TMxScriptEngine> engine_;
    QString scriptText_;
    int connectionId_ = -1;
    std::weak_ptr<sqldb::Connection> connection_;
    bool keepConnection_ = false;
    QString objectNames_;
    bool pipes_ = false;
    bool synchronized_ = true;
    int timeOut_ = 0;
    QTimer timeOutTimer_;
    bool started_ = false;
    bool runProgram_ = true;
    QString runErrorText_;
    QString scriptName_, onErrorProc_, onEventProc_, onStartProc_, onStopProc_, onTimeOutProc_;
    bool errorTalk_ = false;
    QString lastEvent_, lastEventInfo_;
    int busy_ = 0;
    std::deque<TPendingReaction> pending_;
};

// The library's operations.
// Validates the connection first, then takes the first free slot (-1 when
// none); raises for a connection that is not an Oracle-layer session on
// PostgreSQL and for a name already in use; a failed create leaves nothing.
int SQLEventCreate(int connection, const QString& name);
// Frees the listener of a slot; anything else is ignored.
void SQLEventFree(int handle);
int SQLEventFind(const QString& name);
// The listener of a live slot; raises "invalid handle N" otherwise.
TMxEvent& SQLEventOf(int handle);
// The help text's lines.
QStringList SQLEventInfoLines();
// Called when all reactions of a listener have returned: a listener freed
// meanwhile is destroyed now (from the event loop, outside its own code).
void ListenerIdle(TMxEvent* listener);

} // namespace tamsel::host
