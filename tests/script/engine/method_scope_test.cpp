// What the code of a method sees and passes on: its own parameters and local
// variables come before the members of SELF, at every level of a
// hierarchy, and the entries of its own WITH statements before both; a bare
// INHERITED passes the method's own parameters on as they are; a function's
// own name is its result however its body was reached. Every script
// runs with the caches off and on, its methods called in loops so that their
// bodies also run decoded.
#include "differential/differential_run.h"
#include "script/engine/engine.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using namespace tamsel::engine::test;

namespace {

// The run with the caches on, after checking that the run without them
// did the same.
TRunTrace RunAlike(const QString& text) {
    TDifferentialOptions options;
    options.lineBudget = 1000000;
    const TRunTrace off = RunTraced(text, false, options);
    const TRunTrace on = RunTraced(text, true, options);
    EXPECT_EQ(CompareRuns(off, on), QString()) << text.toStdString();
    return on;
}

struct OutputCase {
    const char* what;
    const char* text;
    const char* output;
};

void ExpectOutputs(const OutputCase* begin, const OutputCase* end) {
    for (const OutputCase* c = begin; c != end; ++c) {
        const QString text = QStringLiteral("uses LOG;\n") + QString::fromUtf8(c->text);
        const TRunTrace run = RunAlike(text);
        EXPECT_EQ(run.code, 0) << c->what << ": " << ErrorCodeToText(run.code, run.param).toStdString() << " at "
                               << run.position;
        EXPECT_EQ(run.output.toStdString(), c->output) << c->what;
        EXPECT_GT(run.decodedRuns, 0u) << c->what;
    }
}

} // namespace

TEST(MethodScope, OwnNamesComeBeforeSelfsMembers) {
    const OutputCase cases[] = {
        {"a setter's parameter named like the property it writes",
         "type TA = class private fname: string; public procedure SetName(name: string);\n"
         "  property Name: string read fname write SetName; end;\n"
         "procedure TA.SetName(name: string); begin fname := name; end;\n"
         "var a: TA; i: integer; s: string;\n"
         "procedure Rename(k: integer); begin a.Name := 'Smith' + IntToStr(k); s := s + '[' + a.Name + ']'; end;\n"
         "begin a := TA.Create; for i := 1 to 5 do Rename(i); WriteLog(s); end.",
         "[Smith1][Smith2][Smith3][Smith4][Smith5]\n"},
        // Parameters and locals named like fields that TA declares, read and
        // written in methods of TA, TB and TC; the fields reached after SELF.
        {"parameters and locals named like members, at every level",
         "type TA = class protected X: integer; public N: integer; function Get: integer; end;\n"
         "  TB = class(TA) public procedure Put(X: integer); function Twice: integer; end;\n"
         "  TC = class(TB) public M: integer; procedure Mix(k: integer); end;\n"
         "function TA.Get: integer; var N: integer; begin N := X * 100; Result := N + Self.N; end;\n"
         "procedure TB.Put(X: integer); begin X := X + 1; Self.X := X; N := X * 2; end;\n"
         "function TB.Twice: integer; var X: integer; begin X := Get; Result := X * 2; end;\n"
         "procedure TC.Mix(k: integer); var N, M: integer;\n"
         "begin N := k; M := N + X; Self.M := M * 10; Self.N := Self.N + N; end;\n"
         "var c: TC; i: integer; s: string;\n"
         "begin c := TC.Create;\n"
         "  for i := 1 to 6 do begin c.Put(i); c.Mix(i);\n"
         "    s := s + IntToStr(c.Get) + ',' + IntToStr(c.Twice) + ',' + IntToStr(c.M) + ';'; end;\n"
         "  WriteLog(s); end.",
         "205,410,30;308,616,50;411,822,70;514,1028,90;617,1234,110;720,1440,130;\n"},
        // A local named like a method of its class.
        {"locals named like methods",
         "type TA = class F: integer; function Sum: integer; function Calc(k: integer): integer; end;\n"
         "function TA.Sum: integer; begin Result := F + 1; end;\n"
         "function TA.Calc(k: integer): integer; var Sum: integer; begin Sum := k * 3; F := F + Sum; Result := Sum; end;\n"
         "var a: TA; i, t: integer;\n"
         "begin a := TA.Create; for i := 1 to 5 do t := t + a.Calc(i); WriteLog(IntToStr(t) + ' ' + IntToStr(a.Sum)); end.",
         "45 46\n"},
        // The entries of a WITH inside the method come first: another
        // instance's field, and SELF's own after WITH Self.
        {"a WITH inside the method",
         "type TP = class V: integer; end;\n"
         "  TA = class V, W: integer; procedure Run(p: TP); end;\n"
         "procedure TA.Run(p: TP); var V: integer;\n"
         "begin V := 1; with p do V := V + 10; W := W + V; with Self do V := V + 100; V := V + 1; W := W + V; end;\n"
         "var a: TA; p: TP; i: integer;\n"
         "begin a := TA.Create; p := TP.Create; for i := 1 to 6 do a.Run(p);\n"
         "  WriteLog(IntToStr(p.V) + ' ' + IntToStr(a.V) + ' ' + IntToStr(a.W)); end.",
         "60 600 18\n"},
    };
    ExpectOutputs(std::begin(cases), std::end(cases));
}

