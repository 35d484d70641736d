// ApplyOperator under its type rules: result types and values of every
// operator group, the errors of mismatched and empty operands, Variants,
// class tests and casts, and assignments with conversion.
#include "script/engine/engine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tamsel::engine;

namespace {

// Operator codes passed as the int third argument of ApplyOperator. Each value comes from its
// place in the list: Assign is 0, Sub 1, and so on up to As at 19.
enum { Assign = 0, Sub, Add, Mul, Divide, Div, Mod, And, Or, Xor, Shl, Shr, Gt, Lt, Eq, Ne, Ge, Le, Is, As };

// One engine per test, loaded with a script whose declared types and routines the helpers look up
// by name. Every variant a helper creates is handed to owned, so the raw pointers stored in the
// case arrays stay valid until the fixture is destroyed.
class EngineOperators : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT stops the test on a failed load, before any helper calls FindType on a name the
        // script would have declared.
        ASSERT_EQ(engine.LoadSource(QStringLiteral(
                      "type TA = class end; TB = class(TA) end; TC = class end;\n"
                      "  E1 = (e1a, e1b); E2 = (e2a, e2b);\n"
                      "  R = record a: integer; s: string end;\n"
                      "  TP = procedure(x: integer); TQ = procedure(x: integer);\n"
                      "procedure Show(x: integer); begin end;\n"
                      "procedure Other(s: string); begin end;\n"
                      "begin end.")),
                  0);
    }
    // Takes ownership of v with DestroyVariant as its deleter and returns the same pointer, so the
    // creating helpers can return it at once.
    TScriptVariant* keep(TScriptVariant* v) {
        owned.emplace_back(v, &DestroyVariant);
        return v;
    }
    TScriptVariant* make(quint16 kind) { return keep(CreateVariant(engine.BaseType(kind))); }
    TScriptVariant* of(const char* type) { return keep(CreateVariant(engine.FindType(QLatin1String(type)))); }
    // Integer kinds go through SetVarInteger, other kinds through SetVarReal. A fraction is
    // truncated by the qint64 conversion (2.5 becomes 2), and narrowing to qint32 keeps the low 32
    // bits, so 4294967295 is stored as -1.
    TScriptVariant* num(quint16 kind, long double value) {
        TScriptVariant* v = make(kind);
        if (IsIntegerKind(kind)) SetVarInteger(v, qint32(qint64(value)));
        else SetVarReal(v, value);
        return v;
    }
    TScriptVariant* text(const char* s) {
        TScriptVariant* v = make(btString);
        v->str = QString::fromUtf8(s);
        return v;
    }
    TScriptVariant* chr(char c) {
        TScriptVariant* v = make(btChar);
        // Through quint8, a char code above 127 is stored as 128..255 rather than as a negative
        // number.
        v->u = quint8(c);
        return v;
    }
    TScriptVariant* boolean(bool b) {
        TScriptVariant* v = make(btBoolean);
        v->b = b;
        return v;
    }
    // The NIL operand: a value of an unnamed type of kind btNil, created with AddType on each
    // call.
    TScriptVariant* nil() { return keep(CreateVariant(engine.AddType(QString(), btNil, nullptr))); }
    TScriptVariant* boxed(TScriptVariant* inner) {
        TScriptVariant* v = make(btVariant);
        // The box is filled by the engine's own Assign, so the box holds a copy of inner's
        // contents. With nullptr the box stays empty, and the Errors cases show arithmetic and
        // ordering then fail with erVariantNil.
        if (inner) engine.ApplyOperator(v, inner, Assign);
        return v;
    }
    // A class value of the named class, bound to a new instance of instClass (nil: no instance).
    TScriptVariant* object(const char* cls, const char* instClass) {
        TScriptVariant* v = of(cls);
        // The instance's class may differ from the declared one, for example a TA variable holding
        // a TB instance, which is what Is and As look at. With no instClass, inst is left unset.
        if (instClass) SetInstance(v, engine.NewInstance(engine.FindType(QLatin1String(instClass))));
        return v;
    }
    TScriptVariant* classRef(const char* cls) {
        // With cls null, the type is built on TOBJECT but cref stays null: a class reference
        // naming no class, which Is answers false and As refuses with erTypeMismatch.
        TTypeRec* c = cls ? engine.FindType(QLatin1String(cls)) : engine.FindType(QStringLiteral("TOBJECT"));
        TScriptVariant* v = keep(CreateVariant(engine.AddType(QString(), btClassRef, c)));
        v->cref = cls ? c : nullptr;
        return v;
    }
    TScriptVariant* procValue(const char* name) {
        TScriptVariant* v = keep(CreateVariant(engine.AddType(QString(), btProcType, nullptr)));
        // An unnamed procedure-type value whose pv points at the script routine found by name,
        // with its second member null.
        v->pv = {engine.FindScriptProcedure(QLatin1String(name)), nullptr};
        return v;
    }
    // owned is declared after engine, so it is destroyed first and every DestroyVariant call runs
    // while the engine still exists.
    TScriptEngine engine;
    std::vector<std::unique_ptr<TScriptVariant, void (*)(TScriptVariant*)>> owned;
};

