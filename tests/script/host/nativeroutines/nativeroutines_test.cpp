// Routines registered by declaration, called from scripts through libffi.
#include "script/host/nativeroutines.h"

#include "script/engine/engine.h"
#include "script/engine/system_libraries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tamsel::engine;

namespace {

// Records the most recent MessageBox call: its text, its six integer arguments in declaration
// order, and a running call count that the test resets by assigning a fresh BoxCall.
struct BoxCall {
    std::string text;
    qint32 ints[6] = {};
    int calls = 0;
} g_box;

// Packs the six integers into decimal digits so one result shows their order: 3, 2, 1, 4, 5, 6
// gives 300000+20000+1000+400+50+6 = 321456. A null text is stored as an empty string, and 0, 0,
// 0, 0, 0, -1 gives -1.
extern "C" qint32 RecordingMessageBox(const char* text, qint32 style, qint32 def, qint32 escape, qint32 b1,
                                      qint32 b2, qint32 b3) {
    g_box.text = text ? text : "";
    const qint32 got[6] = {style, def, escape, b1, b2, b3};
    std::memcpy(g_box.ints, got, sizeof got);
    ++g_box.calls;
    return style * 100000 + def * 10000 + escape * 1000 + b1 * 100 + b2 * 10 + b3;
}

// Holds the replaced text after ReplaceText returns, because the script reads the var string
// through the pointer ReplaceText leaves behind.
std::string g_replaced;
extern "C" void ReplaceText(char** text) {
    g_replaced = "<" + std::string(*text ? *text : "") + ">";
    *text = g_replaced.data();
}
// The increment is cast back to 16 bits, so 65535 becomes 0.
extern "C" void IncWord(quint16* w) { *w = quint16(*w + 1); }
// Returns -1 for a null pointer instead of calling strlen on it.
extern "C" qint32 TextLength(const char* p) { return p ? qint32(std::strlen(p)) : -1; }
extern "C" qint32 Identity(qint32 v) { return v; }
std::string g_greeting;
// The declaration's string result arrives as the trailing out pointer, which is set into
// g_greeting so the text outlives the call.
extern "C" void Greet(const char* name, char** out) {
    g_greeting = std::string("hello ") + name;
    *out = g_greeting.data();
}
extern "C" const char* Motto() { return "ad astra"; }
// Returns 7 rather than 1 for true, so the LongBool result must treat any nonzero value as true
// for `not IsPositive(-3)` to hold.
extern "C" qint32 IsPositive(qint32 v) { return v > 0 ? 7 : 0; }
extern "C" void Nothing() {}

// Turns a function of any signature into the untyped address RegisterNativeRoutine takes.
void* address(auto* f) { return reinterpret_cast<void*>(f); }

// Answers the engine's unit requests. SYSTEM registers the system libraries, any name other than
// NATIVE is erUnitNotFound, and NATIVE registers the test routines.
quint16 nativeUnits(void*, TScriptEngine* e, const QString& name) {
    if (name == QLatin1String("SYSTEM")) {
        RegisterEngineSystemLibraries(e, false);
        return 0;
    }
    if (name != QLatin1String("NATIVE")) return erUnitNotFound;
    // The three type names are declared as integer aliases first, because the MessageBox
    // declaration below uses them.
    for (const char* t : {"TModalResult", "TMessageStyle", "TMessageButton"})
        e->DeclareType(QLatin1String(t), QStringLiteral("integer"));
    e->RegisterNativeRoutine(QStringLiteral("function MessageBox(Text:string;Style:TMessageStyle;Default:TMessageButton ;"
                                            "Escape:TMessageButton ;Button1:TMessageButton ;Button2:TMessageButton ;"
                                            "Button3:TMessageButton ):TModalResult;"),
                             address(RecordingMessageBox));
    e->RegisterNativeRoutine(QStringLiteral("procedure ReplaceText(var S: string); cdecl"), address(ReplaceText));
    e->RegisterNativeRoutine(QStringLiteral("procedure IncWord(var W: Word)"), address(IncWord));
    e->RegisterNativeRoutine(QStringLiteral("function TextLength(P: PChar): Integer"), address(TextLength));
    // Declared with a PChar parameter but bound to an integer function, so an integer argument
    // passes its value unchanged.
    e->RegisterNativeRoutine(QStringLiteral("function Identity(P: PChar): Integer"), address(Identity));
    e->RegisterNativeRoutine(QStringLiteral("function Greet(Name: string): string"), address(Greet));
    e->RegisterNativeRoutine(QStringLiteral("function Motto: PChar"), address(Motto));
    e->RegisterNativeRoutine(QStringLiteral("function IsPositive(V: Integer): LongBool"), address(IsPositive));
    return 0;
}

class NativeRoutinesHost : public ::testing::Test {
protected:
    // The binder is installed before any source loads, so the NATIVE unit's registrations can be
    // bound.
    void SetUp() override {
        tamsel::host::InstallNativeRoutineBinder();
        engine.OnUnitRequest = nativeUnits;
    }
    // Compiles and runs; the error code.
    quint16 run(const QString& body, const QString& vars = QString()) {
        // Every script gets `uses NATIVE` plus the variables r and s after any extra declarations.
        // It runs only if it compiled, and either way the engine's last error code is returned.
        if (engine.LoadSource(QStringLiteral("uses NATIVE; var ") + vars + QStringLiteral(" r: integer; s: string;\nbegin ") +
                              body + QStringLiteral(" end.")) == 0)
            engine.ExecuteMain();
        return engine.LastErrorCode();
    }
    TScriptVariant* var(const char* name) { return engine.LookupVariable(QLatin1String(name)); }
    TScriptEngine engine;
};

TEST_F(NativeRoutinesHost, MessageBoxDeclarationPassesATextAndSixIntegers) {
    // Resets the recorder so the call count covers this test alone.
    g_box = BoxCall();
    ASSERT_EQ(run(QStringLiteral("r := MessageBox('Сохранить файл?', 3, 2, 1, 4, 5, 6);")), 0);
    EXPECT_EQ(g_box.calls, 1);
    EXPECT_EQ(QString::fromStdString(g_box.text), QStringLiteral("Сохранить файл?"));
    const qint32 expected[6] = {3, 2, 1, 4, 5, 6};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(g_box.ints[i], expected[i]) << i;
    EXPECT_EQ(GetVarInteger(var("r")), 321456);
    // An empty text arrives as nil.
    ASSERT_EQ(run(QStringLiteral("r := MessageBox('', 0, 0, 0, 0, 0, -1);")), 0);
    EXPECT_EQ(g_box.text, "");
    EXPECT_EQ(GetVarInteger(var("r")), -1);
    TProcedure* box = engine.FindScriptProcedure(QStringLiteral("MessageBox"));
    ASSERT_NE(box, nullptr);
    // A declaration with no convention gets extra 0, the same value as register.
    EXPECT_EQ(box->extra, 0); // REGISTER
    EXPECT_EQ(box->paramCount(), 7);
    EXPECT_EQ(box->dispatcher, &NativeRoutineCaller);
}

TEST_F(NativeRoutinesHost, VarArgumentsAndResultsComeBack) {
    // w is declared as a word, so IncWord works on a 16-bit slot.
    ASSERT_EQ(run(QStringLiteral("s := 'abc'; ReplaceText(s); w := 65535; IncWord(w); r := w;"), QStringLiteral("w: word;")), 0);
    EXPECT_EQ(GetVarString(var("s")), QStringLiteral("<abc>"));
    EXPECT_EQ(GetVarInteger(var("r")), 0); // a WORD slot wraps like a WORD
    ASSERT_EQ(run(QStringLiteral("s := Greet('Welt') + ', ' + Motto; if IsPositive(3) and not IsPositive(-3) then r := 1;")), 0);
    EXPECT_EQ(GetVarString(var("s")), QStringLiteral("hello Welt, ad astra"));
    EXPECT_EQ(GetVarInteger(var("r")), 1);
    // A PCHAR parameter keeps the argument's kind: a text passes its
    // characters, an integer its value.
    ASSERT_EQ(run(QStringLiteral("r := TextLength('four') * 1000 + Identity(42);")), 0);
    EXPECT_EQ(GetVarInteger(var("r")), 4042);
    // A real cannot cross: the call fails before the routine runs.
    EXPECT_EQ(run(QStringLiteral("r := Identity(1.5);")), erCustom);
    EXPECT_EQ(engine.LastErrorParam(), QStringLiteral("Could not call function"));
}

TEST_F(NativeRoutinesHost, DeclarationsGiveConventionsAndRefuseWhatCannotCross) {
    ASSERT_EQ(run(QString()), 0);
    // Expected extra values: stdcall 3, cdecl 2, Pascal 1, and 0 for register, safecall or none,
    // whatever the case or trailing semicolon.
    const struct { const char* decl; const char* name; int convention; } conventions[] = {
        {"procedure A1; stdcall", "A1", 3},   {"procedure A2;", "A2", 0},        {"procedure A3", "A3", 0},
        {"procedure A4; register;", "A4", 0}, {"procedure A5; safecall;", "A5", 0}, {"procedure A6; cdecl", "A6", 2},
        {"procedure A7; Pascal", "A7", 1},    {"function A8(var x, y: Longint; c: Char): Boolean; STDCALL", "A8", 3},
    };
    for (const auto& c : conventions) {
        ASSERT_TRUE(engine.RegisterNativeRoutine(QLatin1String(c.decl), address(Nothing))) << c.decl;
        TProcedure* p = engine.FindScriptProcedure(QLatin1String(c.name));
        ASSERT_NE(p, nullptr) << c.decl;
        EXPECT_EQ(p->extra, c.convention) << c.decl;
    }
    // The var parameter x of A8 appears in paramText uppercased with a leading "!".
    EXPECT_EQ(ParamName(engine.FindScriptProcedure(QStringLiteral("A8"))->paramText, 1), QStringLiteral("!X"));
    // Refused: a real parameter, a const string, a missing colon, a real result, an unclosed list
    // and an unknown type. None of them may leave a procedure behind.
    for (const char* refused : {"procedure B1(d: Double)", "procedure B2(const s: string)", "procedure B3(a b: integer)",
                                "function B4: Extended", "procedure B5(x: integer", "procedure B6(r: TUnknown)"}) {
        EXPECT_FALSE(engine.RegisterNativeRoutine(QLatin1String(refused), address(Nothing))) << refused;
        // Takes the name from the second space-separated word, cut at '(' and ':', so "function
        // B4: Extended" gives "B4".
        const QString name = QString::fromLatin1(refused).section(QLatin1Char(' '), 1, 1).section(QLatin1Char('('), 0, 0)
                                 .section(QLatin1Char(':'), 0, 0);
        EXPECT_EQ(engine.FindScriptProcedure(name), nullptr) << refused;
    }
    // A null address is refused even for a declaration that would otherwise register.
    EXPECT_FALSE(engine.RegisterNativeRoutine(QStringLiteral("procedure C1"), nullptr));
}

} // namespace
