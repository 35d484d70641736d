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

// GetArrayLength and SetArrayLength take their array as a VAR argument and
// run without the call's list: arrays of arrays and arrays in records grow
// and shrink as the walker grows them, a CONST array is refused at the same
// token, and growth that passes the budget stops at the same step whatever
// the budget (the reference the list path makes is on the account).
TEST(DecodedBuiltins, ArrayLengthRoutinesRunAsTheWalkerRunsThem) {
    const QString grow = script(
        "type TRow = record n: integer; items: array of string; end;\n"
        "var rows: array of array of integer; r: TRow; i, k: integer;\n"
        "procedure Fill(count: integer); var i, k: integer;\n"
        "begin SetArrayLength(rows, 5);\n"
        "  for i := 1 to count do begin k := i mod 5;\n"
        "    SetArrayLength(rows[k], GetArrayLength(rows[k]) + 1); rows[k][GetArrayLength(rows[k]) - 1] := i;\n"
        "    SetArrayLength(r.items, GetArrayLength(r.items) + 1); r.items[GetArrayLength(r.items) - 1] := IntToStr(i);\n"
        "    if i mod 7 = 0 then SetArrayLength(rows[k], GetArrayLength(rows[k]) - 2);\n"
        "  end;\n"
        "  for k := 0 to 4 do WriteLog(IntToStr(k) + ':' + IntToStr(GetArrayLength(rows[k])));\n"
        "  WriteLog(IntToStr(GetArrayLength(r.items)) + ' ' + r.items[GetArrayLength(r.items) - 1]);\n"
        "end;\n"
        "procedure Fixed(const a: array of integer); begin SetArrayLength(a, 3); end;\n"
        "begin for i := 1 to 4 do Fill(150); Fixed(rows[1]); end.");
    TDifferentialOptions options;
    options.lineBudget = 1000000;
    const TRunTrace off = RunTraced(grow, false, options);
    ASSERT_TRUE(off.compiled);
    EXPECT_EQ(off.code, erVariableExpected);
    EXPECT_TRUE(off.output.endsWith(QStringLiteral("0:88\n1:88\n2:80\n3:88\n4:88\n600 150\n"))) << off.output.toStdString();
    const TRunTrace on = RunTraced(grow, true, options);
    EXPECT_EQ(CompareRuns(off, on), QString());
    EXPECT_GT(on.decodedRuns, 0u);

    const QString endless = script(
        "var a: array of string; i: integer;\n"
        "procedure Push(s: string); begin SetArrayLength(a, GetArrayLength(a) + 1); a[GetArrayLength(a) - 1] := s; end;\n"
        "begin for i := 1 to 10000000 do Push('x'); end.");
    for (qint64 budget = qint64(256) << 10; budget < qint64(600) << 10; budget += 17 << 10) {
        options.maxMemory = budget;
        RunOutOfMemoryBothWays(endless, options);
    }
}

// GetArrayLength read in an expression and SetArrayLength called as a
// statement take a variable or an element reached without running code
// directly; everything else about them stays the walker's: a CONST or
// non-array argument, an element out of range or an index that fails, a
// length whose computation frees the array, or an index past the array in
// the next step of an assignment's target.
TEST(DecodedBuiltins, ArrayLengthShortcutsKeepTheWalkersErrorsAndValues) {
    struct Case {
        const char* body;
        quint16 code;
    } cases[] = {
        {"var a: array of integer; n: integer;\n"
         "function Count(const b: array of integer): integer; begin Result := GetArrayLength(b) + 1; end;\n"
         "begin SetArrayLength(a, 3); n := Count(a); WriteLog(IntToStr(n)) end.",
         erVariableExpected},
        {"var a: array of array of integer; k, n: integer;\n"
         "begin SetArrayLength(a, 2); for k := 0 to 3 do begin n := n + GetArrayLength(a[k]); SetArrayLength(a[k], k + 1) end;\n"
         "  WriteLog(IntToStr(n)) end.",
         erOutOfRange},
        {"var a: array of array of integer; k, z, n: integer;\n"
         "begin SetArrayLength(a, 2); z := 1; for k := 0 to 2 do begin n := n + GetArrayLength(a[k div z]); z := z - 1 end;\n"
         "  WriteLog(IntToStr(n)) end.",
         erDivideByZero},
        {"var i, n: integer;\nbegin n := GetArrayLength(i) + 1; WriteLog(IntToStr(n)) end.", erTypeMismatch},
        {"var i: integer;\nbegin SetArrayLength(i, 2); WriteLog('set') end.", erTypeMismatch},
        // The length's function empties the array of arrays the resized one is in.
        {"var rows: array of array of string; k: integer;\n"
         "function Drop: integer; begin SetArrayLength(rows, 0); Result := 4; end;\n"
         "begin SetArrayLength(rows, 3); SetArrayLength(rows[1], 2); rows[1][0] := 'kept?';\n"
         "  SetArrayLength(rows[1], Drop); WriteLog(IntToStr(GetArrayLength(rows)));\n"
         "  SetArrayLength(rows, 2); SetArrayLength(rows[1], GetArrayLength(rows) * 3); WriteLog(IntToStr(GetArrayLength(rows[1]))) end.",
         0},
        // The second index of a target past its array, the first a plain variable.
        {"var a: array of array of integer; k, i: integer;\n"
         "begin SetArrayLength(a, 3); k := 2; SetArrayLength(a[k], 2);\n"
         "  for i := 0 to 3 do begin a[k][i] := i * 10; WriteLog(IntToStr(a[k][i])) end end.",
         erOutOfRange},
    };
    TDifferentialOptions options;
    options.lineBudget = 100000;
    for (const Case& c : cases) {
        const QString text = script(c.body);
        const TRunTrace off = RunTraced(text, false, options);
        ASSERT_TRUE(off.compiled) << c.body;
        EXPECT_EQ(off.code, c.code) << c.body << "\n" << off.output.toStdString();
        EXPECT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString()) << c.body;
    }
}
