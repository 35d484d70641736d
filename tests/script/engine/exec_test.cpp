/*
 * Drives the script engine end to end through ScriptHarness: a test hands script text to run or
 * compile, then compares the returned ScriptRun's output, error code, message and position with
 * what its case table expects. The table-driven tests build a fresh harness per case, so no
 * variables or registrations carry over from one script to the next. The nesting and line-hook
 * tests reuse one harness and change its engine's settings between runs. Error positions are
 * character offsets into the script text, so the cases locate them by searching that text for a
 * token.
 */
#include "script_harness.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using tamsel::engine::test::ScriptHarness;
using tamsel::engine::test::ScriptRun;

namespace {

// Prefixes a script with a USES clause for LOG so WriteLog can be called. The expectations show
// each WriteLog call arriving in ScriptRun.output as its text plus a newline. The prefix shifts
// every offset, which is why the position tests below run their text unprefixed.
QString withLog(const char* body) { return QStringLiteral("uses LOG;\n") + QString::fromUtf8(body); }

TEST(EngineExec, OutputsOfSmallScripts) {
    // Each case pairs a whole program with the exact text its WriteLog calls must produce,
    // newlines included.
    struct Case { const char* text; const char* output; };
    // Worked traces. Inside F, a bare F reads the value assigned so far (1), so y becomes 1,
    // Result is 2, and the output is "21". In "not -1", NOT applies first (not 1 = -2) and the
    // sign second, giving 2. 70000 read as a WORD is 4464, and halving it gives 2232. The local
    // record in P prints 1 on both calls, so it starts at zero on each call. With "continue", i =
    // 1 and 2 skip the log and go straight to the UNTIL test.
    const Case cases[] = {
        {"var x, y: integer; function F: integer; begin F := 1; y := F; Result := y + 1; end;\n"
         "begin x := F(); WriteLog(IntToStr(x) + IntToStr(y)); end.", "21\n"},
        {"var i: integer; begin i := -(not 0); WriteLog(IntToStr(i)); i := not -1; WriteLog(IntToStr(i)); end.", "1\n2\n"},
        {"begin WriteLog('a'#13#10'b' + #$41); end.", "a\r\nbA\n"},
        {"var b: byte; begin b := 300 - 200; WriteLog(IntToStr(b)); end.", "100\n"},
        // A WORD target reads its literals as WORDs; "-" then NOT apply in the order written.
        {"var w: word; i: integer; begin w := 70000 div 2; i := - not 5; WriteLog(IntToStr(w) + ' ' + IntToStr(i)); end.",
         "2232 4\n"},
        {"var x: integer; begin x := 1; if (x < 2) = true then WriteLog('t'); end.", "t\n"},
        {"type TA = class x: integer; end; TB = class(TA) x: string; end; var a: TA; b: TB;\n"
         "begin b := TB.Create; a := b; a.x := 5; b.x := 'five'; WriteLog(IntToStr(a.x) + b.x); end.", "5five\n"},
        {"type R = record a, b: integer end; var rec: R;\n"
         "begin with rec do begin a := 1; b := 2; end; WriteLog(IntToStr(rec.a + rec.b)); end.", "3\n"},
        {"type TA = class procedure V; virtual; procedure Run; end; TB = class(TA) procedure V; override; end;\n"
         "procedure TA.V; begin WriteLog('A'); end; procedure TA.Run; begin V; Self.V; end;\n"
         "procedure TB.V; begin WriteLog('B'); end; var b: TB;\n"
         "begin b := TB.Create; b.Run; end.", "B\nB\n"},
        {"type TA = class procedure Hello(s: string); virtual; end; TB = class(TA) procedure Hello(s: string); override; end;\n"
         "procedure TA.Hello(s: string); begin WriteLog('A ' + s); end;\n"
         "procedure TB.Hello(s: string); begin inherited; inherited Hello('x'); WriteLog('B ' + s); end; var b: TB;\n"
         "begin b := TB.Create; b.Hello('y'); end.", "A y\nA x\nB y\n"},
        {"type TP = procedure(x: integer); var p: TP;\n"
         "procedure Show(x: integer); begin WriteLog(IntToStr(x)); end;\n"
         "begin p := @Show; p^(7); if p <> nil then WriteLog('set'); end.", "7\nset\n"},
        {"var v: variant; begin v := 5; v := v + 2; WriteLog(IntToStr(v)); v := 'x'; WriteLog(v); end.", "7\nx\n"},
        {"var i: integer; begin for i := 1 to 3 do case i of 1: WriteLog('one'); 2: ; else WriteLog('many'); end; end.",
         "one\nmany\n"},
        {"var i: integer; begin i := 0; repeat i := i + 1; if i < 3 then continue; WriteLog(IntToStr(i)); until i >= 4; end.",
         "3\n4\n"},
        {"procedure P; begin try exit; finally WriteLog('fin'); end; end; begin P; WriteLog('after'); end.",
         "fin\nafter\n"},
        {"var s: string; begin try s := 'a'; finally WriteLog('f1'); end; try s := s + 1; finally WriteLog('f2'); end; end.",
         "f1\nf2\n"},
        {"const K = 2 * 3; N = -K; begin WriteLog(IntToStr(K) + IntToStr(N)); end.", "6-6\n"},
        {"procedure P; var r: record a: integer end; begin r.a := r.a + 1; WriteLog(IntToStr(r.a)); end;\n"
         "begin P; P; end.", "1\n1\n"},
    };
    // Every case runs in its own harness, and a failure prints the script and the engine's
    // message.
    for (const Case& c : cases) {
        ScriptHarness h;
        ScriptRun r = h.run(withLog(c.text));
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.text << "\n" << r.message.toStdString();
        // The one case meant to fail is picked by its text: adding 1 to a string stops the run,
        // yet both f1 and f2 must still appear in the output checked above.
        if (QByteArray(c.text).contains("s + 1")) {
            EXPECT_EQ(r.code, erTypeMismatch); // a FINALLY runs also for errors TRY does not catch
        } else {
            // Every other case must finish without error; the position shows where an unexpected
            // error was raised.
            EXPECT_EQ(r.code, 0) << c.text << ": " << r.message.toStdString() << " at " << r.position;
        }
    }
}

// The smallest integer is written as a minus sign and 2147483648, which alone
// is no integer: the sign directly before it belongs to the literal.
TEST(EngineExec, TheSmallestIntegerHasALiteral) {
    // code is the expected error code, 0 for a clean run. The failing cases hold no WriteLog, so
    // their expected output is empty.
    struct Case { const char* text; quint16 code; const char* output; };
    // NOT of -2147483648 flips every bit, giving 2147483647. The loop adds 1 to 40 to the literal,
    // and the last pass leaves -2147483648 + 40 = -2147483608. The literal therefore has to give
    // the same value on every pass. The failures show that the sign only joins the literal when it
    // directly precedes the digits: in 1 - 2147483648 it is a subtraction of an out-of-range
    // literal, and -2147483649 is out of range itself.
    const Case cases[] = {
        {"var x: integer; begin x := -2147483648; WriteLog(IntToStr(x)); end.", 0, "-2147483648\n"},
        {"const Smallest = -2147483648; begin WriteLog(IntToStr(Smallest + 1)); end.", 0, "-2147483647\n"},
        {"var x: integer; begin x := not -2147483648; WriteLog(IntToStr(x)); end.", 0, "2147483647\n"},
        {"var i, x: integer; s: string;\n"
         "begin for i := 1 to 40 do begin x := -2147483648 + i; if x > -2147483648 then s := IntToStr(x); end;\n"
         "  WriteLog(s); end.", 0, "-2147483608\n"},
        {"var x: integer; begin x := 2147483648; end.", erExpression, ""},
        {"var x: integer; begin x := -2147483649; end.", erExpression, ""},
        {"var x: integer; begin x := 1 - 2147483648; end.", erExpression, ""},
    };
    // As above, each case gets a fresh harness so nothing carries over between scripts.
    for (const Case& c : cases) {
        ScriptHarness h;
        ScriptRun r = h.run(withLog(c.text));
        EXPECT_EQ(r.code, c.code) << c.text << ": " << r.message.toStdString() << " at " << r.position;
        EXPECT_EQ(r.output, QString::fromUtf8(c.output)) << c.text;
    }
}

// Each script is wrong at one token. The test checks both the error code and the character offset
// the engine reports for it.
TEST(EngineExec, RunTimeErrorsAtTheirTokens) {
    // at is a piece of the script text marking the expected position. It is null when only the
    // code matters, as for the empty statement, which must run cleanly, and for the unexpected end
    // of file.
    struct Case { const char* text; quint16 code; const char* at; };
    // The reported position is the token the engine could not accept, not the start of the
    // statement: "x 1" reports at "1". A FOR variable assigned inside its loop is rejected at ":=
    // 5" because it is read-only while the loop runs. StrGet needs a variable as its first
    // argument, so a literal fails at 'abc'. Reading past the end of a real string fails only when
    // the statement ends.
    const Case cases[] = {
        {"var x: integer; begin x := ; end.", erExpression, "; end."},
        {"begin ; end.", 0, nullptr},
        {"var x: integer; begin x := (1 + 2; end.", erCloseRoundExpected, "; end."},
        {"var x: integer; begin x := 2147483648; end.", erExpression, "2147483648"},
        {"var x: integer; begin x := 1e; end.", erExpression, "1e"},
        {"var x: integer; begin x 1; end.", erAssignmentExpected, "1;"},
        {"var x: integer; begin if x = 0 then x := 1; else x := 2; end.", erStatement, "else"},
        {"var x: integer; begin if x then x := 1; end.", erTypeMismatch, "then"},
        {"var i: integer; begin for i := 1 to 3 do i := 5; end.", erVariableExpected, ":= 5"},
        {"var s: string; begin for s := 1 to 3 do ; end.", erIntegerVariableExpected, "s :="},
        {"var x: integer; begin repeat x := x + 1; if x > 1 then x := 1 until x > 5; end.", erEndExpected, "until"},
        {"begin TRUE := FALSE; end.", erVariableExpected, ":="},
        {"var x: integer; begin x := Copy('a', 1); end.", erCommaExpected, ");"},
        {"var x: integer; begin x := Length('a', 1); end.", erRoundCloseExpected, ", 1"},
        {"procedure P; begin end; begin P(1); end.", erCloseRoundExpected, "1)"},
        {"var x: integer; procedure P(var a: integer); begin end; begin P(5); end.", erIdentifierExpected, "5)"},
        {"const C = 1; procedure P(var a: integer); begin end; begin P(C); end.", erVariableExpected, "~);"},
        {"var s: string; procedure P(var a: integer); begin end; begin P(s); end.", erTypeMismatch, "~);"},
        {"var x: integer; begin x := StrGet('abc', 4); end.", erIdentifierExpected, "'abc'"},
        {"var s: string; c: char; begin s := 'abc'; c := StrGet(s, 4); end.", erOutOfRange, "; end."},
        {"type TA = class end; var a: TA; begin a.Free; end.", erClassNotCreated, "Free"},
        {"type TA = class end; var a: TA; begin with a do ; end.", erClassNotCreated, "do"},
        // Members of an instance destroyed under an open WITH or SELF.
        {"type TA = class x: integer; procedure Kill; end; procedure TA.Kill; begin Free; x := 5; end;\n"
         "var a: TA; begin a := TA.Create; a.Kill; end.", erClassFreed, "x := 5"},
        {"type TA = class x: integer; end; var a: TA; begin a := TA.Create; with a do begin Free; x := 1; end; end.",
         erClassFreed, "x := 1"},
        {"var x: integer; begin with x do ; end.", erClassTypeExpected, "do"},
        {"type TA = class end; TB = class end; var a: TA; begin a := TB.Create; end.", erTypeMismatch, "; end."},
        {"var x: integer; begin x := integer(5); end.", erClassTypeExpected, "integer(5"},
        {"type TA = class end; var c: TA; begin c := TA.Nothing; end.", erUnknownIdentifier, "Nothing"},
        {"type TA = class procedure P; end; procedure TA.P; begin end; var c: TA; begin c := TA.P; end.",
         erConstructorExpected, "P; end."},
        {"var a: array of integer; x: integer; begin x := a[0]; end.", erOutOfRange, "]"},
        {"var a: array of integer; begin SetArrayLength(a, 2); a[-1] := 1; end.", erOutOfRange, "]"},
        {"var x: integer; begin x := 1; x.y := 2; end.", erTypeMismatch, "y"},
        {"begin inherited; end.", erNoInherited, "inherited"},
        {"var v: variant; x: integer; begin x := v + 1; end.", erVariantNil, "; end."},
        {"var x: integer; begin x := Round(1e30); end.", erOutOfRange, "; end."},
        {"var s: string; begin s := Replicate('a', 2147483647); end.", erOutOfMemory, "; end."},
        {"var x: integer; begin x := 1 end;", erPeriodExpected, ";"},
        // Tokens that end a block of the wrong kind, and missing keywords.
        {"var x: integer; begin repeat x := 1 end; end.", erUntilExpected, "end;"},
        {"var x: integer; begin repeat x := 1; except end; end.", erUntilExpected, "except"},
        {"var x: integer; begin try x := 1 end; end.", erExceptExpected, "end;"},
        {"var x: integer; begin try x := 1; until x = 1; end.", erExceptExpected, "until"},
        {"var x: integer; begin begin x := 1; except end; end.", erEndExpected, "except"},
        {"var x: integer; begin 5; end.", erStatement, "5;"},
        {"var x: integer; begin if x = 1 do x := 2; end.", erThenExpected, "do"},
        {"var x: integer; begin case x do 1: ; end; end.", erOfExpected, "do"},
        {"var x: integer; begin case x of 1; end; end.", erColonExpected, "; end; end"},
        {"var x: integer; begin case x of 1: ; else ; x := 2 end; end.", erEndExpected, "x := 2"},
        {"var i: integer; begin for i := 1 do ; end.", erToExpected, "do"},
        {"var i: integer; begin for i := 1 to 3; end.", erDoExpected, "; end."},
        {"begin for Nothing := 1 to 3 do ; end.", erUnknownIdentifier, "Nothing"},
        {"var x: integer; begin while x < 1; end.", erDoExpected, "; end."},
        {"type R = record a: integer end; var r1, r2: R; begin with r1 r2 do ; end.", erCommaExpected, "r2 do"},
        {"var x: integer; begin if false then begin x := 1;", erUnexpectedEof, nullptr},
        {"type TA = class end; TC = class of TA; var k: TC; o: TA; begin o := k.Create; end.", erClassRefNotAssigned,
         "Create"},
        {"var a: array of integer; x: integer; begin SetArrayLength(a, 1); x := a[0; end.", erCloseBlockExpected, "; end."},
        {"var x: integer; begin x := [1, 2]; end.", erTypeMismatch, "["},
        {"var a: array of integer; begin a := [1, 2; end.", erCloseBlockExpected, "; end."},
        {"var x: integer; begin x := 1 2; end.", erExpression, "2;"},
        // Visibility: private members are seen only by their own class, protected ones by descendants too.
        {"type TA = class private p: integer; protected q: integer; end; TB = class(TA) procedure Run; end;\n"
         "var b: TB; procedure TB.Run; begin q := 2; p := 1; end; begin b := TB.Create; b.Run; end.",
         erUnknownIdentifier, "p := 1"},
        {"type TA = class private p: integer; end; var a: TA; x: integer;\n"
         "begin a := TA.Create; x := a.p; end.", erUnknownIdentifier, "p; end."},
        {"type TA = class private procedure Hidden; end; procedure TA.Hidden; begin end; var a: TA;\n"
         "begin a := TA.Create; a.Hidden; end.", erUnknownIdentifier, "Hidden; end."},
        // After SELF a method sees what its bare names see: not an ancestor's
        // private field, nor another instance's (the same one included).
        {"type TA = class private p: integer; end; TB = class(TA) procedure Run; end;\n"
         "var b: TB; procedure TB.Run; begin Self.p := 1; end; begin b := TB.Create; b.Run; end.",
         erUnknownIdentifier, "p := 1"},
        {"type TA = class private p: integer; public function Peek(o: TA): integer; end;\n"
         "function TA.Peek(o: TA): integer; begin Self.p := 4; Result := Self.p + o.p; end;\n"
         "var a: TA; x: integer; begin a := TA.Create; x := a.Peek(a); end.", erUnknownIdentifier, "~p; end;"},
        // INHERITED finds no ancestor that declares the method.
        {"type TA = class end; TB = class(TA) procedure Q; end; TC = class(TB) procedure R; end;\n"
         "procedure TB.Q; begin end; procedure TC.R; begin inherited Q; inherited R; end;\n"
         "var c: TC; begin c := TC.Create; c.R; end.", erUnknownIdentifier, "~R; end;"},
        // A value a setter's parameter cannot take, whether the setter takes
        // it as a value, as CONST or as VAR: a type mismatch of the statement.
        {"type TA = class private ff: integer; procedure SetF(v: integer); public property F: integer read ff write SetF; end;\n"
         "procedure TA.SetF(v: integer); begin ff := v; end;\n"
         "var a: TA; begin a := TA.Create; a.F := 2; a.F := 'x'; end.", erTypeMismatch, ";"},
        {"type TA = class private ff: string; procedure SetF(const v: string); public property F: string read ff write SetF; end;\n"
         "procedure TA.SetF(const v: string); begin ff := v; end;\n"
         "var a: TA; begin a := TA.Create; a.F := 'y'; a.F := 5; end.", erTypeMismatch, ";"},
        {"type TA = class private ff: integer; procedure SetF(var v: integer); public property F: integer read ff write SetF; end;\n"
         "procedure TA.SetF(var v: integer); begin ff := v; end;\n"
         "var a: TA; begin a := TA.Create; a.F := 2; a.F := 'x'; end.", erTypeMismatch, ";"},
        // A CONST setter's parameter is read-only in its body.
        {"type TA = class private ff: integer; procedure SetF(const v: integer); public property F: integer read ff write SetF; end;\n"
         "procedure TA.SetF(const v: integer); begin v := 1; end;\n"
         "var a: TA; begin a := TA.Create; a.F := 2; end.", erVariableExpected, ":= 1"},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        // The text is run as given, without the LOG prefix, so offsets found in it line up with
        // the engine's positions.
        const QString text = QString::fromUtf8(c.text);
        ScriptRun r = h.run(text);
        EXPECT_EQ(r.code, c.code) << c.text << ": " << r.message.toStdString();
        if (c.at) {
            QString needle = QString::fromUtf8(c.at);
            // ";" and a needle marked with "~" stand for their last occurrence.
            qint32 pos = needle.startsWith(QLatin1Char('~')) ? qint32(text.lastIndexOf(needle.mid(1)))
                         : needle == QLatin1String(";")      ? qint32(text.lastIndexOf(needle))
                                                              : qint32(text.indexOf(needle));
            // indexOf and lastIndexOf return -1 for a needle that does not occur, so a mistyped
            // needle fails this check unless the engine also reports -1.
            EXPECT_EQ(r.position, pos) << c.text;
        }
    }
}

// A call's VAR section is checked for names already in its list; lists
// longer than a few dozen names are checked through a set of names, which
// must agree with the short lists' search.
TEST(EngineExec, DuplicateNamesInLongLocalVarLists) {
    // Builds "v0, v1, ..., v39, ", which each case completes, so every list holds at least 41
    // names.
    QString many;
    for (int i = 0; i < 40; ++i) many += QStringLiteral("v%1, ").arg(i);
    // vars is spliced into the VAR section of procedure P; code and at follow the same conventions
    // as the position test above.
    struct Case { QString vars; quint16 code; const char* at; };
    // A clash is reported at the later declaration, whatever its type. W clashes with w, so names
    // compare without regard to case. a clashes with P's parameter, while g may shadow the global
    // of that name.
    const Case cases[] = {
        {many + "w: integer; x: integer;", 0, nullptr},
        {many + "w: integer; v39: string;", erDuplicateIdentifier, "v39: string"},
        {many + "v3: integer;", erDuplicateIdentifier, "v3: integer"},
        {many + "w: integer; a: integer;", erDuplicateIdentifier, "a: integer;"},  // the parameter
        {many + "w: integer; y, W: integer;", erDuplicateIdentifier, "W: integer"}, // a name declared above
        {many + "w: integer; g: integer;", 0, nullptr},                            // a global's name may be reused
    };
    for (const Case& c : cases) {
        // The list sits in a procedure that has parameter a and is declared after global g, so
        // cases can collide with a parameter or reuse a global name.
        const QString text = QStringLiteral("uses LOG; var g: integer;\nprocedure P(a: integer);\nvar ") + c.vars +
                             QStringLiteral("\nbegin WriteLog('ran'); end;\nbegin P(1); end.");
        ScriptHarness h;
        ScriptRun r = h.run(text);
        EXPECT_EQ(r.code, c.code) << c.vars.toStdString() << ": " << r.message.toStdString();
        // A duplicate stops the script before P runs, so nothing is logged; a clean case logs
        // "ran" exactly once.
        EXPECT_EQ(r.output, c.code ? QString() : QStringLiteral("ran\n")) << c.vars.toStdString();
        if (c.at) {
            // Each needle is chosen so that its first occurrence in the text is the offending
            // declaration.
            EXPECT_EQ(r.position, text.indexOf(QString::fromUtf8(c.at))) << c.vars.toStdString();
        }
    }
}

// Runaway nesting, at run time or while the text is read, must end in erOutOfMemory instead of
// bringing the process down.
TEST(EngineExec, NestingEndsInOutOfMemoryNeverInACrash) {
    ScriptHarness h;
    // P calls itself with no way out, so only the engine's own limits can end the run.
    ScriptRun r = h.run(QStringLiteral("procedure P; begin P; end; begin P; end."));
    EXPECT_EQ(r.code, erOutOfMemory);

    // Deep nesting of parentheses, blocks, designators and types, whatever the limit says.
    h.engine.MaxNesting = 2147483647;
    // Each text nests one construct 100000 levels deep and is otherwise valid. The indexing chain
    // a[a[...a[0]...]] only ever reads a[0] = 0, so depth is the only error it can raise.
    const int depth = 100000;
    const QString parens = QStringLiteral("var x: integer; begin x := ") + QString(depth, QLatin1Char('(')) +
                           QStringLiteral("1") + QString(depth, QLatin1Char(')')) + QStringLiteral("; end.");
    EXPECT_EQ(h.run(parens).code, erOutOfMemory);
    QString blocks = QStringLiteral("begin ");
    for (int i = 0; i < depth; ++i) blocks += QStringLiteral("begin ");
    for (int i = 0; i < depth; ++i) blocks += QStringLiteral("end; ");
    blocks += QStringLiteral("end.");
    EXPECT_EQ(h.run(blocks).code, erOutOfMemory);
    QString idx = QStringLiteral("var a: array of integer; x: integer; begin SetArrayLength(a, 1); x := ");
    for (int i = 0; i < depth; ++i) idx += QStringLiteral("a[");
    idx += QStringLiteral("0") + QString(depth, QLatin1Char(']')) + QStringLiteral("; end.");
    EXPECT_EQ(h.run(idx).code, erOutOfMemory);
    QString types = QStringLiteral("var x: ");
    for (int i = 0; i < depth; ++i) types += QStringLiteral("array of ");
    types += QStringLiteral("integer; begin end.");
    // The nested array type is a declaration, so compiling alone must already report the error.
    EXPECT_EQ(h.compile(types), erOutOfMemory);
    // F never returns, and the + 1 after each call leaves work pending in every frame.
    QString recursion = QStringLiteral("function F(n: integer): integer; begin Result := F(n + 1) + 1; end; "
                                       "var x: integer; begin x := F(0); end.");
    EXPECT_EQ(h.run(recursion).code, erOutOfMemory);
}

// Counts line-hook calls across runs; each run that relies on it resets it to 0 first.
int g_hookCalls = 0;
// Returns erStop on the third call and 0 on the calls before it. The engine pointer and the qint32
// argument are ignored.
quint16 countingHook(void*, TScriptEngine*, qint32) { return ++g_hookCalls >= 3 ? quint16(erStop) : 0; }

TEST(EngineExec, LineHookStopsTheRunWithoutError) {
    ScriptHarness h;
    // The hook stays installed for every later run of this harness, including the FOR loop below.
    h.engine.OnLine = countingHook;
    g_hookCalls = 0;
    // The hook fires before each of these statements. Calls one and two let WriteLog('1') and
    // WriteLog('2') run, and the third stops the run before WriteLog('3'), so '4' is never
    // reached.
    ScriptRun r = h.run(withLog("begin WriteLog('1'); WriteLog('2'); WriteLog('3'); WriteLog('4'); end."));
    // erStop ends the run without being reported as an error, so the code stays 0.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.output, QStringLiteral("1\n2\n"));
    EXPECT_EQ(g_hookCalls, 3);

    // A stop inside a FOR loop removes the read-only mark of its variable.
    g_hookCalls = 0;
    // Compiling and then calling ExecuteMain directly lets the variables be inspected straight
    // after the stopped run.
    ASSERT_EQ(h.compile(QStringLiteral("var i: integer; begin for i := 1 to 10 do ; end.")), 0);
    h.engine.ExecuteMain();
    EXPECT_EQ(h.engine.LastErrorCode(), 0);
    // The script declares i and the test asks for I, so lookup ignores case. The loop variable is
    // read-only while its FOR runs, and the stop must clear that mark.
    EXPECT_FALSE(h.engine.LookupVariable(QStringLiteral("I"))->readOnly());
}

} // namespace
