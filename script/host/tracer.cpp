#include "script/host/tracer.h"

#include "data/messagebox.h"
#include "data/progresswindow.h"
#include "script/host/hoststate.h"
#include "script/host/libsupport.h"
#include "script/host/lib_sqlevent.h"
#include "script/host/lib_stringlist.h"
#include "script/host/scriptdm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

namespace tamsel::host {

using namespace tamsel::engine;

namespace {

const QString kCaption = QStringLiteral("Трассировка");
const QString kRunEnded = QStringLiteral("Скрипт закончил работу");

std::vector<TTracer*>& LiveTracers() {
    static std::vector<TTracer*> tracers;
    return tracers;
}

// The tracer whose run executes on the host engine (at most one: a run
// starts only while the state is 0 and the engine is free).
TTracer*& RunningTracer() {
    static TTracer* tracer = nullptr;
    return tracer;
}

// The event loops of paused runs, innermost last. Code nested inside a
// pause can call into the host engine again, so pauses can nest.
std::vector<QEventLoop*>& PauseLoops() {
    static std::vector<QEventLoop*> loops;
    return loops;
}

void WakePausedRuns() {
    for (QEventLoop* loop : PauseLoops())
        loop->quit();
}

void HideProgress() {
    if (data::TProgressFm* p = data::ProgressFm())
        p->HideProgress();
}

} // namespace

TTracer::TTracer() {
    LiveTracers().push_back(this);
    // A database-event listener gives the engine back before it runs a script.
    UnloadTracerScriptHook = [] {
        if (TTracer* tracer = TTracer::Instance())
            tracer->UnloadScript();
    };
}

TTracer::~TTracer() {
    std::vector<TTracer*>& live = LiveTracers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (live.empty())
        UnloadTracerScriptHook = nullptr;
    if (RunningTracer() == this)
        RunningTracer() = nullptr;
    // The owner unloads first; should it not have, the hook must not stay.
    TScriptEngine* e = HostEngine();
    if (live.empty() && e && e->OnLine == TraceLineHook && !HostEngineInRun())
        e->OnLine = HostLineHook;
}

TTracer* TTracer::Instance() { return LiveTracers().empty() ? nullptr : LiveTracers().back(); }

TScriptEngine* TTracer::HostEngine() const {
    TScriptDm* dm = TScriptDm::Instance();
    return dm ? dm->Engine() : nullptr;
}

bool TTracer::HostEngineInRun() const {
    TScriptDm* dm = TScriptDm::Instance();
    return dm && dm->EngineInRun();
}

void TTracer::SetText(const QString& text) {
    loadedText_ = text;
    lineStarts_.assign(1, 0);
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text.at(i) == QLatin1Char('\n'))
            lineStarts_.push_back(int(i + 1));
}

int TTracer::LineOf(int position) const {
    // The same count as PositionToLine, by binary search over the line starts.
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
    return std::max(1, int(after - lineStarts_.begin()));
}

int TTracer::LineStart(int line) const {
    if (line < 1)
        return 0;
    if (line > int(lineStarts_.size()))
        return int(loadedText_.size());
    return lineStarts_[size_t(line - 1)];
}

// ------------------------------------------------------------- the script

bool TTracer::LoadScript(const QString& name) {
    if (running_) {
        UnloadScript();
        loadAfterRun_ = true;
        loadNameAfterRun_ = name;
        return false;
    }
    TScriptDm* dm = TScriptDm::Instance();
    if (!dm || !dm->Engine() || dm->EngineInRun())
        return false;
    const QString text = dm->ReadScriptText(name, true);
    if (text == kNoScript) {
        // The host has said that it is not found; nothing is loaded.
        if (loaded_)
            UnloadScript();
        return false;
    }
    breakpoints_.clear();
    loaded_ = true;
    TScriptEngine* e = dm->Engine();
    e->OnLine = TraceLineHook;
    scriptName_ = name;
    SetText(text);
    e->LoadSource(text);
    if (view_) {
        view_->ShowText(text);
        view_->SetCaption(kCaption + QStringLiteral(" - ") + name.trimmed());
        view_->RepaintLines(-1);
    }
    RequestStop();
    tracing_ = true;
    return true;
}

