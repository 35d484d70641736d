/*
 * Tests how a host program and the engine work together: native functions registered when a unit
 * is requested, script procedures called from C++ with argument lists, cleanup callbacks run by
 * ResetRuntime, and units compiled in a separate engine and attached to the main one. The lambdas
 * given to OnUnitRequest capture nothing, so the data they need lives in statics and in g_events.
 * Results and errors are read back through LookupVariable, LastErrorCode and LastErrorPosition.
 */
#include "script_harness.h"

#include "script/engine/native_binding.h"

#include <gtest/gtest.h>

using namespace tamsel::engine;
using tamsel::engine::test::ScriptHarness;
using tamsel::engine::test::ScriptRun;

namespace {

// Records, in call order, the resource passed to each cleanup call, so a test can see which
// cleanups ran and in what order.
QStringList g_events;

// first and second are both registered as Twice; the value a script gets back shows which
// registration the engine kept.
quint16 first(TScriptEngine*, void*, TProcedure*, TVarList*, TScriptVariant* r) { SetVarInteger(r, 1); return 0; }
quint16 second(TScriptEngine*, void*, TProcedure*, TVarList*, TScriptVariant* r) { SetVarInteger(r, 2); return 0; }
// Fills in the result and then asks to stop, so the test can check that the value is still stored
// and that the run counts as a success.
quint16 stopping(TScriptEngine*, void*, TProcedure*, TVarList*, TScriptVariant* r) {
    SetVarString(r, QStringLiteral("kept"));
    return erStop;
}
// resource is one of the test's static C strings, and its text is appended to g_events.
void cleanup(void*, void* resource) { g_events << QString::fromLatin1(static_cast<const char*>(resource)); }

// Registers the HOST routines when that unit is asked for; any other name is refused with
// erUnitNotFound.
quint16 hostUnits(TScriptEngine* engine, const QString& name) {
    if (name == QLatin1String("HOST")) {
        // Both registrations use the same declaration; the test expects the first one to keep the
        // name.
        engine->RegisterNativeFunction(first, QStringLiteral("function Twice: integer"), nullptr);
        engine->RegisterNativeFunction(second, QStringLiteral("function Twice: integer"), nullptr);
        engine->RegisterNativeFunction(stopping, QStringLiteral("function Stopper: string"), nullptr);
        return 0;
    }
    return erUnitNotFound;
}

TEST(EngineHost, FirstRegistrationWinsAndStopCountsAsSuccess) {
    ScriptHarness h;
    // Replaces the harness's unit handler, so the SYSTEM libraries must be registered here. Any
    // other name gets 0 without anything being registered.
    h.engine.OnUnitRequest = [](void*, TScriptEngine* e, const QString& name) -> quint16 {
        if (name == QLatin1String("HOST")) return hostUnits(e, name);
        if (name == QLatin1String("SYSTEM")) {
            e->RegisterStdLibrary(false);
            e->RegisterErrorLibrary();
        }
        return 0;
    };
    ASSERT_EQ(h.compile(QStringLiteral("uses HOST; var x: integer; s: string; begin x := Twice; s := Stopper; end.")), 0);
    // Stopper returns erStop, yet ExecuteMain still reports success.
    ASSERT_TRUE(h.engine.ExecuteMain());
    // 1 comes from first, so the later registration under the same name did not replace it.
    EXPECT_EQ(GetVarInteger(h.engine.LookupVariable(QStringLiteral("x"))), 1);
    EXPECT_EQ(GetVarString(h.engine.LookupVariable(QStringLiteral("s"))), QStringLiteral("kept"));
}

TEST(EngineHost, CallScriptProcedureConvertsAndChecksParameters) {
    ScriptHarness h;
    ASSERT_EQ(h.compile(QStringLiteral(
                  "uses LOG;\n"
                  "type TAcc = class Total: integer; function Add(n: integer): integer; end;\n"
                  "function TAcc.Add(n: integer): integer; begin Total := Total + n; Result := Total; end;\n"
                  "function Join(a: string; n: integer): string; begin Result := a + IntToStr(n); end;\n"
                  "procedure Inc2(var v: integer); begin v := v + 2; end;\n"
                  "begin end.")), 0);
    TScriptEngine& e = h.engine;
    // A lowercase name finds Join, so procedure lookup ignores case.
    TProcedure* join = e.FindScriptProcedure(QStringLiteral("join"));
    ASSERT_NE(join, nullptr);
    TVarList args;
    // Arguments are matched by position: the names X and Y do not match the parameters a and n.
    AddVariable(args, CreateVariant(e.BaseType(btString)), QStringLiteral("X"));
    SetVarString(args[0].value, QStringLiteral("n="));
    // The second argument is a byte while Join's n is an integer, so the call has to convert it.
    TScriptVariant* n = CreateVariant(e.BaseType(btByte));
    SetVarInteger(n, 7);
    AddVariable(args, n, QStringLiteral("Y"));
    TScriptVariant* r = e.CallScriptProcedure(join, &args);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GetVarString(r), QStringLiteral("n=7"));
    // The call rewrites the list entries: the second one takes the parameter's name and is
    // converted in place to btLongInt.
    EXPECT_EQ(args[1].name, QStringLiteral("N"));
    EXPECT_EQ(args[1].value->kind(), btLongInt);
    // The returned variant belongs to the caller, who destroys it.
    DestroyVariant(r);

