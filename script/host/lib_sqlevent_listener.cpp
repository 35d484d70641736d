// TMxEvent: one database event listener and its reactions.
#include "data/datamd.h"
#include "data/localsettings.h"
#include "data/messagebox.h"
#include "platform/sqldb/connection.h"
#include "script/host/hoststate.h"
#include "script/host/lib_sqlevent.h"
#include "script/host/lib_sqlevent_channels.h"
#include "script/host/linehookticker.h"
#include "script/host/scriptdm.h"
#include "script/host/unitrequest.h"

#include <QStringList>
#include <climits>

namespace tamsel::host {

using namespace tamsel::engine;

// When set, it runs just before a reaction starts a script program.
std::function<void()> UnloadTracerScriptHook;
// Written by every listener's Event reaction, so these globals hold the most recent event of any
// listener.
QString LastSqlEvent;
QString LastSqlEventInfo;

namespace {

// Every property, method and slot error of a listener is raised as EDataError.
[[noreturn]] void RaiseListenerError(const QString& message) { throw data::EDataError(message); }

// Property and method names are matched after trimming and upper-casing: " timeout " matches
// "TIMEOUT".
QString Upper(const QString& name) { return name.trimmed().toUpper(); }

// The session of a connection slot that a listener can use: a connection of
// the Oracle layer, which runs on PostgreSQL.
std::shared_ptr<sqldb::Connection> OracleSession(int id) {
    if (data::IsRegistryHandle(id)) {
        const data::TConnectionEntry& e = data::DataMd().Connections[id];
        // The slot must have a name, a live connection, the DOA driver type and a PostgreSQL
        // session; anything else falls through to the error.
        if (!e.Name.isEmpty() && e.Connection && e.DriverType == data::dtDOA && e.Connection->isPostgres())
            return e.Connection;
    }
    RaiseListenerError(QStringLiteral("Не верно указан номер соединения либо указано соединение неподходящего типа"));
}

} // namespace

TMxScriptEngine::TMxScriptEngine() : TScriptEngine(nullptr) {
    OnLine = ListenerLineHook;
    LineHookDue = &HostLineHookDue;
    OnUnitRequest = HostUnitRequestHandler;
    MaxNesting = 1000;
}

// Runs on each script line: counts the call, pumps messages when due and refreshes watches. It
// returns the nonzero code only for a listener engine whose KeepRunning is false; any other engine
// keeps running.
quint16 ListenerLineHook(void*, TScriptEngine* engine, qint32) {
    LineHookCalled();
    if (MessagePumpHook && PumpDue())
        MessagePumpHook();
    const auto* listenerEngine = dynamic_cast<const TMxScriptEngine*>(engine);
    const bool keepRunning = !listenerEngine || listenerEngine->KeepRunning;
    if (WatchRefreshHook)
        WatchRefreshHook(false);
    return keepRunning ? 0 : 0x8005;
}

TMxEvent::TMxEvent(int slot)
    : engine_(std::make_unique<TMxScriptEngine>()),
      runErrorText_(QStringLiteral("Не возможно выполнить новый скрипт пока не завершится выполнение уже "
                                   "запущенного скрипта")) {
    Tag = slot;
    // The timer's timeout runs the TimeOut reaction; RestartTimeOut sets its period.
    QObject::connect(&timeOutTimer_, &QTimer::timeout, this, [this] { React(TReaction::TimeOut); });
}

// Stopping here drops the subscriptions, so no hub keeps a pointer to this listener once it is
// destroyed.
TMxEvent::~TMxEvent() { Stop(); }

void TMxEvent::SetPropValue(const QString& name, const QVariant& value) {
    const QString n = Upper(name);
    if (n == QLatin1String("CONNECTIONID")) {
        const int id = value.toInt();
        const std::shared_ptr<sqldb::Connection> session = OracleSession(id);
        // OracleSession throws before any state changes when the id is bad. A running listener
        // restarts only when the session really changes, so it subscribes again on the new one.
        const bool restart = started_ && connection_.lock() != session;
        if (restart)
            Stop();
        connectionId_ = id;
        connection_ = session;
        if (restart)
            Start();
    } else if (n == QLatin1String("ERRORTALK")) {
        errorTalk_ = value.toBool();
    } else if (n == QLatin1String("KEEPCONNECTION")) {
        keepConnection_ = value.toBool();
    } else if (n == QLatin1String("OBJECTNAMES")) {
        objectNames_ = value.toString();
    } else if (n == QLatin1String("OBJECTTYPE")) {
        // Any value other than PIPE reads back as ALERT.
        pipes_ = Upper(value.toString()) == QLatin1String("PIPE");
    } else if (n == QLatin1String("SYNCHRONIZED")) {
        synchronized_ = value.toBool();
    } else if (n == QLatin1String("TIMEOUT")) {
        timeOut_ = value.toInt();
        // A running listener takes the new period at once.
        RestartTimeOut();
    } else if (n == QLatin1String("SCRIPTNAME")) {
        const QString script = value.toString();
        if (script != scriptName_) {
            // Compiling replaces the code a running reaction executes.
            if (busy_ > 0)
                RaiseListenerError(
                    QStringLiteral("SCRIPTNAME нельзя изменить, пока выполняется реакция прослушивателя"));
            // A new script is compiled only for a changed name, and never while a reaction runs.
            // KeepRunning is set true again after every SCRIPTNAME write, even when the name is
            // unchanged.
            engine_->KeepRunning = false;
            scriptName_ = script;
            LoadScript();
        }
        engine_->KeepRunning = true;
    } else if (n == QLatin1String("ONERRORPROC")) {
        onErrorProc_ = value.toString();
    } else if (n == QLatin1String("ONEVENTPROC")) {
        onEventProc_ = value.toString();
    } else if (n == QLatin1String("ONSTARTPROC")) {
        onStartProc_ = value.toString();
    } else if (n == QLatin1String("ONSTOPPROC")) {
        onStopProc_ = value.toString();
    } else if (n == QLatin1String("ONTIMEOUTPROC")) {
        onTimeOutProc_ = value.toString();
    } else if (n == QLatin1String("STARTED") || n == QLatin1String("LASTEVENT") ||
               n == QLatin1String("LASTEVENTINFO")) {
        // These are set only by Start, Stop and RunReaction.
        RaiseListenerError(QStringLiteral("Свойство ") + n + QStringLiteral(" является свойством только для чтения"));
    } else if (n == QLatin1String("RUNPROGRAM")) {
        runProgram_ = value.toBool();
    } else if (n == QLatin1String("RUNERRORTEXT")) {
        runErrorText_ = value.toString();
    } else {
        RaiseListenerError(QStringLiteral("Свойство ") + n + QStringLiteral(" не найдено"));
    }
}

QVariant TMxEvent::GetPropValue(const QString& name) const {
    const QString n = Upper(name);
    if (n == QLatin1String("CONNECTIONID")) return connectionId_;
    if (n == QLatin1String("KEEPCONNECTION")) return keepConnection_;
    if (n == QLatin1String("ERRORTALK")) return errorTalk_;
    if (n == QLatin1String("OBJECTNAMES")) return objectNames_;
    if (n == QLatin1String("OBJECTTYPE")) return pipes_ ? QStringLiteral("PIPE") : QStringLiteral("ALERT");
    if (n == QLatin1String("SYNCHRONIZED")) return synchronized_;
    if (n == QLatin1String("TIMEOUT")) return timeOut_;
    if (n == QLatin1String("SCRIPTNAME")) return scriptName_;
    if (n == QLatin1String("ONERRORPROC")) return onErrorProc_;
    if (n == QLatin1String("ONEVENTPROC")) return onEventProc_;
    if (n == QLatin1String("ONSTARTPROC")) return onStartProc_;
    if (n == QLatin1String("ONSTOPPROC")) return onStopProc_;
    if (n == QLatin1String("ONTIMEOUTPROC")) return onTimeOutProc_;
    if (n == QLatin1String("STARTED")) return started_;
    if (n == QLatin1String("RUNPROGRAM")) return runProgram_;
    if (n == QLatin1String("RUNERRORTEXT")) return runErrorText_;
    if (n == QLatin1String("LASTEVENT")) return lastEvent_;
    if (n == QLatin1String("LASTEVENTINFO")) return lastEventInfo_;
    RaiseListenerError(QStringLiteral("Свойство ") + n + QStringLiteral(" не найдено"));
}

void TMxEvent::DoMethod(const QString& name) {
    const QString n = Upper(name);
    if (n == QLatin1String("START"))
        Start();
    else if (n == QLatin1String("STOP"))
        Stop();
    else
        RaiseListenerError(QStringLiteral("Метод ") + n + QStringLiteral(" не найден"));
}

// Returns false, and leaves the engine's source as it was, when there is no data module or the
// text comes back as kNoScript.
bool TMxEvent::LoadScript() {
    TScriptDm* dm = TScriptDm::Instance();
    scriptText_ = dm ? dm->ReadScriptText(scriptName_, false) : kNoScript;
    if (scriptText_ == kNoScript)
        return false;
    engine_->LoadSource(scriptText_);
    return true;
}

// Does nothing if already started. On failure it runs the Error reaction and stays stopped.
void TMxEvent::Start() {
    if (started_)
        return;
    const std::shared_ptr<sqldb::Connection> session = connection_.lock();
    QString error;
    if (!session || !session->isOpen()) {
        error = QStringLiteral("Соединение прослушивателя событий не открыто");
    } else {
        QStringList channels;
        // OBJECTNAMES is split on ';', trimmed, and empty parts are skipped: " a; ;b " gives
        // ["a","b"].
        for (const QString& part : objectNames_.split(QLatin1Char(';')))
            if (!part.trimmed().isEmpty())
                channels << part.trimmed();
        if (SubscribeChannels(this, session, channels, &error))
            error.clear();
        else if (error.isEmpty())
            error = QStringLiteral("Каналы прослушивателя отклонены");
    }
    if (!error.isEmpty()) {
        LastErrorText = error;
        React(TReaction::Error);
        return;
    }
    // started_ is set only after subscribing succeeds, and before RestartTimeOut, which arms the
    // timer only when started_ is true.
    started_ = true;
    RestartTimeOut();
    React(TReaction::Start);
}

// started_ is cleared first, so notifications that arrive during unsubscribe or the Stop reaction
// are ignored.
void TMxEvent::Stop() {
    if (!started_)
        return;
    started_ = false;
    timeOutTimer_.stop();
    UnsubscribeChannels(this);
    React(TReaction::Stop);
}

void TMxEvent::Notified(const QString& channel, const QString& payload) {
    if (!started_)
        return;
    // Each notification restarts the timeout, so TimeOut fires only after TIMEOUT seconds with no
    // events.
    RestartTimeOut();
    React(TReaction::Event, channel, QStringList{payload});
}

void TMxEvent::NotificationRefused(const QString& message) {
    if (!started_)
        return;
    LastErrorText = message;
    React(TReaction::Error);
}

// Tears down like Stop but runs the Error reaction with message instead of the Stop reaction.
void TMxEvent::ConnectionLost(const QString& message) {
    if (!started_)
        return;
    started_ = false;
    timeOutTimer_.stop();
    UnsubscribeChannels(this);
    LastErrorText = message;
    React(TReaction::Error);
}

void TMxEvent::RestartTimeOut() {
    if (started_ && timeOut_ > 0)
        timeOutTimer_.start(qMin(timeOut_, INT_MAX / 1000) * 1000);
    else
        timeOutTimer_.stop();
}

const QString& TMxEvent::ProcedureOf(TReaction kind) const {
    switch (kind) {
    case TReaction::Event: return onEventProc_;
    case TReaction::Start: return onStartProc_;
    case TReaction::Stop: return onStopProc_;
    case TReaction::TimeOut: return onTimeOutProc_;
    case TReaction::Error: break;
    }
    // Error reactions use onErrorProc_.
    return onErrorProc_;
}

void TMxEvent::React(TReaction kind, const QString& name, const QVariant& info) {
    // A reaction that comes while another runs (its procedure pumped the
    // window messages) waits for that one to finish.
    pending_.push_back({kind, name, info});
    if (busy_ > 0)
        return;
    // busy_ marks the drain in progress; reactions queued while it runs are taken by this same
    // loop in arrival order.
    ++busy_;
    while (!pending_.empty()) {
        const TPendingReaction r = pending_.front();
        pending_.pop_front();
        try {
            RunReaction(r);
        } catch (...) {
            // A reaction's failure stays with it; the listener goes on.
        }
    }
    --busy_;
    // Called once the queue is empty, after every reaction has run.
    ListenerIdle(this);
}

void TMxEvent::RunReaction(const TPendingReaction& r) {
    if (r.kind == TReaction::Event) {
        lastEvent_ = r.name;
        // The event info is kept only from a non-empty string list; any other info leaves the
        // previous lastEventInfo_ in place.
        if (r.info.typeId() == QMetaType::QStringList && !r.info.toStringList().isEmpty())
            lastEventInfo_ = r.info.toStringList().first();
        LastSqlEvent = lastEvent_;
        LastSqlEventInfo = lastEventInfo_;
    }
    const QString proc = ProcedureOf(r.kind).trimmed();
    // A reaction with no procedure set still records its event but runs nothing.
    if (proc.isEmpty())
        return;
    if (!runProgram_) {
        // Without RUNPROGRAM, the procedure runs inside this listener's own compiled script.
        CallProcedureByName(engine_.get(), proc);
    } else if (ScriptRunState == 0) {
        if (UnloadTracerScriptHook)
            UnloadTracerScriptHook();
        if (TScriptDm* dm = TScriptDm::Instance())
            dm->RunScriptByName(proc, errorTalk_);
    } else if (errorTalk_) {
        data::ShowError(runErrorText_);
    }
}

} // namespace tamsel::host
