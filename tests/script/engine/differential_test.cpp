// The execution caches change nothing a script or host can observe: every
// script here runs with the caches off and on, and the two runs must agree
// on output, error state and the line hook's calls.
#include "differential/differential_run.h"
#include "differential/script_generator.h"
#include "script_harness.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tamsel::engine;
using namespace tamsel::engine::test;

namespace {

QString withLogUnit(const char* body) { return QStringLiteral("uses LOG;\n") + QString::fromUtf8(body); }

TEST(EngineCaches, GeneratedScriptsRunAlikeWithAndWithoutCaches) {
    int ran = 0, decoded = 0;
    for (quint32 seed = 1; seed <= 300; ++seed) {
        TSeededChoices choices(seed);
        const QString text = GenerateScript(choices);
        const TRunTrace off = RunTraced(text, false);
        const TRunTrace on = RunTraced(text, true);
        const QString diff = CompareRuns(off, on);
        ASSERT_TRUE(diff.isEmpty()) << "seed " << seed << ": " << diff.toStdString() << "\n" << text.toStdString();
        if (off.compiled && off.lines.size() > 20) ++ran;
        if (on.decodedRuns > 0) ++decoded;
    }
    // The generator must write scripts that compile and run, or this test would prove little.
    EXPECT_GT(ran, 200);
    // And procedure bodies that run decoded in some of them.
    EXPECT_GT(decoded, 10);
}

// A host that has its hook called only while a flag is up (the workbench
// raises it by time) gets the same calls both ways, at the first line check
// after each raise, and a stop at one of them ends both runs alike. The
// scripts that end by themselves run here: nothing stops the others.
TEST(EngineCaches, HookCalledWhenRaisedRunsAlike) {
    int sparse = 0;
    for (quint32 seed = 1; seed <= 200; ++seed) {
        TSeededChoices choices(seed);
        const QString text = GenerateScript(choices);
        const TRunTrace every = RunTraced(text, false);
        if (!every.compiled || every.lines.size() >= TDifferentialOptions().lineBudget) continue;
        TDifferentialOptions options;
        options.hookWhenRaised = true;
        const TRunTrace off = RunTraced(text, false, options);
        ASSERT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString()) << "seed " << seed << "\n"
                                                                               << text.toStdString();
        // The hook that stops nothing changes nothing else.
        EXPECT_EQ(off.output, every.output) << "seed " << seed;
        EXPECT_EQ(off.code, every.code) << "seed " << seed;
        EXPECT_EQ(off.position, every.position) << "seed " << seed;
        if (!off.lines.isEmpty() && off.lines.size() * 4 < every.lines.size()) ++sparse;
        options.lineBudget = int(seed % quint32(off.lines.size() + 1));
        EXPECT_EQ(RunBothWays(text, options), QString()) << "seed " << seed << ", stop at call " << options.lineBudget;
    }
    // And most of them with far fewer calls than line checks.
    EXPECT_GT(sparse, 150);
}

TEST(EngineCaches, GoldenScriptsRunAlikeWithAndWithoutCaches) {
    const QDir dir(qEnvironmentVariable("TAMSEL_SOURCE_DIR") + QStringLiteral("/tests/scripts"));
    const QStringList names = dir.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << dir.path().toStdString();
    for (const QString& name : names) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        TDifferentialOptions options;
        options.lineBudget = 200000;
        options.maxNesting = 1000;
        EXPECT_EQ(RunBothWays(text, options), QString()) << name.toStdString();
    }
}

// A stop request at every possible line check, inside loops, calls and
// passes over branches, ends both runs at the same token.
TEST(EngineCaches, StopsAtEveryLineCheckAlike) {
    const QString text = withLogUnit(
        "var i, j, n: integer; s: string;\n"
        "function F(k: integer): integer; begin if k > 1 then Result := k * F(k - 1) else Result := 1; end;\n"
        "begin\n"
        "  for i := 1 to 4 do begin\n"
        "    if i mod 2 = 0 then begin n := n + F(i); s := s + 'a' end else begin case i of 1: n := n - 1; 3: begin n := n * 2 end end end;\n"
        "    j := 0; while j < i do begin j := j + 1; if j = 2 then continue; repeat n := n + 1 until n mod 3 = 0 end;\n"
        "    try if i = 3 then n := n div (i - 3); except n := n + 100 end;\n"
        "  end;\n"
        "  WriteLog(IntToStr(n) + s);\n"
        "end.");
    const TRunTrace full = RunTraced(text, false);
    ASSERT_EQ(full.code, 0) << full.param.toStdString();
    ASSERT_GT(full.lines.size(), 50);
    for (int budget = 0; budget <= full.lines.size(); ++budget) {
        TDifferentialOptions options;
        options.lineBudget = budget;
        EXPECT_EQ(RunBothWays(text, options), QString()) << "budget " << budget;
    }
}