// Arithmetic, bit and shift operators on numbers: the kind and value of the result.
TEST_F(EngineOperators, NumberResults) {
    // lk and l are the left operand's kind and value, op the operator, rk and r the right's, and
    // kind and value the expected result, which ApplyOperator writes back into the left operand.
    struct Case { quint16 lk; long double l; int op; quint16 rk; long double r; quint16 kind; long double value; };
    // Two integers keep the left's kind and wrap: Byte 250 + 10 gives 260 - 256 = 4. Divide on
    // integers gives Extended. An integer left with a real right gives Extended, while a real left
    // keeps its own kind. Div truncates toward zero (-7 div 2 = -3), and Mod takes the dividend's
    // sign. On a LongInt, Shl by 33 acts as by 1 and by 32 as by 0.
    const Case cases[] = {
        {btByte, 250, Add, btLongInt, 10, btByte, 4},
        {btByte, 0, Sub, btByte, 1, btByte, 255},
        {btShortInt, 127, Add, btLongInt, 1, btShortInt, -128},
        {btShortInt, -1, Mul, btLongInt, 128, btShortInt, -128},
        {btWord, 0, Sub, btLongInt, 1, btWord, 65535},
        {btSmallInt, 32767, Add, btByte, 1, btSmallInt, -32768},
        {btCardinal, 0, Sub, btLongInt, 1, btCardinal, 4294967295.0L},
        {btCardinal, 65536, Mul, btCardinal, 65536, btCardinal, 0},
        {btLongInt, 2147483647, Add, btLongInt, 1, btLongInt, -2147483648.0L},
        {btLongInt, 7, Divide, btLongInt, 2, btExtended, 3.5},
        {btByte, 1, Divide, btByte, 4, btExtended, 0.25},
        {btLongInt, 1, Add, btReal, 2.5, btExtended, 3.5},
        {btByte, 3, Mul, btDouble, 0.5, btExtended, 1.5},
        {btReal, 2.5, Add, btLongInt, 1, btReal, 3.5},
        {btReal, 7, Divide, btLongInt, 2, btReal, 3.5},
        {btSingle, 1.5, Mul, btExtended, 2, btSingle, 3},
        {btComp, 1, Add, btReal, 1.5, btComp, 2},    // 2.5 rounds to even
        {btComp, 1, Add, btReal, 2.5, btComp, 4},    // 3.5 rounds to even
        {btComp, 7, Divide, btLongInt, 2, btComp, 4},
        {btLongInt, 7, Div, btLongInt, 2, btLongInt, 3},
        {btLongInt, -7, Div, btLongInt, 2, btLongInt, -3},
        {btLongInt, -7, Mod, btLongInt, 2, btLongInt, -1},
        {btLongInt, 7, Mod, btLongInt, -2, btLongInt, 1},
        {btLongInt, -2147483648.0L, Div, btLongInt, -1, btLongInt, -2147483648.0L},
        {btLongInt, -2147483648.0L, Mod, btLongInt, -1, btLongInt, 0},
        {btShortInt, -128, Div, btLongInt, -1, btShortInt, -128},
        {btCardinal, 4294967295.0L, Div, btLongInt, 2, btCardinal, 2147483647},
        {btByte, 200, Div, btLongInt, -1, btByte, 0},   // -1 is 255 in a byte
        {btByte, 200, Mod, btLongInt, 256 + 7, btByte, 4}, // 263 is 7 in a byte
        {btLongInt, 6, And, btLongInt, 3, btLongInt, 2},
        {btLongInt, 6, Or, btLongInt, 3, btLongInt, 7},
        {btLongInt, 6, Xor, btLongInt, 3, btLongInt, 5},
        {btByte, 255, Xor, btLongInt, 256 + 15, btByte, 240},
        {btShortInt, -128, Shr, btLongInt, 1, btShortInt, -64},
        {btSmallInt, -2, Shr, btLongInt, 1, btSmallInt, -1},
        {btLongInt, -2, Shr, btLongInt, 1, btLongInt, 2147483647},
        {btCardinal, 4294967295.0L, Shr, btLongInt, 31, btCardinal, 1},
        {btLongInt, 1, Shl, btLongInt, 33, btLongInt, 2},
        {btLongInt, 1, Shl, btLongInt, 31, btLongInt, -2147483648.0L},
        {btLongInt, 5, Shl, btLongInt, 32, btLongInt, 5},
        {btByte, 1, Shl, btLongInt, 8, btByte, 0},
        {btWord, 1, Shl, btLongInt, 15, btWord, 32768},
        {btShortInt, -1, Shl, btLongInt, 7, btShortInt, -128},
    };
    for (const Case& c : cases) {
        // Cleared before each case because the engine keeps its first error, as the end of the
        // Errors test shows.
        engine.ClearError();
        TScriptVariant* l = num(c.lk, c.l);
        ASSERT_TRUE(engine.ApplyOperator(l, num(c.rk, c.r), c.op))
            << double(c.l) << " op " << c.op << " " << double(c.r) << ": " << engine.LastErrorCode();
        EXPECT_EQ(l->kind(), c.kind) << double(c.l) << " op " << c.op << " " << double(c.r);
        // Compared exactly as long double. Every expected value here is exactly representable,
        // including 4294967295 and the halves.
        EXPECT_EQ(GetVarReal(l), c.value) << double(c.l) << " op " << c.op << " " << double(c.r);
    }
}

