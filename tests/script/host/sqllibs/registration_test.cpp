// What the three units declare: every declaration text is accepted and
// bound to its dispatcher, and SQLDATASET's constants and handle types exist
// only in scripts that name it.
#include "sqllibsfixture.h"

#include "script/host/lib_sqlconnection.h"
#include "script/host/lib_sqldataset.h"
#include "script/host/lib_streamwork.h"

#include <QRegularExpression>

using tamsel::test::Lines;
using tamsel::test::SqlLibsFixture;
using namespace tamsel::engine;

namespace {

// The routine's name in a declaration text.
QString declaredName(const QString& declaration) {
    // Drops the leading keyword, then cuts at the first '(' or ':'. Example: "function Foo(a:
    // integer): boolean" gives rest "Foo(a: integer): boolean", then "Foo", then "FOO". A
    // declaration with neither character keeps the whole rest.
    QString rest = declaration.section(QLatin1Char(' '), 1);
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[(:]")));
    return (end < 0 ? rest : rest.left(end)).trimmed().toUpper();
}

} // namespace

TEST_F(SqlLibsFixture, EveryDeclarationReachesItsDispatcher) {
    // Naming all three units registers each of their declarations with the engine before the
    // lookups below.
    ASSERT_EQ(engine.LoadSource(QStringLiteral("uses SQLCONNECTION, STREAMWORK, SQLDATASET; begin end.")), 0)
        << engine.LastErrorParam().toStdString();
    std::vector<std::pair<NativeDispatcher, QStringList>> groups{
        {tamsel::host::DispatchSQLConnection, tamsel::host::SqlConnectionDeclarations()},
        {tamsel::host::DispatchStreamWork, tamsel::host::StreamWorkDeclarations()}};
    // SQLDATASET is split into several groups, each with its own dispatcher, so every group is
    // checked against its own.
    for (const auto& g : tamsel::host::SqlDataSetGroups())
        groups.emplace_back(g.dispatcher, g.declarations);
    int count = 0;
    for (const auto& [dispatcher, declarations] : groups)
        for (const QString& d : declarations) {
            SCOPED_TRACE(d.toStdString());
            TProcedure* p = engine.FindScriptProcedure(declaredName(d));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->dispatcher, dispatcher);
            // A routine has no result type exactly when its declaration starts with "procedure".
            EXPECT_EQ(p->sig.result == nullptr, d.startsWith(QLatin1String("procedure")));
            ++count;
        }
    // 105 declarations in total, so this count must be changed whenever a declaration is added or
    // removed.
    EXPECT_EQ(count, 8 + 8 + 89);
    // Locate's key values are an array of Variants.
    TProcedure* locate = engine.FindScriptProcedure(QStringLiteral("Locate"));
    ASSERT_EQ(locate->paramCount(), 5);
    // params[2] is the third parameter, the key values; ResolveAlias follows aliases down to the
    // underlying type, and ext is the array's element type.
    TTypeRec* keys = ResolveAlias(locate->sig.params[2].type);
    ASSERT_EQ(keys->kind, btArray);
    EXPECT_EQ(ResolveAlias(keys->ext)->kind, btVariant);
}

TEST_F(SqlLibsFixture, ConstantsAndTypesComeWithSqlDataSet) {
    // Without SQLDATASET in uses, ftString is unknown; the error's param carries the name in upper
    // case.
    auto without = run(QStringLiteral("uses SQLCONNECTION, LOG; begin WriteLog(IntToStr(ftString)); end."));
    EXPECT_EQ(without.code, erUnknownIdentifier);
    EXPECT_EQ(without.param, QStringLiteral("FTSTRING"));
    auto noType = run(QStringLiteral("uses SQLCONNECTION; var q: TSQLDataSet; begin end."));
    EXPECT_NE(noType.compileCode, 0);

    auto r = run(QStringLiteral(R"(uses SQLDATASET, LOG;
var q: TSQLDataSet; k: TvAs; d: TDAODataSet; f: TFieldDataType; t: TDriverType;
begin
  q := oUniQuery; k := vAsBoolean; d := oDOADataSet; f := ftFMTBcd; t := dtNone;
  WriteLog(IntToStr(q) + ' ' + IntToStr(k) + ' ' + IntToStr(d) + ' ' + IntToStr(f) + ' ' + IntToStr(t));
  WriteLog(IntToStr(dtBDE) + IntToStr(dtDbExpress) + IntToStr(dtADS) + IntToStr(dtDOA) + IntToStr(dtADO));
  WriteLog(IntToStr(oBDEUpdateQuery) + ' ' + IntToStr(oADOCommand) + ' ' + IntToStr(oADODataSet) + ' ' +
           IntToStr(oADOStoredProc) + ' ' + IntToStr(oADOTable));
  WriteLog(IntToStr(ctTable) + ' ' + IntToStr(upUpdate) + ' ' + IntToStr(ftBlob) + ' ' + IntToStr(ftLargeint) +
           ' ' + IntToStr(ftTimeStamp) + ' ' + IntToStr(vAsBCD));
  ftString := 7;
end.)"));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    // The second line joins dtBDE through dtADO with no separators, giving 1 to 5 as "12345".
    EXPECT_EQ(r.text(), Lines({"0 11 11 37 0", "12345", "7 13 15 14 16", "3 3 15 25 36 10"}));
    // The script compiled, so the failure happens at run time on the assignment, after all four
    // lines were already logged.
    EXPECT_NE(r.code, 0); // constants are read-only
}
