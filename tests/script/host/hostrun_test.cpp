// Running stored scripts by name: the message-window lines and boxes of each
// outcome, the line hook, procedures called by name and stored units.
#include "hostfixture.h"

#include "data/progresswindow.h"
#include "data/sqlobject.h"
#include "script/engine/native_binding.h"
#include "script/engine/system_libraries.h"
#include "script/host/unitrequest.h"

#include <QTimer>

using namespace tamsel;
using namespace tamsel::test;

namespace {

// Written before the main block runs. A script that fails to compile gets no such line, as the
// compile-error test shows.
const QString kStarted = QStringLiteral("Скрипт запущен (MAIN)");
const QString kFinished = QStringLiteral("Скрипт закончил работу без ошибок (MAIN)");

// The rest of the time line carries the elapsed time, which differs from run to run, so only its
// opening words are matched.
bool IsTimeLine(const QString& line) { return line.startsWith(QStringLiteral("Time of performance: ")); }

} // namespace

TEST_P(HostDbTest, HostRunByNameWritesStartFinishAndTimeLines) {
    storeScript("Hello", "uses LOG;\nbegin\n  WriteLog('hi ' + SYSUSERROLE);\nend.");
    // After the run only four lines remain, so this old line shows that a run by name clears the
    // message window first.
    log.Lines << "old line";
    // The script is stored as "Hello" and asked for as "hello", so stored names match without
    // regard to case.
    EXPECT_EQ(dm->RunScriptByName("hello", true), host::TScriptDm::TRunResult::Succeeded);
    ASSERT_EQ(log.Lines.size(), 4) << log.Lines.join('|').toStdString();
    EXPECT_EQ(log.Lines[0], kStarted);
    EXPECT_EQ(log.Lines[1], "hi USER");
    EXPECT_EQ(log.Lines[2], kFinished);
    EXPECT_TRUE(IsTimeLine(log.Lines[3]));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(host::ScriptRunState, 0);
    // The current name keeps the spelling of the request, not the stored "Hello".
    EXPECT_EQ(host::CurrentScriptName, "hello");
    EXPECT_EQ(host::RunLogId, -1);
}

// With the second argument false, a missing name and a row stored with a third argument of 1 both
// come back NotRun and leave no trace. With it true, a box names the missing script, but the
// message window still stays empty.
TEST_P(HostDbTest, HostRunByNameMissingScriptAndFolders) {
    storeScript("FOLDER1", "begin end.", 1);
    EXPECT_EQ(dm->RunScriptByName("nothing", false), host::TScriptDm::TRunResult::NotRun);
    EXPECT_EQ(dm->RunScriptByName("folder1", false), host::TScriptDm::TRunResult::NotRun);
    EXPECT_TRUE(log.Lines.isEmpty());
    EXPECT_TRUE(ui.shown.empty());
    dm->RunScriptByName("Nothing", true);
    EXPECT_TRUE(log.Lines.isEmpty());
    EXPECT_EQ(boxTexts(), QStringList{"Script Error: Script unit not found:Nothing"});
}

// Each HostDbTest case runs once on SQLite and once on PostgreSQL, and HostDbName gives each
// variant its name.
INSTANTIATE_TEST_SUITE_P(Db, HostDbTest, ::testing::Values(HostDb::SQLite, HostDb::PostgreSQL), HostDbName);

// The number in parentheses is a zero-based character offset into the source. In "var a integer;"
// the word "integer" starts at offset 6, which is where the colon was expected.
TEST_F(HostTest, HostRunCompileErrorShowsBoxAndErrorLineWithoutStartLine) {
    storeScript("BAD", "var a integer;\nbegin\nend.");
    EXPECT_EQ(dm->RunScriptByName("BAD", true), host::TScriptDm::TRunResult::Failed);
    ASSERT_EQ(log.Lines.size(), 2) << log.Lines.join('|').toStdString();
    EXPECT_EQ(log.Lines[0], "Ошибка в модуле: MAIN(6) colon expected");
    EXPECT_TRUE(IsTimeLine(log.Lines[1]));
    EXPECT_EQ(boxTexts(), QStringList{"Script Error: Error in MAIN(6) colon expected"});
}