// Cached name lookups hold only while what they were found in holds: the
// WITH entries' classes, the locals of the call, the names of the engine.
TEST(EngineCaches, NamesFollowTheirContext) {
    const char* scripts[] = {
        // One WITH statement over instances of two classes, the child hiding
        // a global and the parent not.
        "type TA = class X: integer; procedure P; end; TB = class(TA) Y: integer; end;\n"
        "procedure TA.P; begin WriteLog('P'); end;\n"
        "var a: TA; b: TB; k, Y: integer; list: array of TA;\n"
        "begin SetArrayLength(list, 4); list[0] := TA.Create; list[1] := TB.Create; list[2] := list[0]; list[3] := list[1];\n"
        "  for k := 0 to 3 do with list[k] do begin X := X + k; Y := Y + 10; P; end;\n"
        "  WriteLog(IntToStr(list[0].X) + ' ' + IntToStr(list[1].X) + ' ' + IntToStr(Y) + ' ' + IntToStr(TB(list[1]).Y)); end.",
        // Virtual methods of the same call site resolved for each instance's class.
        "type TA = class function V: integer; virtual; end; TB = class(TA) function V: integer; override; end;\n"
        "function TA.V: integer; begin Result := 1; end; function TB.V: integer; begin Result := 2; end;\n"
        "var items: array of TA; i, s: integer;\n"
        "begin SetArrayLength(items, 6); for i := 0 to 5 do if i mod 2 = 0 then items[i] := TA.Create else items[i] := TB.Create;\n"
        "  for i := 0 to 5 do s := s * 3 + items[i].V; WriteLog(IntToStr(s)); end.",
        // A record type and a class with the same field name at one token.
        "type R1 = record A, B: integer end; R2 = record B, A: integer end; var x: R1; y: R2; i: integer;\n"
        "procedure Show(const r: R1); begin WriteLog(IntToStr(r.A)); end;\n"
        "begin x.A := 1; y.A := 2; for i := 1 to 4 do begin if i mod 2 = 0 then with x do A := A + i else with y do A := A + i; end;\n"
        "  Show(x); WriteLog(IntToStr(y.A) + IntToStr(y.B)); end.",
        // The same body seen from a destroyed instance in the second round.
        "type TA = class X: integer; procedure Run; end; procedure TA.Run; begin X := X + 1; end;\n"
        "var a: TA; i: integer;\n"
        "begin a := TA.Create; for i := 1 to 3 do begin try with a do begin X := X + 1; if i = 2 then Free; end; except\n"
        "  WriteLog(IntToStr(GetLastErrorCode) + ' ' + IntToStr(GetLastErrorPosition)); end; end; end.",
        // A function's own name stands for its result, not for a recursive call.
        "function F(n: integer): integer; begin F := n; if n > 0 then F := F + F(n - 1); end;\n"
        "var i: integer; begin for i := 0 to 4 do WriteLog(IntToStr(F(i))); end.",
        // Kinds that change at run time: untyped slots, array-of-const elements, Variants.
        "var a: array of const; v: variant; i: integer;\n"
        "begin SetArrayLength(a, 2); for i := 1 to 4 do begin case i mod 2 of 0: v := i; 1: v := 'x' + IntToStr(i); end;\n"
        "  a[0] := i; WriteLog(GetType(a[0]) + ' ' + GetType(v)); end; try a[0] := 's'; except WriteLog('mismatch') end; end.",
        // Literals typed by their target, and the "/" that turns an untyped CASE selector EXTENDED.
        "var w: word; b: byte; i: integer; e: extended;\n"
        "begin for i := 1 to 3 do begin w := 70000 div i; b := 300 - i; e := i / 2; case i / 2 of 1: WriteLog('one'); end;\n"
        "  WriteLog(IntToStr(w) + ' ' + IntToStr(b) + ' ' + FloatToStr(e)); end; end.",
        // Errors of every kind inside a loop, caught, each reported at its token.
        "var i, j, z: integer; a: array of integer; s: string; v: variant;\n"
        "begin SetArrayLength(a, 2);\n"
        "  for i := 0 to 5 do try case i of 0: j := 1 div z; 1: j := a[i + 5]; 2: j := v + 1; 3: s := StrGet(s, 3);\n"
        "    4: RaiseError($8009, 'mine'); 5: j := (i * 2) mod z; end;\n"
        "  except WriteLog(IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition) + ' ' + GetLastErrorParam); end; end.",
        // A local VAR section read at every call, its names beside the parameters.
        "function G(n: integer): integer; var a, b: integer; s: string; r: record x: integer end;\n"
        "begin a := n; b := a * 2; r.x := b; s := IntToStr(r.x); if n > 0 then Result := G(n - 1) + Length(s) else Result := 0; end;\n"
        "begin WriteLog(IntToStr(G(12))); end.",
        // Expressions over 16 operands, long enough to leave the unboxed path.
        "var i, s: integer;\n"
        "begin for i := 1 to 3 do s := s + i + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 * i - (i and 3);\n"
        "  WriteLog(IntToStr(s)); end.",
    };
    for (const char* body : scripts) {
        const QString text = withLogUnit(body);
        const TRunTrace off = RunTraced(text, false);
        EXPECT_TRUE(off.compiled) << body;
        EXPECT_FALSE(off.output.isEmpty()) << body;
        EXPECT_EQ(CompareRuns(off, RunTraced(text, true)), QString()) << body;
    }
}