// Comparisons and the Boolean and text operators.
TEST_F(EngineOperators, ComparisonsBooleansAndTexts) {
    // Each left operand is replaced by the Boolean result, so every case needs its own freshly
    // made left variant, which the helpers give it.
    struct Case { TScriptVariant* l; int op; TScriptVariant* r; bool expected; };
    const Case cases[] = {
        {num(btByte, 1), Eq, num(btLongInt, 257), false},
        {num(btByte, 1), Eq, num(btLongInt, 1), true},
        {num(btByte, 255), Eq, num(btShortInt, -1), false},
        {num(btCardinal, 4294967295.0L), Gt, num(btLongInt, -1), true},
        {num(btShortInt, -1), Lt, num(btWord, 65535), true},
        {num(btLongInt, 3), Lt, num(btReal, 3.5), true},
        {num(btLongInt, 3), Ge, num(btSingle, 3), true},
        {num(btReal, 2.5), Gt, num(btLongInt, 2), true},
        {num(btExtended, 1), Ne, num(btComp, 1), false},
        {text("abc"), Lt, text("abd"), true},
        {text("ab"), Lt, text("abc"), true},
        {text("B"), Lt, text("a"), true}, // no case folding
        {text("a"), Eq, text("A"), false},
        {text("a"), Eq, chr('a'), true},
        {text(""), Le, text(""), true},
        {chr('a'), Lt, chr('b'), true},
        {chr('b'), Eq, text("b"), true},
        {boolean(false), Lt, boolean(true), true},
        {boolean(true), Eq, boolean(true), true},
        {boolean(true), And, boolean(false), false},
        {boolean(true), Or, boolean(false), true},
        {boolean(true), Xor, boolean(true), false},
        {of("E1"), Eq, of("E1"), true},
        {nil(), Eq, nil(), true},
    };
    for (const Case& c : cases) {
        engine.ClearError();
        ASSERT_TRUE(engine.ApplyOperator(c.l, c.r, c.op)) << c.op << ": " << engine.LastErrorCode();
        EXPECT_EQ(c.l->kind(), btBoolean) << c.op;
        // GetVarString of the right operand labels a failure with readable text for the text and
        // char cases.
        EXPECT_EQ(GetVarBoolean(c.l), c.expected) << c.op << " " << GetVarString(c.r).toStdString();
    }

    struct TextCase { TScriptVariant* l; TScriptVariant* r; const char* expected; };
    const TextCase texts[] = {
        {chr('a'), chr('b'), "ab"},
        {chr('a'), text("bc"), "abc"},
        {text("ab"), chr('c'), "abc"},
        {text("Привет"), text(", мир"), "Привет, мир"},
    };
    for (const TextCase& c : texts) {
        // Add on any mix of chars and strings yields a String: char 'a' plus char 'b' becomes
        // "ab", not a number. The UTF-8 pair checks that non-Latin text joins intact.
        ASSERT_TRUE(engine.ApplyOperator(c.l, c.r, Add));
        EXPECT_EQ(c.l->kind(), btString);
        EXPECT_EQ(c.l->str, QString::fromUtf8(c.expected));
    }
}