void TTracer::UnloadScript() {
    tracing_ = false;
    if (running_) {
        unloadAfterRun_ = true;
        loadAfterRun_ = false;
        RequestStop();
        return;
    }
    if (view_)
        view_->SetCaption(kCaption);
    TScriptEngine* e = HostEngine();
    const bool ours = e && e->OnLine == TraceLineHook && !HostEngineInRun();
    if (ours && !loadedText_.isEmpty())
        e->LoadSource(loadedText_);
    if (view_) {
        view_->ShowText(QString());
        view_->ClearStatus();
    }
    if (ours)
        e->OnLine = HostLineHook;
    loaded_ = false;
}

// --------------------------------------------------------------- commands

void TTracer::StepOver() { Command(TMode::Step, QStringLiteral("Скрипт выполняется пошагово...")); }

void TTracer::Run() { Command(TMode::Run, QStringLiteral("Скрипт выполняется...")); }

void TTracer::Command(TMode mode, const QString& status) {
    if (!loaded_ || ScriptRunState == 1)
        return;
    tracing_ = true;
    if (view_)
        view_->ShowRunStatus(status);
    Start(mode);
}

void TTracer::Pause() {
    if (ScriptRunState != 1 || !running_)
        return;
    if (view_)
        view_->ShowRunStatus(QStringLiteral("Выполнение скрипта приостановлено."));
    ScriptRunState = 2;
}

void TTracer::Stop() {
    tracing_ = false;
    if (view_)
        view_->ShowRunStatus(kRunEnded + QStringLiteral(". Остановлен пользователем"));
    RequestStop();
}

void TTracer::RequestStop() {
    if (ScriptRunState != 0)
        ScriptRunState = 0;
}

void TTracer::StepRun() { Start(TMode::Step); }

void TTracer::RunToBreakpoint() { Start(TMode::Run); }

void TTracer::Start(TMode mode) {
    // While paused the same run goes on, stepping or to the next breakpoint.
    if (ScriptRunState == 3) {
        ScriptRunState = mode == TMode::Step ? 2 : 1;
        return;
    }
    if (ScriptRunState != 0 || running_ || !HostEngine() || HostEngineInRun())
        return;
    Execute(mode);
}

// ------------------------------------------------------------------- runs