TEST_F(HostTest, HostRunRuntimeAndLibraryErrors) {
    storeScript("DIV", "uses LOG;\nvar a: integer;\nbegin\n  WriteLog('before');\n  a := 1 div a;\nend.");
    EXPECT_EQ(dm->RunScriptByName("DIV", true), host::TScriptDm::TRunResult::Failed);
    ASSERT_EQ(log.Lines.size(), 4) << log.Lines.join('|').toStdString();
    EXPECT_EQ(log.Lines[0], kStarted);
    EXPECT_EQ(log.Lines[1], "before");
    EXPECT_EQ(log.Lines[2], "Ошибка в модуле: MAIN(68) divide by zero");
    EXPECT_TRUE(IsTimeLine(log.Lines[3]));
    EXPECT_EQ(boxTexts(), QStringList{"Script Error: Error in MAIN(68) divide by zero"});
    EXPECT_EQ(host::GetLineError(), 5);

    // An exception inside a library becomes error 32777 with its message.
    ui.shown.clear();
    // This script has no log calls, so the check is made on the box, whose text ends with the
    // library's own message.
    storeScript("CONV", "var d: double;\nbegin\n  d := StrToFloat('abc');\nend.");
    dm->RunScriptByName("CONV", true);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].request.text.endsWith(QStringLiteral("'abc' не является вещественным числом")))
        << ui.shown[0].request.text.toStdString();
    EXPECT_EQ(host::ScriptRunState, 0);
}

// The timer with a zero delay can fire only if events are processed while the endless loop runs.
// Its firing therefore proves that the pump ran, and setting the state to 0 stops the run as a
// success.
TEST_F(HostTest, HostLineHookPumpsEventsAndStopsOnRequest) {
    // The default pump processes the timer; the timer's stop request ends
    // the endless loop at the next statement, as a run without errors.
    bool fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        host::ScriptRunState = 0;
    });
    run("var i: integer;\nbegin\n  while true do i := i + 1;\nend.");
    EXPECT_TRUE(fired);
    // The three lines are the start line, the finished line and the time line. No error line
    // appears between them.
    ASSERT_EQ(log.Lines.size(), 3) << log.Lines.join('|').toStdString();
    EXPECT_EQ(log.Lines[1], kFinished);
    EXPECT_TRUE(ui.shown.empty());

    // Without the pump (SetRunScriptSpeed 1) the watch refresh still runs.
    log.Lines.clear();
    int refreshes = 0, settled = 0;
    // The hook is called with false while statements run, and with true once after the main block
    // has returned.
    host::WatchRefreshHook = [&](bool atRest) {
        if (atRest)
            ++settled;
        else if (++refreshes == 50)
            host::ScriptRunState = 0;
    };
    run("var i: integer;\nbegin\n  SetRunScriptSpeed(1);\n  while true do i := i + 1;\nend.");
    // The 50th call asks the run to stop, and one more call comes before the run ends, so the
    // count is 51.
    EXPECT_EQ(refreshes, 51);
    // Once more when the main block has returned, with the values it left.
    EXPECT_EQ(settled, 1);
    // Speed 1 removes the message pump and speed 0 puts it back. The test sets it back so that
    // later tests run with the pump.
    EXPECT_FALSE(host::MessagePumpHook);
    host::SetRunScriptSpeed(0);
    EXPECT_TRUE(host::MessagePumpHook);
}

TEST_F(HostTest, HostLineHookRunsByTimeNotAtEveryStatement) {
    // The hook comes every few milliseconds, each time after many
    // statements, not before each: the loop runs 2,000 rounds of three
    // statements (a hook at every statement would come 6,000 times), and the
    // first call after them stops it. However slow the build, a round takes
    // far less than the ticker's few milliseconds, so the calls stay few.
    int calls = 0;
    host::WatchRefreshHook = [&](bool) {
        ++calls;
        // The loop writes "round" once every 100 increments, so 20 of these lines mean 2,000
        // passes. The first hook call after that stops the run.
        if (log.Lines.count(QStringLiteral("round")) >= 20)
            host::ScriptRunState = 0;
    };
    run("uses LOG;\nvar i: integer;\nbegin\n  while true do begin\n    i := i + 1;\n"
        "    if i mod 100 = 0 then WriteLog('round');\n  end;\nend.");
    EXPECT_GE(output().count(QStringLiteral("round")), 20) << log.Lines.join('|').toStdString();
    // A hook before each statement would mean thousands of calls, so staying under 200 shows that
    // calls are spaced by time.
    EXPECT_LT(calls, 200) << output().count(QStringLiteral("round")) << " rounds";
    EXPECT_TRUE(log.Lines.contains(kFinished)) << log.Lines.join('|').toStdString();
}

