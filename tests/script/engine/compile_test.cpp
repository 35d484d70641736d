/*
 * Compiles texts in the script dialect with ScriptHarness or a bare TScriptEngine and checks what
 * the compiler leaves behind: the type, variable, class and procedure tables, the main position,
 * and on failure the error code, the character position of the offending token, the module and the
 * message ErrorCodeToText builds. The table-driven tests loop each text through a fresh harness,
 * so every case starts from an empty engine. Some tests run the text too, to show that refused
 * texts print nothing and that accepted forms behave as written. The host calls DeclareType,
 * DeclareVariable, RegisterNativeClass and RegisterNativeFunction are checked after compiling an
 * empty program.
 */
#include "script_harness.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using tamsel::engine::test::ScriptHarness;
using tamsel::engine::test::ScriptRun;

namespace {

// One program text with an example of each kind of declaration, then one unit text; the checks
// read the compiled tables directly. Names are stored uppercase: ModuleName is "DEMO" for "program
// Demo", and FindType is given uppercase names here, while LookupVariable finds "Blue" and "a" as
// written.
TEST(EngineCompile, ProgramAndUnitTables) {
    ScriptHarness h;
    const QString text = QStringLiteral(
        "program Demo;\n"
        "type TColor = (Red, Green, Blue);\n"
        "  TPoint = record x, y: integer; name: string end;\n"
        "  TList = array of string; TList2 = array of string;\n"
        "  TProc = procedure(var a: integer) of object;\n"
        "  TMyInt = integer;\n"
        "  TBase = class\n"
        "  private\n"
        "    FValue: integer;\n"
        "  public\n"
        "    function GetValue: integer;\n"
        "    procedure SetValue(v: integer);\n"
        "    procedure Show; virtual;\n"
        "    property Value: integer read GetValue write SetValue;\n"
        "    property Raw: integer read FValue;\n"
        "  end;\n"
        "  TItem = class(TBase)\n"
        "    Extra: string;\n"
        "    procedure Show; override;\n"
        "    destructor Destroy; override;\n"
        "  end;\n"
        "  TBaseClass = class of TBase;\n"
        "var p: TPoint; c: TColor; a, b: array of string;\n"
        "const Limit = 10 * 2 + 1; Title = 'x' + 'y';\n"
        "function TBase.GetValue: integer; begin Result := FValue; end;\n"
        "procedure TBase.SetValue(v: integer); begin FValue := v; end;\n"
        "procedure TBase.Show; begin end;\n"
        "procedure TItem.Show; begin end;\n"
        "destructor TItem.Destroy; begin inherited; end;\n"
        "begin end.");
    // On failure the message shows the error text and its character position, which is the
    // quickest way to find the token the compiler stopped at.
    ASSERT_EQ(h.compile(text), 0) << ErrorCodeToText(h.engine.LastErrorCode(), h.engine.LastErrorParam()).toStdString()
                                   << " at " << h.engine.LastErrorPosition();
    TScriptEngine& e = h.engine;
    EXPECT_EQ(e.ModuleName, QStringLiteral("DEMO"));
    // MainPosition is the index of the main block's BEGIN, found as the last "begin end." in the
    // text.
    EXPECT_EQ(e.MainPosition, text.lastIndexOf(QStringLiteral("begin end.")));
    // Enumeration values become read-only variables holding their ordinal: Red 0, Green 1, Blue 2,
    // so TColor's high bound is 2.
    EXPECT_EQ(e.LookupVariable(QStringLiteral("Blue"))->u, 2u);
    EXPECT_TRUE(e.LookupVariable(QStringLiteral("Blue"))->readOnly());
    EXPECT_EQ(e.FindType(QStringLiteral("TCOLOR"))->high, 2);
    EXPECT_EQ(e.FindType(QStringLiteral("TPOINT"))->rec->fields.size(), 3);
    // Two array types with identical text stay distinct types, but the variables a and b, declared
    // in one list, share a single type.
    EXPECT_NE(e.FindType(QStringLiteral("TLIST")), e.FindType(QStringLiteral("TLIST2")));
    EXPECT_EQ(e.LookupVariable(QStringLiteral("a"))->type, e.LookupVariable(QStringLiteral("b"))->type);
    // An alias like TMyInt resolves to the engine's base long-integer type, not to a copy of it.
    EXPECT_EQ(ResolveAlias(e.FindType(QStringLiteral("TMYINT"))), e.BaseType(btLongInt));
    TTypeRec* proc = e.FindType(QStringLiteral("TPROC"));
    EXPECT_TRUE(proc->proc->ofObject);
    // A var parameter is recorded with mode '!'; the same prefix appears in parameter names built
    // by RegisterNativeFunction further down.
    EXPECT_EQ(proc->proc->sig.params[0].mode, '!');
    // Constant expressions are folded while compiling: 10 * 2 + 1 is stored as 21 and 'x' + 'y' as
    // "xy".
    EXPECT_EQ(GetVarInteger(e.LookupVariable(QStringLiteral("Limit"))), 21);
    EXPECT_EQ(GetVarString(e.LookupVariable(QStringLiteral("Title"))), QStringLiteral("xy"));

    TTypeRec* base = e.FindType(QStringLiteral("TBASE"));
    TTypeRec* item = e.FindType(QStringLiteral("TITEM"));
    // TBase declares one field, FValue, which TItem counts as inherited along with TBase's two
    // properties; the Extra field is TItem's own.
    EXPECT_EQ(base->cls->ownFieldCount, 1);
    EXPECT_EQ(item->cls->inheritedFieldCount, 1);
    EXPECT_EQ(item->cls->inheritedPropCount, 2);
    EXPECT_EQ(base->cls->props[0]->flags & 0xF, 5 | 10);
    // Raw reads FValue directly, so its readIndex is that field's index, 0.
    EXPECT_EQ(base->cls->props[1]->readIndex, 0);
    EXPECT_EQ(base->cls->fields[0].visibility, 1);
    // With false as the third argument the first class must be the second or one of its ancestors,
    // so TBase relates to TItem but not the other way round.
    EXPECT_TRUE(TScriptEngine::IsRelatedClass(base, item, false));
    EXPECT_FALSE(TScriptEngine::IsRelatedClass(item, base, false));
    // Script procedures are looked up as "Class.Method". TItem.GetValue finds TBase's method
    // through inheritance, and an unknown class gives nullptr.
    TProcedure* show = e.FindScriptProcedure(QStringLiteral("TItem.Show"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->classType, item);
    EXPECT_EQ(show->flags & 0x30, 0x20);
    EXPECT_EQ(e.FindScriptProcedure(QStringLiteral("TItem.GetValue"))->classType, base);
    EXPECT_EQ(e.FindScriptProcedure(QStringLiteral("Nothing.Show")), nullptr);
    EXPECT_EQ(e.FindType(QStringLiteral("TBASECLASS"))->kind, btClassRef);

    // A unit text.
    ScriptHarness u;
    // A unit has no main block. Its variables, types and class methods are still compiled into the
    // tables, and its main position becomes its final END.
    const QString unit = QStringLiteral(
        "unit Shapes;\n"
        "type TPt = record x, y: integer end;\n"
        "  TKind = (kCircle, kSquare);\n"
        "  TNotify = procedure(Sender: TObject) of object;\n"
        "  TShape = class\n"
        "  private F: integer;\n"
        "  protected procedure Changed; virtual;\n"
        "  public constructor Create(k: TKind); property Size: integer read F write F;\n"
        "  end;\n"
        "var Origin: TPt; Names: array of string;\n"
        "constructor TShape.Create(k: TKind); begin end;\n"
        "procedure TShape.Changed; begin end;\n"
        "procedure P; begin end;\n"
        "end");
    ASSERT_EQ(u.compile(unit), 0) << u.engine.LastErrorCode();
    TScriptEngine& ue = u.engine;
    EXPECT_TRUE(ue.IsUnit);
    EXPECT_EQ(ue.ModuleName, QStringLiteral("SHAPES"));
    EXPECT_EQ(ue.MainPosition, unit.lastIndexOf(QStringLiteral("end")));
    // A record variable holds one entry per field, two for TPt's x and y.
    EXPECT_EQ(ue.LookupVariable(QStringLiteral("Origin"))->list->size(), 2);
    // For a dynamic array the element type sits in ext, here the base string type.
    EXPECT_EQ(ue.LookupVariable(QStringLiteral("Names"))->type->ext, ue.BaseType(btString));
    EXPECT_EQ(ue.LookupVariable(QStringLiteral("kSquare"))->u, 1u);
    TTypeRec* shape = ue.FindType(QStringLiteral("TSHAPE"));
    // The class's method table holds Changed and Create, but not the property Size. Names are
    // stored uppercase with a '!' prefix, and Changed comes first although Create is declared
    // later.
    ASSERT_EQ(shape->cls->methods.size(), 2);
    EXPECT_EQ(shape->cls->methods[0]->name, QStringLiteral("!CHANGED"));
    EXPECT_EQ(shape->cls->methods[0]->flags, 3 | 0x10);
    EXPECT_EQ(shape->cls->methods[1]->flags, 2 | 0x40);
    // Create's bodyPos is the index of its "begin end;", the first such text in the unit, which is
    // the constructor's body.
    EXPECT_EQ(shape->cls->methods[1]->bodyPos, unit.indexOf(QStringLiteral("begin end;")));
    EXPECT_EQ(shape->cls->props[0]->flags, 3 | 32);
    EXPECT_TRUE(ue.FindType(QStringLiteral("TNOTIFY"))->proc->ofObject);
    EXPECT_GE(ue.FindScriptProcedure(QStringLiteral("P"))->bodyPos, 0);
}

// Related classes, whatever fields each level adds: TC adds none to TB, so
// the two have as many fields; TS is TB's sibling with as many fields too.
TEST(EngineCompile, RelatedClassesWhateverTheirFieldCounts) {
    // TA has one field, TB and TC add none, TD adds one and TS adds none, so counting fields
    // cannot tell apart classes that are related from those that are not.
    ScriptHarness h;
    ASSERT_EQ(h.compile(QStringLiteral("type TA = class X: integer; end; TB = class(TA) end; TC = class(TB) end;\n"
                                       "  TD = class(TC) Y: integer; end; TS = class(TA) end;\nbegin end.")),
              0);
    // Looks up each name afresh, so a missing type would show up as a null argument in the failing
    // case.
    auto t = [&](const char* name) { return h.engine.FindType(QString::fromLatin1(name)); };
    // strict is the expected answer with false as the third argument (first is the second or an
    // ancestor of it); either is the answer with true, which accepts both directions. Example: TC,
    // TB gives false then true; the siblings TB, TS give false both times.
    struct Case { const char* a; const char* b; bool strict, either; };
    const Case cases[] = {
        {"TB", "TC", true, true},  {"TC", "TB", false, true}, {"TA", "TC", true, true}, {"TC", "TA", false, true},
        {"TC", "TD", true, true},  {"TD", "TB", false, true}, {"TB", "TB", true, true}, {"TB", "TS", false, false},
        {"TS", "TC", false, false}, {"TD", "TS", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TScriptEngine::IsRelatedClass(t(c.a), t(c.b), false), c.strict) << c.a << " " << c.b;
        EXPECT_EQ(TScriptEngine::IsRelatedClass(t(c.a), t(c.b), true), c.either) << c.a << " " << c.b;
    }
}

TEST(EngineCompile, ErrorsAtTheirTokens) {
    // The expected position is the first occurrence of "at" in the text, so each "at" is chosen to
    // be unique at that point: "Red);" rather than "Red", and "a: string" rather than "a". A null
    // "at" or message skips that check. A code of 0 means the text must compile without error, as
    // "var x: integer; begin end; x := 1;" does.
    struct Case { const char* text; quint16 code; const char* at; const char* message; };
    const Case cases[] = {
        {"uses SYSTEM; begin end.", 7, "SYSTEM", nullptr},
        {"uses LOG;", 8, nullptr, nullptr},
        {"uses LOG, ", 8, nullptr, nullptr},
        {"uses LOG, NOSUCH; begin end.", 32768, "NOSUCH", "unit is not found"},
        {"uses LOG; uses LOG; begin end.", 6, "uses LOG; begin", nullptr},
        {"program; begin end.", 4, ";", nullptr},
        {"var x: Foo; begin end.", 3, "Foo", "unknown identifier: FOO"},
        {"var x: array[1..5] of integer; begin end.", 25, "[", nullptr},
        {"type R = record a: integer; a: string end; begin end.", 7, "a: string", nullptr},
        {"type C = (Red, Green); D = (Red); begin end.", 7, "Red);", nullptr},
        {"type P = procedure of thing; begin end.", 41, "thing", nullptr},
        {"procedure P(a: integer; a: string); begin end; begin end.", 7, "a: string", nullptr},
        {"function F(Result: integer): integer; begin end; begin end.", 7, "Result", nullptr},
        {"procedure P; forward; begin end.", 37, "begin end.", "unsatisfied forward: P"},
        {"procedure P; forward; procedure P(x: integer); begin end; begin end.", 22, "begin end;", nullptr},
        {"type TA = class end; procedure TA.Q; begin end; begin end.", 3, "Q;", "unknown identifier: Q"},
        {"procedure P; external 'lib.dll'; begin end.", 3, nullptr, "unknown identifier"},
        {"procedure P; begin if x then begin y; end;", 8, nullptr, nullptr},
        {"var x: integer; { open comment\nbegin end.", 42, "{", "comment error"},
        {"begin s := 'abc\nend.", 11, "'abc", "string error"},
        {"begin x := #65x; end.", 43, "#65x", nullptr},
        {"begin x := !; end.", 10, "!", nullptr},
        {"type TA = class procedure P; x: integer; end; begin end.", 26, "x:", "end expected"},
        {"type TA = class private procedure P; end; TB = class(TA) procedure P; override; end; begin end.", 36, nullptr, nullptr},
        {"type TA = class procedure P(a: integer); virtual; end; TB = class(TA) procedure P; override; end; begin end.", 36, nullptr, nullptr},
        {"type TA = class function GetV: string; property V: integer read GetV; end; begin end.", 14, "GetV;", nullptr},
        {"type TA = class property V: integer read GetV; end; begin end.", 3, "GetV", nullptr},
        {"type TA = class x: integer; property V: integer; end; begin end.", 40, "; end; begin", nullptr},
        {"type TR = class of Foo; begin end.", 3, "Foo", "unknown identifier: FOO"},
        {"var x: class end; begin end.", 34, "class", nullptr},
        {"const C = Length('abc'); begin end.", 29, "Length", "constant expected"},
        {"var x: integer; begin end; x := 1;", 0, nullptr, nullptr},
        {"x := 1;", 6, "x", "begin expected"},
        // Headings and sections.
        {"program A; program B; begin end.", 6, "program B", nullptr},
        {"uses LOG; program A; begin end.", 6, "program", nullptr},
        {"unit U begin end.", 5, "begin", "semicolon expected"},
        {"uses 1; begin end.", 4, "1", nullptr},
        {"uses LOG begin end.", 5, "begin", nullptr},
        {"type T integer; begin end.", 30, "integer", "is expected"},
        {"type T = integer begin end.", 5, "begin", nullptr},
        {"type 1 = integer; begin end.", 4, "1", nullptr},
        {"type Integer = string; begin end.", 7, "Integer", nullptr},
        {"uses LOG; type LOG = string; begin end.", 7, "LOG =", nullptr},
        {"var x integer; begin end.", 9, "integer", "colon expected"},
        {"var x: integer begin end.", 5, "begin", nullptr},
        {"var x, x: integer; begin end.", 7, "x:", nullptr},
        {"var x: integer; x: string; begin end.", 7, "x: string", nullptr},
        {"var True: integer; begin end.", 7, "True", nullptr},
        {"var Self: integer; begin end.", 7, "Self", nullptr},
        {"var", 8, nullptr, "unexpected end of file"},
        {"const C 1; begin end.", 30, "1", nullptr},
        {"const C = 1; C = 2; begin end.", 7, "C = 2", nullptr},
        {"procedure P; begin end; var P: integer; begin end.", 7, "P: integer", nullptr},
        {"var x: Foo.Bar; begin end.", 3, "Foo", nullptr},
        // Routine headings.
        {"procedure P(a b: integer); begin end; begin end.", 19, "b:", "comma expected"},
        {"procedure P(a: integer b: integer); begin end; begin end.", 5, "b: integer)", nullptr},
        {"procedure P(a: Foo); begin end; begin end.", 3, "Foo", "unknown identifier: FOO"},
        {"procedure P(P: integer); begin end; begin end.", 7, "P: integer", nullptr},
        {"procedure P(var a: integer; const a: string); begin end; begin end.", 7, "a: string", nullptr},
        {"function F: ; begin end; begin end.", 3, "; begin end; begin", nullptr},
        {"function F; begin end; begin end.", 9, "; begin end; begin", nullptr},
        {"procedure P begin end; begin end.", 5, "begin end; begin", nullptr},
        {"procedure P; begin end begin end.", 5, "begin end.", nullptr},
        {"procedure P; begin end; procedure P; begin end; begin end.", 7, "P; begin end; begin", nullptr},
        {"constructor Make; begin end; begin end.", 4, "Make", nullptr},
        {"procedure 1; begin end.", 4, "1", nullptr},
        {"type TA = class procedure P; end; procedure TA P; begin end; begin end.", 21, "P; begin end; begin",
         "period expected"},
        {"type TA = class function F: integer; end; procedure TA.F; begin end; begin end.", 22, "F; begin", nullptr},
        {"type TA = class constructor Make; end; procedure TA.Make; begin end; begin end.", 22, "Make; begin",
         nullptr},
        {"type TA = class procedure P(a: integer); end; procedure TA.P(b: integer); begin end; begin end.", 22,
         "begin end; begin", nullptr},
        {"type TA = class procedure P; end; procedure TA.P; begin end; procedure TA.P; begin end; begin end.", 7,
         "P; begin end; begin", nullptr},
        {"type TA = class end; procedure TA.Create; begin end; begin end.", 3, "Create", nullptr},
        {"type TA = class procedure P; end; begin end.", 37, "begin end.", "unsatisfied forward: TA.P"},
        {"unit U; procedure P; forward; end", 37, "end", "unsatisfied forward: P"},
        {"procedure P; external 'lib' name 'x'; stdcall; begin end.", 3, nullptr, "unknown identifier"},
        {"procedure P; external 'lib' foo; begin end.", 5, "foo", nullptr},
        {"procedure P; external 'lib' stdcall begin end.", 5, "stdcall", nullptr},
        {"const L = 1; procedure P; external L; begin end.", 45, "L;", "string expected"},
        {"var L: string; procedure P; external L; begin end.", 3, "L;", "unknown identifier: L"},
        {"procedure P; external Nothing; begin end.", 3, "Nothing", "unknown identifier: NOTHING"},
        {"procedure P; forward begin end.", 5, "begin", nullptr},
        {"procedure P; var x: integer; begin end begin end.", 5, "begin end.", nullptr},
        // Type expressions.
        {"type E = (a, b; begin end.", 32, ";", "close round expected"},
        {"type E = (a, 1); begin end.", 4, "1", nullptr},
        {"type E = (a, a); begin end.", 7, "a)", nullptr},
        {"uses LOG; type E = (LOG); begin end.", 7, "LOG)", nullptr},
        {"type R = record a integer end; begin end.", 9, "integer", nullptr},
        {"type R = record a: integer b: integer end; begin end.", 5, "b:", nullptr},
        {"type R = record 1 end; begin end.", 4, "1", nullptr},
        {"type R = record a, a: integer end; begin end.", 7, "a:", nullptr},
        {"type R = record a: Foo end; begin end.", 3, "Foo", "unknown identifier: FOO"},
        {"type A = array of Foo; begin end.", 3, "Foo", "unknown identifier: FOO"},
        {"type A = array of class end; begin end.", 34, "class", nullptr},
        {"type P = procedure(a b: integer); begin end.", 9, "b:", nullptr},
        {"type P = procedure(a, a: integer); begin end.", 7, "a:", nullptr},
        {"type P = procedure(a integer); begin end.", 9, "integer", nullptr},
        {"type P = procedure(a: array of integer); begin end.", 3, "array", nullptr},
        {"type P = function(a: integer); begin end.", 9, ";", nullptr},
        {"type P = function: Foo; begin end.", 3, "Foo", nullptr},
        {"type TA = class(Foo) end; begin end.", 3, "Foo", "unknown identifier: FOO"},
        {"type TA = class(Integer) end; begin end.", 35, "Integer", "class type expected"},
        {"type TA = class(TObject; begin end.", 32, "; begin", nullptr},
        {"type TR = class of Integer; begin end.", 35, "Integer", nullptr},
        {"type TR = class of 1; begin end.", 4, "1", nullptr},
        {"type TA = class x, x: integer; end; begin end.", 7, "x:", nullptr},
        {"type TA = class x: integer; procedure X; end; begin end.", 7, "X;", nullptr},
        {"type TA = class Self: integer; end; begin end.", 7, "Self", nullptr},
        {"type TA = class x integer; end; begin end.", 9, "integer", nullptr},
        {"type TA = class x: integer end; begin end.", 5, "end; begin", nullptr},
        {"type TA = class x: TA; end; begin end.", 0, nullptr, nullptr},
        {"type TA = class x: class end; end; begin end.", 34, "class end; end", nullptr},
        {"type TA = class procedure P(x: integer); x: integer; end; begin end.", 26, "x: integer; end", nullptr},
        // A parameter named like a member of its class: the message names both.
        {"type TA = class x: integer; procedure P(x: integer); end; begin end.", 7, "x: integer); end",
         "duplicate identifier: X (TA.X)"},
        {"type TItem = class FV: integer; property Value: integer read FV; function Sum: integer;\n"
         "  procedure P(k: integer; var value: string); end; begin end.",
         7, "value: string", "duplicate identifier: VALUE (TITEM.VALUE)"},
        {"type TItem = class function Sum: integer; function Scaled(sum: integer): integer; end; begin end.", 7,
         "sum: integer)", "duplicate identifier: SUM (TITEM.SUM)"},
        {"type TA = class procedure P(a: integer; var a: string); end; begin end.", 7, "a: string",
         "duplicate identifier: A (parameter A)"},
        {"type TA = class procedure P(self: integer); end; begin end.", 7, "self", "duplicate identifier: SELF"},
        {"type TA = class function F: Foo; end; begin end.", 3, "Foo", nullptr},
        {"type TA = class function F integer; end; begin end.", 9, "integer", nullptr},
        {"type TA = class procedure P end; begin end.", 5, "end; begin", nullptr},
        {"type TA = class procedure P; virtual end; begin end.", 5, "end; begin", nullptr},
        {"type TA = class procedure P; override; end; begin end.", 36, "override", "can not override"},
        {"type TA = class procedure P; virtual; end; TB = class(TA) function P: integer; override; end; begin end.",
         36, "override; end; begin", nullptr},
        {"type TA = class protected procedure P; virtual; end; TB = class(TA) procedure P; override; end; begin end.",
         36, "override; end; begin", nullptr},
        // An override of a static method with the same heading is accepted (and left unimplemented here).
        {"type TA = class procedure P; end; TB = class(TA) procedure P; override; end; begin end.", 37, "begin end.",
         "unsatisfied forward: TA.P"},
        {"type TA = class 1 end; begin end.", 26, "1", nullptr},
        {"type TA = class x: integer; property x: integer read x; end; begin end.", 7, "x: integer read", nullptr},
        {"type TA = class x: integer; property V integer read x; end; begin end.", 9, "integer read", nullptr},
        {"type TA = class x: integer; property V: Foo read x; end; begin end.", 3, "Foo", nullptr},
        {"type TA = class x: string; property V: integer read x; end; begin end.", 14, "x; end", "type mismatch"},
        {"type TA = class procedure SetV(a, b: integer); property V: integer write SetV; end; begin end.", 14,
         "SetV; end", nullptr},
        {"type TA = class procedure SetV(a: string); property V: integer write SetV; end; begin end.", 14,
         "SetV; end", nullptr},
        {"type TA = class function GetV(a: integer): integer; property V: integer read GetV; end; begin end.", 14,
         "GetV; end", nullptr},
        {"type TA = class x: integer; property V: integer read x end; begin end.", 5, "end; begin", nullptr},
        {"type TA = class x: integer; end; TB = class(TA) property V: integer read x; end; begin end.", 3, "x;",
         "unknown identifier: X"},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        const QString text = QString::fromUtf8(c.text);
        // The return value is ignored; the code is read back from LastErrorCode so the same
        // accessor is checked for every case.
        h.compile(text);
        EXPECT_EQ(h.engine.LastErrorCode(), c.code) << c.text;
        if (c.at) {
            // LastErrorPosition counts characters from the start of the text, the same unit
            // QString::indexOf uses.
            EXPECT_EQ(h.engine.LastErrorPosition(), text.indexOf(QString::fromUtf8(c.at))) << c.text;
        }
        if (c.message) {
            EXPECT_EQ(ErrorCodeToText(h.engine.LastErrorCode(), h.engine.LastErrorParam()), QString::fromUtf8(c.message))
                << c.text;
        }
        // Every failing compile must leave MainPosition at -1, so nothing half-compiled can be run
        // afterwards.
        if (c.code) {
            EXPECT_EQ(h.engine.MainPosition, -1) << c.text;
        }
    }
}

// The dialect has no nested routines: a routine heading where a body or its
// local declarations begin is refused while compiling, so the inner body's
// BEGIN is never taken for the main block's and nothing runs.
TEST(EngineCompile, NestedRoutinesAreRefused) {
    // Each case gives the token the error must point at and the full message, which names the
    // inner routine or section and the routine it appears in, e.g. "routine STEP inside TA.RUN".
    struct Case { const char* text; const char* at; const char* message; };
    const Case cases[] = {
        {"function Outer: integer;\n  function Inner: integer;\n  begin WriteLog('inner runs'); Inner := 1; end;\n"
         "begin Outer := Inner; end;\nbegin WriteLog(IntToStr(Outer)); end.",
         "function Inner", "begin expected: routine INNER inside OUTER"},
        {"procedure Outer; var a: integer; f: procedure(k: integer);\n  procedure Inner; begin WriteLog('inner runs'); end;\n"
         "begin end;\nbegin Outer; end.",
         "procedure Inner", "begin expected: routine INNER inside OUTER"},
        {"type TA = class procedure Run; end;\nprocedure TA.Run;\n  procedure Step; begin WriteLog('inner runs'); end;\n"
         "begin Step; end;\nbegin TA.Create.Run; end.",
         "procedure Step", "begin expected: routine STEP inside TA.RUN"},
        {"procedure P; forward;\nprocedure P; var x: integer;\n  function Q(k: integer): integer; begin WriteLog('inner runs'); end;\n"
         "begin end;\nbegin P; end.",
         "function Q", "begin expected: routine Q inside P"},
        // Only VAR is local: a CONST or TYPE section where a body begins
        // would otherwise leave its BEGIN to be taken for the main block.
        {"procedure P;\nconst C = 1;\nbegin WriteLog('inner runs'); end;\nbegin WriteLog('main'); end.",
         "const C", "begin expected: CONST section inside P"},
        {"procedure P;\ntype TT = integer;\nbegin WriteLog('inner runs'); end;\nbegin end.",
         "type TT", "begin expected: TYPE section inside P"},
        {"procedure P; var x: integer;\nconst C = 1;\nbegin WriteLog('inner runs'); end;\nbegin WriteLog('main'); P; end.",
         "const C", "begin expected: CONST section inside P"},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        // The "uses LOG;" prefix shifts every position, which is why the expected position is
        // searched in the prefixed text and not in the case text.
        const QString text = QStringLiteral("uses LOG;\n") + QString::fromUtf8(c.text);
        // The text is run, not just compiled, so the empty output proves that neither the inner
        // body's WriteLog nor the main block ran.
        const ScriptRun r = h.run(text);
        EXPECT_EQ(r.code, erBeginExpected) << c.text;
        EXPECT_EQ(r.position, text.indexOf(QString::fromUtf8(c.at))) << c.text;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(r.output, QString()) << c.text;
        EXPECT_EQ(h.engine.MainPosition, -1) << c.text;
    }
}

// Every "duplicate identifier" names the identifier and what it clashes with.
TEST(EngineCompile, DuplicatesNameWhatTheyClashWith) {
    // The part in parentheses of each message says what the name clashes with: a member as "TA.P",
    // a global variable, constant, type, unit, routine, parameter, field, or "the function's
    // result"; SELF alone has nothing in parentheses.
    struct Case { const char* text; const char* at; const char* message; };
    const Case cases[] = {
        {"type TA = class procedure P(P: integer); end; begin end.", "P: integer", "duplicate identifier: P (TA.P)"},
        {"type TA = class function Sum(a, sum: integer): integer; end; begin end.", "sum: integer",
         "duplicate identifier: SUM (TA.SUM)"},
        {"var Count: integer; procedure P(count: integer); begin end; begin end.", "count: integer",
         "duplicate identifier: COUNT (global variable COUNT)"},
        {"const Limit = 3; function F(limit: integer): integer; begin end; begin end.", "limit: integer",
         "duplicate identifier: LIMIT (constant LIMIT)"},
        {"type TA = class procedure P; private P: integer; end; begin end.", "P: integer",
         "duplicate identifier: P (TA.P)"},
        {"type TA = class x: integer; procedure X; end; begin end.", "X;", "duplicate identifier: X (TA.X)"},
        {"type TA = class x: integer; property x: integer read x; end; begin end.", "x: integer read",
         "duplicate identifier: X (TA.X)"},
        {"procedure P(P: integer); begin end; begin end.", "P: integer", "duplicate identifier: P (procedure P)"},
        {"function F(Result: integer): integer; begin end; begin end.", "Result",
         "duplicate identifier: RESULT (the function's result)"},
        {"procedure P(a: integer; a: string); begin end; begin end.", "a: string",
         "duplicate identifier: A (parameter A)"},
        {"function Sum: integer; begin end; procedure P(x: integer; sum: integer); begin end; begin end.",
         "sum: integer)", "duplicate identifier: SUM (function SUM)"},
        {"type TPoint = integer; procedure P(tpoint: integer); begin end; begin end.", "tpoint",
         "duplicate identifier: TPOINT (type TPOINT)"},
        {"uses LOG; type LOG = string; begin end.", "LOG =", "duplicate identifier: LOG (unit LOG)"},
        {"uses LOG; var Log: integer; begin end.", "Log:", "duplicate identifier: LOG (unit LOG)"},
        {"procedure P; begin end; var P: integer; begin end.", "P: integer", "duplicate identifier: P (procedure P)"},
        {"var x, x: integer; begin end.", "x:", "duplicate identifier: X (global variable X)"},
        {"type R = record a: integer; a: string end; begin end.", "a: string", "duplicate identifier: A (field A)"},
        {"type C = (Red, Green); D = (Red); begin end.", "Red);", "duplicate identifier: RED (constant RED)"},
        {"type TA = class procedure P; end; procedure TA.P; begin end; procedure TA.P; begin end; begin end.",
         "P; begin end; begin", "duplicate identifier: P (TA.P)"},
        {"var Self: integer; begin end.", "Self", "duplicate identifier: SELF"},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        const QString text = QString::fromUtf8(c.text);
        // compile returns the same code LastErrorCode would give, so the return value is checked
        // directly here.
        EXPECT_EQ(h.compile(text), erDuplicateIdentifier) << c.text;
        EXPECT_EQ(h.engine.LastErrorPosition(), text.indexOf(QString::fromUtf8(c.at))) << c.text;
        EXPECT_EQ(ErrorCodeToText(h.engine.LastErrorCode(), h.engine.LastErrorParam()), QString::fromUtf8(c.message))
            << c.text;
    }
}

// A used unit's name never stands for a value: a parameter or a local
// variable may take it, and the name then means the parameter or variable.
TEST(EngineCompile, ParametersAndLocalsMayTakeAUnitsName) {
    ScriptHarness h;
    // A trace of the first pass: Step('s', '1') prints 's' + '1' + '2' = "s12", then Twice(1)
    // gives 2 and Put prints "m2". Passes 2 and 3 give "s22", "m4", "s32", "m6", so each "log" and
    // "Log" meant the parameter or local variable, not the unit.
    const ScriptRun r = h.run(QStringLiteral(
        "uses LOG;\n"
        "type TA = class procedure Put(log: string); end;\n"
        "procedure TA.Put(log: string); begin WriteLog('m' + log); end;\n"
        "procedure Step(what, log: string); var system: integer; begin system := 2; WriteLog(what + log + IntToStr(system)); end;\n"
        "function Twice(k: integer): integer; var Log: integer; begin Log := k * 2; Twice := Log; end;\n"
        "var i: integer;\n"
        "begin for i := 1 to 3 do begin Step('s', IntToStr(i)); TA.Create.Put(IntToStr(Twice(i))); end; end."));
    EXPECT_EQ(r.code, 0) << r.message.toStdString() << " at " << r.position;
    EXPECT_EQ(r.output, QStringLiteral("s12\nm2\ns22\nm4\ns32\nm6\n"));
}

TEST(EngineCompile, AcceptedForms) {
    // Each text must compile with code 0. These include a forward declaration later satisfied, an
    // override of a virtual method, a record with no fields, an empty expression after ":=" and a
    // text of declarations alone.
    const char* texts[] = {
        "procedure P; forward; procedure P; begin end; begin end.",
        "type TA = class procedure P; virtual; end; TB = class(TA) procedure P; override; end;\n"
        "procedure TA.P; begin end; procedure TB.P; begin end; begin end.",
        "type TX = class destructor Destroy; override; end; destructor TX.Destroy; begin end; begin end.",
        "type TA = class procedure P; private x: integer; end; procedure TA.P; begin end; begin end.",
        "type R = record end; begin end.",
        "type TA = class function F(a: integer): integer; end;\n"
        "function TA.F(a: integer): integer; begin end; begin end.",
        "var x: integer; begin x := ; end.",
        "var x: integer;",
    };
    for (const char* t : texts) {
        ScriptHarness h;
        EXPECT_EQ(h.compile(QString::fromUtf8(t)), 0)
            << t << ": " << ErrorCodeToText(h.engine.LastErrorCode(), h.engine.LastErrorParam()).toStdString();
    }
}

// A unit handler that knows every unit but SYSTEM's name, and records the requests.
QStringList g_requests;
// The handler is a plain function, so it records requests in the global g_requests, which each
// case clears first. Only the name BAD is refused, with erUnitNotFound.
quint16 anyUnit(void*, TScriptEngine*, const QString& name) {
    g_requests.append(name);
    return name == QLatin1String("BAD") ? quint16(erUnitNotFound) : quint16(0);
}

// Each case uses a bare TScriptEngine with anyUnit as its unit handler, so unit lookups go through
// that handler rather than the harness.
TEST(EngineCompile, UsesClauses) {
    struct Case { const char* text; quint16 code; const char* at; };
    const Case cases[] = {
        {"uses A, B", 5, nullptr},
        {"uses A, B;", 8, nullptr},
        {"uses A; uses B; begin end.", 6, "uses B"},
        {"uses A, A; begin end.", 7, "A;"},
        {"uses A, BAD, C; begin end.", erUnitNotFound, "BAD"},
        {"uses A, B; begin end.", 0, nullptr},
    };
    for (const Case& c : cases) {
        TScriptEngine e;
        e.OnUnitRequest = anyUnit;
        g_requests.clear();
        const QString text = QString::fromUtf8(c.text);
        e.LoadSource(text);
        EXPECT_EQ(e.LastErrorCode(), c.code) << c.text;
        if (c.at) {
            EXPECT_EQ(e.LastErrorPosition(), text.indexOf(QString::fromUtf8(c.at))) << c.text;
        }
        // On success SYSTEM is requested first, before any unit the text names, then A and B in
        // the order they are listed.
        if (!c.code) {
            EXPECT_EQ(g_requests, QStringList({"SYSTEM", "A", "B"}));
        }
    }
    // Without a handler every used unit is unknown.
    TScriptEngine bare;
    bare.LoadSource(QStringLiteral("uses Tools; begin end."));
    EXPECT_EQ(ErrorCodeToText(bare.LastErrorCode(), bare.LastErrorParam()), QStringLiteral("unknown identifier: TOOLS"));
    EXPECT_EQ(bare.UsesList().GetItem(0), QStringLiteral("SYSTEM"));
    EXPECT_EQ(bare.UsesList().GetItem(1), QStringLiteral("TOOLS"));
}

TEST(EngineCompile, ModulesPositionsAndRecompiles) {
    ScriptHarness h;
    TScriptEngine& e = h.engine;

    // Positions count characters, Cyrillic text before the token included.
    const QString cyr = QStringLiteral("program П;");
    // "program " is eight characters, so the Cyrillic name starts at index 8. The position counts
    // characters, not UTF-8 bytes.
    EXPECT_EQ(h.compile(cyr), erSyntax);
    EXPECT_EQ(e.LastErrorPosition(), 8);
    // The Cyrillic comment lies before Foo, so a byte count would place the error later than the
    // character index indexOf returns.
    const QString text = QStringLiteral("program Demo; { Привет, мир } var s: string; x: Foo; begin end.");
    EXPECT_EQ(h.compile(text), erUnknownIdentifier);
    EXPECT_EQ(e.LastErrorPosition(), text.indexOf(QStringLiteral("Foo")));
    // The error's module is the program's name in uppercase.
    EXPECT_EQ(e.LastErrorModule(), QStringLiteral("DEMO"));
    EXPECT_EQ(e.MainPosition, -1);
    // Whatever was declared before the error stays.
    EXPECT_NE(e.LookupVariable(QStringLiteral("S")), nullptr);
    // ExecuteMain refuses and leaves the compile error in place rather than clearing it.
    EXPECT_FALSE(e.ExecuteMain());
    EXPECT_EQ(e.LastErrorCode(), erUnknownIdentifier);

    // A text of declarations only compiles and runs nothing; a new compile starts from nothing.
    ASSERT_EQ(h.compile(QStringLiteral("type TA = class end; var x: integer;")), 0);
    EXPECT_EQ(e.MainPosition, -1);
    EXPECT_EQ(e.ModuleName, QStringLiteral("MAIN"));
    EXPECT_FALSE(e.ExecuteMain());
    EXPECT_EQ(e.LastErrorCode(), 0);
    // Recompiling starts over: TA, a class before, is now a record, and x, an integer before, is
    // now a string.
    ASSERT_EQ(h.compile(QStringLiteral("type TA = record end; var x: string; begin end.")), 0);
    EXPECT_EQ(e.FindType(QStringLiteral("TA"))->kind, btRecord);
    EXPECT_EQ(e.LookupVariable(QStringLiteral("X"))->kind(), btString);

    // A unit's main position is its final END.
    const QString unit = QStringLiteral("unit Tools; procedure P; begin end; end");
    ASSERT_EQ(h.compile(unit), 0);
    EXPECT_EQ(e.MainPosition, unit.lastIndexOf(QStringLiteral("end")));

    // A tokenizer failure replaces the error state and leaves nothing to run.
    ASSERT_EQ(h.compile(QStringLiteral("program P; begin end.")), 0);
    // An error set by hand just before the compile must be replaced, not kept, when tokenizing
    // fails.
    e.SetError(erTypeMismatch);
    // "begin " is six characters, so the unclosed "(*" is at position 6. The module is still "P",
    // the name from the previous compile, since this text names no program.
    EXPECT_EQ(h.compile(QStringLiteral("begin (* open")), erComment);
    EXPECT_EQ(e.LastErrorPosition(), 6);
    EXPECT_EQ(e.LastErrorModule(), QStringLiteral("P"));
    EXPECT_EQ(e.MainPosition, -1);
    EXPECT_FALSE(e.ExecuteMain());
    EXPECT_EQ(e.LastErrorCode(), erComment);
}

// A body's VAR section is read at every call: its anonymous types and
// enumeration names must not count as declared twice.
TEST(EngineCompile, LocalTypesAtEveryCall) {
    ScriptHarness h;
    // P runs three times, and each call reads its VAR section again with the anonymous
    // enumeration, record, procedure and array types. The output "1", "2", "3" shows that no call
    // failed on aa or bb already being declared.
    auto r = h.run(QStringLiteral(
        "uses LOG;\n"
        "procedure P(n: integer);\n"
        "var c: (aa, bb); r: record x: integer end; f: procedure(x: integer); a: array of string;\n"
        "begin c := bb; r.x := n; if c = bb then WriteLog(IntToStr(r.x)); end;\n"
        "begin P(1); P(2); P(3); end."));
    EXPECT_EQ(r.code, 0) << r.message.toStdString() << " at " << r.position;
    EXPECT_EQ(r.output, QStringLiteral("1\n2\n3\n"));
}

TEST(EngineCompile, ErrorsRecordTheSourceEnginesPositionAndModule) {
    // A fresh engine has nothing to run: ExecuteMain returns false, with error code 0 and position
    // -1.
    TScriptEngine fresh;
    EXPECT_FALSE(fresh.ExecuteMain());
    EXPECT_EQ(fresh.LastErrorCode(), 0);
    EXPECT_EQ(fresh.LastErrorPosition(), -1);

    ScriptHarness unit;
    // "unit Tools;" is 11 characters plus three spaces, so position 14 is the start of "end",
    // where the unit's parser is placed.
    ASSERT_EQ(unit.compile(QStringLiteral("unit Tools;   end")), 0);
    unit.engine.Parser().SetCurrentPos(14);
    ScriptHarness main;
    ASSERT_EQ(main.compile(QStringLiteral("begin end.")), 0);
    // The error takes its position and module from the engine passed in, the unit's, not from
    // main; the text becomes the message ErrorCodeToText returns.
    main.engine.SetRunErrorText(&unit.engine, erCustom, QStringLiteral("disk full"));
    EXPECT_EQ(main.engine.LastErrorPosition(), 14);
    EXPECT_EQ(main.engine.LastErrorModule(), QStringLiteral("TOOLS"));
    EXPECT_EQ(ErrorCodeToText(main.engine.LastErrorCode(), main.engine.LastErrorParam()), QStringLiteral("disk full"));
    // A second SetRunError, this time naming the main engine, leaves the first error's module and
    // parameter in place.
    main.engine.SetRunError(&main.engine, erTypeMismatch);
    EXPECT_EQ(main.engine.LastErrorModule(), QStringLiteral("TOOLS"));
    EXPECT_EQ(main.engine.LastErrorParam(), QStringLiteral("disk full"));
}

// The signature, record and field texts are strings built from type ids. Each check builds the
// expected string from BaseType ids, so the checks do not depend on the id values.
TEST(EngineCompile, TypeTextsAndInstanceLayout) {
    ScriptHarness h;
    ASSERT_EQ(h.compile(QStringLiteral(
                  "type P = procedure(var a: integer) of object;\n"
                  "  F = function(a, b: string; c: byte): boolean;\n"
                  "  R = record a, b: integer; c: string end;\n"
                  "  TA = class private px: integer; public x: integer; protected q: string; end;\n"
                  "  TB = class(TA) y: integer; property PY: integer read y write y; end;\n"
                  "  TC = class(TB) z: string; end;\n"
                  "var c: TC;\n"
                  "begin c := TC.Create; c.x := 7; c.PY := 5; c.z := 'z'; end.")),
              0);
    TScriptEngine& e = h.engine;
    auto id = [&](quint16 kind) { return QString::number(e.BaseType(kind)->id); };
    // A signature text starts with the result type's id, 0 for a procedure, then each parameter's
    // uppercase name, prefixed with '!' when it is a var parameter, followed by its type id.
    EXPECT_EQ(e.FindType(QStringLiteral("P"))->proc->sig.text, QStringLiteral("0 !A ") + id(btLongInt));
    EXPECT_TRUE(e.FindType(QStringLiteral("P"))->proc->ofObject);
    EXPECT_EQ(e.FindType(QStringLiteral("F"))->proc->sig.text,
              id(btBoolean) + " A " + id(btString) + " B " + id(btString) + " C " + id(btByte));
    EXPECT_FALSE(e.FindType(QStringLiteral("F"))->proc->ofObject);
    // A record's text is each field's uppercase name followed by its type id and a space, in
    // declaration order.
    EXPECT_EQ(e.FindType(QStringLiteral("R"))->rec->text,
              "A " + id(btLongInt) + " B " + id(btLongInt) + " C " + id(btString) + " ");
    TTypeRec* ta = e.FindType(QStringLiteral("TA"));
    // A digit before each field name follows the section the field is in: here private px gets 1,
    // public x gets 2, protected q gets 3.
    EXPECT_EQ(ta->cls->fieldText,
              "1PX " + id(btLongInt) + " 2X " + id(btLongInt) + " 3Q " + id(btString) + " ");
    TTypeRec* tb = e.FindType(QStringLiteral("TB"));
    TTypeRec* tc = e.FindType(QStringLiteral("TC"));
    EXPECT_EQ(tb->cls->inheritedFieldCount, 3);
    // TB inherits three fields from TA, so its own y is field 3, and PY reads and writes that
    // index.
    EXPECT_EQ(tb->cls->props[0]->readIndex, 3);
    EXPECT_EQ(tb->cls->props[0]->writeIndex, 3);
    EXPECT_EQ(tb->cls->props[0]->flags, 3 | 32);
    // TC inherits TA's three fields plus TB's y, four in all, and TB's one property.
    EXPECT_EQ(tc->cls->inheritedFieldCount, 4);
    EXPECT_EQ(tc->cls->inheritedPropCount, 1);
    // An instance of TC: the fields of TA, TB and TC in that order, then TB's property.
    ASSERT_TRUE(e.ExecuteMain());
    TInstance* inst = e.LookupVariable(QStringLiteral("C"))->inst;
    ASSERT_NE(inst, nullptr);
    // Six slots: px, x, q, y, z, then a property reference for PY. So c.x landed in slot 1, c.PY
    // := 5 wrote y in slot 3, and 'z' is in slot 4.
    ASSERT_EQ(inst->fields.size(), 6u);
    EXPECT_EQ(GetVarInteger(inst->fields[1].value), 7);
    EXPECT_EQ(GetVarInteger(inst->fields[3].value), 5);
    EXPECT_EQ(GetVarString(inst->fields[4].value), QStringLiteral("z"));
    EXPECT_EQ(inst->fields[5].value->kind(), btPropRef);
    EXPECT_EQ(inst->fields[1].value->flags & 6, 4); // public
    EXPECT_EQ(inst->fields[0].value->flags & 6, 2); // private
    EXPECT_EQ(inst->fields[2].value->flags & 6, 6); // protected
    e.ResetRuntime();
}

TEST(EngineCompile, HostDeclarations) {
    ScriptHarness h;
    ASSERT_EQ(h.compile(QStringLiteral("begin end.")), 0);
    TScriptEngine& e = h.engine;
    // DeclareType returns nullptr for an unknown type, an unterminated string, or an attempt to
    // redeclare a base type's name, and none of these sets an error code.
    EXPECT_EQ(e.DeclareType(QStringLiteral("X"), QStringLiteral("no such")), nullptr);
    EXPECT_EQ(e.DeclareType(QStringLiteral("X"), QStringLiteral("'open")), nullptr);
    EXPECT_EQ(e.DeclareType(QStringLiteral("Integer"), QStringLiteral("string")), nullptr);
    EXPECT_EQ(e.LastErrorCode(), 0);
    TTypeRec* pt = e.DeclareType(QStringLiteral("TPt"), QStringLiteral("record x, y: integer end"));
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(pt, e.FindType(QStringLiteral("TPT")));
    EXPECT_EQ(pt->rec->fields.size(), 2);
    // An enumeration declared by the host also declares its values as variables of the new type,
    // findable by their uppercase names.
    TTypeRec* en = e.DeclareType(QStringLiteral("TMode"), QStringLiteral("(mdOne, mdTwo)"));
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->high, 1);
    EXPECT_EQ(e.LookupVariable(QStringLiteral("MDTWO"))->type, en);
    EXPECT_EQ(DeclareVarRefType(&e, QStringLiteral("untyped"))->kind, btVarRef);
    EXPECT_EQ(e.FindType(QStringLiteral("UNTYPED"))->kind, btVarRef);
    // A host class: its own methods go to the dispatcher, TOBJECT's keep theirs.
    TTypeRec* hc = e.RegisterNativeClass(
        QStringLiteral("THost"), QStringLiteral("class(TObject) function Size: integer; procedure Put(s: string); end"),
        nullptr);
    ASSERT_NE(hc, nullptr);
    ASSERT_EQ(hc->cls->methods.size(), 2);
    EXPECT_EQ(hc->cls->methods[0]->name, QStringLiteral("!SIZE"));
    EXPECT_EQ(hc->cls->methods[0]->kind, 1);
    EXPECT_EQ(TScriptEngine::FindMethodByName(hc, QStringLiteral("!CREATE"))->classType,
              e.FindType(QStringLiteral("TOBJECT")));
    EXPECT_NE(TScriptEngine::FindMethodByName(hc, QStringLiteral("!CREATE"))->dispatcher, nullptr);
    // Class registration refuses a text that does not describe a class.
    EXPECT_EQ(e.RegisterNativeClass(QStringLiteral("TNot"), QStringLiteral("record end"), nullptr), nullptr);
    // A declaration failing later leaves an earlier error as it was.
    e.SetError(erOutOfRange);
    // A later failed declaration does not overwrite the error that is already set.
    EXPECT_EQ(e.DeclareType(QStringLiteral("Y"), QStringLiteral("no such")), nullptr);
    EXPECT_EQ(e.LastErrorCode(), erOutOfRange);
    e.ClearError();
    // The third argument true makes the variable read-only; LookupVariable then returns this same
    // object.
    TScriptVariant* pi2 = e.DeclareVariable(QStringLiteral("Pi2"), QStringLiteral("extended"), true);
    ASSERT_NE(pi2, nullptr);
    EXPECT_EQ(pi2->kind(), btExtended);
    EXPECT_TRUE(pi2->readOnly());
    EXPECT_EQ(e.LookupVariable(QStringLiteral("PI2")), pi2);
    TProcedure* p = e.RegisterNativeFunction(nullptr, QStringLiteral("procedure Q(var A, B: Longint; const C: string)"), nullptr);
    ASSERT_NE(p, nullptr);
    // Parameter names carry their mode: '!' for var (B) and '^' for const (C), as with the '!'
    // mode of var parameters in type signatures.
    EXPECT_EQ(ParamName(p->paramText, 2), QStringLiteral("!B"));
    EXPECT_EQ(ParamName(p->paramText, 3), QStringLiteral("^C"));
    EXPECT_EQ(e.RegisterNativeFunction(nullptr, QStringLiteral("procedure Q2(a b: integer)"), nullptr), nullptr);
    // An unknown type refuses the declaration and is reported.
    EXPECT_EQ(e.RegisterNativeFunction(nullptr, QStringLiteral("function Q3(a: TNothing): integer"), nullptr), nullptr);
    EXPECT_EQ(e.LastErrorCode(), erUnknownIdentifier);
    TProcedure* copy = e.RegisterNativeFunction(nullptr, QStringLiteral("function Copy(s: string; i1, i2: Longint): string"), nullptr);
    ASSERT_NE(copy, nullptr);
    // paramText has the result type plus a name and a type for each of the three parameters: 1 + 3
    // × 2 = 7 space-separated pieces.
    EXPECT_EQ(copy->paramText.split(QLatin1Char(' ')).size(), 7);
}

} // namespace
