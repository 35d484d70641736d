/*
 * Runs small scripts through ScriptHarness and checks, for each built-in routine, either the lines
 * WriteLog printed or the error code the run ended with. runCases wraps each case body in a main
 * block after "uses LOG;" and the given declarations, so a test lists only statements and shared
 * globals. ErrorFunctions builds its own wrapper instead, because it names the program, and
 * GetLastErrorModule then reports that name. Each case gets a fresh harness, so no output or error
 * state carries from one case to the next.
 */
#include "script_harness.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using tamsel::engine::test::ScriptHarness;
using tamsel::engine::test::ScriptRun;

namespace {

// Each case is a main block; it either prints the expected lines or ends with the expected error.
struct Case { const char* body; const char* output; quint16 code; };

// Declarations go between the uses clause and the main BEGIN, so every case in a table sees the
// same globals. Output is compared whole, including lines printed before a failure: in the
// Assigned case "freed" is printed and then the second o.Free ends the run with erClassFreed.
void runCases(const char* declarations, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        // A new harness per case keeps one case's error code from being read as the next case's
        // result.
        ScriptHarness h;
        ScriptRun r = h.run(QStringLiteral("uses LOG;\n") + QString::fromUtf8(declarations) +
                            QStringLiteral("\nbegin\n") + QString::fromUtf8(c.body) + QStringLiteral("\nend."));
        // The body and the run's message are streamed so a failing expectation names its case and
        // what the engine reported.
        EXPECT_EQ(r.code, c.code) << c.body << ": " << r.message.toStdString();
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.body;
    }
}

// Traced from the expected lines: Copy past the end ('abc' from 5) gives an empty string, Pos is
// 1-based (3 for the first 'c'), and Round sends halves to even (2.5 gives 2, 3.5 gives 4). StrGet
// accepts only indexes 1 to the length, so 0 and 4 on 'abc' fail. StrToInt's second argument is
// what a bad text yields: '1x' gives 9, while '$1F' reads as hexadecimal 31. Lengths near
// 2147483647 end in erOutOfMemory rather than an allocation attempt that crashes.
TEST(EngineBuiltins, StringsAndNumbers) {
    const Case cases[] = {
        {"WriteLog(Copy('abcdef', 2, 3) + '|' + Copy('abc', 5, 1) + '|' + IntToStr(Pos('c', 'abcabc')));", "bcd||3\n", 0},
        {"WriteLog(FloatToStr(1.5) + ' ' + Version);", "1.500000000000 2.75\n", 0},
        {"WriteLog(Uppercase('abc привет') + ' ' + LowerCase('ABC ПРИВЕТ'));", "ABC ПРИВЕТ abc ПРИВЕТ\n", 0},
        {"s := 'abc'; c := StrGet(s, 0);", "", erOutOfRange},
        {"s := 'abc'; c := StrGet(s, 4);", "", erOutOfRange},
        {"s := 'abc'; StrSet('x', 4, s);", "", erOutOfRange},
        {"WriteLog(IntToStr(Int(2.5)) + IntToStr(Int(-2.7)) + IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Trunc(-2.7)));",
         "3-224-2\n", 0},
        {"i := Round(Sqrt(-1));", "", erOutOfRange},
        {"i := Trunc(1e300);", "", erOutOfRange},
        {"s := Replicate('ab', 2147483647);", "", erOutOfMemory},
        {"s := PadL('a', 2147483647);", "", erOutOfMemory},
        {"s := 'x'; SetLength(s, 2147483647);", "", erOutOfMemory},
        {"s := StringOfChar('', 3); WriteLog('[' + s + ']');", "[]\n", 0},
        {"WriteLog(IntToStr(StrToInt('$1F', 0)) + ' ' + IntToStr(StrToInt('1x', 9)));", "31 9\n", 0},
        {"WriteLog(FloatToStr(Abs(-2)) + ' ' + FloatToStr(PI));", "2.000000000000 3.141592653590\n", 0},
        {"c := Chr(65); s := 'A'; if c = s then WriteLog('equal'); if s = c then WriteLog('both ways');",
         "equal\nboth ways\n", 0},
    };
    runCases("var s: string; c: char; i: integer;", cases, std::size(cases));
}

