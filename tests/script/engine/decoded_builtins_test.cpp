// Calls of the standard routines inside decoded expressions (Copy, Pos,
// Length, Round, Sqrt, ...) skip the general call path; what a script sees
// stays the walker's: values, errors with their positions, and the memory
// account's check after each routine.
#include "differential/differential_run.h"
#include "outofmemory_run.h"

#include "script/engine/errorcodes.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using namespace tamsel::engine::test;

namespace {

QString script(const char* body) { return QStringLiteral("uses LOG;\n") + QString::fromUtf8(body); }

TEST(DecodedBuiltins, RoutinesGiveTheWalkersValuesAndErrors) {
    const char* bodies[] = {
        // Argument order, conversions of the arguments, results of each kind.
        "var i, n: integer; s, t: string; x: double; c: char;\n"
        "begin s := 'alpha;beta;gamma'; for i := 1 to 6 do begin\n"
        "  n := Pos(';', s) + Length(Copy(s, i, i + 2)) * 10 + Round(i * 1.5) * 100 + Trunc(-i / 4) * 1000;\n"
        "  t := Copy(s, Pos('b', s), i) + UpperCase(Left(s, i)) + LowerCase('AB') + PadL(IntToStr(i), 4) + Chr(64 + i);\n"
        "  x := Sqrt(i) + abs(-i * 0.25) + Int(i / 3); c := Chr(65 + i);\n"
        "  WriteLog(IntToStr(n) + ' ' + t + ' ' + FloatToStr(x) + c + IntToStr(StrToInt(Copy(s, 1, i), -i))) end end.",
        // An error inside a routine: Round of a value past LONGINT, at the token after the call.
        "var i, n: integer; x: double;\n"
        "begin x := 1; for i := 1 to 12 do begin x := x * 1000; n := 1 + Round(x) end; WriteLog(IntToStr(n)) end.",
        // An argument whose computation fails.
        "var i, n: integer;\n"
        "begin for i := 3 downto -1 do n := Length(Copy('abc', 1, 6 div i)) + n; WriteLog(IntToStr(n)) end.",
    };
    TDifferentialOptions options;
    options.lineBudget = 100000;
    for (const char* body : bodies) {
        const QString text = script(body);
        const TRunTrace off = RunTraced(text, false, options);
        ASSERT_TRUE(off.compiled) << body;
        EXPECT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString()) << body;
    }
    const TRunTrace on = RunTraced(script(bodies[0]), true, options);
    EXPECT_TRUE(on.output.startsWith(QStringLiteral("236 bAab   1A 1.250000000000B-1\n346 beALab   2B 2.914213562373C-2\n"))) << on.output.toStdString();
    EXPECT_EQ(RunTraced(script(bodies[1]), true, options).code, erOutOfRange);
    EXPECT_EQ(RunTraced(script(bodies[2]), true, options).code, erDivideByZero);
}

// A routine's result that passes the memory budget ends the run at the
// same turn of the loop and the same token both ways.
TEST(DecodedBuiltins, RoutinesThatPassTheMemoryBudgetEndBothRunsAlike) {
    const QString text = script(
        "var n, i: integer;\n"
        "begin for i := 1 to 12 do if Replicate('ab', i * 1000000) = 'x' then n := n + 1 else WriteLog(IntToStr(i));\n"
        "  WriteLog(IntToStr(n)) end.");
    TDifferentialOptions options;
    options.lineBudget = 100000;
    // 2 MB more a turn: the budget is passed after the loop's body runs decoded.
    options.maxMemory = qint64(22) << 20;
    const TRunTrace off = RunOutOfMemoryBothWays(text, options);
    EXPECT_TRUE(off.output.endsWith(QStringLiteral("\n11\n"))) << off.output.toStdString();
}

} // namespace
