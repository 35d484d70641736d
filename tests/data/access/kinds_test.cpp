// Where the text-conversion hooks apply, and which kinds of SQL object an
// operation serves: parameters copied from fields, filters switched off.
#include "accessfixture.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectcopy.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/textconvert.h"

#include <QSqlQuery>

using namespace tamsel::data;
using tamsel::test::AccessFixture;

namespace {

QString stored(int connection, const QString& sql) {
    QSqlQuery q(DataMd().Connections[connection].Connection->database());
    return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<error>");
}

// The database spells x, y and z as X, Y and Z: texts a script runs, filters
// and locate values go over to the database's spelling, and the text of a
// dbExpress client dataset comes back in the program's.
TEST_F(AccessFixture, ConversionHooksApplyToDirectSqlFiltersLocateAndClientDatasetText) {
    SetTextConversion(QStringLiteral("XYZ"), QStringLiteral("xyz"), true, false);
    struct Reset {
        ~Reset() { ResetTextConversion(); }
    } reset;
    int c = sqliteConnection("main");
    ExecSQL("create table T (ID integer, NAME varchar(10))", c);
    ExecSQL("insert into T values (1, 'xyz')", c); // stored as XYZ
    EXPECT_EQ(stored(c, "select NAME from T where ID = 1"), "XYZ");
    QSqlQuery raw(DataMd().Connections[c].Connection->database());
    ASSERT_TRUE(raw.exec("insert into T values (2, 'xyz')")); // stored as given

    int q = CreateSQL(c, oSQLClientDataSet, "q", false);
    SetSQLText(q, "select ID, NAME from T order by ID", false);
    SQLOpen(q);
    SetFilter(q, "NAME = 'xyz'");
    EXPECT_EQ(SQLRecordCount(q), 1);
    EXPECT_EQ(GetFieldAs(q, "ID", vAsInteger).toInt(), 1);
    EXPECT_EQ(GetFilterExpr(q), "NAME = 'xyz'");
    CancelFilter(q);
    SQLLast(q);
    EXPECT_TRUE(SQLLocate(q, "NAME", QStringLiteral("xyz"), false, false));
    EXPECT_EQ(GetFieldAs(q, "ID", vAsInteger).toInt(), 1);

    SetSQLText(q, "select 'XYZ' as V", false);
    EXPECT_EQ(GetSQLText(q), "select 'xyz' as V");
    int plain = CreateSQL(c, oADSQuery, "plain", false);
    SetSQLText(plain, "select 'XYZ' as V", false);
    EXPECT_EQ(GetSQLText(plain), "select 'XYZ' as V"); // only the client dataset's text is converted
}

// Fields go into the parameter objects of dbExpress datasets and client
// datasets, Borland Database Engine and Advantage queries; Oracle and ADO
// objects receive nothing.
TEST_F(AccessFixture, CopyFieldsToParamServesTheKindsWithParameterObjects) {
    int c = sqliteConnection("main");
    ExecSQL("create table SRC (TITLE varchar(10)); insert into SRC values ('one')", c);
    int src = CreateSQL(c, oADSQuery, "src", false);
    SetSQLText(src, "select TITLE from SRC", false);
    SQLOpen(src);
    const struct {
        int kind;
        bool receives;
    } kinds[] = {{oSQLDataSet, true},    {oSQLClientDataSet, true}, {oBDEQuery, true},   {oBDEUpdateQuery, true},
                 {oADSQuery, true},      {oDOADataSet, false},      {oADOQuery, false},  {oADODataSet, false}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(GetSQLTypeName(k.kind).toStdString());
        int dst = CreateSQL(c, k.kind, "", false);
        SetSQLText(dst, "select :TITLE as T", false);
        CopyFieldsToParam(src, dst, "");
        if (k.receives)
            EXPECT_EQ(GetParamAs(dst, "TITLE", vAsString).toString(), "one");
        else
            EXPECT_TRUE(SQLParamsCount(dst) == 0 || ParIsNull(dst, "TITLE"));
        FreeSQL(dst);
    }
}

// CancelFilter and RestoreFilter switch the filter of client datasets and
// Oracle, Advantage and Borland Database Engine datasets; ADO datasets keep
// theirs.
TEST_F(AccessFixture, CancelFilterLeavesAdoDatasetsAlone) {
    int c = sqliteConnection("main");
    ExecSQL("create table T (ID integer); insert into T values (1), (2), (3)", c);
    for (int kind : {oSQLClientDataSet, oDOADataSet, oADSQuery, oBDEQuery, oADOQuery, oADODataSet}) {
        SCOPED_TRACE(GetSQLTypeName(kind).toStdString());
        int h = CreateSQL(c, kind, "", false);
        SetSQLText(h, "select ID from T", false);
        SQLOpen(h);
        SetFilter(h, "ID > 1");
        EXPECT_EQ(SQLRecordCount(h), 2);
        CancelFilter(h);
        const bool ado = kind == oADOQuery || kind == oADODataSet;
        EXPECT_EQ(SQLRecordCount(h), ado ? 2 : 3);
        SQLFirst(h);
        RestoreFilter(h);
        EXPECT_EQ(SQLRecordCount(h), 2);
        FreeSQL(h);
    }
}

} // namespace
