/*
 * Checks how engine values convert in both directions: TVariant to and from QVariant, and script
 * variables (TScriptVariant) to and from TVariant. The first test runs each TVariant type through
 * ToQVariant and FromQVariant, then checks that Null stays distinct from Empty and checks
 * conversions that only go one way. The fixture compiles a small script whose record, enum, class
 * and array types let each test declare fresh variables of those types. The other tests cover
 * script values read directly and through var references, values that are refused, targets being
 * retyped, arrays, and a cardinal that wraps at run time.
 */
#include "script_harness.h"

#include "script/engine/variant.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <functional>

using namespace tamsel::engine;
using tamsel::engine::test::ScriptHarness;

namespace {

// Wraps each integer as an Int element of an array built without a second argument, the form that
// ScriptValueToVariant results are compared against.
TVariant intArray(std::initializer_list<qint32> values) {
    std::vector<TVariant> e;
    for (qint32 v : values) e.push_back(TVariant::ofInt(v));
    return TVariant::ofArray(std::move(e));
}

TEST(EngineVariantQt, EveryTypeCrossesToQVariantAndBack) {
    // Paired with the Date value 45351.5: the whole part counts days, and the fraction .5 is half
    // a day, twelve hours.
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 0));
    // Each case gives the source value, the Qt type id that ToQVariant must produce, and the exact
    // QVariant it must equal.
    struct Case { TVariant v; int qtType; QVariant expected; };
    const Case cases[] = {
        {TVariant(), QMetaType::UnknownType, QVariant()},
        {TVariant::ofInteger(TVariant::ShortInt, -5), QMetaType::SChar, QVariant::fromValue(qint8(-5))},
        {TVariant::ofInteger(TVariant::Byte, 200), QMetaType::UChar, QVariant::fromValue(quint8(200))},
        {TVariant::ofInteger(TVariant::SmallInt, -300), QMetaType::Short, QVariant::fromValue(qint16(-300))},
        {TVariant::ofInteger(TVariant::Word, 65535), QMetaType::UShort, QVariant::fromValue(quint16(65535))},
        {TVariant::ofInt(-7), QMetaType::Int, QVariant(-7)},
        {TVariant::ofInteger(TVariant::LongWord, 3000000000LL), QMetaType::UInt, QVariant(3000000000u)},
        {TVariant::ofInteger(TVariant::Int64, -(qint64(1) << 40)), QMetaType::LongLong, QVariant(-(qlonglong(1) << 40))},
        {TVariant::ofReal(TVariant::Single, 0.5), QMetaType::Float, QVariant(0.5f)},
        {TVariant::ofReal(TVariant::Double, 0.1), QMetaType::Double, QVariant(0.1)},
        {TVariant::ofReal(TVariant::Date, 45351.5), QMetaType::QDateTime, QVariant(noon)},
        {TVariant(u"Привет"), QMetaType::QString, QVariant(QStringLiteral("Привет"))},
        {TVariant(true), QMetaType::Bool, QVariant(true)},
        {intArray({1, 2}), QMetaType::QVariantList, QVariant(QVariantList{1, 2})},
    };
    // Each case checks the type id, equality with the expected QVariant, and that FromQVariant
    // gives back the original TVariant; the type streamed as an int names the failing case.
    for (const Case& c : cases) {
        const QVariant q = ToQVariant(c.v);
        EXPECT_EQ(q.typeId(), c.qtType) << int(c.v.type());
        EXPECT_EQ(q, c.expected) << int(c.v.type());
        EXPECT_EQ(FromQVariant(q), c.v) << int(c.v.type());
    }
    // Null stays apart from Empty both ways.
    const QVariant null = ToQVariant(TVariant::null());
    // Null turns into a valid QVariant that reports isNull, while Empty, the first case, turns
    // into an invalid QVariant of UnknownType.
    EXPECT_TRUE(null.isValid());
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(FromQVariant(null).isNull());
    // A QVariant that carries the int type but no value, as a database NULL arrives, reads back as
    // Null and not as Empty.
    EXPECT_TRUE(FromQVariant(QVariant(QMetaType::fromType<int>())).isNull()); // a database NULL
    EXPECT_TRUE(FromQVariant(QVariant()).isEmpty());
    EXPECT_NE(TVariant::null(), TVariant());
    // One-way edges.
    EXPECT_EQ(ToQVariant(TVariant::ofCurrency(12.3456)), QVariant(12.3456));
    // A bare QDate becomes a Date with no fraction, and 1899-12-31 gives 1, so day 0 is
    // 1899-12-30.
    EXPECT_EQ(FromQVariant(QVariant(QDate(1899, 12, 31))), TVariant::ofReal(TVariant::Date, 1));
    // Each byte becomes one character by Latin-1, so 0x00 and 0xFF survive as U+0000 and U+00FF.
    EXPECT_EQ(FromQVariant(QVariant(QByteArray("\x00\xff", 2))), TVariant(QString::fromLatin1("\x00\xff", 2)));
    EXPECT_EQ(FromQVariant(QVariant(QStringList{QStringLiteral("a")})), TVariant::ofArray({TVariant(u"a")}));
    // A map has no TVariant form and comes back as type Unknown, not Empty.
    EXPECT_EQ(FromQVariant(QVariant(QVariantMap())).type(), TVariant::Unknown);
}