// A method of an ancestor sees its class's fields on instances of every
// descendant, also where levels add no fields (TB and TC add none, so TB,
// TC and TD have as many; TE adds none to TD), and so does a method reached
// through INHERITED: the same answer with and without caches, whichever
// class the method ran on first and however often (the first instance's
// calls come several times before the others', so that the interpreter has
// noted and decoded the methods for that class by then).
TEST(EngineCaches, AncestorMethodsSeeTheirFieldsInEveryOrder) {
    const QString types = QStringLiteral(
        "type TA = class X: integer; protected FTag: integer; public constructor Make(ax: integer); end;\n"
        "  TB = class(TA) public procedure Show; function Area: integer; virtual; end;\n"
        "  TC = class(TB) end;\n"
        "  TD = class(TC) protected Y: integer; public function Area: integer; override; end;\n"
        "  TE = class(TD) public function Area: integer; override; end;\n"
        "constructor TA.Make(ax: integer); begin X := ax; end;\n"
        "procedure TB.Show; begin FTag := FTag + 1; WriteLog(ClassName + ' ' + IntToStr(X) + ' ' + IntToStr(FTag)); end;\n"
        "function TB.Area: integer; begin Result := X * 10 + FTag; end;\n"
        "function TD.Area: integer; begin Result := inherited Area + Y; end;\n"
        "function TE.Area: integer; begin with Self do Result := inherited Area * 2 + Y; end;\n"
        "var o: array of TB; k, i: integer;\n"
        "procedure Call(n: integer); begin o[n].Show; WriteLog(IntToStr(o[n].Area)); end;\n");
    const QStringList classes = {QStringLiteral("TB"), QStringLiteral("TC"), QStringLiteral("TD"), QStringLiteral("TE")};
    QList<int> order = {0, 1, 2, 3};
    int runs = 0;
    do {
        QString body = QStringLiteral("begin SetArrayLength(o, 4);\n");
        for (int i = 0; i < 4; ++i)
            body += QStringLiteral("  o[%1] := %2.Make(%3);\n").arg(i).arg(classes[order[i]]).arg(order[i] + 1);
        body += QStringLiteral("  for k := 1 to 8 do Call(0);\n  for k := 1 to 3 do for i := 0 to 3 do Call(i);\nend.");
        QList<int> calls(8, 0);
        for (int k = 1; k <= 3; ++k)
            for (int i = 0; i < 4; ++i) calls << i;
        QString expected;
        int tags[4] = {0, 0, 0, 0};
        for (int i : calls) {
            const int c = order[i], x = c + 1, tag = ++tags[i];
            expected += QStringLiteral("%1 %2 %3\n").arg(classes[c]).arg(x).arg(tag);
            const int base = x * 10 + tag; // Y stays 0
            expected += QString::number(c == 3 ? base * 2 : base) + QLatin1Char('\n');
        }
        const QString text = QStringLiteral("uses LOG;\n") + types + body;
        const TRunTrace off = RunTraced(text, false);
        EXPECT_EQ(off.code, 0) << ErrorCodeToText(off.code, off.param).toStdString() << "\n" << text.toStdString();
        EXPECT_EQ(off.output.toStdString(), expected.toStdString()) << text.toStdString();
        EXPECT_EQ(CompareRuns(off, RunTraced(text, true)).toStdString(), std::string()) << text.toStdString();
        ++runs;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(runs, 24);
}

// Integer and Boolean expressions with parenthesised parts, which the
// unboxed path reads as one flat list of loads and operators: signs and NOT
// at every depth, kinds that change between runs, a zero divisor deep
// inside, and nesting past what the flat list holds.
TEST(EngineCaches, NestedUnboxedExpressionsRunAlike) {
    QString deep = QStringLiteral("i");
    for (int d = 0; d < 40; ++d) deep = QStringLiteral("(%1 + %2)").arg(deep).arg(d % 3 ? "j" : "-1");
    const QString scripts[] = {
        withLogUnit("var i, j, k: integer; b: boolean; w: word;\n"
                "begin for i := -3 to 3 do begin j := i * 7 - 2;\n"
                "  k := -(i * (2 - (i mod 3))) + (not (i and 1)) * ((i + 1) * -(j - 2)) shl (i and 3);\n"
                "  b := not ((i > 0) and (j < 5)) or ((i = 1) xor not (j <> 0)) and (-(i) < (j div 3));\n"
                "  w := (i + 3) * (70 - (j mod 5)); if (b = (k > 0)) or not (i >= 0) then k := k + 1;\n"
                "  if b then WriteLog(IntToStr(k) + ' ' + IntToStr(w) + ' T') else WriteLog(IntToStr(k)); end; end."),
        withLogUnit("var i, j, z: integer; v: variant;\n"
                "begin for i := 1 to 4 do try if i mod 2 = 0 then v := i else v := -7;\n"
                "  j := (i * (3 - (z * (i + 1)))) + 1; if i = 3 then j := (j * (2 + (i div (z * (1 + 1))))) - 1;\n"
                "  j := j + (i * (v + 1)); WriteLog(IntToStr(j));\n"
                "  except WriteLog(IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)); end; end."),
        withLogUnit(QStringLiteral("var i, j, k: integer;\nbegin j := 2; for i := 1 to 3 do begin k := %1; WriteLog(IntToStr(k)); end; end.")
                    .arg(deep)
                    .toUtf8()
                    .constData()),
    };
    for (const QString& text : scripts) {
        const TRunTrace off = RunTraced(text, false);
        EXPECT_TRUE(off.compiled) << text.toStdString();
        EXPECT_FALSE(off.output.isEmpty()) << text.toStdString();
        EXPECT_EQ(CompareRuns(off, RunTraced(text, true)), QString()) << text.toStdString();
    }
}

// Calls from expressions, where a function's result is the operand itself:
// recursion, mutual recursion through a forward declaration, arguments by
// value and by VAR of each kind, RESULT passed on as a VAR argument, EXIT
// with and without a result set, a result followed by "." or "[", and errors
// raised inside a called function, caught by the caller or ending the run.
TEST(EngineCaches, CallsInExpressionsRunAlike) {
    const char* common =
        "type TP = record X, Y: integer; end;\n"
        "function Fib(n: integer): integer;\n"
        "begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
        "function Odd2(n: integer): integer; forward;\n"
        "function Even2(n: integer): integer; begin if n = 0 then Result := 1 else Result := Odd2(n - 1); end;\n"
        "function Odd2(n: integer): integer; begin if n = 0 then Result := 0 else Result := Even2(n - 1); end;\n"
        "procedure Bump(var k: integer; by: integer); begin k := k + by; end;\n"
        "function Twice(var k: integer): integer; begin Bump(Result, k); Bump(Result, k); k := k + 1; end;\n"
        "function Half(x: double): double; begin Result := x / 2; end;\n"
        "function Tag(s: string; var t: string): string; begin t := t + s; Result := '<' + s + '>'; end;\n"
        "function Early(n: integer): integer; begin Result := n; if n > 2 then exit; Result := -n; end;\n"
        "function Named(n: integer): integer; begin Named := n * 3; if n = 0 then exit; Named := Named + 1; end;\n"
        "function Point(a: integer): TP; begin Result.X := a; Result.Y := a * a; end;\n"
        "function Text(n: integer): string; begin Result := IntToStr(n * 11); end;\n"
        "function Fail(n: integer): integer; begin Result := 10 div n; Result := Result + 1; end;\n"
        "function Deep(n: integer): integer; begin if n <= 0 then Result := Fail(n + 1) else Result := Deep(n - 1) + 1; end;\n";
    const char* bodies[] = {
        "var i, k: integer; t: string;\n"
        "begin for i := 0 to 12 do WriteLog(IntToStr(Fib(i)) + ' ' + IntToStr(Even2(i)));\n"
        "  k := 3; WriteLog(IntToStr(Twice(k) + Twice(k)) + ' ' + IntToStr(k));\n"
        "  WriteLog(FloatToStr(Half(3) + Half(2.5)) + Tag('a', t) + Tag(t + 'b', t) + t);\n"
        "  WriteLog(IntToStr(Early(1) + Early(5) * 10) + ' ' + IntToStr(Named(0) + Named(2)));\n"
        "  WriteLog(IntToStr(Point(4).Y - Point(2).X) + ' ' + Text(Fib(5)));\n"
        "  for i := 2 downto 0 do try k := Deep(i - 1) + Fail(i); WriteLog(IntToStr(k));\n"
        "  except WriteLog(IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)); end; end.",
        "var k: integer;\nbegin k := Fib(6) + Deep(3); WriteLog(IntToStr(k)); end.",
        "var k: integer;\nbegin k := 1; k := Twice(k) + Half(k); WriteLog(IntToStr(k)); end.",
        "begin WriteLog(Text(Fib(4))); WriteLog(Text(3)[2]); end.",
    };
    TDifferentialOptions options;
    options.lineBudget = 200000;
    for (const char* body : bodies) {
        const QString text = withLogUnit(common) + QString::fromUtf8(body);
        const TRunTrace off = RunTraced(text, false, options);
        EXPECT_TRUE(off.compiled) << text.toStdString();
        EXPECT_FALSE(off.output.isEmpty() && off.code == 0) << text.toStdString();
        EXPECT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString()) << text.toStdString();
    }
    // The first script's output, so that both runs agreeing on a wrong
    // answer shows too.
    const TRunTrace on = RunTraced(withLogUnit(common) + QString::fromUtf8(bodies[0]), true, options);
    EXPECT_TRUE(on.output.startsWith(QStringLiteral("0 1\n1 0\n1 1\n2 0\n3 1\n5 0\n8 1\n")))
        << on.output.toStdString();
    EXPECT_TRUE(on.output.contains(QStringLiteral("\n14 5\n"))) << on.output.toStdString();
}

