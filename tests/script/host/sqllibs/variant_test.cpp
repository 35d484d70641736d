// Values crossing between scripts and the data layer as Variants.
#include "sqllibsfixture.h"

#include "script/host/lib_sqldataset_values.h"

#include <QDate>

using tamsel::test::SqlLibsFixture;
using namespace tamsel::engine;
using tamsel::host::sqllib::ScriptValueToVariant;
using tamsel::host::sqllib::VariantToScriptValue;

// VariantToScriptValue stores its result in the btVariant box's ref. A null QVariant leaves ref
// null. Integers choose btLongInt or btComp by width. A QDate becomes a day count held as a
// double. Bytes become one character each. A list is refused.
TEST_F(SqlLibsFixture, VariantsBecomeScriptValues) {
    ASSERT_EQ(engine.LoadSource(QStringLiteral("begin end.")), 0);
    TScriptVariant* box = CreateVariant(engine.BaseType(btVariant));
    auto content = [&](const QVariant& v) {
        EXPECT_TRUE(VariantToScriptValue(&engine, v, box));
        return box->ref;
    };
    EXPECT_EQ(content(QVariant()), nullptr);
    TScriptVariant* c = content(QVariant(qlonglong(-7)));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind(), btLongInt);
    EXPECT_EQ(GetVarInteger(c), -7);
    // 5000000000 exceeds 32 bits, so it keeps its full value in the 64-bit comp.
    c = content(QVariant(qlonglong(5000000000LL))); // wider than a script integer: kept whole
    EXPECT_EQ(c->kind(), btComp);
    EXPECT_EQ(c->c, 5000000000LL);
    c = content(QVariant(QDate(1900, 1, 1))); // day 2 of the date-time count
    EXPECT_EQ(c->kind(), btDouble);
    EXPECT_DOUBLE_EQ(c->d, 2.0);
    c = content(QVariant(QByteArray("\x00\xff", 2)));
    EXPECT_EQ(GetVarString(c), QString(QChar(0)) + QChar(0xff));
    c = content(QVariant(true));
    EXPECT_TRUE(GetVarBoolean(c));
    // A list has no script form, so the call returns false.
    EXPECT_FALSE(VariantToScriptValue(&engine, QVariant(QVariantList{1, 2}), box));

    // A value of a fixed type takes the Variant's type.
    TScriptVariant* fixed = CreateVariant(engine.BaseType(btLongInt));
    EXPECT_TRUE(VariantToScriptValue(&engine, QVariant(QStringLiteral("abc")), fixed));
    EXPECT_EQ(fixed->kind(), btString);
    EXPECT_EQ(GetVarString(fixed), QStringLiteral("abc"));
    DestroyVariant(fixed);
    DestroyVariant(box);
}

// The reverse direction: a cardinal's 0xFFFFFFFF comes out as -1, which is the same 32 bits read
// as a signed integer. A char becomes a one-character string, an empty variant becomes an invalid
// QVariant, and a resource is refused.
TEST_F(SqlLibsFixture, ScriptValuesBecomeVariants) {
    ASSERT_EQ(engine.LoadSource(QStringLiteral("begin end.")), 0);
    QVariant out;
    TScriptVariant* card = CreateVariant(engine.BaseType(btCardinal));
    StoreInteger(card, 0xFFFFFFFFu);
    ASSERT_TRUE(ScriptValueToVariant(card, out));
    EXPECT_EQ(out, QVariant(-1));
    TScriptVariant* ch = CreateVariant(engine.BaseType(btChar));
    StoreInteger(ch, 'Z');
    ASSERT_TRUE(ScriptValueToVariant(ch, out));
    EXPECT_EQ(out, QVariant(QStringLiteral("Z")));
    // A btVariant that holds nothing still converts successfully, giving an invalid QVariant.
    TScriptVariant* empty = CreateVariant(engine.BaseType(btVariant));
    ASSERT_TRUE(ScriptValueToVariant(empty, out));
    EXPECT_FALSE(out.isValid());
    TScriptVariant* res = CreateVariant(engine.BaseType(btResource));
    // A resource has no QVariant form, so the call returns false and the test only checks that
    // false.
    EXPECT_FALSE(ScriptValueToVariant(res, out));
    for (TScriptVariant* v : {card, ch, empty, res})
        DestroyVariant(v);
}