TEST_F(HostTest, HostRunRequestDuringRunIsIgnoredAndResumesPausedRun) {
    storeScript("INNER", "uses LOG; begin WriteLog('inner'); end.");
    storeScript("OUTER", "uses LOG; begin WriteLog('outer'); AppProcMessages; WriteLog('outer end'); end.");
    // The timer fires inside OUTER's AppProcMessages. The inner request is dropped, and OUTER goes
    // on to its last line.
    QTimer::singleShot(0, [&] { dm->RunScriptByName("INNER", true); });
    dm->RunScriptByName("OUTER", true);
    EXPECT_FALSE(log.Lines.contains("inner"));
    EXPECT_TRUE(log.Lines.contains("outer end"));

    // With the state at 3, a run request only moves the state to 1 and starts nothing. The state
    // is then reset to 0, the idle state, for the tests that follow.
    host::ScriptRunState = 3;
    dm->RunScriptByName("INNER", true);
    EXPECT_EQ(host::ScriptRunState, 1);
    EXPECT_FALSE(log.Lines.contains("inner"));
    host::ScriptRunState = 0;
}

// The lookup ignores case. An empty name, an unknown name and a null engine each do nothing, and
// none of them sets an error or shows a box.
TEST_F(HostTest, HostCallProcedureByName) {
    dm->Engine()->LoadSource("uses LOG;\nprocedure Greet;\nbegin\n  WriteLog('greet');\nend;\nbegin\nend.");
    host::CallProcedureByName(dm->Engine(), "greet");
    host::CallProcedureByName(dm->Engine(), "");
    host::CallProcedureByName(dm->Engine(), "NoSuchProc");
    host::CallProcedureByName(nullptr, "greet");
    EXPECT_EQ(log.Lines, QStringList{"greet"});
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 0);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(HostTest, HostCallsCalculatedFieldProceduresOfSqlObjects) {
    dm->Engine()->LoadSource("uses LOG;\nprocedure OnCalc;\nbegin\n  WriteLog('calc');\nend;\nbegin\nend.");
    const int h = data::CreateSQL(0, data::oUniQuery, "CALCQ", false);
    ASSERT_GE(h, 0);
    // Naming the procedure is enough. The calc-fields handler finds it by name in the loaded
    // engine and calls it for the dataset.
    data::SQLEntryOf(h).CalcProcName = "OnCalc";
    md->Table1CalcFields(&data::SQLObjectOf(h).DataSet);
    EXPECT_EQ(log.Lines, QStringList{"calc"});
}