// Operand pairs the rules refuse, and the errors they give.
TEST_F(EngineOperators, Errors) {
    // Each case holds the left and right operands, the operator, and the error code LastErrorCode
    // must report after ApplyOperator returns false.
    struct Case { TScriptVariant* l; int op; TScriptVariant* r; quint16 code; };
    const Case cases[] = {
        {text("a"), Sub, text("b"), erTypeMismatch},
        {text("a"), Mul, chr('b'), erTypeMismatch},
        {chr('a'), Sub, chr('b'), erTypeMismatch},
        {num(btLongInt, 1), Add, text("1"), erTypeMismatch},
        {text("1"), Add, num(btLongInt, 1), erTypeMismatch},
        {boolean(true), Add, boolean(true), erTypeMismatch},
        {num(btLongInt, 1), Add, boolean(true), erTypeMismatch},
        {num(btLongInt, 1), And, boolean(true), erTypeMismatch},
        {num(btReal, 7), Div, num(btLongInt, 2), erTypeMismatch},
        {num(btLongInt, 7), Div, num(btReal, 2), erTypeMismatch},
        {num(btLongInt, 7), Mod, num(btReal, 2), erTypeMismatch},
        {num(btReal, 1), Shl, num(btLongInt, 1), erTypeMismatch},
        {num(btLongInt, 1), Shr, num(btReal, 1), erTypeMismatch},
        {num(btReal, 1), And, num(btLongInt, 1), erTypeMismatch},
        {text("a"), Gt, num(btLongInt, 1), erTypeMismatch},
        {chr('a'), Eq, text("ab"), erTypeMismatch},
        {of("E1"), Eq, of("E2"), erTypeMismatch},
        {of("E1"), Add, of("E1"), erTypeMismatch},
        {of("R"), Eq, of("R"), erTypeMismatch},
        {object("TA", "TA"), Lt, object("TA", "TA"), erTypeMismatch},
        {num(btLongInt, 1), Is, classRef("TA"), erTypeMismatch},
        {object("TA", "TA"), Is, object("TA", "TA"), erTypeMismatch},
        {object("TA", "TA"), As, classRef(nullptr), erTypeMismatch},
        {object("TA", nullptr), As, classRef("TA"), erClassNotCreated},
        {object("TA", "TA"), As, classRef("TB"), erTypeMismatch},
        {num(btLongInt, 1), Div, num(btLongInt, 0), erDivideByZero},
        {num(btLongInt, 1), Mod, num(btLongInt, 0), erDivideByZero},
        {num(btByte, 10), Div, num(btLongInt, 256), erDivideByZero},
        {num(btWord, 10), Mod, num(btLongInt, 65536), erDivideByZero},
        {num(btLongInt, 1), Divide, num(btLongInt, 0), erDivideByZero},
        {num(btReal, 1), Divide, num(btReal, 0), erDivideByZero},
        {num(btLongInt, 1), Divide, num(btReal, 0.0), erDivideByZero},
        {text("a"), Divide, text("b"), erDivideByZero}, // a text's real value is 0
        {boxed(nullptr), Add, num(btLongInt, 1), erVariantNil},
        {num(btLongInt, 1), Add, boxed(nullptr), erVariantNil},
        {boxed(nullptr), Divide, num(btLongInt, 0), erVariantNil},
        {boxed(nullptr), Gt, num(btLongInt, 1), erVariantNil},
        {boxed(nullptr), Eq, num(btLongInt, 1), erVariantNil},
        {boxed(num(btLongInt, 1)), Lt, boxed(nullptr), erVariantNil},
        {boxed(num(btLongInt, 1)), Gt, num(btLongInt, 0), erTypeMismatch},
        {boxed(nullptr), Is, classRef("TA"), erVariantNil},
    };
    // Looped by index, because the cases carry no description and the index is the only label a
    // failure can show.
    for (size_t i = 0; i < std::size(cases); ++i) {
        engine.ClearError();
        EXPECT_FALSE(engine.ApplyOperator(cases[i].l, cases[i].r, cases[i].op)) << "case " << i;
        EXPECT_EQ(engine.LastErrorCode(), cases[i].code) << "case " << i;
    }
    // The first error wins: a later failing operation keeps it.
    engine.ClearError();
    EXPECT_FALSE(engine.ApplyOperator(num(btLongInt, 1), num(btLongInt, 0), Div));
    EXPECT_FALSE(engine.ApplyOperator(text("a"), text("b"), Sub));
    EXPECT_EQ(engine.LastErrorCode(), erDivideByZero);
}