// Expressions of calls, names and literals are computed on unboxed values
// while they can be, and read in full from where they cannot: names read
// before and after a call that changes them, results of other kinds, zero
// divisors, targets of other kinds, a result followed by ".".
TEST(EngineCaches, ExpressionsOfCallsRunAlikeOnEveryPath) {
    const char* common =
        "type TP = record X, Y: integer; end;\n"
        "var g, i, k: integer; w: word; x: double; b: boolean; s: string; v: variant;\n"
        "function Inc(n: integer): integer; begin g := g + n; Result := g; end;\n"
        "function Zero(n: integer): integer; begin Result := n - n; end;\n"
        "function Quarter(n: integer): double; begin Result := n / 4; end;\n"
        "function Big(n: integer): boolean; begin Result := n > 2; end;\n"
        "function Text(n: integer): string; begin Result := IntToStr(n); end;\n"
        "function Point(a: integer): TP; begin Result.X := a; Result.Y := a * a; end;\n"
        "procedure Show(t: string); begin WriteLog(t + ' ' + IntToStr(k) + ' ' + IntToStr(g)); end;\n"
        "procedure Fault(t: string); begin WriteLog(t + ' ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)); end;\n";
    const char* body =
        "begin for i := 1 to 4 do begin\n"
        "  try k := g + Inc(i) + g; Show('a'); except Fault('a'); end;\n"
        "  try k := Inc(1) * 2 - Inc(2) div 3 + 7 mod Inc(i); Show('b'); except Fault('b'); end;\n"
        "  try x := g + Inc(i) + Quarter(i) + g; WriteLog(FloatToStr(x)); except Fault('c'); end;\n"
        "  try b := Inc(i) > 6; b := Big(i) and b or Big(g); if b then WriteLog('T') else WriteLog('F'); except Fault('d'); end;\n"
        "  try v := g + Inc(i) + 1; WriteLog(IntToStr(v)); except Fault('f'); end;\n"
        "  try k := Inc(i) div Zero(i) + 1; Show('g'); except Fault('g'); end;\n"
        "  try w := Inc(i) + 65535; WriteLog(IntToStr(w)); w := Inc(i) + g; WriteLog(IntToStr(w)); except Fault('i'); end;\n"
        "  try k := Point(i).Y + Inc(1) - Point(2).X; Show('j'); except Fault('j'); end;\n"
        "  try if Inc(0) + Zero(i) = g then k := Zero(g) + Inc(i) else k := -1; Show('k'); except Fault('k'); end;\n"
        "end; end.";
    const QString text = withLogUnit(common) + QString::fromUtf8(body);
    const TRunTrace off = RunTraced(text, false);
    ASSERT_TRUE(off.compiled) << off.param.toStdString();
    EXPECT_EQ(off.code, 0) << off.param.toStdString();
    EXPECT_EQ(CompareRuns(off, RunTraced(text, true)), QString()) << off.output.toStdString();
    // The name after the call was read after the call changed it, and the
    // division by zero was caught.
    EXPECT_TRUE(off.output.contains(QStringLiteral("a 2 1\n"))) << off.output.toStdString();
    EXPECT_TRUE(off.output.contains(QStringLiteral("\ng 32771@"))) << off.output.toStdString();
}