void TTracer::Execute(TMode mode) {
    TScriptDm& dm = *TScriptDm::Instance();
    TScriptEngine& e = *dm.Engine();
    const bool step = mode == TMode::Step;
    {
        TScriptDm::TRunScope inRun(dm);
        running_ = true;
        RunningTracer() = this;
        // The engine's own due flag; the hook chooses by the run state and
        // the breakpoints whether it sees every statement (ChooseHookCalls).
        const std::atomic<quint8>* hookDue = e.LineHookDue;
        hookDue_ = hookDue;
        // Whatever happens, the run is over when this scope is left.
        struct TRunEnd {
            TTracer* tracer;
            TScriptEngine& engine;
            const std::atomic<quint8>* hookDue;
            ~TRunEnd() {
                ScriptRunState = 0;
                tracer->tracing_ = false;
                tracer->running_ = false;
                RunningTracer() = nullptr;
                engine.LineHookDue = hookDue;
            }
        } runEnd{this, e, hookDue};

        ScriptRunState = step ? 2 : 1;
        TracedLine = 0;
        e.OnLine = TraceLineHook;
        ChooseHookCalls(e);
        // A fresh compile: nothing of an earlier run, failed or not, is left.
        e.LoadSource(loadedText_);
        if (e.LastErrorCode() == 0) {
            WriteLog(QStringLiteral("Скрипт запущен (") + scriptName_ + QLatin1Char(')'));
            TracedRun = 1;
            SetWriteLogTrace(1);
            ExecuteMainGuarded(e);
        }
        // The run's storage goes before anything is reported.
        e.ResetRuntime();
        const bool failed = e.LastErrorCode() != 0;
        const int errorPosition = e.LastErrorPosition();
        if (failed)
            ReportError(e);
        if (step) {
            if (failed) {
                if (view_)
                    view_->ShowRunStatus(kRunEnded);
                TracedLine = 0;
                WriteLog(QStringLiteral("Скрипт закончил работу с ошибками (") + scriptName_ + QLatin1Char(')'));
                Stop();
            } else {
                WriteLog(QStringLiteral("Скрипт закончил работу без ошибок (") + scriptName_ + QLatin1Char(')'));
            }
            ScriptRunState = 0;
            tracing_ = false;
            TracedLine = 0;
            if (view_) {
                view_->ShowRunStatus(kRunEnded);
                view_->ShowText(loadedText_);
                view_->MoveCaret(0);
            }
        } else {
            tracing_ = false;
            if (failed) {
                if (view_)
                    view_->MoveCaret(std::max(0, errorPosition));
                WriteLog(QStringLiteral("Скрипт закончил работу с ошибками (") + scriptName_ + QLatin1Char(')'));
            } else {
                WriteLog(QStringLiteral("Скрипт закончил работу без ошибок (") + scriptName_ + QLatin1Char(')'));
                if (view_)
                    view_->MoveCaret(0);
                TracedLine = 0;
            }
            ScriptRunState = 0;
            HideProgress();
        }
        FreeStringListsMarkedForEndOfRun();
        if (data::ProgressFm())
            data::FreeProgressFm();
    }
    FinishRun();
}

void TTracer::ReportError(TScriptEngine& e) {
    HideProgress();
    const QString text = ErrorCodeToText(e.LastErrorCode(), e.LastErrorParam());
    const QString message = QStringLiteral("Script Error: Error in ") + e.LastErrorModule() + QLatin1Char('(') +
                            QString::number(e.LastErrorPosition()) + QStringLiteral(") ") + text;
    if (!EndedByStoppedStatement(e))
        data::ShowError(message);
    WriteLog(message);
    RollBackAfterFailedRun();
}

// After the run has returned: the engine gets a fresh compile of the loaded
// text (so the script can be stepped or run again at once), and what was
// asked for during the run happens now.
void TTracer::FinishRun() {
    TScriptEngine* e = HostEngine();
    if (e && e->OnLine == TraceLineHook && !HostEngineInRun())
        e->LoadSource(loadedText_);
    if (view_)
        view_->Repaint();
    const bool unload = unloadAfterRun_;
    const bool load = loadAfterRun_;
    const QString name = loadNameAfterRun_;
    unloadAfterRun_ = loadAfterRun_ = false;
    loadNameAfterRun_.clear();
    if (unload)
        UnloadScript();
    if (abandoned_) {
        delete this;
        return;
    }
    if (view_)
        view_->RunEnded();
    if (load)
        LoadScript(name);
}

void TTracer::Abandon() {
    view_ = nullptr;
    if (!running_) {
        UnloadScript();
        delete this;
        return;
    }
    abandoned_ = true;
    UnloadScript();
}

// ------------------------------------------------------------ the line hook

