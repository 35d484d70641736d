// The tracer's state machine without its window: scripted sequences of
// commands given at each pause (step, run to a breakpoint, pause, stop,
// unload, load, a logout's clean-up), errors during a run, breakpoints and
// the marks of lines.
#include "hostfixture.h"

#include "script/host/lib_sqlevent.h"
#include "script/host/tracer.h"

#include <QTimer>
#include <functional>
#include <stdexcept>

using namespace tamsel;
using namespace tamsel::test;
using host::TTracer;

namespace {

// Lines: 4 holds two statements, 5 two, 6 one.
const QString kSteps = QStringLiteral(
    "uses LOG;\n"
    "var a: integer;\n"
    "begin\n"
    "  a := 1; WriteLog('one');\n"
    "  a := 2; WriteLog('two');\n"
    "  WriteLog('three');\n"
    "end.");

const QString kStepsStarted = QStringLiteral("Скрипт запущен (STEPS)");
const QString kNoErrors = QStringLiteral("Скрипт закончил работу без ошибок (STEPS)");
const QString kWithErrors = QStringLiteral("Скрипт закончил работу с ошибками (STEPS)");

// A view that records what it is told and runs the test's commands when
// the run pauses.
class RecordingView : public host::TTraceView {
public:
    void ShowText(const QString& t) override { text = t; }
    void SetCaption(const QString& c) override { caption = c; }
    void ShowRunStatus(const QString& s) override { status = s; }
    void ClearStatus() override { status.clear(); }
    void SelectCharacter(int position) override {
        selected << position;
        if (throwAtSelection >= 0 && selected.size() == throwAtSelection)
            throw std::runtime_error("view failed");
    }
    void MoveCaret(int position) override { caret = position; }
    void RepaintLines(int line) override { repainted << line; }
    void Repaint() override { ++repaints; }
    void Paused(int line) override {
        pauses << line;
        states << int(host::ScriptRunState);
        if (onPause)
            onPause(line);
    }
    void RunEnded() override { ++runsEnded; }

    QString text, caption, status;
    QList<int> selected, repainted, pauses, states;
    int caret = -1, repaints = 0, runsEnded = 0;
    int throwAtSelection = -1;
    std::function<void(int line)> onPause;
};

class TracerTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        storeScript("STEPS", kSteps);
        tracer = new TTracer;
        tracer->SetView(&view);
    }
    void TearDown() override {
        if (tracer)
            tracer->Abandon();
        HostTest::TearDown();
    }
    // The message-window lines the script wrote itself.
    QStringList written() const {
        QStringList lines;
        for (const QString& line : log.Lines)
            if (line == "one" || line == "two" || line == "three" || line == "done" || line.startsWith("other"))
                lines << line;
        return lines;
    }
    engine::TScriptEngine* engine() const { return dm->Engine(); }

    RecordingView view;
    TTracer* tracer = nullptr;
};

} // namespace

TEST_F(TracerTest, StepPausesAtEveryNewLineAndEndsClean) {
    ASSERT_TRUE(tracer->LoadScript("steps"));
    EXPECT_EQ(view.text, kSteps);
    EXPECT_EQ(view.caption, "Трассировка - steps");
    EXPECT_EQ(engine()->OnLine, &host::TraceLineHook);
    EXPECT_TRUE(tracer->Loaded());
    EXPECT_TRUE(tracer->Tracing());

    QList<QStringList> writtenAtPause;
    QList<int> currentAtPause;
    int refreshes = 0;
    host::WatchRefreshHook = [&](bool) { ++refreshes; };
    view.onPause = [&](int line) {
        writtenAtPause << written();
        currentAtPause << tracer->CurrentLine();
        EXPECT_EQ(host::TracedLine, line);
        EXPECT_EQ(tracer->GetLineInfo(line), TTracer::liExecutable | TTracer::liCurrent);
        tracer->StepOver();
    };
    tracer->StepOver();

    EXPECT_EQ(view.pauses, (QList<int>{4, 5, 6}));
    EXPECT_EQ(view.states, (QList<int>{3, 3, 3}));
    EXPECT_EQ(currentAtPause, (QList<int>{4, 5, 6}));
    // Both statements of a line run before the pause at the next line.
    ASSERT_EQ(writtenAtPause.size(), 3);
    EXPECT_EQ(writtenAtPause[0], QStringList{});
    EXPECT_EQ(writtenAtPause[1], QStringList{"one"});
    EXPECT_EQ(writtenAtPause[2], (QStringList{"one", "two"}));
    // The selected characters are the first statements of lines 4, 5, 6.
    ASSERT_EQ(view.selected.size(), 3);
    EXPECT_EQ(kSteps.mid(view.selected[0], 6), "a := 1");
    EXPECT_EQ(kSteps.mid(view.selected[1], 6), "a := 2");
    EXPECT_EQ(kSteps.mid(view.selected[2], 8), "WriteLog");
    EXPECT_GE(refreshes, 5);

    // The run's lines name the script as it was given.
    EXPECT_EQ(log.Lines, (QStringList{"Скрипт запущен (steps)", "one", "two", "three",
                                      "Скрипт закончил работу без ошибок (steps)"}));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_EQ(host::TracedLine, 0);
    EXPECT_EQ(host::TracedRun, 1);
    EXPECT_FALSE(tracer->Running());
    EXPECT_FALSE(tracer->Tracing());
    EXPECT_EQ(tracer->CurrentLine(), 0);
    EXPECT_EQ(view.status, "Скрипт закончил работу");
    EXPECT_EQ(view.text, kSteps);
    EXPECT_EQ(view.caret, 0);
    EXPECT_EQ(view.runsEnded, 1);
    // The script can be stepped again at once: the engine holds it compiled.
    EXPECT_EQ(engine()->LastErrorCode(), 0);
    EXPECT_GE(engine()->MainPosition, 0);
    EXPECT_TRUE(tracer->Loaded());
}