class EngineVariantConversion : public ::testing::Test {
protected:
    void SetUp() override {
        // Declares TR as a record, TE as an enum, TC as a class, TA as an array of integer, TAA as
        // an array of TA, and the global VARIANT v. Compilation must return 0 so that the later
        // name lookups resolve.
        ASSERT_EQ(h.compile(QStringLiteral("type TR = record a: integer; end; TE = (eA, eB);\n"
                                           "TC = class end; TA = array of integer; TAA = array of TA;\n"
                                           "var v: variant; begin end.")), 0);
    }
    // Names each new variable X1, X2 and so on from the counter, so no two declarations clash. On
    // failure it reports the type and returns null, and callers then skip the case.
    TScriptVariant* declare(const QString& type) {
        TScriptVariant* v = e().DeclareVariable(QStringLiteral("X%1").arg(++n), type, false);
        EXPECT_NE(v, nullptr) << qPrintable(type);
        return v;
    }
    TScriptEngine& e() { return h.engine; }
    ScriptHarness h;
    int n = 0;
};

TEST_F(EngineVariantConversion, ScriptValuesBecomeVariants) {
    // Single, extended, comp and TDateTime all come back as Double. A char comes back as a
    // one-character string, and an unset VARIANT comes back as Null.
    struct Case { const char* type; std::function<void(TScriptVariant*)> set; TVariant expected; };
    const Case cases[] = {
        {"byte", [](TScriptVariant* v) { SetVarInteger(v, 255); }, TVariant::ofInteger(TVariant::Byte, 255)},
        {"shortint", [](TScriptVariant* v) { SetVarInteger(v, -128); }, TVariant::ofInteger(TVariant::ShortInt, -128)},
        {"word", [](TScriptVariant* v) { SetVarInteger(v, 65535); }, TVariant::ofInteger(TVariant::Word, 65535)},
        {"smallint", [](TScriptVariant* v) { SetVarInteger(v, -2); }, TVariant::ofInteger(TVariant::SmallInt, -2)},
        {"cardinal", [](TScriptVariant* v) { StoreInteger(v, 4000000000u); },
         TVariant::ofInteger(TVariant::LongWord, 4000000000LL)},
        {"longint", [](TScriptVariant* v) { SetVarInteger(v, -40); }, TVariant::ofInt(-40)},
        {"char", [](TScriptVariant* v) { v->u = 'Z'; }, TVariant(u"Z")},
        {"string", [](TScriptVariant* v) { SetVarString(v, QStringLiteral("text")); }, TVariant(u"text")},
        {"single", [](TScriptVariant* v) { SetVarReal(v, 0.25); }, TVariant::ofReal(TVariant::Double, 0.25)},
        {"extended", [](TScriptVariant* v) { SetVarReal(v, 1.5); }, TVariant::ofReal(TVariant::Double, 1.5)},
        {"comp", [](TScriptVariant* v) { v->c = 1234567; }, TVariant::ofReal(TVariant::Double, 1234567)},
        {"TDateTime", [](TScriptVariant* v) { SetVarReal(v, 45351.5); }, TVariant::ofReal(TVariant::Double, 45351.5)},
        {"boolean", [](TScriptVariant* v) { SetVarBoolean(v, true); }, TVariant(true)},
        {"variant", [](TScriptVariant*) {}, TVariant::null()},
        {"TA", [this](TScriptVariant* v) {
             // Builds the array one element at a time: each element is created with the LongInt
             // base type, and the one just appended is then set through last().
             for (int i : {3, 4}) {
                 v->list->append(CreateVariant(e().BaseType(btLongInt)));
                 SetVarInteger(v->list->last(), i);
             }
         }, intArray({3, 4})},
        {"TA", [](TScriptVariant*) {}, TVariant::ofArray({})},
    };
    // Each case is declared, set, and converted twice: once directly and once through a var
    // reference to the same variable.
    for (const Case& c : cases) {
        TScriptVariant* v = declare(QLatin1String(c.type));
        // A failed declaration has already been reported by declare, so the case is skipped
        // instead of dereferencing null.
        if (!v) continue;
        c.set(v);
        TVariant out;
        EXPECT_TRUE(e().ScriptValueToVariant(v, out)) << c.type;
        EXPECT_EQ(out, c.expected) << c.type << " gave type " << int(out.type());
        // Through a var reference, too.
        TScriptVariant* ref = e().MakeReference(v);
        TVariant viaRef;
        EXPECT_TRUE(e().ScriptValueToVariant(ref, viaRef));
        EXPECT_EQ(viaRef, c.expected) << c.type;
        // Only the reference is destroyed; the declared variable stays declared in the engine.
        DestroyVariant(ref);
    }
    TVariant out;
    // A null pointer and the NIL variable both count as success and yield Null.
    EXPECT_TRUE(e().ScriptValueToVariant(nullptr, out));
    EXPECT_TRUE(out.isNull());
    EXPECT_TRUE(e().ScriptValueToVariant(e().LookupVariable(QStringLiteral("NIL")), out));
    EXPECT_TRUE(out.isNull());
    // A VARIANT box stands for its content.
    TScriptVariant* box = e().LookupVariable(QStringLiteral("v"));
    // Gives the box a string as its content, so the conversion must look through the box.
    box->ref = CreateVariant(e().BaseType(btString));
    SetVarString(box->ref, QStringLiteral("boxed"));
    EXPECT_TRUE(e().ScriptValueToVariant(box, out));
    EXPECT_EQ(out, TVariant(u"boxed"));
}

