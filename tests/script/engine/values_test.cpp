/*
 * Tests the engine's value records directly. It covers the typed accessors and the width each base
 * kind wraps to, type changes, composed records and arrays, variable lists, error texts and error
 * state, and ApplyOperator's result typing and errors. The fixture loads an empty program so the
 * base types exist, and creates values through CreateVariant. It owns them with DestroyVariant as
 * deleter, so tests can build values freely without releasing each one.
 */
#include "script/engine/engine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tamsel::engine;

namespace {

// An engine with its built-in types in place.
class EngineValues : public ::testing::Test {
protected:
    // Loading "begin end." puts the built-in types in place; BaseType is only used after this.
    void SetUp() override { ASSERT_EQ(engine.LoadSource(QStringLiteral("begin end.")), 0); }
    TScriptVariant* make(quint16 kind) {
        TScriptVariant* v = CreateVariant(engine.BaseType(kind));
        owned.emplace_back(v, &DestroyVariant);
        return v;
    }
    TScriptVariant* integer(quint16 kind, qint32 value) {
        TScriptVariant* v = make(kind);
        SetVarInteger(v, value);
        return v;
    }
    TScriptVariant* real(quint16 kind, long double value) {
        TScriptVariant* v = make(kind);
        SetVarReal(v, value);
        return v;
    }
    TScriptVariant* text(const QString& s) {
        TScriptVariant* v = make(btString);
        SetVarString(v, s);
        return v;
    }
    // Takes ownership of values made outside make, such as CreateVariant of an alias.
    TScriptVariant* keep(TScriptVariant* v) {
        owned.emplace_back(v, &DestroyVariant);
        return v;
    }
    TScriptEngine engine;
    // Declared after engine, so it is destroyed first and every owned value is freed while the
    // engine still exists.
    std::vector<std::unique_ptr<TScriptVariant, void (*)(TScriptVariant*)>> owned;
};

TEST_F(EngineValues, AccessorsAndConversions) {
    TScriptVariant* b = integer(btByte, 200);
    EXPECT_EQ(GetVarInteger(b), 200);
    // A type change reinterprets the value in the new width, so Byte 200 becomes ShortInt -56.
    ChangeVariantType(b, engine.BaseType(btShortInt));
    EXPECT_EQ(GetVarInteger(b), -56);
    // 300 wraps to 44 in a Byte (300 - 256), while a Word holds it.
    EXPECT_EQ(GetVarInteger(integer(btByte, 300)), 44);
    EXPECT_EQ(GetVarInteger(integer(btWord, 300)), 300);
    TScriptVariant* s = text(QStringLiteral("x"));
    // An integer write to a string is ignored.
    SetVarInteger(s, 5);
    EXPECT_EQ(GetVarString(s), QStringLiteral("x"));
    TScriptVariant* c = make(btChar);
    c->u = 'A';
    EXPECT_EQ(GetVarString(c), QStringLiteral("A"));
    // A Char reads as text, not as an integer, so its integer is 0.
    EXPECT_EQ(GetVarInteger(c), 0);
    // Comp rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(GetVarReal(real(btComp, 2.5L)), 2.0L);
    EXPECT_EQ(GetVarReal(real(btComp, 3.5L)), 4.0L);
    TScriptVariant* l = integer(btLongInt, 7);
    // A real write to a LongInt is ignored, so 7 stays.
    SetVarReal(l, 2.5L);
    EXPECT_EQ(GetVarInteger(l), 7);
    // Re-applying its own type keeps the integer, while the same change on a string, below,
    // empties it.
    ChangeVariantType(l, l->type);
    EXPECT_EQ(GetVarInteger(l), 7);
    ChangeVariantType(s, s->type);
    EXPECT_EQ(GetVarString(s), QString());
    // Cardinal -1 reads as the real 4294967295, its unsigned value.
    EXPECT_EQ(GetVarReal(integer(btCardinal, -1)), 4294967295.0L);

    // A var reference reads and writes the caller's variable.
    TScriptVariant* ref = engine.MakeReference(l);
    SetVarInteger(ref, 42);
    EXPECT_EQ(GetVarInteger(l), 42);
    // The reference is not held by the fixture, so it is destroyed here; l stays owned by the
    // fixture.
    DestroyVariant(ref);

    TScriptVariant* n = integer(btByte, 5);
    ASSERT_TRUE(NegateValue(n));
    // Negation wraps in the Byte width: -5 is 251.
    EXPECT_EQ(GetVarInteger(n), 251);
    EXPECT_FALSE(NegateValue(text(QStringLiteral("a"))));
}

// Every accessor on every base kind: what it reads, and which writes a kind ignores.
TEST_F(EngineValues, AccessorsByKind) {
    // Each case writes setInt then setReal, so a kind that ignores one write shows the other's
    // value, or zero if it ignores both.
    struct Case { quint16 kind; qint32 setInt; long double setReal; qint32 getInt; long double getReal; };
    // Integer kinds wrap the integer and ignore the real: Byte -1 gives 255, Word 70000 gives 4464
    // and SmallInt 40000 gives -25536. Real kinds ignore the integer and read 1.25. Comp -1.5
    // rounds to -2. Cardinal -2 reads as -2 but as the real 4294967294.
    const Case cases[] = {
        {btByte, -1, 9.5L, 255, 255},
        {btShortInt, 255, 9.5L, -1, -1},
        {btWord, 70000, 9.5L, 4464, 4464},
        {btSmallInt, 40000, 9.5L, -25536, -25536},
        {btCardinal, -2, 9.5L, -2, 4294967294.0L},
        {btLongInt, -2, 9.5L, -2, -2},
        {btReal, 5, 1.25L, 0, 1.25L},
        {btSingle, 5, 1.25L, 0, 1.25L},
        {btDouble, 5, 1.25L, 0, 1.25L},
        {btExtended, 5, 1.25L, 0, 1.25L},
        {btComp, 5, -1.5L, 0, -2},
        {btChar, 5, 1.5L, 0, 0},
        {btBoolean, 5, 1.5L, 0, 0},
        {btString, 5, 1.5L, 0, 0},
    };
    for (const Case& c : cases) {
        TScriptVariant* v = make(c.kind);
        SetVarInteger(v, c.setInt);
        SetVarReal(v, c.setReal);
        EXPECT_EQ(GetVarInteger(v), c.getInt) << c.kind;
        EXPECT_EQ(GetVarReal(v), c.getReal) << c.kind;
        // The predicates follow kind order: integer kinds up to btLongInt, reals from btReal to
        // btComp.
        EXPECT_EQ(IsIntegerType(v), c.kind <= btLongInt) << c.kind;
        EXPECT_EQ(IsRealType(v), c.kind >= btReal && c.kind <= btComp) << c.kind;
        EXPECT_EQ(IsNumberType(v), c.kind <= btLongInt || (c.kind >= btReal && c.kind <= btComp)) << c.kind;
        EXPECT_EQ(IsStringType(v), c.kind == btChar || c.kind == btString) << c.kind;
        EXPECT_EQ(IsBooleanType(v), c.kind == btBoolean) << c.kind;
        SetVarBoolean(v, true);
        EXPECT_EQ(GetVarBoolean(v), c.kind == btBoolean) << c.kind;
        SetVarString(v, QStringLiteral("t"));
        QString dest = QStringLiteral("keep");
        // This form writes dest only for String and Char. A Char ignores the string write and
        // gives its NUL, while other kinds leave "keep".
        GetVarString(v, dest);
        EXPECT_EQ(dest, c.kind == btString ? QStringLiteral("t") : c.kind == btChar ? QString(QChar(0)) : QStringLiteral("keep"))
            << c.kind;
    }

    // Negation and NOT in place, in the value's own width.
    struct Unary { quint16 kind; long double value; bool negate; bool ok; long double expected; };
    // Negating the smallest ShortInt gives -128 again, and unsigned kinds wrap 1 to their maximum.
    // NOT of 0 gives all ones in the width: 255 or -1. Char negation and real NOT fail and leave
    // the value unchanged.
    const Unary unary[] = {
        {btShortInt, -128, true, true, -128}, {btWord, 1, true, true, 65535},   {btCardinal, 1, true, true, 4294967295.0L},
        {btSingle, 1.5L, true, true, -1.5L}, {btComp, 3, true, true, -3},      {btChar, 0, true, false, 0},
        {btByte, 0, false, true, 255},       {btSmallInt, 0, false, true, -1},  {btReal, 1, false, false, 1},
    };
    for (const Unary& u : unary) {
        // Integer kinds get their start value through SetVarInteger, since they ignore real
        // writes.
        TScriptVariant* v = IsIntegerKind(u.kind) ? integer(u.kind, qint32(u.value)) : real(u.kind, u.value);
        EXPECT_EQ(u.negate ? NegateValue(v) : NotValue(v), u.ok) << u.kind;
        EXPECT_EQ(GetVarReal(v), u.expected) << u.kind;
    }
    TScriptVariant* flag = make(btBoolean);
    // A new Boolean starts false, so NOT makes it true; negating a Boolean fails.
    ASSERT_TRUE(NotValue(flag));
    EXPECT_TRUE(GetVarBoolean(flag));
    EXPECT_FALSE(NegateValue(flag));
    // Null input reads as 0 and follows to null.
    EXPECT_EQ(GetVarInteger(nullptr), 0);
    EXPECT_EQ(FollowVarRef(nullptr), nullptr);
    TScriptVariant* loose = make(btVarRef); // a reference without target stands for itself
    EXPECT_EQ(FollowVarRef(loose), loose);
}

TEST_F(EngineValues, TypesAndComposedValues) {
    // LoadSource replaces the program; R, A and the aliases are then found by name.
    ASSERT_EQ(engine.LoadSource(QStringLiteral(
                  "type R = record a: byte; s: string; inner: record x: integer end end;\n"
                  "  A = array of string; MyInt = integer; MyInt2 = MyInt;\n"
                  "begin end.")),
              0);
    TTypeRec* r = engine.FindType(QStringLiteral("R"));
    TScriptVariant* rec = make(btLongInt);
    // Changing a LongInt to the record type builds one value per field, with the inner record
    // nested.
    ChangeVariantType(rec, r);
    ASSERT_EQ(rec->kind(), btRecord);
    ASSERT_EQ(rec->list->size(), 3);
    EXPECT_EQ(rec->list->at(0)->kind(), btByte);
    EXPECT_EQ(rec->list->at(2)->kind(), btRecord);
    EXPECT_EQ(rec->list->at(2)->list->size(), 1);
    // FindRecordField matches the upper-case name and its hash on the top level only, so the
    // nested X is not found.
    EXPECT_EQ(TScriptEngine::FindRecordField(rec, QStringLiteral("S"), MakeHash(QStringLiteral("S"))),
              rec->list->at(1));
    EXPECT_EQ(TScriptEngine::FindRecordField(rec, QStringLiteral("X"), MakeHash(QStringLiteral("X"))), nullptr);

    TScriptVariant* arr = make(btString);
    ChangeVariantType(arr, engine.FindType(QStringLiteral("A")));
    arr->list->append(CreateVariant(engine.BaseType(btString)));
    // Re-applying the same array type drops the appended element.
    ChangeVariantType(arr, arr->type);
    EXPECT_EQ(arr->list->size(), 0);

    // ResolveAlias follows MyInt2 through MyInt and INTEGER to LONGINT's base type.
    EXPECT_EQ(ResolveAlias(engine.FindType(QStringLiteral("MYINT2"))), engine.BaseType(btLongInt));
    EXPECT_EQ(ResolveAlias(engine.FindType(QStringLiteral("INTEGER"))), engine.BaseType(btLongInt));
    EXPECT_EQ(ResolveAlias(nullptr), nullptr);
    EXPECT_EQ(CreateVariant(nullptr), nullptr);
    // CreateVariant stores the resolved type, not the alias.
    TScriptVariant* viaAlias = keep(CreateVariant(engine.FindType(QStringLiteral("MYINT2"))));
    EXPECT_EQ(viaAlias->type, engine.BaseType(btLongInt));
    EXPECT_EQ(engine.FindType(QStringLiteral("NOTHING")), nullptr);
    EXPECT_EQ(engine.FindType(QStringLiteral("TOBJECT"))->kind, btClass);
    // An anonymous AddType with the same kind and base returns the same type both times.
    EXPECT_EQ(engine.AddType(QString(), btArray, engine.BaseType(btString)),
              engine.AddType(QString(), btArray, engine.BaseType(btString)));

    TVarList list;
    AddVariable(list, CreateVariant(engine.BaseType(btLongInt)), QStringLiteral("A"));
    // Duplicate names are allowed, and FindVariable returns the first, index 0.
    AddVariable(list, CreateVariant(engine.BaseType(btString)), QStringLiteral("A"));
    EXPECT_EQ(FindVariable(list, QStringLiteral("A")), 0);
    RenameVariable(&list, 1, QStringLiteral("B"));
    EXPECT_EQ(FindVariable(list, QStringLiteral("B")), 1);
    EXPECT_EQ(GetVarListName(&list, 1), QStringLiteral("B"));
    // A name past the end is empty.
    EXPECT_EQ(GetVarListName(&list, 2), QString());
    TScriptVariant* b = GetVarListValue(&list, 1);
    DeleteVariable(&list, 1); // the value stays its caller's
    EXPECT_EQ(VariableCount(&list), 1);
    TScriptVariant* first = GetVarListValue(&list, 0);
    SetVarListValue(&list, 0, b); // replaces without freeing
    // Index 5 is past the one-entry list, and slot 0 still holds b afterwards.
    SetVarListValue(&list, 5, b);
    // The list did not free the replaced value, so it is destroyed by hand.
    DestroyVariant(first);
    EXPECT_EQ(GetVarListValue(&list, 0), b);
    ClearVariableList(list);
    EXPECT_EQ(VariableCount(&list), 0);
}

TEST_F(EngineValues, ErrorTexts) {
    // A parameter is appended after ": ". For 32777 the parameter alone is the text, and codes
    // without a text give "unknown error".
    EXPECT_EQ(ErrorCodeToText(3, QString()), QStringLiteral("unknown identifier"));
    EXPECT_EQ(ErrorCodeToText(3, QStringLiteral("X")), QStringLiteral("unknown identifier: X"));
    EXPECT_EQ(ErrorCodeToText(32777, QStringLiteral("disk full")), QStringLiteral("disk full"));
    EXPECT_EQ(ErrorCodeToText(32773, QString()), QStringLiteral("unknown error"));
    EXPECT_EQ(ErrorCodeToText(46, QString()), QStringLiteral("unknown error"));
    EXPECT_EQ(ErrorCodeToText(45, QString()), QStringLiteral("string expected"));
    EXPECT_EQ(ErrorCodeToText(32778, QString()), QStringLiteral("out of memory"));
    EXPECT_EQ(ErrorCodeToText(37, QStringLiteral("P")), QStringLiteral("unsatisfied forward: P"));
}

TEST_F(EngineValues, ListsAndParamTexts) {
    // For this text, -1 gives 2, the number of name and number pairs. Index 2 gives the second
    // pair's number, 22, and index 3, past the pairs, gives 0. ParamName keeps the name as
    // written, '!' included.
    EXPECT_EQ(ParamInfo(QStringLiteral("0 A 11 !B 22"), -1), 2);
    EXPECT_EQ(ParamInfo(QStringLiteral("0 A 11 !B 22"), 2), 22);
    EXPECT_EQ(ParamInfo(QStringLiteral("0 A 11 !B 22"), 3), 0);
    EXPECT_EQ(ParamName(QStringLiteral("0 A 11 !B 22"), 2), QStringLiteral("!B"));
    TVarList list;
    AddVariable(list, CreateVariant(engine.BaseType(btLongInt)), QStringLiteral("A"));
    EXPECT_EQ(FindVariable(list, QStringLiteral("A")), 0);
    EXPECT_EQ(GetVarListValue(&list, -1), nullptr);
    EXPECT_EQ(GetVarListValue(&list, 1), nullptr);
    ClearVariableList(list);
    // An anonymous string kind with no base returns the built-in String. Naming it STRING again
    // gives nullptr because that name is taken.
    EXPECT_EQ(engine.AddType(QString(), btString, nullptr), engine.BaseType(btString));
    EXPECT_EQ(engine.AddType(QStringLiteral("STRING"), btString, nullptr), nullptr);
}

TEST_F(EngineValues, ErrorStateFirstErrorWins) {
    // The first error is kept: a later one changes neither the code nor the position.
    engine.SetError(erTypeMismatch);
    qint32 pos = engine.LastErrorPosition();
    engine.SetErrorText(erOutOfRange, QStringLiteral("later"));
    EXPECT_EQ(engine.LastErrorCode(), erTypeMismatch);
    EXPECT_EQ(engine.LastErrorPosition(), pos);
    // The module comes from the loaded program, MAIN here.
    EXPECT_EQ(engine.LastErrorModule(), QStringLiteral("MAIN"));
    // SetRunError with 0 clears the code, sets the position to -1 and empties the module.
    engine.SetRunError(&engine, 0);
    EXPECT_EQ(engine.LastErrorCode(), 0);
    EXPECT_EQ(engine.LastErrorPosition(), -1);
    EXPECT_EQ(engine.LastErrorModule(), QString());
}

// Operators applied directly to typed values.
TEST_F(EngineValues, OperatorTypeRules) {
    TScriptVariant* b = integer(btByte, 250);
    // The result stays a BYTE even though the right value is a LONGINT: 250 and 10 give 4.
    ASSERT_TRUE(engine.ApplyOperator(b, integer(btLongInt, 10), 2));
    EXPECT_EQ(b->kind(), btByte);
    EXPECT_EQ(GetVarInteger(b), 4);

    TScriptVariant* l = integer(btLongInt, 7);
    // Op 4 on two LongInts gives an Extended: 7 and 2 give 3.5.
    ASSERT_TRUE(engine.ApplyOperator(l, integer(btLongInt, 2), 4));
    EXPECT_EQ(l->kind(), btExtended);
    EXPECT_EQ(GetVarReal(l), 3.5L);

    TScriptVariant* r = real(btReal, 2.5L);
    // A Real on the left keeps its kind, while a LongInt left with a Real right becomes Extended.
    ASSERT_TRUE(engine.ApplyOperator(r, integer(btLongInt, 1), 2));
    EXPECT_EQ(r->kind(), btReal);
    EXPECT_EQ(GetVarReal(r), 3.5L);

    TScriptVariant* one = integer(btLongInt, 1);
    ASSERT_TRUE(engine.ApplyOperator(one, real(btReal, 2.5L), 2));
    EXPECT_EQ(one->kind(), btExtended);

    struct IntCase { quint16 kind; qint32 left; int op; qint32 right; qint32 expected; };
    // Results stay in the left value's width with no error. 2147483647 with op 2 and 1 gives the
    // smallest qint32. The smallest qint32 with -1 gives itself under op 5 and 0 under op 6. BYTE
    // 1 with op 10 and 8 gives 0.
    const IntCase ints[] = {
        {btLongInt, 7, 5, 2, 3},       {btLongInt, -7, 5, 2, -3},    {btLongInt, -7, 6, 2, -1},
        {btShortInt, -128, 11, 1, -64}, {btLongInt, -2, 11, 1, 2147483647}, {btLongInt, 1, 10, 33, 2},
        {btByte, 1, 10, 8, 0},         {btLongInt, 6, 7, 3, 2},      {btLongInt, 6, 9, 3, 5},
        {btLongInt, -2147483647 - 1, 5, -1, -2147483647 - 1}, {btLongInt, -2147483647 - 1, 6, -1, 0},
        {btLongInt, 2147483647, 2, 1, -2147483647 - 1}, {btLongInt, 1, 10, 32, 1},
    };
    for (const IntCase& c : ints) {
        TScriptVariant* v = integer(c.kind, c.left);
        EXPECT_TRUE(engine.ApplyOperator(v, integer(btLongInt, c.right), c.op)) << c.left << " op " << c.op;
        EXPECT_EQ(GetVarInteger(v), c.expected) << c.left << " op " << c.op << " " << c.right;
    }

    // A BYTE 1 equals a LONGINT 1 but not 257: integers compare in a common width.
    TScriptVariant* eq = integer(btByte, 1);
    ASSERT_TRUE(engine.ApplyOperator(eq, integer(btLongInt, 257), 14));
    EXPECT_FALSE(GetVarBoolean(eq));

    // Under op 13, "abc" against "abd" gives true, and so does a proper prefix against the longer
    // text.
    TScriptVariant* s = text(QStringLiteral("abc"));
    ASSERT_TRUE(engine.ApplyOperator(s, text(QStringLiteral("abd")), 13));
    EXPECT_TRUE(GetVarBoolean(s));
    TScriptVariant* pre = text(QStringLiteral("ab"));
    ASSERT_TRUE(engine.ApplyOperator(pre, text(QStringLiteral("abc")), 13));
    EXPECT_TRUE(GetVarBoolean(pre));
}

TEST_F(EngineValues, OperatorErrors) {
    struct Case { quint16 lk; quint16 rk; int op; quint16 code; };
    // Fresh values are zero or empty, so ops 4, 5 and 6 on LongInts report erDivideByZero.
    // Unsupported kind pairs report erTypeMismatch. An unset Variant on the left reports
    // erVariantNil.
    const Case cases[] = {
        {btLongInt, btLongInt, 5, erDivideByZero}, {btLongInt, btLongInt, 6, erDivideByZero},
        {btLongInt, btLongInt, 4, erDivideByZero}, {btString, btString, 1, erTypeMismatch},
        {btLongInt, btString, 2, erTypeMismatch},  {btBoolean, btLongInt, 0, erTypeMismatch},
        {btLongInt, btReal, 0, erTypeMismatch},    {btVariant, btLongInt, 2, erVariantNil},
    };
    for (const Case& c : cases) {
        // Only the first error is kept, so each case clears it; otherwise an earlier code would
        // hide the next.
        engine.ClearError();
        TScriptVariant* l = make(c.lk);
        TScriptVariant* r = make(c.rk);
        EXPECT_FALSE(engine.ApplyOperator(l, r, c.op)) << c.lk << " " << c.op;
        EXPECT_EQ(engine.LastErrorCode(), c.code) << c.lk << " " << c.op;
    }
    engine.ClearError();
    TScriptVariant* b = integer(btByte, 10);
    EXPECT_FALSE(engine.ApplyOperator(b, integer(btLongInt, 256), 5)); // 256 is 0 in a byte
    EXPECT_EQ(engine.LastErrorCode(), erDivideByZero);
    engine.ClearError();
    TScriptVariant* ch = make(btChar);
    // A Char on the left accepts only a one-character string on the right.
    EXPECT_FALSE(engine.ApplyOperator(ch, text(QStringLiteral("ab")), 0));
    EXPECT_TRUE(engine.ApplyOperator(make(btChar), text(QStringLiteral("a")), 0));
    engine.ClearError();
    TScriptVariant* vnil = make(btVariant);
    // A value of an anonymous nil type, handed to the fixture to free.
    TScriptVariant* nilv = CreateVariant(engine.AddType(QString(), btNil, nullptr));
    owned.emplace_back(nilv, &DestroyVariant);
    // Under op 14, an unset Variant and a nil value give true.
    ASSERT_TRUE(engine.ApplyOperator(vnil, nilv, 14));
    EXPECT_TRUE(GetVarBoolean(vnil));
}

} // namespace