// A run without a line hook gives the walker's output and error state; a
// stop at every step-th line check ends both runs alike (the bodies that
// stop end as EXIT ends them, and the run goes on to the next check).
void ExpectAlikeWithoutHookAndAtStops(const QString& text, const TRunTrace& off, int step) {
    TDifferentialOptions options;
    options.lineHook = false;
    const TRunTrace quiet = RunTraced(text, true, options);
    EXPECT_EQ(quiet.output, off.output);
    EXPECT_EQ(quiet.code, off.code);
    EXPECT_GT(quiet.decodedRuns, 0u);
    options.lineHook = true;
    for (int budget = 0; budget <= off.lines.size(); budget += step) {
        options.lineBudget = budget;
        EXPECT_EQ(RunBothWays(text, options), QString()) << "budget " << budget;
    }
}

// Procedure bodies of assignments and IF statements run decoded once the
// walker has noted every branch: recursion, mutual recursion through a
// forward declaration, nested blocks, calls to bodies the walker runs (one
// that changes a global read before and after it), the nesting limit
// reached deep in a recursion, and stops at every line check.
TEST(EngineCaches, DecodedBodiesRunAlike) {
    const QString text = withLogUnit(
        "var g, i, k: integer;\n"
        "function Down(n: integer): integer; begin if n > 0 then Result := Down(n - 1) + 1 else Result := 0; end;\n"
        "function Bump(n: integer): integer; begin g := g + n; Result := g; end;\n"
        "function Mix(a, b: integer; f: boolean): integer;\n"
        "begin\n"
        "  if f then begin Result := a * 3 + Bump(b) - g; if a > b then Result := Result * 5 div 2 else begin Result := Result mod 7; end; end\n"
        "  else Result := g + Bump(a) + g;\n"
        "  b := a xor b; a := b shl 2;\n"
        "  if a >= 20 then Result := Result + a - b;\n"
        "end;\n"
        "function Both(a, b: boolean; n: integer): boolean;\n"
        "begin if a and b then Result := b xor a else Result := 3 < n; if not a then Result := a or Result; end;\n"
        "function IsEven(n: integer): boolean; forward;\n"
        "function IsOdd(n: integer): boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1); end;\n"
        "function IsEven(n: integer): boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1); end;\n"
        "begin\n"
        "  for i := 0 to 20 do begin\n"
        "    k := Down(i) + Mix(i, 3, i mod 2 = 0);\n"
        "    if IsEven(i) then WriteLog(IntToStr(k) + ' even ' + IntToStr(g)) else WriteLog(IntToStr(k));\n"
        "    if Both(i mod 2 = 0, i mod 3 = 0, i - 1) then WriteLog('both');\n"
        "  end;\n"
        "  try k := Down(150); WriteLog(IntToStr(k));\n"
        "  except WriteLog('nested ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)); end;\n"
        "  WriteLog(IntToStr(Down(20)));\n"
        "end.");
    TDifferentialOptions options;
    options.lineBudget = 1000000;
    const TRunTrace off = RunTraced(text, false, options);
    const TRunTrace on = RunTraced(text, true, options);
    ASSERT_EQ(off.code, 0) << off.param.toStdString();
    EXPECT_EQ(CompareRuns(off, on), QString());
    EXPECT_EQ(off.decodedRuns, 0u);
    EXPECT_GT(on.decodedRuns, 100u);
    EXPECT_TRUE(on.output.contains(QStringLiteral("\nnested 32778@"))) << on.output.toStdString();
    EXPECT_TRUE(on.output.endsWith(QStringLiteral("\n20\n"))) << on.output.toStdString();
    ExpectAlikeWithoutHookAndAtStops(text, off, 7);
}