// Value, VAR and CONST parameters; an override two levels down that calls
// the method of the level above it, which calls TA's; a function whose
// result the bare form drops.
TEST(MethodScope, BareInheritedPassesTheMethodsOwnParameters) {
    const OutputCase cases[] = {
        {"a VAR parameter",
         "type TA = class procedure Q(var k: integer); virtual; end;\n"
         "  TB = class(TA) procedure Q(var k: integer); override; end;\n"
         "procedure TA.Q(var k: integer); begin k := k * 10; end;\n"
         "procedure TB.Q(var k: integer); begin inherited; k := k + 1; end;\n"
         "var b: TB; n, i: integer; s: string;\n"
         "begin b := TB.Create; for i := 1 to 4 do begin n := i + 2; b.Q(n); s := s + IntToStr(n) + ' '; end;\n"
         "  WriteLog(s); end.",
         "31 41 51 61 \n"},
        {"each parameter mode",
         "type TA = class public S: string;\n"
         "    procedure V(k: integer; t: string); virtual; procedure R(var k: integer; var t: string); virtual;\n"
         "    procedure C(const k: integer; const t: string); virtual; function F(var k: integer; m: integer): integer; virtual; end;\n"
         "  TB = class(TA) public\n"
         "    procedure V(k: integer; t: string); override; procedure R(var k: integer; var t: string); override;\n"
         "    procedure C(const k: integer; const t: string); override; function F(var k: integer; m: integer): integer; override; end;\n"
         "  TC = class(TB) public\n"
         "    procedure R(var k: integer; var t: string); override; procedure C(const k: integer; const t: string); override; end;\n"
         "procedure TA.V(k: integer; t: string); begin k := k * 10; t := t + 'a'; S := S + t + IntToStr(k) + ';'; end;\n"
         "procedure TA.R(var k: integer; var t: string); begin k := k * 10; t := t + 'a'; end;\n"
         "procedure TA.C(const k: integer; const t: string); begin S := S + t + IntToStr(k) + ';'; end;\n"
         "function TA.F(var k: integer; m: integer): integer; begin k := k + m; Result := k * 2; end;\n"
         "procedure TB.V(k: integer; t: string); begin k := k + 1; t := t + 'b'; inherited; S := S + t + IntToStr(k) + ';'; end;\n"
         "procedure TB.R(var k: integer; var t: string); begin inherited; k := k + 1; t := t + 'b'; end;\n"
         "procedure TB.C(const k: integer; const t: string); begin inherited; S := S + 'B' + t + IntToStr(k) + ';'; end;\n"
         "function TB.F(var k: integer; m: integer): integer; begin inherited; Result := k + m; end;\n"
         "procedure TC.R(var k: integer; var t: string); begin k := k + 2; inherited; t := t + 'c'; end;\n"
         "procedure TC.C(const k: integer; const t: string); begin inherited; S := S + 'C;'; end;\n"
         "var b: TB; c: TC; n, i: integer; s, acc: string;\n"
         "begin b := TB.Create; c := TC.Create;\n"
         "  for i := 1 to 4 do begin\n"
         "    n := i; s := 'x'; b.R(n, s); acc := acc + IntToStr(n) + s + ' ';\n"
         "    n := i; s := 'y'; c.R(n, s); acc := acc + IntToStr(n) + s + ' ';\n"
         "    n := i; s := 'v'; b.V(n, s); acc := acc + IntToStr(n) + s + ' ';\n"
         "    n := i; s := 'z'; c.C(n, s);\n"
         "    n := i; acc := acc + IntToStr(b.F(n, 7)) + ' ' + IntToStr(n) + ';';\n"
         "  end;\n"
         "  WriteLog(acc); WriteLog(b.S); WriteLog(c.S); end.",
         "11xab 31yabc 1v 15 8;21xab 41yabc 2v 16 9;31xab 51yabc 3v 17 10;41xab 61yabc 4v 18 11;\n"
         "vba20;vb2;vba30;vb3;vba40;vb4;vba50;vb5;\n"
         "z1;Bz1;C;z2;Bz2;C;z3;Bz3;C;z4;Bz4;C;\n"},
    };
    ExpectOutputs(std::begin(cases), std::end(cases));
}