TEST_F(EngineVariantConversion, ValuesWithoutVariantFormAreRefused) {
    // TAA is refused even though it has no elements, so the refusal rests on the type and not on
    // the contents.
    for (const char* type : {"TR", "TE", "TC", "TAA", "resourcepointer"}) {
        TScriptVariant* v = declare(QLatin1String(type));
        if (!v) continue;
        TVariant out;
        EXPECT_FALSE(e().ScriptValueToVariant(v, out)) << type;
    }
    // An element without a Variant form fails the whole array, leaving Null.
    TScriptVariant* generic = declare(QStringLiteral("TA"));
    generic->list->append(CreateVariant(e().FindType(QStringLiteral("TR"))));
    // Pre-filled so the check below shows that a failed array conversion overwrites out with Null
    // instead of leaving the old text.
    TVariant out = TVariant(u"before");
    EXPECT_FALSE(e().ScriptValueToVariant(generic, out));
    EXPECT_TRUE(out.isNull());
    // A reference without a target.
    TScriptVariant* dangling = CreateVariant(e().BaseType(btVarRef));
    EXPECT_FALSE(e().ScriptValueToVariant(dangling, out));
    DestroyVariant(dangling);
}

TEST_F(EngineVariantConversion, VariantsBecomeScriptValues) {
    // Each case gives the source, the base-type kind the target must hold afterwards, and an
    // optional check of the stored value; Empty and Null have no check.
    struct Case { TVariant v; quint16 kind; std::function<void(TScriptVariant*)> check; };
    const Case cases[] = {
        {TVariant(), btNil, nullptr},
        {TVariant::null(), btNil, nullptr},
        {TVariant::ofInteger(TVariant::SmallInt, -5), btSmallInt, [](TScriptVariant* v) { EXPECT_EQ(GetVarInteger(v), -5); }},
        {TVariant::ofInt(70000), btLongInt, [](TScriptVariant* v) { EXPECT_EQ(GetVarInteger(v), 70000); }},
        {TVariant::ofInteger(TVariant::Byte, 250), btByte, [](TScriptVariant* v) { EXPECT_EQ(GetVarInteger(v), 250); }},
        {TVariant::ofInteger(TVariant::ShortInt, -100), btShortInt, [](TScriptVariant* v) { EXPECT_EQ(GetVarInteger(v), -100); }},
        {TVariant::ofInteger(TVariant::Word, 60000), btWord, [](TScriptVariant* v) { EXPECT_EQ(GetVarInteger(v), 60000); }},
        {TVariant::ofInteger(TVariant::LongWord, 4000000000LL), btCardinal,
         [](TScriptVariant* v) { EXPECT_EQ(GetVarReal(v), 4000000000.0L); }},
        {TVariant::ofInteger(TVariant::Int64, qint64(1) << 40), btComp, [](TScriptVariant* v) { EXPECT_EQ(v->c, qint64(1) << 40); }},
        {TVariant::ofReal(TVariant::Single, 0.75), btSingle, [](TScriptVariant* v) { EXPECT_EQ(v->f, 0.75f); }},
        {TVariant::ofReal(TVariant::Double, 0.1), btDouble, [](TScriptVariant* v) { EXPECT_EQ(v->d, 0.1); }},
        {TVariant::ofReal(TVariant::Date, 45351.25), btDouble, [](TScriptVariant* v) { EXPECT_EQ(v->d, 45351.25); }},
        {TVariant(u"text"), btString, [](TScriptVariant* v) { EXPECT_EQ(GetVarString(v), QStringLiteral("text")); }},
        {TVariant(true), btBoolean, [](TScriptVariant* v) { EXPECT_TRUE(GetVarBoolean(v)); }},
    };
    // Every target starts as a string holding "old", so each passing case shows that the
    // conversion replaces the type and not just the value.
    for (const Case& c : cases) {
        // Any value is retyped: start from a string holding text.
        TScriptVariant* v = declare(QStringLiteral("string"));
        SetVarString(v, QStringLiteral("old"));
        EXPECT_TRUE(e().VariantToScriptValue(c.v, v)) << int(c.v.type());
        EXPECT_EQ(v->kind(), c.kind) << int(c.v.type());
        if (c.check) c.check(v);
    }
    // Through a var reference, the target is retyped.
    TScriptVariant* target = declare(QStringLiteral("integer"));
    // The reference keeps its btVarRef kind, while the integer it points at becomes a string.
    TScriptVariant* ref = e().MakeReference(target);
    EXPECT_TRUE(e().VariantToScriptValue(TVariant(u"via"), ref));
    EXPECT_EQ(ref->kind(), btVarRef);
    EXPECT_EQ(GetVarString(target), QStringLiteral("via"));
    DestroyVariant(ref);
}

