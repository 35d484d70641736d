// A script run from the script editor keeps the interpreter's speed (a loop,
// recursive calls): the engine calls the host's line hook only when it is due
// (a few times in 20 ms), not at every statement, and a Stop still ends a
// long loop at once.
#include "scripttoolsfixture.h"

#include "data/toolbarutils.h"
#include "script/engine/engine.h"
#include "script/engine/system_libraries.h"
#include "script/host/hoststate.h"
#include "workbench/scripteditorfm.h"

#include <Qsci/qsciscintilla.h>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

using namespace tamsel;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;
using tamsel::test::TopLevelNamed;
using workbench::TScriptEditorFm;

namespace {

// About a tenth of a second of statements on the bare interpreter.
const QString kLoop = QStringLiteral(
    "var i, n: integer;\n"
    "begin\n"
    "  n := 0;\n"
    "  for i := 1 to 6000000 do\n"
    "    n := (n + i) mod 1000;\n"
    "end.");

// Recursive calls: about a tenth of a second bare as well.
const QString kFib = QStringLiteral(
    "function Fib(n: integer): integer;\n"
    "begin\n"
    "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\n"
    "end;\n"
    "var r: integer;\n"
    "begin\n"
    "  r := Fib(29);\n"
    "end.");

// The time of one run: on the clock, and the processor time of this thread
// (which a busy machine's scheduling does not lengthen).
struct TRunTime {
    qint64 ms = 0;
    qint64 cpuUs = 0;
};

qint64 ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

class TRunClock {
public:
    TRunClock() : cpu_(ThreadCpuUs()) { wall_.start(); }
    TRunTime Elapsed() const { return {wall_.elapsed(), ThreadCpuUs() - cpu_}; }

private:
    QElapsedTimer wall_;
    qint64 cpu_;
};

// The shortest of each, taken over the rounds.
void KeepBest(TRunTime& best, const TRunTime& t, bool first) {
    best.ms = first ? t.ms : std::min(best.ms, t.ms);
    best.cpuUs = first ? t.cpuUs : std::min(best.cpuUs, t.cpuUs);
}

quint16 bareUnits(void*, engine::TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        engine::RegisterEngineSystemLibraries(engine, false);
        return 0;
    }
    return engine::erUnitNotFound;
}

// One run of the text on a bare engine, as scriptrun runs it.
TRunTime BareRun(const QString& text) {
    engine::TScriptEngine e;
    e.OnUnitRequest = bareUnits;
    e.MaxNesting = 1000;
    EXPECT_EQ(e.LoadSource(text), 0);
    const TRunClock clock;
    e.ExecuteMain();
    const TRunTime t = clock.Elapsed();
    EXPECT_EQ(e.LastErrorCode(), 0);
    e.ResetRuntime();
    return t;
}

TScriptEditorFm* OpenEditor(ScriptToolsWorld& w, const QString& name) {
    TScriptEditorFm* editor = w.OpenEditor(QStringLiteral("MX_SCR"), name, 0);
    if (editor)
        editor->show();
    return editor;
}

// A run started with Alt+R in the editor, less what the fixed part of
// every editor run costs.
TRunTime EditorRun(ScriptToolsWorld& w, TScriptEditorFm* editor, const TRunTime& fixed = {}) {
    const TRunClock clock;
    PressKey(editor->SynEditor, Qt::ALT | Qt::Key_R);
    const TRunTime t = clock.Elapsed();
    EXPECT_TRUE(w.LogText().contains(QStringLiteral("Скрипт закончил работу без ошибок (MAIN)")))
        << w.LogText().toStdString();
    return {t.ms - fixed.ms, t.cpuUs - fixed.cpuUs};
}

} // namespace