// A Variant operand takes part through the value it holds.
TEST_F(EngineOperators, Variants) {
    TScriptVariant* v = boxed(num(btLongInt, 5));
    // Box of LongInt 5 plus LongInt 1: the left stops being a Variant and becomes LongInt 6.
    ASSERT_TRUE(engine.ApplyOperator(v, num(btLongInt, 1), Add));
    EXPECT_EQ(v->kind(), btLongInt);
    EXPECT_EQ(GetVarInteger(v), 6);

    struct Case { TScriptVariant* l; int op; TScriptVariant* r; bool expected; };
    // An empty box equals another empty box and NIL, while in the Errors test it fails against a
    // number. Boxes of LongInt 1 and Byte 1 are equal, because they are compared by value.
    const Case cases[] = {
        {boxed(nullptr), Eq, boxed(nullptr), true},
        {boxed(nullptr), Eq, nil(), true},
        {boxed(num(btLongInt, 1)), Eq, nil(), false},
        {boxed(num(btLongInt, 1)), Ne, boxed(nullptr), true},
        {boxed(num(btLongInt, 1)), Eq, boxed(num(btByte, 1)), true},
        {boxed(text("a")), Eq, text("a"), true},
        {boxed(text("a")), Ne, text("b"), true},
        {num(btLongInt, 2), Gt, boxed(num(btLongInt, 1)), true},
    };
    for (const Case& c : cases) {
        engine.ClearError();
        ASSERT_TRUE(engine.ApplyOperator(c.l, c.r, c.op)) << engine.LastErrorCode();
        EXPECT_EQ(GetVarBoolean(c.l), c.expected);
    }

    // Assigning NIL empties a box; a box assigned from a box holds a copy.
    TScriptVariant* a = boxed(text("x"));
    TScriptVariant* b = boxed(nullptr);
    ASSERT_TRUE(engine.ApplyOperator(b, a, Assign));
    // b->ref differs from a->ref, so the two boxes do not share contents.
    ASSERT_NE(b->ref, nullptr);
    EXPECT_NE(b->ref, a->ref);
    EXPECT_EQ(GetVarString(b->ref), QStringLiteral("x"));
    ASSERT_TRUE(engine.ApplyOperator(b, nil(), Assign));
    EXPECT_EQ(b->ref, nullptr);
}