// A bare INHERITED whose parameters the ancestor's method cannot take, or
// that finds no ancestor's method: the error is the statement's. Each
// method runs several times before the call that fails.
TEST(MethodScope, BareInheritedErrorsAtTheStatement) {
    struct Case {
        const char* what;
        const char* ancestor; // TA's method, declaration and body
        const char* method;   // TB's
        quint16 code;
    };
    const Case cases[] = {
        {"a CONST parameter given to a VAR one", "procedure Q(var k: integer)", "procedure Q(const k: integer)",
         erVariableExpected},
        {"a VAR parameter of another type", "procedure Q(var k: string)", "procedure Q(var k: integer)", erTypeMismatch},
        {"the ancestor's method wants more", "procedure Q(k, m: integer)", "procedure Q(k: integer)", erParameter},
        {"no ancestor declares the method", "procedure Other(k: integer)", "procedure Q(k: integer)",
         erUnknownIdentifier},
    };
    for (const Case& c : cases) {
        const QString ancestor = QString::fromUtf8(c.ancestor), method = QString::fromUtf8(c.method);
        const QString text = QStringLiteral(
                                 "uses LOG;\n"
                                 "type TA = class %1; end;\n  TB = class(TA) %2; end;\n"
                                 "%3; begin end;\n"
                                 "%4; begin if k > 3 then inherited; end;\n"
                                 "var b: TB; n, i: integer;\n"
                                 "begin b := TB.Create; for i := 1 to 5 do begin n := i; b.Q(n); WriteLog(IntToStr(n)); end; end.")
                                 .arg(ancestor, method, QString(ancestor).replace(QStringLiteral("procedure "),
                                                                                  QStringLiteral("procedure TA.")),
                                      QString(method).replace(QStringLiteral("procedure "), QStringLiteral("procedure TB.")));
        const TRunTrace run = RunAlike(text);
        EXPECT_EQ(run.code, c.code) << c.what << ": " << ErrorCodeToText(run.code, run.param).toStdString();
        EXPECT_EQ(run.position, text.indexOf(QStringLiteral("inherited;"))) << c.what;
        EXPECT_EQ(run.output, QStringLiteral("1\n2\n3\n")) << c.what;
    }
}

