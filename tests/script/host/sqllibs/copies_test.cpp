// Copies between SQL objects, cached updates, filters switched off and on,
// and Advantage temporary tables, from scripts.
#include "sqllibsfixture.h"

#include "data/connection.h"

using tamsel::test::Lines;
using tamsel::test::SqlLibsFixture;

TEST_F(SqlLibsFixture, CopiesCachedUpdatesAndFilters) {
    // Writes the SQLITE_ACC section that the script's ACC connection logs on through.
    writeSqliteSection();
    // T starts with rows (1, a, 4) and (2, b, 9), and q and k read it ordered by ID, so every
    // traced value below depends on that order.
    auto r = run(QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, SQL, LOG;
var c, q, k, t, u: integer;
begin
  c := CreateConnection(dtDbExpress, 'ACC', 'SQLITE_ACC'); Connect(c, '', '');
  ExecSQL('create table T (ID integer primary key, CODE varchar(10), QTY integer)', c);
  ExecSQL('insert into T values (1, ''a'', 4)', c);
  ExecSQL('insert into T values (2, ''b'', 9)', c);
  q := CREATESQL(c, oUniQuery, 'Q');
  SetSQLText(q, 'select ID, CODE, QTY from T order by ID'); Open(q);
  t := CREATESQL(c, oClientDataSet, 'T1');
  CopyToTemp(q, t);
  WriteLog('temp ' + IntToStr(RecordCount(t)) + ' ' + IntToStr(FieldCount(t)));
  { field values of the current record, by map and by equal names }
  Close(q); Open(q); Append(t);
  CopyFields(q, t, 'QTY=ID;CODE=CODE;NONE=QTY');
  WriteLog('mapped ' + GetFieldAsString(t, 'ID') + ' ' + GetFieldAsString(t, 'CODE') + ' ' +
           IntToStr(GetFieldAsInt(t, 'QTY')));
  Cancel(t); First(t); Edit(t); SetField(t, 'CODE', 'other');
  CopyFields(q, t, ''); Post(t);
  WriteLog('same names ' + GetFieldAsString(t, 'ID') + ' ' + GetFieldAsString(t, 'CODE'));
  u := CREATESQL(c, oUniQuery, 'U');
  SetSQLText(u, 'update T set QTY = :QTY where ID = :ID');
  Next(q); CopyFieldsToParam(q, u, 'ID=ID;CODE=NONE');
  SetParamAsInt(u, 'QTY', 90); Execute(u);
  { filters off and on again }
  SetFilter(t, 'QTY > 5');
  CancelFilter(t); WriteLog('off ' + IntToStr(RecordCount(t)));
  RestoreFilter(t); WriteLog('on ' + IntToStr(RecordCount(t)) + ' ' + GetFilterExpr(t));
  { cached updates of a client dataset on the connection }
  k := CREATESQL(c, oSQLClientDataSet, 'K');
  SetSQLText(k, 'select ID, CODE, QTY from T order by ID'); Open(k);
  WriteLog('first qty ' + GetFieldAsString(k, 'QTY'));
  Edit(k); SetField(k, 'CODE', 'zz'); Post(k); CancelUpdates(k);
  WriteLog('cancelled ' + GetFieldAsString(k, 'CODE'));
  Edit(k); SetField(k, 'CODE', 'yy'); Post(k); ApplyUpdates(k);
  Close(q); Open(q);
  WriteLog('applied ' + GetFieldAsString(q, 'CODE'));
  Next(q); WriteLog('updated ' + GetFieldAsString(q, 'QTY'));
  SetSQLTextType(k, ctTable); WriteLog('text type ' + IntToStr(GetSQLTextType(k)));
end.)"));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    // Map pairs read source=target: QTY=ID writes row 1's QTY 4 into ID, and NONE names no source
    // field, so QTY stays empty and reads 0. An empty map copies equal names, which overwrites the
    // 'other' edit with a. The update sets row 2's QTY to 90. The filter QTY > 5 keeps only the
    // copy's second row (QTY 9). CancelUpdates restores a, and ApplyUpdates writes yy to row 1,
    // seen once q reopens.
    EXPECT_EQ(r.text(), Lines({"temp 2 3", "mapped 4 a 0", "same names 1 a", "off 2", "on 1 QTY > 5",
                               "first qty 4", "cancelled a", "applied yy", "updated 90", "text type 3"}));
}

TEST_F(SqlLibsFixture, AdvantageTemporaryTables) {
    writeSqliteSection();
    // Opens an Advantage-type connection on a file in the fixture's directory before the script
    // runs. As the first connection it must get handle 0, which the script uses as a.
    const int ads = tamsel::data::CreateConnectionFromLines(
        3, QStringLiteral("ADS"), QStringLiteral("ADS"),
        {QStringLiteral("ConnectionPath=") + dir.filePath(QStringLiteral("ads.db"))});
    ASSERT_EQ(ads, 0);
    // The script never logs on to a itself, so it must already be connected here.
    ASSERT_TRUE(tamsel::data::ConnectDatabase(ads, QString(), QString()));
    auto r = run(QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, SQL, LOG;
var a, c, q, t, u: integer; name: string;
begin
  a := 0;
  c := CreateConnection(dtDbExpress, 'ACC', 'SQLITE_ACC'); Connect(c, '', '');
  q := CREATESQL(c, oUniQuery, 'Q');
  SetSQLText(q, 'select 1 as ID, ''x'' as CODE union all select 2, ''y'''); Open(q);
  t := CREATESQL(a, oADSTable, 'TT');
  name := CopyToAdsTable(q, t);
  { eight characters, nine when the hundredths round up to 100 }
  if (Length(name) = 8) or (Length(name) = 9) then WriteLog('name length ok');
  u := CREATESQL(a, oUniQuery, 'U');
  SetSQLText(u, 'select count(*) as N from ' + name); Open(u);
  WriteLog('rows ' + GetFieldAsString(u, 'N')); Close(u);
  WriteLog('drop [' + DropADSTable(a, name) + ']');
  if DropADSTable(a, 'NO_SUCH_TABLE') <> '' then WriteLog('missing table reported');
  CopyToAdsTable(q, t);
  if DropAllADSTempTables(a) then WriteLog('all dropped');
  SetSQLText(u, 'select count(*) as N from sqlite_master where type = ''table'''); Open(u);
  WriteLog('tables ' + GetFieldAsString(u, 'N'));
end.)"));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    // rows 2 shows that the temporary table holds both union rows. An empty string from
    // DropADSTable means the table was dropped, and a non-empty one reports a missing table. After
    // DropAllADSTempTables, sqlite_master on ads.db lists no tables.
    EXPECT_EQ(r.text(), Lines({"name length ok", "rows 2", "drop []", "missing table reported", "all dropped",
                               "tables 0"}));
}
