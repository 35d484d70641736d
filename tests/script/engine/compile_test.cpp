#include "script_harness.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using tamsel::engine::test::ScriptHarness;

namespace {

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
    ASSERT_EQ(h.compile(text), 0) << ErrorCodeToText(h.engine.LastErrorCode(), h.engine.LastErrorParam()).toStdString()
                                   << " at " << h.engine.LastErrorPosition();
    TScriptEngine& e = h.engine;
    EXPECT_EQ(e.ModuleName, QStringLiteral("DEMO"));
    EXPECT_EQ(e.MainPosition, text.lastIndexOf(QStringLiteral("begin end.")));
    EXPECT_EQ(e.LookupVariable(QStringLiteral("Blue"))->u, 2u);
    EXPECT_TRUE(e.LookupVariable(QStringLiteral("Blue"))->readOnly());
    EXPECT_EQ(e.FindType(QStringLiteral("TCOLOR"))->high, 2);
    EXPECT_EQ(e.FindType(QStringLiteral("TPOINT"))->rec->fields.size(), 3);
    EXPECT_NE(e.FindType(QStringLiteral("TLIST")), e.FindType(QStringLiteral("TLIST2")));
    EXPECT_EQ(e.LookupVariable(QStringLiteral("a"))->type, e.LookupVariable(QStringLiteral("b"))->type);
    EXPECT_EQ(ResolveAlias(e.FindType(QStringLiteral("TMYINT"))), e.BaseType(btLongInt));
    TTypeRec* proc = e.FindType(QStringLiteral("TPROC"));
    EXPECT_TRUE(proc->proc->ofObject);
    EXPECT_EQ(proc->proc->sig.params[0].mode, '!');
    EXPECT_EQ(GetVarInteger(e.LookupVariable(QStringLiteral("Limit"))), 21);
    EXPECT_EQ(GetVarString(e.LookupVariable(QStringLiteral("Title"))), QStringLiteral("xy"));

    TTypeRec* base = e.FindType(QStringLiteral("TBASE"));
    TTypeRec* item = e.FindType(QStringLiteral("TITEM"));
    EXPECT_EQ(base->cls->ownFieldCount, 1);
    EXPECT_EQ(item->cls->inheritedFieldCount, 1);
    EXPECT_EQ(item->cls->inheritedPropCount, 2);
    EXPECT_EQ(base->cls->props[0]->flags & 0xF, 5 | 10);
    EXPECT_EQ(base->cls->props[1]->readIndex, 0);
    EXPECT_EQ(base->cls->fields[0].visibility, 1);
    EXPECT_TRUE(TScriptEngine::IsRelatedClass(base, item, false));
    EXPECT_FALSE(TScriptEngine::IsRelatedClass(item, base, false));
    TProcedure* show = e.FindScriptProcedure(QStringLiteral("TItem.Show"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->classType, item);
    EXPECT_EQ(show->flags & 0x30, 0x20);
    EXPECT_EQ(e.FindScriptProcedure(QStringLiteral("TItem.GetValue"))->classType, base);
    EXPECT_EQ(e.FindScriptProcedure(QStringLiteral("Nothing.Show")), nullptr);
    EXPECT_EQ(e.FindType(QStringLiteral("TBASECLASS"))->kind, btClassRef);

    // A unit text.
    ScriptHarness u;
    ASSERT_EQ(u.compile(QStringLiteral("unit Tools; var n: integer; procedure P; begin end; end")), 0);
    EXPECT_TRUE(u.engine.IsUnit);
    EXPECT_EQ(u.engine.ModuleName, QStringLiteral("TOOLS"));
}

TEST(EngineCompile, ErrorsAtTheirTokens) {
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
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        const QString text = QString::fromUtf8(c.text);
        h.compile(text);
        EXPECT_EQ(h.engine.LastErrorCode(), c.code) << c.text;
        if (c.at) {
            EXPECT_EQ(h.engine.LastErrorPosition(), text.indexOf(QString::fromUtf8(c.at))) << c.text;
        }
        if (c.message) {
            EXPECT_EQ(ErrorCodeToText(h.engine.LastErrorCode(), h.engine.LastErrorParam()), QString::fromUtf8(c.message))
                << c.text;
        }
        if (c.code) {
            EXPECT_EQ(h.engine.MainPosition, -1) << c.text;
        }
    }
}

TEST(EngineCompile, AcceptedForms) {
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

TEST(EngineCompile, HostDeclarations) {
    ScriptHarness h;
    ASSERT_EQ(h.compile(QStringLiteral("begin end.")), 0);
    TScriptEngine& e = h.engine;
    EXPECT_EQ(e.DeclareType(QStringLiteral("X"), QStringLiteral("no such")), nullptr);
    EXPECT_EQ(e.LastErrorCode(), 0);
    TScriptVariant* pi2 = e.DeclareVariable(QStringLiteral("Pi2"), QStringLiteral("extended"), true);
    ASSERT_NE(pi2, nullptr);
    EXPECT_EQ(pi2->kind(), btExtended);
    EXPECT_TRUE(pi2->readOnly());
    EXPECT_EQ(e.LookupVariable(QStringLiteral("PI2")), pi2);
    TProcedure* p = e.RegisterNativeFunction(nullptr, QStringLiteral("procedure Q(var A, B: Longint; const C: string)"), nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ParamName(p->paramText, 2), QStringLiteral("!B"));
    EXPECT_EQ(ParamName(p->paramText, 3), QStringLiteral("^C"));
    EXPECT_EQ(e.RegisterNativeFunction(nullptr, QStringLiteral("procedure Q2(a b: integer)"), nullptr), nullptr);
    // An unknown type refuses the declaration and is reported.
    EXPECT_EQ(e.RegisterNativeFunction(nullptr, QStringLiteral("function Q3(a: TNothing): integer"), nullptr), nullptr);
    EXPECT_EQ(e.LastErrorCode(), erUnknownIdentifier);
    TProcedure* copy = e.RegisterNativeFunction(nullptr, QStringLiteral("function Copy(s: string; i1, i2: Longint): string"), nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->paramText.split(QLatin1Char(' ')).size(), 7);
}

} // namespace
