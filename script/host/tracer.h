// TTracer: the script tracer's state machine, without widgets.
//
// The tracer takes the host engine (TScriptDm::Engine) by putting its own
// line hook, TraceLineHook, in place of HostLineHook, and runs one stored
// script on it: statement by statement with a pause at every new line
// (StepRun), or without stopping up to a breakpoint line (RunToBreakpoint).
// The window of the tracer only shows what this object tells its view.
//
// A traced run executes inside the call that started it. While it is
// paused, the hook waits in a local event loop, so the user's commands
// (step, run, pause, stop, unload) arrive nested inside the run. They act by
// changing ScriptRunState; any change of the state quits the waiting loop.
//
// Invariants:
// - Nothing compiles into the host engine, resets it or gives it back while
//   a traced run executes on it. A stop only makes the hook answer the stop
//   code; the loaded text is compiled again once the run has returned.
//   Unloading or loading asked for during a run requests a stop and is
//   carried out as soon as the run has returned.
// - A stop at a pause ends the run before the paused statement runs.
// - Every run starts from a fresh compile of the loaded text, with no
//   traced line, so an earlier failed run leaves nothing behind.
// - The view may go at any time (SetView(nullptr)); an owner that goes
//   during a run hands the tracer over with Abandon().
//
// Statements of procedures in used stored units run in the unit's own
// engine, which has no line hook: a call into such a unit is one step.
//
// Lines count from 1; positions are the engine's character offsets.
#pragma once

#include "script/engine/engine.h"

#include <QString>
#include <vector>

namespace tamsel::host {

// What the tracer asks of its window.
class TTraceView {
public:
    virtual ~TTraceView() = default;
    // The text shown: the loaded text, or nothing after an unload.
    virtual void ShowText(const QString& text) = 0;
    virtual void SetCaption(const QString& caption) = 0;
    // The run status (status panel 1).
    virtual void ShowRunStatus(const QString& text) = 0;
    // Both status panels cleared.
    virtual void ClearStatus() = 0;
    // Selects the one character at the position, scrolling it into view.
    virtual void SelectCharacter(int position) = 0;
    // Caret to the position with nothing selected.
    virtual void MoveCaret(int position) = 0;
    // The marks of one line changed (-1: of every line).
    virtual void RepaintLines(int line) = 0;
    // Called before every traced statement and when a run ends: the
    // current line may have moved.
    virtual void Repaint() = 0;
    // The run has paused at the line; returns once the user has acted.
    virtual void Paused(int line) { (void)line; }
    // A traced run has returned.
    virtual void RunEnded() {}
};

class TTracer {
public:
    TTracer();
    ~TTracer();
    TTracer(const TTracer&) = delete;
    TTracer& operator=(const TTracer&) = delete;

    // The newest live tracer, or nullptr.
    static TTracer* Instance();

    void SetView(TTraceView* view) { view_ = view; }
    TTraceView* View() const { return view_; }

    // Takes the host engine and loads a stored script: false when there is
    // no such script (the host's box says so; the tracer stays unloaded),
    // when a host run holds the engine, or when the load has to wait for
    // the traced run to end. Database errors raise.
    bool LoadScript(const QString& name);
    // Gives the engine back to the host.
    void UnloadScript();
    // The script editor's "no" to unloading: run and step go off; the text
    // and the line hook stay.
    void ClearLoaded() { loaded_ = false; }

    bool Loaded() const { return loaded_; }
    bool Tracing() const { return tracing_; }
    const QString& ScriptName() const { return scriptName_; }
    const QString& LoadedText() const { return loadedText_; }
    // A traced run executes (it may be paused).
    bool Running() const { return running_; }

    // The window's commands.
    void StepOver();
    void Run();
    void Pause();
    void Stop();
    // The two ways to run; called while a run is paused they only change
    // the state, and the paused run goes on.
    void StepRun();
    void RunToBreakpoint();

    // Breakpoints: line numbers from 1, kept sorted without duplicates.
    void ToggleBreakpoint(int line);
    void ClearBreakpoints();
    bool IsBreakpoint(int line) const;
    const std::vector<int>& Breakpoints() const { return breakpoints_; }

    enum TLineInfo : int { liExecutable = 1, liCurrent = 2, liBreakpoint = 4 };
    // Flags of a line (0 for lines below 1).
    int GetLineInfo(int line) const;
    // The line of the statement the run stands at; 0 outside a run.
    int CurrentLine() const;
    // The gutter picture of a line's flags: 2 current and breakpoint,
    // 1 current, 3 breakpoint, 0 any other line; -1 below line 1.
    static int GutterGlyph(int lineInfo);
    // The line of a position in the loaded text, and the position a line
    // starts at (lines past the end start at the end).
    int LineOf(int position) const;
    int LineStart(int line) const;
    int LineCount() const { return int(lineStarts_.size()); }

    // The owner goes: without a run the script is unloaded and the tracer
    // freed at once; during a run the run is stopped, and the tracer gives
    // the engine back and frees itself once the run has returned.
    void Abandon();

    // The body of TraceLineHook.
    quint16 TraceLine(engine::TScriptEngine& engine, qint32 position);

private:
    enum class TMode { Step, Run };
    void Command(TMode mode, const QString& status);
    void Start(TMode mode);
    void Execute(TMode mode);
    void ExecuteMain(engine::TScriptEngine& engine);
    void ReportError(engine::TScriptEngine& engine);
    void WaitWhilePaused();
    // Has the engine call the hook at every statement while stepping or
    // while a breakpoint is set (each statement's line is looked at), else
    // only when the host's ticker says it is due, as in a host run.
    void ChooseHookCalls(engine::TScriptEngine& engine) const;
    void RequestStop();
    void FinishRun();
    void SetText(const QString& text);
    engine::TScriptEngine* HostEngine() const;
    bool HostEngineInRun() const;

    TTraceView* view_ = nullptr;
    std::vector<int> breakpoints_;
    std::vector<int> lineStarts_; // character offset of each line of the loaded text
    bool tracing_ = false;
    bool loaded_ = false;
    bool running_ = false;
    QString scriptName_;
    QString loadedText_;
    // Asked for during a run, carried out when it has returned.
    bool unloadAfterRun_ = false;
    bool loadAfterRun_ = false;
    QString loadNameAfterRun_;
    bool abandoned_ = false;
    // The host engine's due flag during a run (linehookticker.h).
    const std::atomic<quint8>* hookDue_ = nullptr;
};

// The tracer's line hook, in place of HostLineHook while a script is loaded.
// A traced run has it called at every statement while it steps or has
// breakpoints, else while HostLineHookDue is up: a run to its end keeps the
// interpreter's speed. Outside a traced run it is HostLineHook.
quint16 TraceLineHook(void* hostContext, engine::TScriptEngine* engine, qint32 position);

} // namespace tamsel::host
