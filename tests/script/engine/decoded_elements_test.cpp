// Numbers assigned to array elements reach the element without the general
// designator steps; what a script sees stays the walker's: values, errors
// with their positions, and the way back to the general steps where an
// element is not what the tree was built for.
#include "differential/differential_run.h"
#include "outofmemory_run.h"

#include "script/engine/errorcodes.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using namespace tamsel::engine::test;

namespace {

QString elementScript(const char* body) { return QStringLiteral("uses LOG;\n") + QString::fromUtf8(body); }

TEST(DecodedElements, AssignmentsToElementsKeepTheWalkersValuesAndErrors) {
    struct Case {
        const char* body;
        quint16 code;
    } cases[] = {
        // Indexes of every shape: two dimensions both ways, a length read
        // in an index, a sum, a VAR array; values that convert (a LONGINT
        // into a BYTE and a DOUBLE element).
        {"type TRow = array of integer;\n"
         "var g: array of TRow; m: array of array of integer; b: array of byte; d: array of double; i, j, s: integer;\n"
         "procedure Fill(var a: array of integer; n: integer); var k: integer;\n"
         "begin for k := 0 to GetArrayLength(a) - 1 do a[k] := n * k; a[GetArrayLength(a) - 1] := -n end;\n"
         "begin SetArrayLength(g, 3); SetArrayLength(m, 4); SetArrayLength(b, 3); SetArrayLength(d, 2);\n"
         "  for i := 0 to 2 do begin SetArrayLength(g[i], i + 2); SetArrayLength(m[i], 3);\n"
         "    for j := 0 to i + 1 do g[i][j] := i * 10 + j;\n"
         "    g[i][GetArrayLength(g[i]) - 1] := g[i][0] * 2 + 1; m[i, (i + 1) mod 3] := i + 7; b[i] := 250 + i * 3 end;\n"
         "  Fill(g[1], 5); d[1] := i / 4; d[0] := 3;\n"
         "  for i := 0 to 2 do for j := 0 to GetArrayLength(g[i]) - 1 do s := s * 3 + g[i][j] + m[i][j mod 3] + b[i];\n"
         "  WriteLog(IntToStr(s) + ' ' + FloatToStr(d[0] + d[1])) end.",
         0},
        // An index past the array, the first of two indexes, the second.
        {"var a: array of integer; i: integer;\n"
         "begin SetArrayLength(a, 3); for i := 0 to 5 do begin a[GetArrayLength(a) - 3 + i] := i; WriteLog(IntToStr(a[i])) end end.",
         erOutOfRange},
        {"var m: array of array of integer; i: integer;\n"
         "begin SetArrayLength(m, 2); SetArrayLength(m[0], 2); for i := 0 to 3 do begin m[i mod 3][0] := i; WriteLog('row') end end.",
         erOutOfRange},
        {"var m: array of array of integer; i: integer;\n"
         "begin SetArrayLength(m, 2); SetArrayLength(m[1], 2); for i := 0 to 3 do begin m[1, i - 1] := i; WriteLog('cell') end end.",
         erOutOfRange},
        // An index that divides by zero, a value that does.
        {"var a: array of integer; i: integer;\n"
         "begin SetArrayLength(a, 9); for i := 3 downto -1 do begin a[8 div i] := i; WriteLog('set') end end.",
         erDivideByZero},
        {"var a: array of integer; i: integer;\n"
         "begin SetArrayLength(a, 9); for i := 3 downto -1 do begin a[i + 1] := 8 div i; WriteLog('set') end end.",
         erDivideByZero},
        // An element of a CONST array: the general steps' error.
        {"var a: array of integer; i: integer;\n"
         "procedure Touch(const c: array of integer); begin WriteLog('in'); c[0] := 1; WriteLog('after') end;\n"
         "begin SetArrayLength(a, 2); for i := 0 to 1 do a[i] := i; Touch(a) end.",
         0},
    };
    TDifferentialOptions options;
    options.lineBudget = 100000;
    for (const Case& c : cases) {
        const QString text = elementScript(c.body);
        const TRunTrace off = RunTraced(text, false, options);
        ASSERT_TRUE(off.compiled) << c.body;
        EXPECT_EQ(off.code, c.code) << c.body << "\n" << off.output.toStdString();
        EXPECT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString()) << c.body;
    }
}

// Elements made one at a time until the budget ends, each assigned and
// read by an index that reads a length (which checks the account, while the
// walker holds the index's value): the run stops at the same step whatever
// the budget, for a target reached directly, one whose value runs code (the
// general steps) and an element read in an expression.
TEST(DecodedElements, IndexesThatCheckTheAccountRunOutOfMemoryAsTheWalkerDoes) {
    const char* uses[] = {
        "a[i mod 8][GetArrayLength(a[i mod 8]) - 1] := i; a[i mod 8, n] := a[i mod 8][n] + 1",
        "a[i mod 8][GetArrayLength(a[i mod 8]) - 1] := Next(i)",
        "n := a[i mod 8][GetArrayLength(a[i mod 8]) - 1] + n",
    };
    TDifferentialOptions options;
    options.lineBudget = 10000000;
    for (const char* use : uses) {
        const QString text = elementScript(
            "var a: array of array of integer; i, n: integer;\n"
            "function Next(k: integer): integer; begin Result := k + 1 end;\n"
            "begin SetArrayLength(a, 8); i := 0;\n"
            "  while true do begin n := GetArrayLength(a[i mod 8]); SetArrayLength(a[i mod 8], n + 1);\n    ") +
            QString::fromUtf8(use) + QStringLiteral("; i := i + 1 end end.");
        for (qint64 budget = qint64(256) << 10; budget < qint64(400) << 10; budget += 13 << 10) {
            options.maxMemory = budget;
            RunOutOfMemoryBothWays(text, options);
        }
    }
}

} // namespace