    // One argument too many: 22 at -1; an argument that does not convert: 22 at its index.
    AddVariable(args, CreateVariant(e.BaseType(btLongInt)), QStringLiteral("Z"));
    EXPECT_EQ(e.CallScriptProcedure(join, &args), nullptr);
    EXPECT_EQ(e.LastErrorCode(), erParameter);
    EXPECT_EQ(e.LastErrorPosition(), -1);
    // Takes the extra argument off again and frees its value before the next call.
    DestroyVariant(args.back().value);
    args.pop_back();
    // A string cannot stand in for n, so the error position is that argument's index, 1.
    ChangeVariantType(args[1].value, e.BaseType(btString));
    EXPECT_EQ(e.CallScriptProcedure(join, &args), nullptr);
    EXPECT_EQ(e.LastErrorCode(), erParameter);
    EXPECT_EQ(e.LastErrorPosition(), 1);
    ClearVariableList(args);

    // A var parameter arrives as a reference.
    TScriptVariant* target = CreateVariant(e.BaseType(btLongInt));
    SetVarInteger(target, 40);
    TVarList vargs;
    // MakeReference lets Inc2 change target itself, so 40 + 2 = 42 below.
    AddVariable(vargs, e.MakeReference(target), QStringLiteral("V"));
    DestroyVariant(e.CallScriptProcedure(e.FindScriptProcedure(QStringLiteral("Inc2")), &vargs));
    EXPECT_EQ(e.LastErrorCode(), 0);
    EXPECT_EQ(GetVarInteger(target), 42);
    ClearVariableList(vargs);
    DestroyVariant(target);

    // Methods need SELF first.
    TProcedure* add = e.FindScriptProcedure(QStringLiteral("TAcc.Add"));
    ASSERT_NE(add, nullptr);
    TVarList margs;
    AddVariable(margs, CreateVariant(e.BaseType(btLongInt)), QStringLiteral("N"));
    // Only N is given, with no instance before it, so the call fails at position -1 as the surplus
    // argument did.
    EXPECT_EQ(e.CallScriptProcedure(add, &margs), nullptr);
    EXPECT_EQ(e.LastErrorCode(), erParameter);
    EXPECT_EQ(e.LastErrorPosition(), -1);
    ClearVariableList(margs);
    // A null procedure fails with erUnknownIdentifier instead of being called.
    EXPECT_EQ(e.CallScriptProcedure(nullptr, nullptr), nullptr);
    EXPECT_EQ(e.LastErrorCode(), erUnknownIdentifier);
}

