// TScriptDm: the script host. It owns the application's script engine,
// reads stored scripts from MX_SCR by name, compiles and runs them with the
// host's line hook, reports each run in the message window (and failures in
// an error box; a failed run's open transactions are rolled back and
// reported), and calls single script procedures by name.
//
// One instance is created at start-up, right after the main data module;
// Instance() is that one. Everything runs on the user-interface thread.
#pragma once

#include "script/engine/engine.h"

#include <QString>
#include <memory>

namespace tamsel::host {

// What ReadScriptText answers when there is no such stored script.
inline const QString kNoScript = QStringLiteral("!!NONE!!");

class TScriptDm {
public:
    TScriptDm();
    ~TScriptDm();
    TScriptDm(const TScriptDm&) = delete;
    TScriptDm& operator=(const TScriptDm&) = delete;

    // The live module (the most recent one created), or nullptr.
    static TScriptDm* Instance();

    engine::TScriptEngine* Engine() const { return engine_.get(); }
    // The text last read by LoadScriptByName.
    const QString& CurrentScriptText() const { return currentScriptText_; }

    // The stored text of a script (not a folder) by upper-cased name, passed
    // through the from-database text hook; kNoScript when there is none,
    // with the box "Script Error: Script unit not found:<name>" when
    // reportMissing. Database errors raise, and so does a text larger than
    // the engine compiles (engine::kMaxSourceBytes): the database is asked
    // for its length first, so that a text of more characters is refused
    // without being read.
    QString ReadScriptText(const QString& name, bool reportMissing);
    // Reads and compiles into the host engine; false when there is no such
    // script. Compile errors stay in the engine for the run to report.
    bool LoadScriptByName(const QString& name, bool reportMissing);
    // How a run ended: not run at all (no such script, or another run under
    // way, or a paused one resumed), finished without error, or ended with an
    // error (reported in the box and the message window; a script that could
    // not be read, reported in the box).
    enum class TRunResult { NotRun, Succeeded, Failed };
    // Loads and runs; ignored while a run is under way (resumes a paused one).
    TRunResult RunScriptByName(const QString& name, bool reportMissing);
    // Runs what the host engine holds.
    TRunResult RunLoadedScript();

    // An unattended run ends with the logout, which can still fail (a file
    // left open that cannot take its data, a transaction left open): the
    // next run's success line and elapsed time wait until the caller knows
    // and writes them (the success line only when all has succeeded). A
    // failed run writes its lines at once.
    void HoldEndLinesOfNextRun() { holdNextEnd_ = true; }
    struct THeldEndLines {
        QString Done; // "Скрипт закончил работу без ошибок (...)"; empty when the run failed
        QString Time; // "Time of performance: ..."
        void Write(bool succeeded) const noexcept;
    };
    THeldEndLines TakeHeldEndLines();

    // True while a run (the host's or the tracer's) executes on the host
    // engine: nothing may compile into it or reset it until that run has
    // returned, even when a stop has already been requested.
    bool EngineInRun() const { return runDepth_ > 0; }
    // Marks a run on the host engine for the lifetime of the scope.
    class TRunScope {
    public:
        explicit TRunScope(TScriptDm& dm) : dm_(dm) { ++dm_.runDepth_; }
        ~TRunScope() { --dm_.runDepth_; }
        TRunScope(const TRunScope&) = delete;
        TRunScope& operator=(const TRunScope&) = delete;

    private:
        TScriptDm& dm_;
    };

private:
    void DataModuleCreate();
    void DataModuleDestroy();

    std::unique_ptr<engine::TScriptEngine> engine_;
    QString currentScriptText_;
    TScriptDm* previous_ = nullptr;
    int runDepth_ = 0;
    bool holdNextEnd_ = false;
    QString heldDone_; // the held run's success line, empty when none
    QString heldTime_; // its elapsed-time line
};

// The line hook of the host engine, called while HostLineHookDue is up: pumps
// window messages when they are due (PumpDue), refreshes the watch window,
// and answers the stop code 0x8005 when ScriptRunState is 0.
quint16 HostLineHook(void* hostContext, engine::TScriptEngine* engine, qint32 position);

// A procedure of an engine's compiled script by plain name, "CLASS.METHOD"
// or "UNIT.PROC" (a procedure of a used script unit); nullptr when none.
engine::TProcedure* FindProcedureByName(engine::TScriptEngine* engine, const QString& procName);

// Runs one procedure (plain or unit-qualified name) of an engine's compiled
// script without arguments; nothing for an empty or unknown name. Errors stay
// in that engine's error state.
void CallProcedureByName(engine::TScriptEngine* engine, const QString& procName);

// Runs the engine's main block; an exception that escapes it becomes the
// run-time error 0x8009 with its message (0x800A for a failed allocation).
// When the block has returned, the watch window shows the values it left.
void ExecuteMainGuarded(engine::TScriptEngine& engine);

// Rolls back every open transaction after a failed run and says so in the
// message window, so that a later Commit cannot keep half of its changes.
void RollBackAfterFailedRun();
// Before a logout: rolls back the transactions a script left open and says
// so in the message window, since the logout would drop them unseen; true
// when there was one (an unattended run then has not succeeded).
bool RollBackBeforeLogout();

// The line of the host engine's error position in the current script text (1 when none).
int GetLineError();

} // namespace tamsel::host