TEST_F(EngineVariantConversion, ArraysAndRefusedVariants) {
    // An array of three integers into a LONGINT value: an array of LONGINT.
    TScriptVariant* v = declare(QStringLiteral("longint"));
    // A LONGINT target becomes an array whose element type, in ext, is the LongInt base type.
    ASSERT_TRUE(e().VariantToScriptValue(intArray({7, 8, 9}), v));
    ASSERT_EQ(v->kind(), btArray);
    EXPECT_EQ(v->type->ext, e().BaseType(btLongInt));
    ASSERT_EQ(v->list->size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v->list->at(i)->kind(), btLongInt);
        EXPECT_EQ(GetVarInteger(v->list->at(i)), 7 + i);
    }
    // And back, with bounds from 0.
    TVariant back;
    ASSERT_TRUE(e().ScriptValueToVariant(v, back));
    EXPECT_EQ(back, intArray({7, 8, 9}));
    // An array target keeps its array type.
    TScriptVariant* typed = declare(QStringLiteral("TA"));
    ASSERT_TRUE(e().VariantToScriptValue(intArray({1, 2}), typed));
    EXPECT_EQ(typed->type, ResolveAlias(e().FindType(QStringLiteral("TA"))));
    ASSERT_TRUE(e().ScriptValueToVariant(typed, back));
    EXPECT_EQ(back, intArray({1, 2}));
    // Mixed elements keep their own types; a VARIANT value gives an array of VARIANT.
    TScriptVariant* mixed = declare(QStringLiteral("variant"));
    // With a VARIANT target, each element keeps its own kind, and the Null element becomes btNil.
    const TVariant source = TVariant::ofArray({TVariant(u"a"), TVariant(false), TVariant::null()}, 5);
    ASSERT_TRUE(e().VariantToScriptValue(source, mixed));
    EXPECT_EQ(mixed->type->ext, e().BaseType(btVariant));
    ASSERT_EQ(mixed->list->size(), 3);
    EXPECT_EQ(mixed->list->at(0)->kind(), btString);
    EXPECT_EQ(mixed->list->at(1)->kind(), btBoolean);
    EXPECT_EQ(mixed->list->at(2)->kind(), btNil);
    ASSERT_TRUE(e().ScriptValueToVariant(mixed, back));
    EXPECT_EQ(back, TVariant::ofArray({TVariant(u"a"), TVariant(false), TVariant::null()}));
    // Currency and values from outside without a Variant form are refused,
    // also as an element.
    for (const TVariant& bad : {TVariant::ofCurrency(1.5), TVariant::unknown(),
                                TVariant::ofArray({TVariant::ofInt(1), TVariant::ofCurrency(2)})}) {
        TScriptVariant* w = declare(QStringLiteral("integer"));
        EXPECT_FALSE(e().VariantToScriptValue(bad, w)) << int(bad.type());
    }
    // A refused conversion leaves the target as it was: still LongInt and still 3.
    TScriptVariant* kept = declare(QStringLiteral("integer"));
    SetVarInteger(kept, 3);
    EXPECT_FALSE(e().VariantToScriptValue(TVariant::ofCurrency(1.5), kept));
    EXPECT_EQ(kept->kind(), btLongInt);
    EXPECT_EQ(GetVarInteger(kept), 3);
    // An engine that has compiled nothing has no types to convert into.
    TScriptEngine empty;
    TScriptVariant* loose = CreateVariant(e().BaseType(btLongInt));
    EXPECT_FALSE(empty.VariantToScriptValue(TVariant::ofInt(1), loose));
    DestroyVariant(loose);
}

TEST_F(EngineVariantConversion, ScriptCardinalStaysPositive) {
    // A separate harness runs its own script, in which 0 - 1 on a cardinal wraps to 4294967295. It
    // must convert as LongWord and stay positive as a 64-bit QVariant.
    ScriptHarness s;
    ASSERT_EQ(s.compile(QStringLiteral("var c: cardinal; begin c := 0; c := c - 1; end.")), 0);
    ASSERT_TRUE(s.engine.ExecuteMain());
    TVariant out;
    ASSERT_TRUE(s.engine.ScriptValueToVariant(s.engine.LookupVariable(QStringLiteral("c")), out));
    EXPECT_EQ(out.type(), TVariant::LongWord);
    EXPECT_EQ(out.toInt64(), 4294967295LL);
    EXPECT_EQ(ToQVariant(out).toLongLong(), 4294967295LL);
}

} // namespace