// Inside a function, its own name not followed by "(" is its result, also
// in an ancestor's body that an override reached through INHERITED or that
// runs as a property's getter for a descendant's instance: the override is
// not called again. Followed by "(" the name still calls, virtually.
TEST(MethodScope, OwnNameIsTheResultHoweverTheBodyWasReached) {
    const OutputCase cases[] = {
        {"an override that calls its ancestor's, which sets its result by its name",
         "type TA = class function Total: integer; virtual; function Scale(k: integer): integer; virtual; end;\n"
         "  TB = class(TA) function Total: integer; override; function Scale(k: integer): integer; override; end;\n"
         "function TA.Total: integer; begin Total := 5; end;\n"
         "function TB.Total: integer; begin Result := inherited Total * 2; end;\n"
         "function TA.Scale(k: integer): integer; begin Scale := k * 3; end;\n"
         "function TB.Scale(k: integer): integer; begin Scale := inherited Scale(k) + 1; end;\n"
         "var a, b: TA; i: integer; s: string;\n"
         "begin a := TA.Create; b := TB.Create;\n"
         "  for i := 1 to 4 do s := s + IntToStr(b.Total) + ',' + IntToStr(a.Total) + ',' + IntToStr(b.Scale(i)) + ' ';\n"
         "  WriteLog(s); end.",
         "10,5,4 10,5,7 10,5,10 10,5,13 \n"},
        {"three levels, each setting and reading its result by its name",
         "type TA = class F: integer; function Total: integer; virtual; end;\n"
         "  TB = class(TA) function Total: integer; override; end;\n"
         "  TC = class(TB) function Total: integer; override; end;\n"
         "  TD = class(TC) end;\n"
         "function TA.Total: integer; begin F := F + 1; Total := F; Total := Total + 100; end;\n"
         "function TB.Total: integer; begin Total := inherited Total; Total := Total * 2; end;\n"
         "function TC.Total: integer; begin Total := inherited Total + 1; end;\n"
         "var b: TB; d: TD; i: integer; s: string;\n"
         "begin b := TB.Create; d := TD.Create;\n"
         "  for i := 1 to 3 do s := s + IntToStr(d.Total) + ',' + IntToStr(b.Total) + ' ';\n"
         "  WriteLog(s); end.",
         "203,202 205,204 207,206 \n"},
        {"a virtual getter of a property, overridden",
         "type TA = class F: integer; function GetValue: integer; virtual; function Shown: string;\n"
         "    property Value: integer read GetValue; end;\n"
         "  TB = class(TA) function GetValue: integer; override; end;\n"
         "function TA.GetValue: integer; begin GetValue := F * 2; end;\n"
         "function TB.GetValue: integer; begin GetValue := inherited GetValue + 1; end;\n"
         "function TA.Shown: string; begin Shown := IntToStr(Value); end;\n"
         "var a: TA; i: integer; s: string;\n"
         "begin a := TB.Create;\n"
         "  for i := 1 to 3 do begin a.F := i; s := s + IntToStr(a.Value) + ',' + a.Shown + ' '; end;\n"
         "  WriteLog(s); end.",
         "3,3 5,5 7,7 \n"},
        {"RESULT and the name are one value",
         "type TA = class function Total: integer; virtual; end;\n"
         "  TB = class(TA) function Total: integer; override; end;\n"
         "function TA.Total: integer; begin Total := 3; Result := Result * 2; Total := Total + Result; end;\n"
         "function TB.Total: integer; begin Result := inherited Total; Total := Total * 10; Result := Result + 1; end;\n"
         "var b: TA; i: integer; s: string;\n"
         "procedure Put; begin s := s + IntToStr(b.Total) + ' '; end;\n"
         "begin b := TB.Create; for i := 1 to 6 do Put; WriteLog(s); end.",
         "121 121 121 121 121 121 \n"},
        {"recursion by the name with arguments, through the override",
         "type TA = class Calls: integer; function Fact(n: integer): integer; virtual; end;\n"
         "  TB = class(TA) function Fact(n: integer): integer; override; end;\n"
         "function TA.Fact(n: integer): integer;\n"
         "begin if n <= 1 then Fact := 1 else Fact := n * Fact(n - 1); end;\n"
         "function TB.Fact(n: integer): integer; begin Calls := Calls + 1; Fact := inherited Fact(n); end;\n"
         "function Sum(n: integer): integer; begin if n = 0 then Sum := 0 else Sum := n + Sum(n - 1); end;\n"
         "var b: TB; i: integer; s: string;\n"
         "begin b := TB.Create;\n"
         "  for i := 1 to 5 do s := s + IntToStr(b.Fact(i)) + ',' + IntToStr(Sum(i)) + ' ';\n"
         "  WriteLog(s + IntToStr(b.Calls)); end.",
         "1,1 2,3 6,6 24,10 120,15 15\n"},
    };
    ExpectOutputs(std::begin(cases), std::end(cases));
}

// A WITH entry holding another instance: its method of the running
// function's name is called for that instance when the entry's declared
// class resolves the name to another method (here TA's, whatever override
// the instance runs); only when the declared class resolves it to the
// running function does the name stand for the result.
TEST(MethodScope, AnotherInstancesMethodInAWithIsCalled) {
    const OutputCase cases[] = {
        {"an entry declared as the ancestor, holding the descendant or the ancestor",
         "type TA = class V: integer; function Total: integer; virtual; end;\n"
         "  TB = class(TA) Other: TA; function Total: integer; override; end;\n"
         "function TA.Total: integer; begin Total := V; end;\n"
         "function TB.Total: integer; var x, y: integer;\n"
         "begin Total := V * 100;\n"
         "  if Other <> nil then begin with Other do x := Total; with Other do y := Total + 1; Total := Total + x + y; end;\n"
         "end;\n"
         "var a, b: TB; c: TA; i: integer; s: string;\n"
         "begin c := TA.Create; c.V := 7;\n"
         "  for i := 1 to 4 do begin a := TB.Create; a.V := i; b := TB.Create; b.V := 3;\n"
         "    if i mod 2 = 1 then a.Other := b else a.Other := c;\n"
         "    s := s + IntToStr(a.Total) + ' '; end;\n"
         "  WriteLog(s); end.",
         "701 215 901 415 \n"},
        {"an entry declared as the running method's own class",
         "type TA = class V: integer; function Total: integer; virtual; end;\n"
         "  TB = class(TA) Peer: TB; function Total: integer; override; end;\n"
         "function TA.Total: integer; begin Total := V; end;\n"
         "function TB.Total: integer; begin Total := V; with Peer do Total := Total * 10; end;\n"
         "var a: TB; i: integer; s: string;\n"
         "begin a := TB.Create; a.Peer := TB.Create; a.Peer.V := 9;\n"
         "  for i := 1 to 4 do begin a.V := i; s := s + IntToStr(a.Total) + ' '; end;\n"
         "  WriteLog(s); end.",
         "10 20 30 40 \n"},
    };
    ExpectOutputs(std::begin(cases), std::end(cases));
}