quint16 TTracer::TraceLine(TScriptEngine& engine, qint32 position) {
    // The host's ticker has marked the run due (every few milliseconds, and
    // at a change of the run state): the windows are looked after now, not
    // at every statement.
    const bool tick = HostLineHookDue.load(std::memory_order_relaxed) != 0;
    if (tick) {
        LineHookCalled();
        if (PumpDue())
            ProcessPendingMessages();
    }
    quint16 result = 0;
    const quint8 state = ScriptRunState;
    if (state == 0) {
        result = erStop;
    } else if (state == 1) {
        const int line = LineOf(position);
        if (IsBreakpoint(line) && ScriptRunState == 1)
            ScriptRunState = 2;
        if (line != TracedLine) {
            TracedLine = line;
            if (view_)
                view_->SelectCharacter(position);
        }
    } else if (state == 2) {
        const int line = LineOf(position);
        if (line != TracedLine) {
            ScriptRunState = 3;
            TracedLine = line;
            if (view_) {
                view_->SelectCharacter(position);
                view_->Repaint();
            }
            // While paused, the watch window shows the values as they are
            // now, after the statements that have run.
            if (WatchRefreshHook)
                WatchRefreshHook(true);
            WaitWhilePaused();
            // A stop while paused ends the run before this statement runs.
            if (ScriptRunState == 0)
                result = erStop;
        }
    }
    if (tick) {
        if (view_)
            view_->Repaint();
        if (WatchRefreshHook)
            WatchRefreshHook(false);
    }
    ChooseHookCalls(engine);
    return result;
}

void TTracer::ChooseHookCalls(TScriptEngine& engine) const {
    const bool everyStatement = ScriptRunState == 2 || !breakpoints_.empty() || !hookDue_;
    engine.LineHookDue = everyStatement ? nullptr : hookDue_;
}

void TTracer::WaitWhilePaused() {
    if (!QCoreApplication::instance()) {
        // Nothing could ever resume the run.
        ScriptRunState = 0;
        return;
    }
    QEventLoop loop;
    PauseLoops().push_back(&loop);
    TScriptRunState::ScriptRunStateChanged = WakePausedRuns;
    struct TPop {
        ~TPop() {
            PauseLoops().pop_back();
            if (PauseLoops().empty())
                TScriptRunState::ScriptRunStateChanged = nullptr;
        }
    } pop;
    if (view_)
        view_->Paused(TracedLine);
    while (ScriptRunState == 3) {
        // A loop that ends with another code than quit's 0 ends because the
        // application is quitting: the run stops rather than wait for ever.
        if (loop.exec() != 0)
            RequestStop();
    }
}

quint16 TraceLineHook(void* hostContext, TScriptEngine* engine, qint32 position) {
    TTracer* tracer = RunningTracer();
    if (!tracer)
        return HostLineHook(hostContext, engine, position);
    return tracer->TraceLine(*engine, position);
}

// ------------------------------------------------------------- breakpoints

void TTracer::ToggleBreakpoint(int line) {
    if (line <= 0)
        return;
    const auto at = std::lower_bound(breakpoints_.begin(), breakpoints_.end(), line);
    if (at != breakpoints_.end() && *at == line)
        breakpoints_.erase(at);
    else
        breakpoints_.insert(at, line);
    if (view_)
        view_->RepaintLines(line);
}

void TTracer::ClearBreakpoints() {
    if (breakpoints_.empty())
        return;
    breakpoints_.clear();
    if (view_)
        view_->RepaintLines(-1);
}

bool TTracer::IsBreakpoint(int line) const {
    return line > 0 && std::binary_search(breakpoints_.begin(), breakpoints_.end(), line);
}

int TTracer::CurrentLine() const { return running_ ? TracedLine : 0; }

int TTracer::GetLineInfo(int line) const {
    if (line < 1)
        return 0;
    int info = liExecutable;
    if (line == CurrentLine())
        info |= liCurrent;
    if (IsBreakpoint(line))
        info |= liBreakpoint;
    return info;
}

int TTracer::GutterGlyph(int lineInfo) {
    if (!(lineInfo & liExecutable))
        return -1;
    const bool current = lineInfo & liCurrent;
    const bool breakpoint = lineInfo & liBreakpoint;
    if (current && breakpoint)
        return 2;
    if (current)
        return 1;
    if (breakpoint)
        return 3;
    return 0;
}

} // namespace tamsel::host