TEST(EngineHost, ResetRuntimeRunsCleanupsAndKeepsConstants) {
    ScriptHarness h;
    ASSERT_EQ(h.compile(QStringLiteral("const Limit = 5; var n: integer; s: string;\n"
                                       "begin n := 3; s := 'text'; end.")), 0);
    ASSERT_TRUE(h.engine.ExecuteMain());
    // Static arrays keep their addresses for the whole test, and each one serves as a cleanup's
    // resource key.
    static const char a[] = "a", b[] = "b", c[] = "c";
    g_events.clear();
    h.engine.RegisterCleanup(cleanup, const_cast<char*>(a));
    h.engine.RegisterCleanup(cleanup, const_cast<char*>(b));
    h.engine.RegisterCleanup(cleanup, const_cast<char*>(c));
    // UnregisterCleanup takes only the resource, which removes b's entry.
    h.engine.UnregisterCleanup(const_cast<char*>(b));
    EXPECT_TRUE(h.engine.IsCleanupRegistered(cleanup, const_cast<char*>(a)));
    EXPECT_FALSE(h.engine.IsCleanupRegistered(cleanup, const_cast<char*>(b)));
    // Cleanups run in reverse order of registration: c first, then a, since b was removed.
    h.engine.ResetRuntime();
    EXPECT_EQ(g_events, (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    // After the reset n still holds 3 while s is empty again; the constant Limit and the built-in
    // TRUE keep their values, and TRUE stays read-only.
    EXPECT_EQ(GetVarInteger(h.engine.LookupVariable(QStringLiteral("n"))), 3);
    EXPECT_EQ(GetVarString(h.engine.LookupVariable(QStringLiteral("s"))), QString());
    EXPECT_EQ(GetVarInteger(h.engine.LookupVariable(QStringLiteral("Limit"))), 5);
    TScriptVariant* t = h.engine.LookupVariable(QStringLiteral("TRUE"));
    EXPECT_TRUE(GetVarBoolean(t));
    EXPECT_TRUE(t->readOnly());
}

TEST(EngineHost, AttachedUnitsRunInTheirOwnEngine) {
    const QString unitText = QStringLiteral(
        "unit Tools;\n"
        "var Counter: integer; Last: string;\n"
        "function Next: integer; begin Counter := Counter + 1; Result := Counter * 10; Last := Last + 'x'; end;\n"
        "procedure Fail; var x: integer; begin x := 0; x := 1 div x; end;\n"
        "end");
    // The unit is compiled in an engine of its own before the main script asks for it.
    auto* unit = new TScriptEngine();
    ASSERT_EQ(unit->LoadSource(unitText), 0);
    ScriptHarness h;
    // Static so that the captureless lambda below can reach it.
    static TScriptEngine* pending = nullptr;
    pending = unit;
    h.engine.OnUnitRequest = [](void* host, TScriptEngine* e, const QString& name) -> quint16 {
        if (name == QLatin1String("TOOLS")) return e->AttachUnit(pending) ? 0 : quint16(erUnitNotFound);
        if (name == QLatin1String("LOG")) {
            e->RegisterNativeFunction(
                [](TScriptEngine* en, void*, TProcedure*, TVarList* params, TScriptVariant*) -> quint16 {
                    // The harness is reached through the engine's HostContext, not through the
                    // data pointer given at registration.
                    static_cast<ScriptHarness*>(en->HostContext)->output += GetVarString(GetVarListValue(params, 0)) + '\n';
                    return 0;
                },
                QStringLiteral("procedure WriteLog(logtext: string)"), host);
            return 0;
        }
        e->RegisterStdLibrary(false);
        e->RegisterErrorLibrary();
        return 0;
    };
    // The unit's routines and variables are reachable from the main text;
    // an error inside the unit names the unit and a position in its text.
    ScriptRun r = h.run(QStringLiteral("uses TOOLS, LOG; var a, b: integer;\n"
                                       "begin a := Next; b := Next; WriteLog(IntToStr(Counter));\n"
                                       "Counter := 41; WriteLog(IntToStr(Next));\n"
                                       "if (a = 10) and (b = 20) then Fail; end."));
    EXPECT_EQ(r.output, QStringLiteral("2\n420\n"));
    EXPECT_EQ(r.code, erDivideByZero);
    EXPECT_EQ(r.module, QStringLiteral("TOOLS"));
    // "1 div x" is seven characters long, so the reported position must fall within that
    // expression.
    const qint32 divAt = ScriptHarness::posOf(unitText, QStringLiteral("1 div x"));
    EXPECT_GE(r.position, divAt);
    EXPECT_LE(r.position, divAt + 7);
    // The reset after the run resets the unit's variables too, and the main
    // text still reaches them when it runs again.
    EXPECT_EQ(GetVarString(FollowVarRef(h.engine.LookupVariable(QStringLiteral("Last")))), QString());
    h.output.clear();
    EXPECT_TRUE(h.engine.ExecuteMain());
    // Counter kept 42 through the reset, so two Next calls bring it to 44, and 41 + 1 gives 420
    // again. a and b are now 430 and 440, so Fail is not called. Last gained one x for each of the
    // three Next calls since the reset.
    EXPECT_EQ(h.output, QStringLiteral("44\n420\n"));
    EXPECT_EQ(GetVarString(unit->LookupVariable(QStringLiteral("Last"))), QStringLiteral("xxx"));
    // The same module name cannot be attached twice.
    auto* again = new TScriptEngine();
    ASSERT_EQ(again->LoadSource(QStringLiteral("unit Tools; end")), 0);
    // A second TOOLS is refused, and the test then deletes that engine itself.
    EXPECT_FALSE(h.engine.AttachUnit(again));
    delete again;
}

TEST(EngineHost, NoRoutineIsRegisteredByDeclarationWithoutABinder) {
    ScriptHarness h;
    ASSERT_EQ(h.compile(QStringLiteral("begin end.")), 0);
    // With no binder installed, registering by declaration must fail and leave no procedure
    // behind.
    ASSERT_EQ(NativeRoutineBinder(), nullptr);
    static int target = 0;
    EXPECT_FALSE(h.engine.RegisterNativeRoutine(QStringLiteral("procedure Go;"), &target));
    EXPECT_EQ(h.engine.FindScriptProcedure(QStringLiteral("Go")), nullptr);
}

} // namespace
