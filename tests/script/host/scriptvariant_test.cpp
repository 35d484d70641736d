// Script values as QVariants and back, through the engine's conversions.
#include "script/host/scriptvariant.h"

#include "script/engine/engine.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace tamsel;
using engine::TScriptVariant;

namespace {

class ScriptVariantData : public ::testing::Test {
protected:
    void SetUp() override {
        // c is a cardinal, so 0 - 2 wraps to 4294967294 (2^32 - 2). v is never assigned and stays
        // an empty variant. r is a record, and d takes the converted values later.
        ASSERT_EQ(e.LoadSource(QStringLiteral("type TR = record a: integer; end;\n"
                                              "var c: cardinal; s: string; r: TR; v: variant; d: double;\n"
                                              "begin c := 0; c := c - 2; s := 'abc'; end.")), 0);
        ASSERT_TRUE(e.ExecuteMain());
    }
    // Answers the engine's storage for a global variable, which the conversions read and overwrite
    // in place.
    TScriptVariant* var(const char* name) { return e.LookupVariable(QLatin1String(name)); }
    engine::TScriptEngine e;
};

TEST_F(ScriptVariantData, ScriptValuesAsQVariants) {
    bool ok = false;
    // The wrapped cardinal comes back as an unsigned value, and ok reports success.
    EXPECT_EQ(host::ScriptValueAsVariant(&e, var("c"), &ok), QVariant(4294967294u));
    EXPECT_TRUE(ok);
    EXPECT_EQ(host::ScriptValueAsVariant(&e, var("s")), QVariant(QStringLiteral("abc")));
    const QVariant empty = host::ScriptValueAsVariant(&e, var("v"), &ok); // an empty VARIANT box
    EXPECT_TRUE(ok);
    EXPECT_TRUE(empty.isValid() && empty.isNull());
    // A record has no QVariant form, so the result is invalid and ok is false.
    EXPECT_FALSE(host::ScriptValueAsVariant(&e, var("r"), &ok).isValid());
    EXPECT_FALSE(ok);
}

TEST_F(ScriptVariantData, QVariantsAsScriptValues) {
    TScriptVariant* d = var("d");
    // 1900-01-01 is day 2 counted from 1899-12-30, and 18:00 is 18/24 = 0.75 of a day, which gives
    // the double 2.75.
    ASSERT_TRUE(host::VariantAsScriptValue(&e, QVariant(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), d));
    EXPECT_EQ(d->kind(), engine::btDouble);
    EXPECT_DOUBLE_EQ(d->d, 2.75);
    ASSERT_TRUE(host::VariantAsScriptValue(&e, QVariant(QVariantList{1, QStringLiteral("x")}), d));
    EXPECT_EQ(d->kind(), engine::btArray);
    ASSERT_EQ(d->list->size(), 2);
    EXPECT_EQ(engine::GetVarInteger(d->list->at(0)), 1);
    EXPECT_EQ(engine::GetVarString(d->list->at(1)), QStringLiteral("x"));
    // A database NULL and a missing value both give nil; a map has no script form.
    ASSERT_TRUE(host::VariantAsScriptValue(&e, QVariant(QMetaType::fromType<int>()), d));
    EXPECT_EQ(d->kind(), engine::btNil);
    EXPECT_TRUE(host::VariantAsScriptValue(&e, QVariant(), var("s")));
    EXPECT_EQ(var("s")->kind(), engine::btNil);
    EXPECT_FALSE(host::VariantAsScriptValue(&e, QVariant(QVariantMap()), var("c")));
    // Without an engine, no conversion is made.
    EXPECT_FALSE(host::VariantAsScriptValue(nullptr, QVariant(1), var("c")));
}

} // namespace
