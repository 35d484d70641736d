// The RUNEXTERNAL unit: starting programs and documents, waiting for them.
#include "script/host/hostfixture.h"

#include "script/host/lib_runexternal.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTimer>
#include <sys/resource.h>

using namespace tamsel;
using namespace tamsel::test;

namespace {

// Processor time used by this process so far, in user and system time, which is used to tell
// waiting apart from spinning.
double ProcessorSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds are summed separately. For example, user 1 s + 200000 µs and system
    // 0 s + 300000 µs give 1 + 500000 / 1e6 = 1.5 s.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Writes the script text and marks it executable by the owner. Both steps must succeed.
bool WriteProgram(const QString& path, const QString& text) {
    return writeTextFile(path, text) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QStringLiteral("<none>");
}

class RunExternalTest : public HostTest {};

} // namespace

// The expected list pairs with the calls in order. Exit 259 is taken modulo 256 and gives 3. A
// shell killed by signal 9 reports 128 + 9 = 137. A missing program, a program not found on PATH
// and a missing working folder each give -1.
TEST_F(RunExternalTest, ExitCodesComeBackAndMissingProgramsGiveMinusOne) {
    const QString folder = dir.path();
    run(QStringLiteral(R"(uses RUNEXTERNAL, LOG;
begin
  WriteLog(IntToStr(RunShellWait('/bin/sh', '-c "exit 3"', '', SW_SHOWNORMAL)));
  WriteLog(IntToStr(RunShellWait('sh', '-c "exit 0"', '', SW_HIDE)));
  WriteLog(IntToStr(RunShellWait('/bin/sh', '-c "exit 259"', '', SW_SHOW)));
  WriteLog(IntToStr(RunShellWait('/bin/sh', '-c "kill -9 $$"', '', SW_SHOW)));
  WriteLog(IntToStr(RunShellWait('/no/such/program', '', '', SW_SHOW)));
  WriteLog(IntToStr(RunShellWait('no-such-program-anywhere', '', '', SW_SHOW)));
  WriteLog(IntToStr(RunShellWait('/bin/sh', '-c "exit 1"', '%1/no-such-folder', SW_SHOW)));
  if (SW_NORMAL = SW_SHOWNORMAL) and (SW_MAX = SW_SHOWDEFAULT) then WriteLog('constants');
end.)")
            .arg(folder));
    // 259 is an exit code like any other (exit codes are taken modulo 256 here: 3).
    EXPECT_EQ(output(), (QStringList{"3", "0", "3", "137", "-1", "-1", "-1", "constants"}));

    // SW_SHOW is a constant, so assigning to it must fail the run, leaving the engine's last error
    // code at 18.
    run("uses RUNEXTERNAL; begin SW_SHOW := 1; end.");
    EXPECT_EQ(dm->Engine()->LastErrorCode(), 18);
}

TEST_F(RunExternalTest, WorkingFolderAndArgumentsReachTheProgramWithoutAShell) {
    const QString folder = dir.filePath("work folder");
    // The script records its working folder and each argument in brackets, one per line. The
    // folder name holds a space, so the folder must reach the program intact.
    ASSERT_TRUE(WriteProgram(folder + "/args.sh", "#!/bin/sh\npwd > where.txt\nfor a in \"$@\"; do echo \"[$a]\"; done > args.txt\n"));
    run(QStringLiteral(R"(uses RUNEXTERNAL, LOG;
begin
  WriteLog(IntToStr(RunShellWait('args.sh', 'one "two words" x;touch${IFS}pwned "say ""hi"""', '%1', SW_SHOW)));
end.)")
            .arg(folder));
    EXPECT_EQ(output(), QStringList{"0"});
    EXPECT_EQ(ReadText(folder + "/where.txt"), folder);
    // The quoted words stay one argument, and a doubled quote inside quotes becomes a single
    // quote. The ;, $ and braces arrive as plain text.
    EXPECT_EQ(ReadText(folder + "/args.txt"), "[one]\n[two words]\n[x;touch${IFS}pwned]\n[say \"hi\"]");
    // No shell read the argument, so the touch in it never ran.
    EXPECT_FALSE(QFile::exists(folder + "/pwned"));
}

TEST_F(RunExternalTest, StartAnswersKeepTheirScale) {
    const QString folder = dir.path();
    ASSERT_TRUE(writeTextFile(folder + "/doc.txt", "text"));
    // A stand-in for the desktop's opener that records what it was given.
    ASSERT_TRUE(WriteProgram(folder + "/bin/xdg-open", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened.txt\"\nexit 7\n"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (folder + "/bin:").toLocal8Bit() + path);
    run(QStringLiteral(R"(uses RUNEXTERNAL, LOG;
begin
  WriteLog(IntToStr(RunExe('/bin/true', SW_SHOW)) + ' ' + IntToStr(RunExe('true --x', SW_SHOW)) + ' ' +
           IntToStr(RunExe('/bin/no-such-program', SW_SHOW)) + ' ' + IntToStr(RunExe('%1/nowhere/prog', SW_SHOW)) + ' ' +
           IntToStr(RunExe('%1/doc.txt', SW_SHOW)) + ' ' + IntToStr(RunExe('', SW_SHOW)));
  WriteLog(IntToStr(RunShell('/bin/true', '', '', SW_SHOW, 'open')) + ' ' +
           IntToStr(RunShell('missing.txt', '', '%1', SW_SHOW, '')) + ' ' +
           IntToStr(RunShell('doc.txt', '', '%1/nowhere', SW_SHOW, '')) + ' ' +
           IntToStr(RunShell('doc.txt', '', '%1', SW_SHOW, 'print')));
  WriteLog(IntToStr(RunShellWait('doc.txt', '', '%1', SW_SHOW)));
end.)")
            .arg(folder));
    qputenv("PATH", path);
    // The first line lists, in order, the answers for two started programs, a missing program, a
    // missing folder, a document and an empty name. The second line does the same for RunShell's
    // cases.
    EXPECT_EQ(output(), (QStringList{"42 42 2 3 11 2", "42 2 3 31", "7"}));
    // The document went to the opener as its one argument, with its full path.
    EXPECT_EQ(ReadText(folder + "/bin/opened.txt"), folder + "/doc.txt");
}

// Runs the wait in the test's own thread, with a 20 ms timer that only counts ticks while
// RunShellWait waits on a 1.5 s sleep.
TEST_F(RunExternalTest, WaitingKeepsEventsFlowingWithoutBusyWaiting) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    const double before = ProcessorSeconds();
    const int code = host::RunShellWait("/bin/sleep", "1.5", QString(), 1);
    const double used = ProcessorSeconds() - before;
    EXPECT_EQ(code, 0);
    // About 75 ticks; a busy machine may delay many of them.
    EXPECT_GE(ticks, 10);
    // A loop that polls without pause would use about the whole 1.5 s.
    EXPECT_LT(used, 0.6);
}
