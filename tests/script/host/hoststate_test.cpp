// Small pieces of the host: line numbers of positions, the exception guard of
// the libraries, and the progress window's life across runs.
#include "hostfixture.h"

#include "data/progresswindow.h"
#include "script/host/lib_system.h"
#include "script/host/libsupport.h"

#include <stdexcept>

using namespace tamsel;
using namespace tamsel::test;

TEST(HostPositionToLine, CountsLineFeedsBeforeThePosition) {
    const QString text = "a\nb\nc";
    EXPECT_EQ(host::PositionToLine(text, -5), 1);
    EXPECT_EQ(host::PositionToLine(text, 0), 1);
    EXPECT_EQ(host::PositionToLine(text, 2), 2);
    EXPECT_EQ(host::PositionToLine(text, 999), 3);
    EXPECT_EQ(host::PositionToLine("no feeds", 5), 1);
}

TEST(HostGuardedCall, AnyExceptionBecomesRunErrorWithItsMessage) {
    engine::TScriptEngine e;
    host::LastErrorText.clear();
    EXPECT_EQ(host::GuardedCall(&e, false, []() -> quint16 { throw std::runtime_error("plain failure"); }), 0x8009);
    EXPECT_EQ(e.LastErrorCode(), 0x8009);
    EXPECT_EQ(e.LastErrorParam(), "plain failure");
    EXPECT_TRUE(host::LastErrorText.isEmpty());

    e.ClearError();
    EXPECT_EQ(host::GuardedCall(&e, true, []() -> quint16 { throw 42; }), 0x8009);
    EXPECT_EQ(e.LastErrorParam(), "unknown error");
    EXPECT_EQ(host::LastErrorText, "unknown error");
    host::LastErrorText.clear();
}

// A failed allocation met outside a run (reading or compiling a script) is
// shown as the run's own "out of memory", not as the library's class name.
TEST(HostExceptionMessage, FailedAllocationReadsOutOfMemory) {
    EXPECT_EQ(host::ExceptionMessage(std::bad_alloc()), "out of memory");
    EXPECT_EQ(host::ExceptionMessage(std::runtime_error("plain failure")), "plain failure");
}

TEST_F(HostTest, HostProgressWindowIsFreedAfterEachRunAndMadeAgainByProgress) {
    dm->Engine()->LoadSource("uses PROGRESS; begin end.");
    EXPECT_NE(data::ProgressFm(), nullptr);
    dm->RunLoadedScript();
    EXPECT_EQ(data::ProgressFm(), nullptr);
    dm->Engine()->LoadSource("uses PROGRESS; begin end.");
    EXPECT_NE(data::ProgressFm(), nullptr);
    dm->RunLoadedScript();
    EXPECT_EQ(data::ProgressFm(), nullptr);
}

TEST_F(HostTest, HostAppExitAsksTheMainWindowToClose) {
    QList<bool> calls;
    host::AppExitHook = [&](bool quiet) { calls << quiet; };
    run("begin AppExit(True); AppExit(False); end.");
    host::AppExitHook = nullptr;
    EXPECT_EQ(calls, (QList<bool>{true, false}));
}

TEST_F(HostTest, HostProgressLibraryDrivesBarAndRunningModes) {
    run(R"(uses PROGRESS, LOG;
var i: integer;
begin
  ProgressShow('loading');
  ProgressSetMax(100);
  for i := 1 to 4 do begin
    ProgressStep(30);
    WriteLog(IntToStr(ProgressGetPosition));
  end;
  ProgressSetCaption('step two');
  WriteLog(ProgressGetCaption + ' ' + IntToStr(ProgressGetMax));
  ProgressShowTime('waiting');
  WriteLog(ProgressGetCaption + ' ' + IntToStr(ProgressGetPosition));
  ProgressHide;
  ProgressSetMax(7);
  WriteLog(IntToStr(ProgressGetMax));
end.)");
    // The fourth step of 30 passes the maximum, so the bar restarts at 0 first.
    EXPECT_EQ(output(), (QStringList{"30", "60", "90", "30", "step two 100", "waiting 0", "7"}));
    EXPECT_EQ(data::ProgressFm(), nullptr) << "the host frees the window after the run";
    EXPECT_TRUE(ui.shown.empty());
}
