// Locate with one key value per key field: an array of values, or a plain
// value for a single field; case and partial-key options.
#include "sqllibsfixture.h"

#include "data/sqlobject.h"
#include "data/sqlobjectfields.h"
#include "script/host/lib_sqldataset.h"

using tamsel::test::SqlLibsFixture;

namespace {

// A client dataset with CODE and QTY rows a1 5, B2 3, b2 7, c3 1.
const char* const kRows = R"(uses SQLDATASET, LOG;
var t: integer;
procedure Row(code: string; qty: integer);
begin
  Append(t); SetField(t, 'CODE', code); SetField(t, 'QTY', qty); Post(t);
end;
begin
  t := CREATESQL(0, oClientDataSet, 'ROWS');
  AddField(t, 'CODE', ftString, 10); AddField(t, 'QTY', ftInteger, 0); CreateFields(t);
  Row('a1', 5); Row('B2', 3); Row('b2', 7); Row('c3', 1);
)";

} // namespace

TEST_F(SqlLibsFixture, LocateKeyValuesGoWithTheirKeyFields) {
    struct Case {
        const char* call;
        const char* expected; // the line written: found flag and the current record
    };
    const Case cases[] = {
        {"Locate(t, 'CODE;QTY', ['b2', 7], False, False)", "True b2 7"},
        {"Locate(t, 'CODE;QTY', ['B2', 7], False, False)", "False"},
        {"Locate(t, 'CODE;QTY', ['B2', 7], True, False)", "True b2 7"},
        {"Locate(t, 'QTY;CODE', [3, 'B2'], False, False)", "True B2 3"},
        {"Locate(t, 'CODE', ['c3'], False, False)", "True c3 1"},
        {"Locate(t, 'CODE', ['C3'], True, False)", "True c3 1"},
        {"Locate(t, 'CODE', 'C3', True, False)", "True c3 1"},   // a single key value as text
        {"Locate(t, 'CODE', 'C3', False, False)", "False"},
        {"Locate(t, 'CODE', ['b'], False, True)", "True b2 7"},
        {"Locate(t, 'CODE', ['b'], True, True)", "True B2 3"},
        {"Locate(t, 'CODE', ['zz'], True, True)", "False"},
        {"Locate(t, 'CODE;QTY', ['b', 3], True, True)", "True B2 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const QString script = QString::fromLatin1(kRows) + QStringLiteral(R"(
  Last(t);
  if %1 then WriteLog('True ' + GetFieldAsString(t, 'CODE') + ' ' + GetFieldAsString(t, 'QTY'))
  else WriteLog('False');
  FreeSQL(t);
end.)").arg(QLatin1String(c.call));
        auto r = run(script);
        ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
        EXPECT_EQ(r.code, 0) << r.param.toStdString();
        EXPECT_EQ(r.text(), c.expected);
        md->FreeAllObjects();
    }
}

TEST_F(SqlLibsFixture, LocateRefusesAKeyValueCountOtherThanTheKeyFields) {
    const std::pair<const char*, const char*> cases[] = {
        {"CODE", "['a1', 5]"}, {"CODE;QTY", "['a1']"}, {"CODE", "[]"}};
    for (const auto& [fields, values] : cases) {
        SCOPED_TRACE(values);
        auto r = run(QString::fromLatin1(kRows) + QStringLiteral("  Locate(t, '%1', %2, False, False);\nend.")
                                                      .arg(QLatin1String(fields), QLatin1String(values)));
        EXPECT_EQ(r.code, 32777);
        EXPECT_TRUE(r.param.contains(QLatin1String("key values given for"))) << r.param.toStdString();
        md->FreeAllObjects();
    }
}

// A plain value (not an array) for a single key field reaches the
// dispatcher as one key value; the engine decides which argument shapes a
// script may pass, so the dispatcher is called here the way the engine calls it.
TEST_F(SqlLibsFixture, LocateTakesAPlainValueForASingleKeyField) {
    using namespace tamsel::engine;
    auto r = run(QString::fromLatin1(kRows) + QStringLiteral("end."));
    ASSERT_EQ(r.code, 0) << r.param.toStdString();
    const int h = tamsel::data::FindSQL(QStringLiteral("ROWS"));
    ASSERT_GE(h, 0);
    auto value = [this](quint16 kind) { return CreateVariant(engine.BaseType(kind)); };
    TVarList params;
    AddVariable(params, value(btLongInt), QStringLiteral("INDEX"));
    AddVariable(params, value(btString), QStringLiteral("KEYFIELDS"));
    AddVariable(params, value(btString), QStringLiteral("KEYVALUES"));
    AddVariable(params, value(btBoolean), QStringLiteral("ISCASE"));
    AddVariable(params, value(btBoolean), QStringLiteral("ISPART"));
    SetVarInteger(params[0].value, h);
    SetVarString(params[1].value, QStringLiteral("CODE"));
    SetVarString(params[2].value, QStringLiteral("C3"));
    SetVarBoolean(params[3].value, true);
    TProcedure proc;
    proc.name = QStringLiteral("LOCATE");
    TScriptVariant* found = value(btBoolean);
    EXPECT_EQ(tamsel::host::DispatchSQLDataSetFilter(&engine, nullptr, &proc, &params, found), 0);
    EXPECT_TRUE(GetVarBoolean(found));
    EXPECT_EQ(tamsel::data::GetFieldAs(h, QStringLiteral("QTY"), tamsel::data::vAsInteger).toInt(), 1);
    // Case matters without IsCase.
    SetVarBoolean(params[3].value, false);
    EXPECT_EQ(tamsel::host::DispatchSQLDataSetFilter(&engine, nullptr, &proc, &params, found), 0);
    EXPECT_FALSE(GetVarBoolean(found));
    DestroyVariant(found);
    ClearVariableList(params);
}