// FOR loops run decoded, in decoded procedures and as bodies of loops the
// walker runs: nested loops, DOWNTO, loops that do not run, parenthesised
// parts and signs, a WHILE loop's body, a loop that does not run (its
// variable keeps the end), stops at line checks, the nesting limit, and a
// decoded procedure that assigns a global that a FOR loop has made
// read-only, which ends the run.
TEST(EngineCaches, DecodedLoopsRunAlike) {
    const QString text = withLogUnit(
        "var G, i, j, k, t: integer; f: boolean;\n"
        "procedure Put(n: integer); begin if n > 0 then G := n else G := 0 - n; end;\n"
        "function Sum(n, m: integer): integer;\n"
        "begin Result := 0; for n := n downto m do begin Result := Result + -(n * 2) mod 7; if not (n > 3) then Result := Result xor n; end; end;\n"
        "function Tri(n: integer): integer; begin Result := 0; for n := 1 to n do Result := Result + n; end;\n"
        "function Last(n: integer): integer; begin Result := 7; for Result := 5 to n do n := n + 1; end;\n"
        "begin\n"
        "  for i := 1 to 30 do\n"
        "    for j := 1 to i mod 7 do begin t := t + (i * j) mod 7 - (not j and 3); f := (t > 40) xor f; end;\n"
        "  WriteLog(IntToStr(t)); if f then WriteLog('T') else WriteLog('F');\n"
        "  for i := 10 downto 1 do k := k + Sum(i, 2) + Tri(i) * -2;\n"
        "  WriteLog(IntToStr(k) + ' ' + IntToStr(i));\n"
        "  k := 0; while k < 1000 do k := k + (k + 1) * 3;\n"
        "  WriteLog(IntToStr(k));\n"
        "  for i := 1 to 10 do Put(i - 3);\n"
        "  for i := 1 to 9 do WriteLog(IntToStr(Last(i mod 3 * 4)));\n"
        "  WriteLog(IntToStr(G));\n"
        "  for G := 1 to 3 do Put(7);\n"
        "end.");
    TDifferentialOptions options;
    options.lineBudget = 1000000;
    const TRunTrace off = RunTraced(text, false, options);
    const TRunTrace on = RunTraced(text, true, options);
    // The run ends where Put assigns the loop's variable: "variable expected".
    ASSERT_EQ(off.code, erVariableExpected) << off.param.toStdString() << " at " << off.position;
    EXPECT_EQ(CompareRuns(off, on), QString());
    EXPECT_GT(on.decodedRuns, 10u);
    ExpectAlikeWithoutHookAndAtStops(text, off, 5);
    // The nesting limit reached inside decoded loops.
    options.maxNesting = 4;
    EXPECT_EQ(RunBothWays(text, options), QString());
}