TEST_F(HostTest, HostUnitsFromUses) {
    // Host libraries: every unit name registers without refused declarations.
    for (const char* unit : {"SYSTEM", "LOG", "DBLOG", "SQL", "DIALOGS", "STRINGLIST", "SQLCONNECTION", "STREAMWORK",
                             "SQLDATASET", "WIN", "INIFILES", "PLUGIN", "PROGRESS", "ENTERDLG", "REPORTS", "CUBE",
                             "RUNEXTERNAL", "COMMONFORM", "SQLEVENT", "CONVERT", "FILEWORK", "WINDOWSLIST",
                             "SQLMONITOR", "MAINFORM"}) {
        engine::TScriptEngine e;
        e.OnUnitRequest = host::HostUnitRequestHandler;
        const QString source = QStringLiteral("uses %1; begin end.").arg(unit);
        // SYSTEM is compiled with a plain source, because naming it in uses is a duplicate
        // identifier, as checked below.
        EXPECT_EQ(e.LoadSource(unit == QLatin1String("SYSTEM") ? "begin end." : source), 0)
            << unit << ": " << engine::ErrorCodeToText(e.LastErrorCode(), e.LastErrorParam()).toStdString();
    }
    // Loading PROGRESS creates the progress window; the window is not made at run time.
    EXPECT_FALSE(data::ProgressFm() == nullptr) << "PROGRESS creates the progress window";

    // WIN brings its constants (a few telling window messages).
    run("uses WIN, RUNEXTERNAL, LOG; begin WriteLog(IntToStr(WM_SETTEXT) + ' ' + IntToStr(WM_CLOSE) + ' ' + "
        "IntToStr(WM_KEYDOWN) + ' ' + IntToStr(WM_COMMAND) + ' ' + IntToStr(WM_LBUTTONDOWN) + ' ' + "
        "IntToStr(WM_CTLCOLOR) + ' ' + IntToStr(WM_DDE_LAST) + ' ' + IntToStr(GW_CHILD) + ' ' + IntToStr(SW_MAX)); end.");
    EXPECT_EQ(output(), QStringList{"12 16 256 273 513 25 1000 5 10"});

    // A unit named twice, or SYSTEM named again, is a duplicate identifier.
    EXPECT_EQ(dm->Engine()->LoadSource("uses LOG, LOG; begin end."), engine::erDuplicateIdentifier);
    EXPECT_EQ(dm->Engine()->LoadSource("uses SYSTEM; begin end."), engine::erDuplicateIdentifier);

    // Units not built yet answer a clear run-time error.
    run("uses CUBE; begin CubeTitleClear; end.");
    // Offset 31 is the semicolon after CubeTitleClear, the end of the statement whose call failed.
    EXPECT_TRUE(log.Lines.contains("Ошибка в модуле: MAIN(31) CUBE.CUBETITLECLEAR is not available yet"))
        << log.Lines.join('|').toStdString();
}

TEST_F(HostTest, HostUnitsRegisterEveryDeclaration) {
    const std::pair<const char*, int> units[] = {
        {"LOG", 9},      {"DBLOG", 2},     {"SQL", 5},         {"DIALOGS", 4},   {"STRINGLIST", 33},
        {"WIN", 18},     {"INIFILES", 35}, {"PLUGIN", 11},     {"PROGRESS", 9},  {"ENTERDLG", 54},
        {"REPORTS", 28}, {"CUBE", 5},      {"RUNEXTERNAL", 3}, {"COMMONFORM", 9}, {"SQLEVENT", 9},
        {"CONVERT", 3},  {"FILEWORK", 42}, {"SQLCONNECTION", 8}, {"STREAMWORK", 8}, {"SQLDATASET", 89},
        {"WINDOWSLIST", 0}};
    for (const auto& [unit, count] : units) {
        engine::TScriptEngine e;
        e.OnUnitRequest = host::HostUnitRequestHandler;
        ASSERT_EQ(e.LoadSource("begin end."), 0);
        const int before = e.ProcedureCount();
        // The handler is called directly, with no requester, on an engine that has already
        // compiled a source. The count is how many procedures the unit adds.
        EXPECT_EQ(host::HostUnitRequestHandler(nullptr, &e, unit), 0) << unit;
        EXPECT_EQ(e.ProcedureCount() - before, count) << unit;
        EXPECT_EQ(e.LastErrorCode(), 0) << unit;
    }
    engine::TScriptEngine plain, system;
    ASSERT_EQ(plain.LoadSource("begin end."), 0);
    ASSERT_EQ(system.LoadSource("begin end."), 0);
    // The engine's own system libraries alone are the base. The difference of 38 is what the
    // host's SYSTEM adds beyond them.
    engine::RegisterEngineSystemLibraries(&plain, false);
    EXPECT_EQ(host::HostUnitRequestHandler(nullptr, &system, "SYSTEM"), 0);
    EXPECT_EQ(system.ProcedureCount() - plain.ProcedureCount(), 38);
    // DIALOGS' MessageBox is the program's routine bound by its declaration.
    ASSERT_EQ(host::HostUnitRequestHandler(nullptr, &system, "DIALOGS"), 0);
    const engine::TProcedure* box = system.FindScriptProcedure("MessageBox");
    ASSERT_NE(box, nullptr);
    // The declaration is bound through the native caller, with its seven parameters, and not as a
    // script body.
    EXPECT_EQ(box->dispatcher, &engine::NativeRoutineCaller);
    EXPECT_EQ(box->paramCount(), 7);
}