TEST_F(EngineOperators, ClassTestsAndCasts) {
    struct Case { TScriptVariant* l; TScriptVariant* r; bool expected; };
    // Each case pairs a class value with a class reference and the expected answer of Is. An empty
    // variable (no instance) is never an instance of any class. A box is looked through to the
    // class value it holds.
    const Case isCases[] = {
        {object("TA", "TB"), classRef("TA"), true},
        {object("TA", "TB"), classRef("TB"), true},
        {object("TA", "TA"), classRef("TB"), false}, // an ancestor's instance is no descendant
        {object("TA", "TA"), classRef("TC"), false},
        {object("TA", nullptr), classRef("TA"), false},
        {object("TA", "TA"), classRef(nullptr), false},
        {boxed(object("TA", "TB")), classRef("TB"), true},
    };
    for (const Case& c : isCases) {
        engine.ClearError();
        ASSERT_TRUE(engine.ApplyOperator(c.l, c.r, Is)) << engine.LastErrorCode();
        EXPECT_EQ(GetVarBoolean(c.l), c.expected);
    }

    TScriptVariant* a = object("TA", "TB");
    TInstance* inst = a->inst;
    // As succeeds because the TA variable holds a TB instance. It changes only the declared type
    // and keeps the same instance pointer.
    ASSERT_TRUE(engine.ApplyOperator(a, classRef("TB"), As));
    EXPECT_EQ(a->type, engine.FindType(QStringLiteral("TB")));
    EXPECT_EQ(a->inst, inst);

    // Class and class-reference assignments.
    TScriptVariant* base = object("TA", nullptr);
    // A descendant's instance may go into an ancestor variable. A later NIL assignment unbinds the
    // instance.
    ASSERT_TRUE(engine.ApplyOperator(base, object("TB", "TB"), Assign));
    EXPECT_NE(base->inst, nullptr);
    ASSERT_TRUE(engine.ApplyOperator(base, nil(), Assign));
    EXPECT_EQ(base->inst, nullptr);
    TScriptVariant* nilEq = object("TA", nullptr);
    // Eq with NIL is true for a variable bound to no instance.
    ASSERT_TRUE(engine.ApplyOperator(nilEq, nil(), Eq));
    EXPECT_TRUE(GetVarBoolean(nilEq));
    TScriptVariant* same = object("TA", "TA");
    TScriptVariant* alias = object("TA", nullptr);
    SetInstance(alias, same->inst);
    // alias shares same's instance through SetInstance, so Eq compares instances and answers true.
    ASSERT_TRUE(engine.ApplyOperator(same, alias, Eq));
    EXPECT_TRUE(GetVarBoolean(same));

    struct Refused { TScriptVariant* l; TScriptVariant* r; };
    // Each pair is refused with erTypeMismatch: an ancestor instance into a descendant variable,
    // an unrelated class, and a class reference into a class variable.
    const Refused refused[] = {
        {object("TB", nullptr), object("TA", "TA")}, // an ancestor's instance into a descendant variable
        {object("TA", nullptr), object("TC", "TC")},
        {object("TA", nullptr), classRef("TA")},
    };
    for (const Refused& c : refused) {
        engine.ClearError();
        EXPECT_FALSE(engine.ApplyOperator(c.l, c.r, Assign));
        EXPECT_EQ(engine.LastErrorCode(), erTypeMismatch);
    }
    TScriptVariant* ref = classRef("TA");
    // A class-reference variable of TA takes a reference to its descendant TB and then holds cref
    // TB. The unrelated TC is refused.
    ASSERT_TRUE(engine.ApplyOperator(ref, classRef("TB"), Assign));
    EXPECT_EQ(ref->cref, engine.FindType(QStringLiteral("TB")));
    engine.ClearError();
    EXPECT_FALSE(engine.ApplyOperator(ref, classRef("TC"), Assign));
    EXPECT_EQ(engine.LastErrorCode(), erTypeMismatch);
}