// A host's calls of TA.P(n) on the instance A that the text makes: each
// list holds SELF, n and extra entries of the names given, the i-th holding
// 100 * (i + 1). The output of the text and the calls.
struct HostCall {
    qint32 n;
    QStringList extras;
};
QString HostCallsOutput(const QString& text, bool caches, const std::vector<HostCall>& calls) {
    ScriptHarness h;
    h.engine.ExecutionCaches = caches;
    EXPECT_EQ(h.compile(text), 0);
    EXPECT_TRUE(h.engine.ExecuteMain());
    TProcedure* p = h.engine.FindScriptProcedure(QStringLiteral("TA.P"));
    EXPECT_NE(p, nullptr);
    TScriptVariant* self = h.engine.LookupVariable(QStringLiteral("A"));
    TTypeRec* longint = h.engine.FindType(QStringLiteral("LONGINT"));
    for (const HostCall& call : calls) {
        TVarList list;
        list.push_back({QStringLiteral("SELF"), MakeHash(QStringLiteral("SELF")), h.engine.MakeReference(self)});
        TScriptVariant* n = CreateVariant(longint);
        SetVarInteger(n, call.n);
        list.push_back({QStringLiteral("X"), MakeHash(QStringLiteral("X")), n});
        for (qsizetype e = 0; e < call.extras.size(); ++e) {
            TScriptVariant* k = CreateVariant(longint);
            SetVarInteger(k, qint32(100 * (e + 1)));
            list.push_back({call.extras[e], MakeHash(call.extras[e]), k});
        }
        DestroyVariant(h.engine.CallScriptProcedure(p, &list));
        EXPECT_EQ(h.engine.LastErrorCode(), 0);
        ClearVariableList(list);
    }
    h.engine.ResetRuntime();
    return h.output;
}