TEST_F(TracerTest, RunStopsAfterTheBreakpointLineAndGoesOnToTheEnd) {
    ASSERT_TRUE(tracer->LoadScript("STEPS"));
    tracer->ToggleBreakpoint(5);
    QList<QStringList> writtenAtPause;
    view.onPause = [&](int) {
        writtenAtPause << written();
        tracer->Run();
    };
    tracer->Run();
    // The breakpoint line's statements run; the pause comes at the next line.
    EXPECT_EQ(view.pauses, QList<int>{6});
    ASSERT_EQ(writtenAtPause.size(), 1);
    EXPECT_EQ(writtenAtPause[0], (QStringList{"one", "two"}));
    EXPECT_EQ(log.Lines, (QStringList{kStepsStarted, "one", "two", "three", kNoErrors}));
    EXPECT_EQ(view.caret, 0);
    EXPECT_EQ(host::ScriptRunState, 0);

    // Without breakpoints a run goes through.
    tracer->ClearBreakpoints();
    log.Lines.clear();
    tracer->Run();
    EXPECT_EQ(view.pauses, QList<int>{6});
    EXPECT_EQ(log.Lines, (QStringList{kStepsStarted, "one", "two", "three", kNoErrors}));
}

TEST_F(TracerTest, PauseTurnsARunIntoSteppingAtTheNextNewLine) {
    storeScript("LOOP", "uses LOG;\nvar i, j: integer;\nbegin\n  while true do begin\n    i := i + 1;\n"
                        "    j := i;\n  end;\n  WriteLog('done');\nend.");
    ASSERT_TRUE(tracer->LoadScript("LOOP"));
    QTimer::singleShot(0, [&] { tracer->Pause(); });
    QString statusAtFirstPause;
    view.onPause = [&](int line) {
        if (view.pauses.size() == 1)
            statusAtFirstPause = view.status;
        if (line != 6) {
            tracer->StepOver();
            return;
        }
        // A stop at "j := i" leaves j one behind: the statement does not run.
        engine::TScriptVariant* i = engine()->LookupVariable("I");
        engine::TScriptVariant* j = engine()->LookupVariable("J");
        ASSERT_TRUE(i && j);
        EXPECT_EQ(int(j->u) + 1, int(i->u));
        tracer->Stop();
    };
    tracer->Run();
    EXPECT_EQ(statusAtFirstPause, "Выполнение скрипта приостановлено.");
    EXPECT_LE(view.pauses.size(), 3);
    EXPECT_EQ(view.pauses.last(), 6);
    EXPECT_FALSE(log.Lines.contains("done"));
    EXPECT_EQ(log.Lines.last(), "Скрипт закончил работу без ошибок (LOOP)");
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(TracerTest, StopAtAPauseSkipsThePausedStatementAndStepStartsAFreshRun) {
    ASSERT_TRUE(tracer->LoadScript("STEPS"));
    view.onPause = [&](int line) {
        if (line == 5)
            tracer->Stop();
        else
            tracer->StepOver();
    };
    tracer->StepOver();
    EXPECT_EQ(view.pauses, (QList<int>{4, 5}));
    // "two" stood at the pause: it never ran.
    EXPECT_EQ(log.Lines, (QStringList{kStepsStarted, "one", kNoErrors}));
    EXPECT_EQ(host::ScriptRunState, 0);

    // The next step is a new run from the first line.
    view.pauses.clear();
    log.Lines.clear();
    view.onPause = [&](int) { tracer->StepOver(); };
    tracer->StepOver();
    EXPECT_EQ(view.pauses, (QList<int>{4, 5, 6}));
    EXPECT_EQ(log.Lines, (QStringList{kStepsStarted, "one", "two", "three", kNoErrors}));
}

TEST_F(TracerTest, UnloadAndLoadDuringAPauseWaitForTheRunToReturn) {
    storeScript("OTHER", "uses LOG;\nbegin\n  WriteLog('other');\nend.");
    ASSERT_TRUE(tracer->LoadScript("STEPS"));
    tracer->ToggleBreakpoint(2);
    host::TScriptDm::TRunResult hostRun = host::TScriptDm::TRunResult::Succeeded;
    view.onPause = [&](int line) {
        if (line != 5) {
            tracer->StepOver();
            return;
        }
        tracer->UnloadScript();
        // The tracer is still on the stack: the engine stays as it is, and
        // a host run asked for now (a menu item) starts nothing.
        EXPECT_EQ(engine()->OnLine, &host::TraceLineHook);
        EXPECT_TRUE(dm->EngineInRun());
        hostRun = dm->RunScriptByName("OTHER", true);
    };
    tracer->StepOver();
    EXPECT_EQ(hostRun, host::TScriptDm::TRunResult::NotRun);
    EXPECT_EQ(written(), QStringList{"one"});
    EXPECT_EQ(log.Lines.last(), kNoErrors);
    // Once the run has returned, the engine is the host's again.
    EXPECT_FALSE(tracer->Loaded());
    EXPECT_FALSE(tracer->Tracing());
    EXPECT_EQ(engine()->OnLine, &host::HostLineHook);
    EXPECT_EQ(view.text, QString());
    EXPECT_EQ(view.caption, "Трассировка");
    EXPECT_EQ(tracer->Breakpoints(), std::vector<int>{2});
    EXPECT_EQ(dm->RunScriptByName("OTHER", true), host::TScriptDm::TRunResult::Succeeded);
    EXPECT_TRUE(log.Lines.contains("other"));

    // Loading another script during a pause happens after the run.
    ASSERT_TRUE(tracer->LoadScript("STEPS"));
    view.pauses.clear();
    view.onPause = [&](int) { EXPECT_FALSE(tracer->LoadScript("OTHER")); };
    tracer->StepOver();
    EXPECT_EQ(view.pauses, QList<int>{4});
    EXPECT_TRUE(tracer->Loaded());
    EXPECT_EQ(tracer->ScriptName(), "OTHER");
    EXPECT_EQ(view.text, "uses LOG;\nbegin\n  WriteLog('other');\nend.");
    EXPECT_EQ(engine()->OnLine, &host::TraceLineHook);
    EXPECT_TRUE(tracer->Breakpoints().empty());
}

TEST_F(TracerTest, LogoutDuringAPauseFreesEverythingAfterTheRun) {
    ASSERT_TRUE(tracer->LoadScript("STEPS"));
    view.onPause = [&](int line) {
        if (line == 4) {
            tracer->StepOver();
            return;
        }
        // What a logout does: unload, free the tracer's window (the tracer
        // is handed over), free every script object, disconnect.
        tracer->UnloadScript();
        tracer->Abandon();
        tracer = nullptr;
        md->FreeAllObjects();
    };
    auto* running = tracer;
    running->StepOver();
    EXPECT_EQ(tracer, nullptr);
    EXPECT_EQ(written(), QStringList{"one"});
    EXPECT_EQ(engine()->OnLine, &host::HostLineHook);
    EXPECT_EQ(TTracer::Instance(), nullptr);
    EXPECT_FALSE(host::UnloadTracerScriptHook);
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_FALSE(dm->EngineInRun());
    run("uses LOG; begin WriteLog('after'); end.");
    EXPECT_EQ(output(), QStringList{"after"});
}

TEST_F(TracerTest, ErrorsDuringARunAreReportedAndTheNextRunStartsClean) {
    storeScript("DIV", "uses LOG;\nvar a: integer;\nbegin\n  WriteLog('one');\n  a := 1 div a;\n  WriteLog('two');\nend.");
    ASSERT_TRUE(tracer->LoadScript("DIV"));
    view.onPause = [&](int) { tracer->StepOver(); };
    tracer->StepOver();
    EXPECT_EQ(view.pauses, (QList<int>{4, 5}));
    const QString error = "Script Error: Error in MAIN(65) divide by zero";
    EXPECT_EQ(boxTexts(), QStringList{error});
    EXPECT_EQ(log.Lines, (QStringList{"Скрипт запущен (DIV)", "one", error, "Скрипт закончил работу с ошибками (DIV)"}));
    EXPECT_EQ(view.status, "Скрипт закончил работу");
    EXPECT_EQ(view.caret, 0);
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_EQ(engine()->LastErrorCode(), 0);

    // A failed run to a breakpoint puts the caret at the error; the step
    // after it runs from the start instead of reporting the old error.
    ui.shown.clear();
    log.Lines.clear();
    view.pauses.clear();
    view.onPause = nullptr;
    tracer->Run();
    EXPECT_EQ(view.caret, 65);
    EXPECT_EQ(boxTexts(), QStringList{error});
    view.onPause = [&](int) { tracer->Stop(); };
    log.Lines.clear();
    tracer->StepOver();
    EXPECT_EQ(view.pauses, QList<int>{4});
    EXPECT_EQ(log.Lines, (QStringList{"Скрипт запущен (DIV)", "Скрипт закончил работу без ошибок (DIV)"}));

    // An exception that escapes the run (here from the view) becomes the
    // run-time error with its message.
    ui.shown.clear();
    log.Lines.clear();
    view.pauses.clear();
    view.selected.clear();
    view.throwAtSelection = 2;
    view.onPause = [&](int) { tracer->StepOver(); };
    tracer->StepOver();
    EXPECT_EQ(view.pauses, QList<int>{4});
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(boxTexts()[0].startsWith("Script Error: Error in MAIN(")) << boxTexts()[0].toStdString();
    EXPECT_TRUE(boxTexts()[0].endsWith("view failed")) << boxTexts()[0].toStdString();
    EXPECT_EQ(log.Lines.last(), "Скрипт закончил работу с ошибками (DIV)");
    EXPECT_EQ(host::ScriptRunState, 0);
    EXPECT_FALSE(tracer->Running());

    // A compile error: nothing starts, the error is reported.
    view.throwAtSelection = -1;
    ui.shown.clear();
    log.Lines.clear();
    storeScript("BAD", "var a integer;\nbegin\nend.");
    ASSERT_TRUE(tracer->LoadScript("BAD"));
    tracer->StepOver();
    EXPECT_EQ(boxTexts(), QStringList{"Script Error: Error in MAIN(6) colon expected"});
    EXPECT_EQ(log.Lines, (QStringList{"Script Error: Error in MAIN(6) colon expected",
                                      "Скрипт закончил работу с ошибками (BAD)"}));
}

TEST_F(TracerTest, AMissingScriptIsNotLoaded) {
    ASSERT_TRUE(tracer->LoadScript("STEPS"));
    EXPECT_FALSE(tracer->LoadScript("NOPE"));
    EXPECT_EQ(boxTexts(), QStringList{"Script Error: Script unit not found:NOPE"});
    EXPECT_FALSE(tracer->Loaded());
    EXPECT_EQ(view.text, QString());
    EXPECT_EQ(engine()->OnLine, &host::HostLineHook);
    tracer->StepOver();
    EXPECT_TRUE(log.Lines.isEmpty());
}

TEST_F(TracerTest, AScriptOnOneLinePausesOnce) {
    storeScript("ONE", "uses LOG; begin WriteLog('one'); WriteLog('two'); WriteLog('three'); end.");
    ASSERT_TRUE(tracer->LoadScript("ONE"));
    view.onPause = [&](int) { tracer->StepOver(); };
    tracer->StepOver();
    EXPECT_EQ(view.pauses, QList<int>{1});
    EXPECT_EQ(written(), (QStringList{"one", "two", "three"}));
}

TEST_F(TracerTest, BreakpointsStaySortedAndMarkTheirLines) {
    tracer->ToggleBreakpoint(5);
    tracer->ToggleBreakpoint(2);
    tracer->ToggleBreakpoint(9);
    EXPECT_EQ(tracer->Breakpoints(), (std::vector<int>{2, 5, 9}));
    tracer->ToggleBreakpoint(5);
    tracer->ToggleBreakpoint(5);
    tracer->ToggleBreakpoint(0);
    tracer->ToggleBreakpoint(-3);
    EXPECT_EQ(tracer->Breakpoints(), (std::vector<int>{2, 5, 9}));
    EXPECT_EQ(view.repainted, (QList<int>{5, 2, 9, 5, 5}));
    EXPECT_TRUE(tracer->IsBreakpoint(9));
    EXPECT_FALSE(tracer->IsBreakpoint(0));

    EXPECT_EQ(tracer->GetLineInfo(0), 0);
    EXPECT_EQ(tracer->GetLineInfo(3), TTracer::liExecutable);
    EXPECT_EQ(tracer->GetLineInfo(2), TTracer::liExecutable | TTracer::liBreakpoint);
    const struct {
        int info;
        int glyph;
    } glyphs[] = {{0, -1},
                  {TTracer::liExecutable, 0},
                  {TTracer::liExecutable | TTracer::liCurrent, 1},
                  {TTracer::liExecutable | TTracer::liCurrent | TTracer::liBreakpoint, 2},
                  {TTracer::liExecutable | TTracer::liBreakpoint, 3}};
    for (const auto& g : glyphs)
        EXPECT_EQ(TTracer::GutterGlyph(g.info), g.glyph) << g.info;

    // Loading clears them; unloading keeps them.
    ASSERT_TRUE(tracer->LoadScript("STEPS"));
    EXPECT_TRUE(tracer->Breakpoints().empty());
    tracer->ToggleBreakpoint(4);
    tracer->UnloadScript();
    EXPECT_EQ(tracer->Breakpoints(), std::vector<int>{4});
    view.repainted.clear();
    tracer->ClearBreakpoints();
    tracer->ClearBreakpoints();
    EXPECT_EQ(view.repainted, QList<int>{-1});

    // Lines of positions, as PositionToLine counts them.
    const QString text = "a\r\nbb\n\nc";
    storeScript("LINES", text);
    ASSERT_TRUE(tracer->LoadScript("LINES"));
    for (int position = -1; position <= text.size() + 1; ++position)
        EXPECT_EQ(tracer->LineOf(position), host::PositionToLine(text, position)) << position;
    EXPECT_EQ(tracer->LineStart(2), 3);
    EXPECT_EQ(tracer->LineStart(4), 7);
}

// A traced run that fails leaves no transaction open, as a host run does.
TEST_F(TracerTest, AFailedTracedRunRollsBackItsTransaction) {
    exec("create table T_TRACE (X integer)");
    storeScript("FAILS", "uses SQL;\nbegin\n  StartTransaction(0);\n  ExecSQL('insert into T_TRACE values (1)', 0);\n"
                         "  ExecSQL('insert into NO_SUCH_TABLE values (1)', 0);\nend.");
    ASSERT_TRUE(tracer->LoadScript("FAILS"));
    tracer->Run();
    EXPECT_TRUE(log.Lines.contains("Транзакция соединения MAIN отменена: скрипт завершился с ошибкой"))
        << log.Lines.join('|').toStdString();
    EXPECT_FALSE(md->Connections[0].Connection->inTransaction());
    EXPECT_EQ(value("select count(*) from T_TRACE").toInt(), 0);
}

// While the tracer holds the engine outside a run: a procedure called by
// name runs whole, and a listener's hook gives the engine back.
TEST_F(TracerTest, OutsideARunProceduresRunWholeAndTheListenerHookUnloads) {
    storeScript("PROCS", "uses LOG;\nprocedure Greet;\nbegin\n  WriteLog('one');\n  WriteLog('two');\nend;\n"
                         "begin\nend.");
    ASSERT_TRUE(tracer->LoadScript("PROCS"));
    host::CallProcedureByName(engine(), "Greet");
    EXPECT_EQ(written(), (QStringList{"one", "two"}));
    EXPECT_EQ(engine()->OnLine, &host::TraceLineHook);
    ASSERT_TRUE(host::UnloadTracerScriptHook);
    host::UnloadTracerScriptHook();
    EXPECT_FALSE(tracer->Loaded());
    EXPECT_EQ(engine()->OnLine, &host::HostLineHook);
}