TEST_F(HostTest, HostStoredScriptUnitsAttachedAndFreed) {
    storeScript("U_LOW", "unit U_LOW;\nuses LOG;\nprocedure LowP;\nbegin\n  WriteLog('low');\nend;\nend.");
    storeScript("U_MID", "unit U_MID;\nuses U_LOW;\nprocedure Mid;\nbegin\n  LowP;\nend;\nend.");
    storeScript("MAINSCR", "uses U_MID, LOG;\nbegin\n  Mid;\n  WriteLog('main');\nend.");
    dm->RunScriptByName("MAINSCR", true);
    EXPECT_EQ(output(), (QStringList{"low", "main"})) << log.Lines.join('|').toStdString();
    // Two unit engines are alive, one for U_MID and one for U_LOW, which U_MID pulls in.
    EXPECT_EQ(host::LiveScriptUnitEngines(), 2);
    // A unit's procedure called by its qualified name.
    log.Lines.clear();
    // The unit part of a qualified name ignores case, and an unknown unit part is ignored without
    // an error.
    host::CallProcedureByName(dm->Engine(), "u_mid.Mid");
    host::CallProcedureByName(dm->Engine(), "NOUNIT.Mid");
    EXPECT_EQ(log.Lines, QStringList{"low"});
    // Loading a new source frees the unit engines of the previous one.
    dm->Engine()->LoadSource("begin end.");
    EXPECT_EQ(host::LiveScriptUnitEngines(), 0);

    // A missing unit: the box of the reader and "unit is not found".
    log.Lines.clear();
    ui.shown.clear();
    // Asked for before it is stored and with the flag false, the missing script leaves no trace.
    // This keeps the box and log checks below about the stored script.
    dm->RunScriptByName("MISSINGUSER", false);
    storeScript("MISSINGUSER", "uses NOUNIT;\nbegin\nend.");
    dm->RunScriptByName("MISSINGUSER", true);
    EXPECT_EQ(boxTexts().value(0), "Script Error: Script unit not found:NOUNIT");
    // Offset 5 is where NOUNIT starts in "uses NOUNIT;".
    EXPECT_EQ(log.Lines.value(0), "Ошибка в модуле: MAIN(5) unit is not found");

    // A unit with a compile error: the unit's own error, module and position.
    ui.shown.clear();
    log.Lines.clear();
    storeScript("U_BAD", "unit U_BAD;\nvar a integer;\nend.");
    storeScript("USEBAD", "uses U_BAD;\nbegin\nend.");
    dm->RunScriptByName("USEBAD", true);
    // The error is reported against the unit and its own offset: "integer" starts at 18 in U_BAD's
    // text.
    EXPECT_EQ(log.Lines.value(0), "Ошибка в модуле: U_BAD(18) colon expected");
    // A unit that failed to compile leaves no engine alive.
    EXPECT_EQ(host::LiveScriptUnitEngines(), 0);
}

TEST_F(HostTest, HostStoredUnitsUsingEachOtherEndWithUnitNotFound) {
    storeScript("U_A", "unit U_A;\nuses U_B;\nend.");
    storeScript("U_B", "unit U_B;\nuses U_A;\nend.");
    storeScript("CYCLE", "uses U_A;\nbegin\nend.");
    // U_A and U_B use each other. The loop ends as a missing unit, and every unit engine is freed.
    dm->RunScriptByName("CYCLE", true);
    ASSERT_FALSE(log.Lines.isEmpty());
    EXPECT_TRUE(log.Lines[0].endsWith("unit is not found")) << log.Lines[0].toStdString();
    EXPECT_EQ(host::LiveScriptUnitEngines(), 0);
}
