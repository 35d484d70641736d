// STREAMWORK from scripts: named streams carrying blob bytes between fields
// and parameters.
#include "sqllibsfixture.h"

using tamsel::test::Lines;
using tamsel::test::SqlLibsFixture;

// The expected lines pin the naming rules. 'Pics' is created as 0 and is found as ' pics ', so
// lookup ignores case and surrounding spaces. A second 'PICS' is refused with -1, and so is '_1'.
// A stream made with an empty name is then found by '_' followed by its number, as 1.
// StreamLoadField appends, so two loads of the 4-byte 'ab'#0'c' store 8 bytes. Both StreamFree
// calls on the same stream return true.
TEST_F(SqlLibsFixture, StreamsMoveBlobBytesBetweenFieldsAndParams) {
    writeSqliteSection();
    auto r = run(QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, STREAMWORK, SQL, LOG;
var c, q, t, s, e: integer;
begin
  c := CreateConnection(dtDbExpress, 'ACC', 'SQLITE_ACC'); Connect(c, '', '');
  ExecSQL('create table B (ID integer, DATA blob)', c);
  s := StreamCreate('Pics');
  WriteLog('stream ' + IntToStr(s) + ' ' + IntToStr(StreamFindByName(' pics ')) + ' ' +
           IntToStr(StreamFindByName('other')) + ' ' + IntToStr(StreamCreate('PICS')) + ' ' +
           IntToStr(StreamCreate('_1')));
  if not IsStreamNameUnique('pics') and IsStreamNameUnique('other') then WriteLog('unique');
  e := StreamCreate('');
  WriteLog('generated ' + IntToStr(StreamFindByName('_' + IntToStr(e))));
  { a blob written through a parameter }
  t := CREATESQL(c, oClientDataSet, 'SRC');
  AddField(t, 'B', ftBlob, 0); CreateFields(t);
  Append(t); SetField(t, 'B', 'ab'#0'c'); Post(t);
  StreamLoadField(s, t, 'B'); StreamLoadField(s, t, 'B');
  q := CREATESQL(c, oUniQuery, 'INS');
  SetSQLText(q, 'insert into B values (1, :DATA)');
  StreamSaveToParam(s, q, 'DATA');
  Execute(q);
  { read back and saved into a field }
  SetSQLText(q, 'select length(DATA) as N, DATA from B where ID = 1'); Open(q);
  WriteLog('stored ' + GetFieldAsString(q, 'N'));
  StreamLoadField(e, q, 'DATA');
  Append(t); StreamSaveToField(e, t, 'B'); Post(t);
  if GetFieldAsString(t, 'B') = 'ab'#0'cab'#0'c' then WriteLog('field has both copies');
  if StreamFree(s) and StreamFree(s) then WriteLog('freed ' + IntToStr(StreamFindByName('PICS')));
  StreamFree(e);
end.)"));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    // "freed -1" shows that the name 'PICS' is no longer found after the stream is freed.
    EXPECT_EQ(r.text(), Lines({"stream 0 0 -1 -1 -1", "unique", "generated 1", "stored 8", "field has both copies",
                               "freed -1"}));
}

// The parameter's bytes, set with vAsBlob, go into a stream without running the query and come
// back out unchanged through a blob field.
TEST_F(SqlLibsFixture, StreamLoadParamCopiesParameterBytes) {
    writeSqliteSection();
    auto r = run(QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, STREAMWORK, LOG;
var c, q, s, t: integer;
begin
  c := CreateConnection(dtDbExpress, 'ACC', 'SQLITE_ACC'); Connect(c, '', '');
  q := CREATESQL(c, oUniQuery, 'P');
  SetSQLText(q, 'select :X as X');
  SetParamAs(q, 'X', 'xyz', vAsBlob);
  s := StreamCreate('');
  StreamLoadParam(s, q, 'X');
  t := CREATESQL(c, oClientDataSet, 'T');
  AddField(t, 'B', ftBlob, 0); CreateFields(t);
  Append(t); StreamSaveToField(s, t, 'B'); Post(t);
  WriteLog(GetFieldAsString(t, 'B'));
end.)"));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), "xyz");
}