// A host may call a method with more entries than it has parameters: the
// extra entries come before the body's locals, and a name is found in them
// first. The same body called from the script has no such entries.
TEST(EngineCaches, HostListsWithExtraEntriesShiftTheLocals) {
    const QString text = withLogUnit(
        "type TA = class procedure P(n: integer); end;\n"
        "var a: TA; g: integer;\n"
        "procedure TA.P(n: integer); var k: integer;\n"
        "begin k := k + n; g := g + n; WriteLog(IntToStr(k) + ' ' + IntToStr(g)); end;\n"
        "begin a := TA.Create; a.P(1); a.P(2); end.");
    const std::vector<HostCall> calls = {{10, {}}, {11, {"G"}}, {12, {"G", "G"}}};
    // The first extra G hides the global G.
    for (bool caches : {false, true})
        EXPECT_EQ(HostCallsOutput(text, caches, calls).toStdString(), "1 1\n2 3\n10 13\n11 111\n12 112\n")
            << "caches " << caches;
}

// Lists as long as each other whose extra entries have other names: an
// extra entry named like a global or like a field of SELF hides it.
TEST(EngineCaches, HostListsOfOneLengthWithOtherExtraNames) {
    const QString text = withLogUnit(
        "type TA = class Fv: integer; procedure P(n: integer); end;\n"
        "var a: TA; g: integer;\n"
        "procedure TA.P(n: integer); begin Fv := Fv + n; g := g + n; WriteLog(IntToStr(Fv) + ' ' + IntToStr(g)); end;\n"
        "begin a := TA.Create; end.");
    std::vector<HostCall> calls;
    for (const char* extra : {"ZZ", "ZZ", "ZZ", "FV", "G", "ZZ"}) calls.push_back({1, {QString::fromLatin1(extra)}});
    for (bool caches : {false, true})
        EXPECT_EQ(HostCallsOutput(text, caches, calls).toStdString(), "1 1\n2 2\n3 3\n101 4\n4 101\n5 5\n")
            << "caches " << caches;
}

} // namespace