// e := EB then Succ gives EC, so Ord prints 2, High 2 and Low 0, giving "220". Succ past the last
// or Pred before the first value, and Ord of a two-character string, are range errors; Ord of an
// integer is a type error. SetArrayLength fills new slots with zero, so a[0] + a[2] is 0, and
// High(a) is the length minus one.
TEST(EngineBuiltins, OrdinalsArraysAndAssigned) {
    const Case cases[] = {
        {"e := EB; e := Succ(e); WriteLog(IntToStr(Ord(e)) + IntToStr(Ord(High(e))) + IntToStr(Ord(Low(e))));", "220\n", 0},
        {"e := EC; e := Succ(e);", "", erOutOfRange},
        {"e := EA; e := Pred(e);", "", erOutOfRange},
        {"i := Ord('ab');", "", erOutOfRange},
        {"i := Ord(1);", "", erTypeMismatch},
        {"SetArrayLength(a, 3); WriteLog(IntToStr(a[0] + a[2]) + ' ' + IntToStr(GetArrayLength(a)) + ' ' + IntToStr(High(a)));",
         "0 3 2\n", 0},
        {"SetArrayLength(a, 3); SetArrayLength(a, 0); WriteLog(IntToStr(GetArrayLength(a)));", "0\n", 0},
        {"SetArrayLength(a, 2147483647);", "", erOutOfMemory},
        {"if Assigned(i) then ;", "", erTypeMismatch},
        {"o := TObject.Create; o.Free; if not Assigned(o) then WriteLog('freed'); o.Free;", "freed\n", erClassFreed},
        {"WriteLog(GetType(e) + ' ' + GetType(i) + ' ' + GetType(1.5) + ' ' + GetType(a));", "TE LONGINT EXTENDED VAR\n", 0},
        {"o := TObject.Create; WriteLog(o.ClassName + ' ' + o.GetAncestors);", "TOBJECT TOBJECT\n", 0},
    };
    runCases("type TE = (EA, EB, EC); var e: TE; i: integer; a: array of integer; o: TObject;", cases, std::size(cases));
}

// Inside an except block the GetLastError functions describe the caught error. Once the block ends
// they read as cleared: code 0 and empty text, as the division case shows. An uncaught RaiseError
// ends the whole run with erCustom.
TEST(EngineBuiltins, ErrorFunctions) {
    const Case cases[] = {
        {"try RaiseError(5, 'x'); except WriteLog(IntToStr(GetLastErrorCode) + ' ' + GetLastErrorAsString + ' ' + "
         "GetLastErrorModule); end;",
         "32777 x ERRS\n", 0},
        {"try RaiseError($8002, 'p'); except WriteLog(GetLastErrorAsString + ' ' + GetLastErrorParam); end;",
         "out of range p\n", 0},
        {"try i := 0; i := 1 div i; except end; WriteLog(IntToStr(GetLastErrorCode) + '[' + GetLastErrorAsString + ']');",
         "0[]\n", 0},
        {"RaiseError(1, 'stops the run');", "", erCustom},
    };
    // Its own loop rather than runCases, because the wrapper must name the program "Errs" for
    // GetLastErrorModule to print ERRS.
    for (const Case& c : cases) {
        ScriptHarness h;
        ScriptRun r = h.run(QStringLiteral("program Errs; uses LOG; var i: integer;\nbegin\n") + QString::fromUtf8(c.body) +
                            QStringLiteral("\nend."));
        EXPECT_EQ(r.code, c.code) << c.body;
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.body;
    }
    // The position of a caught error is that of the failing token.
    ScriptHarness h;
    // The expected position is the character index of the ';' right after "1 div i", found by
    // searching the same text, so the check does not depend on counting by hand.
    const QString text = QStringLiteral("uses LOG; var i: integer;\nbegin try i := 1 div i; except "
                                        "WriteLog(IntToStr(GetLastErrorPosition)); end; end.");
    ScriptRun r = h.run(text);
    EXPECT_EQ(r.output, QString::number(text.indexOf(QStringLiteral("; except"))) + QLatin1Char('\n'));
}

} // namespace