TEST(ScriptRunSpeed, EditorRunsLoopsAndCallsNearTheBareInterpretersSpeed) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"EMPTY", QStringLiteral("begin\nend.")}, {"LOOP", kLoop}, {"FIB", kFib}}))
        << w.harness.world.error.toStdString();
    // What an editor run costs besides running the script (saving it,
    // compiling, the message window's lines), taken from each editor time.
    TScriptEditorFm* empty = OpenEditor(w, QStringLiteral("EMPTY"));
    ASSERT_NE(empty, nullptr);
    TRunTime fixed;
    for (int round = 0; round < 3; ++round)
        KeepBest(fixed, EditorRun(w, empty), round == 0);
    empty->close();
    for (const auto& [name, text] : {std::pair{"LOOP", kLoop}, std::pair{"FIB", kFib}}) {
        TScriptEditorFm* editor = OpenEditor(w, QString::fromLatin1(name));
        ASSERT_NE(editor, nullptr) << name;
        // Best of at least three each, taken in turns, so that a busy moment
        // of the machine does not decide; on a machine busy enough to slow one
        // side's rounds (processor caches, a shared core), more rounds are
        // taken, up to seven, until the bound holds.
        TRunTime bare, hosted;
        for (int round = 0; round < 7; ++round) {
            KeepBest(bare, BareRun(text), round == 0);
            KeepBest(hosted, EditorRun(w, editor, fixed), round == 0);
            if (round >= 2 && double(hosted.cpuUs) <= 1.5 * double(bare.cpuUs) &&
                double(hosted.ms) <= 3.0 * double(bare.ms) + 10)
                break;
        }
        ASSERT_GT(bare.cpuUs, 0) << name;
        std::printf("%s: editor %lld ms (%lld ms more for saving and compiling), bare interpreter %lld ms; "
                    "processor time %lld ms against %lld ms\n",
                    name, (long long)hosted.ms, (long long)fixed.ms, (long long)bare.ms,
                    (long long)hosted.cpuUs / 1000, (long long)bare.cpuUs / 1000);
        // What the host adds (its line hook, the message pump, the editor's
        // windows) is a few per cent; the factor leaves room for a busy
        // machine, whose scheduling the processor times leave out.
        EXPECT_LE(double(hosted.cpuUs), 1.5 * double(bare.cpuUs))
            << name << ": editor " << hosted.cpuUs << " µs, bare " << bare.cpuUs << " µs of processor time";
        // And the run does not wait on the clock for anything.
        EXPECT_LE(double(hosted.ms), 3.0 * double(bare.ms) + 10) << name << ": editor " << hosted.ms << " ms, bare "
                                                                  << bare.ms << " ms";
        EXPECT_EQ(host::ScriptRunState, 0);
        editor->close();
    }
}

TEST(ScriptRunSpeed, StopEndsALongLoopAtOnce) {
    ScriptToolsWorld w;
    ASSERT_TRUE(w.Start({{"ENDLESS", QStringLiteral("var i: integer;\nbegin\n  while true do i := (i + 1) mod 7;\nend.")}}))
        << w.harness.world.error.toStdString();
    TScriptEditorFm* editor = OpenEditor(w, QStringLiteral("ENDLESS"));
    ASSERT_NE(editor, nullptr);
    QElapsedTimer sinceStop;
    bool runningWhenStopped = false;
    // The timer fires inside the run, when the line hook processes messages.
    QTimer::singleShot(300, editor, [&] {
        runningWhenStopped = host::ScriptRunState == 1 && editor->ScriptStopA->isEnabled();
        sinceStop.start();
        editor->ScriptStopA->trigger();
    });
    PressKey(editor->SynEditor, Qt::ALT | Qt::Key_R);
    ASSERT_TRUE(sinceStop.isValid()) << "the run ended before the stop";
    EXPECT_TRUE(runningWhenStopped);
    EXPECT_LE(sinceStop.elapsed(), 200);
    // A stopped run is a run without errors.
    EXPECT_TRUE(w.LogText().contains(QStringLiteral("Скрипт закончил работу без ошибок (MAIN)")))
        << w.LogText().toStdString();
    EXPECT_EQ(host::ScriptRunState, 0);
}
