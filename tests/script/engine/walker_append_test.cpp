// s := s + ... without the execution caches: the target lends its text to
// the copy that is appended to, so that the appends grow it in place; what
// the script sees stays as if the copy had been made (texts that share it,
// the target read again on the right, a failed append, the memory account).
#include "differential/differential_run.h"
#include "outofmemory_run.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using namespace tamsel::engine::test;

namespace {

TEST(WalkerAppend, AppendsKeepEveryOtherHolderOfTheText) {
    const QString text = QStringLiteral(
        "uses LOG;\n"
        "var s, t, u: string; c: char; i: integer;\n"
        "function Peek: string; begin Result := s; end;\n"
        "begin s := 'ab'; c := 'z';\n"
        "  for i := 1 to 3 do begin t := s; s := s + IntToStr(i) + c; u := s; s := s + s; s := s + Peek + 'q'; end;\n"
        "  WriteLog(s + '|' + t + '|' + u);\n"
        "end.");
    QString s = QStringLiteral("ab"), t, u;
    for (int i = 1; i <= 3; ++i) {
        t = s;
        s = s + QString::number(i) + QLatin1Char('z');
        u = s;
        s = s + s;
        s = s + s + QLatin1Char('q');
    }
    TDifferentialOptions options;
    options.lineBudget = 10000;
    const TRunTrace off = RunTraced(text, false, options);
    EXPECT_EQ(off.output, s + QLatin1Char('|') + t + QLatin1Char('|') + u + QLatin1Char('\n'));
    EXPECT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString());
}

// An append that passes the memory budget, after another append of the
// same statement was made, ends the run at the same token both ways.
TEST(WalkerAppend, AFailedAppendEndsTheRunAlike) {
    const QString text = QStringLiteral(
        "uses LOG;\n"
        "var s, t: string; i: integer;\n"
        "begin s := 'start'; t := 'x'; for i := 1 to 21 do t := t + t;\n"
        "  for i := 1 to 3 do s := s + t + t;\n"
        "  WriteLog(s);\n"
        "end.");
    TDifferentialOptions options;
    options.lineBudget = 10000;
    // t is 4 MB: the first append fits, the second one does not.
    options.maxMemory = qint64(22) << 20;
    RunOutOfMemoryBothWays(text, options);
}

} // namespace