TEST_F(EngineOperators, Assignments) {
    struct Case { TScriptVariant* l; TScriptVariant* r; quint16 kind; long double value; };
    // Single cannot hold 4294967295 exactly and rounds to 4294967296, which is 2 to the 32nd. Comp
    // rounds halves to even: 2.5 becomes 2 and -3.5 becomes -4. Narrower integer kinds wrap: 300
    // into a Byte is 44, and Byte 200 into a ShortInt is -56.
    const Case numbers[] = {
        {make(btReal), num(btLongInt, 7), btReal, 7},
        {make(btSingle), num(btCardinal, 4294967295.0L), btSingle, 4294967296.0L},
        {make(btComp), num(btReal, 2.5), btComp, 2},
        {make(btComp), num(btReal, -3.5), btComp, -4},
        {make(btByte), num(btLongInt, 300), btByte, 44},
        {make(btShortInt), num(btByte, 200), btShortInt, -56},
        {make(btCardinal), num(btLongInt, -1), btCardinal, 4294967295.0L},
        {make(btLongInt), num(btWord, 65535), btLongInt, 65535},
    };
    for (const Case& c : numbers) {
        ASSERT_TRUE(engine.ApplyOperator(c.l, c.r, Assign));
        EXPECT_EQ(c.l->kind(), c.kind);
        EXPECT_EQ(GetVarReal(c.l), c.value);
    }

    struct Refused { TScriptVariant* l; TScriptVariant* r; };
    // A real never narrows into an integer kind. A Char takes only a one-character text, so empty
    // and two-character texts both fail. Enums take neither another enum type nor a plain integer.
    const Refused refused[] = {
        {make(btLongInt), num(btReal, 2.5)},
        {make(btByte), num(btComp, 1)},
        {make(btChar), text("ab")},
        {make(btChar), text("")},
        {make(btString), num(btLongInt, 1)},
        {make(btBoolean), num(btLongInt, 1)},
        {make(btReal), text("1")},
        {of("E1"), of("E2")},
        {of("E1"), num(btLongInt, 0)},
        {of("R"), make(btLongInt)},
        {of("TP"), of("TQ")},             // another declared procedure type
        {of("TP"), procValue("OTHER")},   // another parameter list
        {make(btHostObject), make(btLongInt)},
    };
    for (size_t i = 0; i < std::size(refused); ++i) {
        engine.ClearError();
        EXPECT_FALSE(engine.ApplyOperator(refused[i].l, refused[i].r, Assign)) << "case " << i;
        EXPECT_EQ(engine.LastErrorCode(), erTypeMismatch) << "case " << i;
    }

    TScriptVariant* c = make(btChar);
    // The one-character text "a" fits a Char; the reverse direction, a Char into a String, gives
    // "z".
    ASSERT_TRUE(engine.ApplyOperator(c, text("a"), Assign));
    EXPECT_EQ(GetVarString(c), QStringLiteral("a"));
    TScriptVariant* s = make(btString);
    ASSERT_TRUE(engine.ApplyOperator(s, chr('z'), Assign));
    EXPECT_EQ(s->str, QStringLiteral("z"));
    TScriptVariant* e = of("E1");
    TScriptVariant* e1b = of("E1");
    // Setting u to 1 makes e1b the second member of E1.
    e1b->u = 1;
    ASSERT_TRUE(engine.ApplyOperator(e, e1b, Assign));
    EXPECT_EQ(e->u, 1u);

    // A procedure variable takes a routine with its parameter list, and NIL.
    TScriptVariant* p = of("TP");
    // Show has TP's parameter list, a single integer, so the routine is accepted.
    ASSERT_TRUE(engine.ApplyOperator(p, procValue("SHOW"), Assign));
    EXPECT_EQ(p->pv.proc, engine.FindScriptProcedure(QStringLiteral("SHOW")));
    ASSERT_TRUE(engine.ApplyOperator(p, nil(), Assign));
    EXPECT_EQ(p->pv.proc, nullptr);

    // A record is copied field by field; the copy is independent.
    TScriptVariant* r1 = of("R");
    TScriptVariant* r2 = of("R");
    // The record's list holds its fields in declaration order: at(0) is a and at(1) is s.
    SetVarInteger(r1->list->at(0), 5);
    SetVarString(r1->list->at(1), QStringLiteral("x"));
    ASSERT_TRUE(engine.ApplyOperator(r2, r1, Assign));
    SetVarInteger(r1->list->at(0), 6);
    EXPECT_EQ(GetVarInteger(r2->list->at(0)), 5);
    EXPECT_EQ(GetVarString(r2->list->at(1)), QStringLiteral("x"));

    // An array takes the right's elements with their own types.
    TTypeRec* ints = engine.AddType(QString(), btArray, engine.BaseType(btLongInt));
    TTypeRec* strs = engine.AddType(QString(), btArray, engine.BaseType(btString));
    TScriptVariant* la = keep(CreateVariant(ints));
    TScriptVariant* ra = keep(CreateVariant(strs));
    la->list->append(CreateVariant(engine.BaseType(btLongInt)));
    ra->list->append(CreateVariant(engine.BaseType(btString)));
    ra->list->append(CreateVariant(engine.BaseType(btString)));
    SetVarString(ra->list->at(1), QStringLiteral("b"));
    // la starts with one LongInt element and ends with the two String elements of ra. Distinct
    // element pointers show the elements were copied, not shared.
    ASSERT_TRUE(engine.ApplyOperator(la, ra, Assign));
    ASSERT_EQ(la->list->size(), 2);
    EXPECT_EQ(la->list->at(1)->kind(), btString);
    EXPECT_EQ(GetVarString(la->list->at(1)), QStringLiteral("b"));
    EXPECT_NE(la->list->at(1), ra->list->at(1));

    // An untyped slot takes the right's type and a copy of its contents; a
    // Variant stays a Variant (so Assigned and GetType see the box), and an
    // empty one makes the slot nil.
    TScriptVariant* nested = make(btVariant);
    // A Variant whose box holds another Variant, which in turn holds a LongInt. Assigning it still
    // leaves the slot a Variant.
    nested->ref = CreateVariant(engine.BaseType(btVariant));
    nested->ref->ref = CreateVariant(engine.BaseType(btLongInt));
    struct SlotCase { TScriptVariant* r; quint16 kind; };
    const SlotCase untyped[] = {
        {text("abc"), btString}, {num(btWord, 9), btWord}, {ra, btArray}, {r1, btRecord}, {nil(), btNil},
        {nested, btVariant}, {boxed(num(btLongInt, 5)), btVariant}, {boxed(nullptr), btNil},
    };
    for (const SlotCase& sc : untyped) {
        // A fresh btVarRef slot for each case, so one case's adopted type cannot carry into the
        // next.
        TScriptVariant* slot = make(btVarRef);
        ASSERT_TRUE(engine.ApplyOperator(slot, sc.r, Assign)) << sc.kind;
        EXPECT_EQ(slot->kind(), sc.kind);
    }
}

} // namespace
