// SQLDATASET fields, parameters, navigation, indexes, editing and update
// texts, as scripts use them.
#include "sqllibsfixture.h"

#include "data/connection.h"

using tamsel::test::Lines;
using tamsel::test::SqlLibsFixture;

TEST_F(SqlLibsFixture, ClientDataSetFieldsNavigationAndIndexes) {
    // A client dataset with no connection (0) holds three data fields and one calculated field;
    // FieldCount counts all four. FindField matches 'name' to NAME. Row 2 takes 17 as the text
    // "17" and '1.25' as a float. Cancel drops the appended row 4, so three rows remain. Row 1's
    // PRICE 2.5 reads as 250 hundredths both as a float and as currency, and as 3 when read as an
    // integer. After SetFieldToNull, GetFieldAsInt gives 0.
    auto r = run(QStringLiteral(R"(uses SQLDATASET, LOG;
var t, i: integer; s: string; v: variant;
procedure Row(id: integer; name: string; price: double);
begin
  Append(t); SetField(t, 'ID', id); SetField(t, 'NAME', name); SetField(t, 'PRICE', price); Post(t);
end;
begin
  t := CREATESQL(0, oClientDataSet, 'MEM');
  AddField(t, 'ID', ftInteger, 0); AddField(t, 'NAME', ftString, 20); AddField(t, 'PRICE', ftFloat, 0);
  AddCalcField(t, 'NOTE', ftString, 30); CreateFields(t);
  WriteLog('fields ' + IntToStr(FieldCount(t)) + ' types ' + IntToStr(GetFieldType(t, 'PRICE')) + ' ' +
           IntToStr(GetFieldType(t, 'NOTE')));
  if FindField(t, 'name') and not FindField(t, 'NONE') then WriteLog('find');
  Row(1, 'pear', 2.5);
  Append(t); SetFieldByNumber(t, 0, 2); SetFieldAs(t, 'NAME', 17, vAsString);
  SetFieldByNumberAs(t, 2, '1.25', vAsFloat); Post(t);
  Row(3, 'apple', 4);
  Append(t); SetField(t, 'ID', 4); Cancel(t);
  WriteLog('count ' + IntToStr(RecordCount(t)));
  First(t);
  v := GetField(t, 'ID'); i := v;
  v := GetFieldByNumber(t, 1); s := v;
  WriteLog(IntToStr(i) + ' ' + s + ' ' + IntToStr(Round(GetFieldAsFloat(t, 'PRICE') * 100)) + ' ' +
           IntToStr(Round(GetFieldAsCurrency(t, 'PRICE') * 100)) + ' ' + GetFieldAsString(t, 'PRICE'));
  v := GetFieldAs(t, 'ID', vAsString); s := v;
  v := GetFieldByNumberAs(t, 2, vAsInteger); i := v;
  WriteLog('as ' + s + ' ' + IntToStr(i));
  if FieldIsNull(t, 'NOTE') then WriteLog('note null');
  Edit(t); SetField(t, 'NOTE', 'x'); SetFieldToNull(t, 'PRICE'); Post(t);
  if FieldIsNull(t, 'PRICE') and not FieldIsNull(t, 'NOTE') then WriteLog('price null ' + IntToStr(GetFieldAsInt(t, 'PRICE')));
  Last(t); WriteLog('last ' + GetFieldAsString(t, 'NAME') + ' ' + IntToStr(RecNo(t)));
  Prior(t); WriteLog('prior ' + IntToStr(RecNo(t)) + ' ' + GetFieldAsString(t, 'NAME'));
  Next(t); Next(t); if EOF(t) then WriteLog('eof');
  SetRecNo(t, 1); WriteLog('recno 1 ' + GetFieldAsString(t, 'NAME'));
  AddIndex(t, 'BYNAME', 'NAME', True, False, '');
  SetIndexName(t, 'BYNAME'); First(t);
  WriteLog('index ' + GetIndexName(t) + ' first ' + GetFieldAsString(t, 'NAME'));
  SetIndexFields(t, 'PRICE'); First(t);
  WriteLog('fields ' + GetIndexFields(t) + ' first ' + GetFieldAsString(t, 'NAME'));
  DeleteRec(t);
  WriteLog('deleted ' + IntToStr(RecordCount(t)));
  FreeSQL(t);
end.)"));
    // A compile failure is reported with its message rather than as a run-time mismatch.
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    // "prior 2 17" is the row named by SetFieldAs. "fields PRICE first pear": under the PRICE
    // index the first row is pear, the row whose PRICE was made Null. DeleteRec then removes that
    // current row, leaving 2.
    EXPECT_EQ(r.text(), Lines({"fields 4 types 6 1", "find", "count 3", "1 pear 250 250 2.5", "as 1 3",
                                    "note null", "price null 0", "last apple 3", "prior 2 17", "eof",
                                    "recno 1 pear", "index BYNAME first pear", "fields PRICE first pear",
                                    "deleted 2"}));
}

TEST_F(SqlLibsFixture, QueryParametersFromScripts) {
    writeSqliteSection();
    // SetParamByNumber counts from 0, so number 1 is B. After A is set to Null and then given '12'
    // as an integer, and B gets 3.75 as a float, the second Open reads 12 + 3.75 as 1575
    // hundredths. C keeps 7 throughout.
    auto r = run(QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, SQL, LOG;
var c, q, i: integer; s: string; v: variant;
begin
  c := CreateConnection(dtDbExpress, 'ACC', 'SQLITE_ACC'); Connect(c, '', '');
  q := CREATESQL(c, oUniQuery, 'P');
  SetSQLText(q, 'select :A as A, :B as B, :C as C');
  WriteLog('params ' + IntToStr(ParamsCount(q)));
  SetParam(q, 'A', 'x'); SetParamByNumber(q, 1, 42); SetParamAsInt(q, 'C', 7);
  v := GetParam(q, 'A'); s := v;
  v := GetParamByNumber(q, 1); i := v;
  WriteLog(s + ' ' + IntToStr(i));
  Open(q);
  WriteLog('row ' + GetFieldAsString(q, 'A') + ' ' + GetFieldAsString(q, 'B') + ' ' + GetFieldAsString(q, 'C'));
  Close(q);
  SetParamToNull(q, 'A'); SetParam(q, 'B', Null);
  if ParIsNull(q, 'A') and ParIsNull(q, 'B') and not ParIsNull(q, 'C') then WriteLog('nulls');
  SetParamAs(q, 'A', '12', vAsInteger);
  v := GetParamAs(q, 'A', vAsString); s := v;
  SetParamByNumberAs(q, 1, 3.75, vAsFloat);
  v := GetParamByNumberAs(q, 1, vAsString); WriteLog('as ' + s + ' ' + v);
  Open(q);
  if FieldIsNull(q, 'C') then WriteLog('c null') else WriteLog('c ' + GetFieldAsString(q, 'C'));
  WriteLog('a+b ' + IntToStr(Round((GetFieldAsFloat(q, 'A') + GetFieldAsFloat(q, 'B')) * 100)));
end.)"));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"params 3", "x 42", "row x 42 7", "nulls", "as 12 3.75", "c 7", "a+b 1575"}));
}

TEST_F(SqlLibsFixture, UpdateTextsOfAnUpdateQuery) {
    // Registers a BDE connection over the same SQLite file; the objects below are created on
    // connection 0 and the check expects this call to answer 0.
    const int bde = tamsel::data::CreateConnectionFromLines(1, QStringLiteral("BDE"), QStringLiteral("BDE"),
                                                           {QStringLiteral("DATABASE NAME=") + sqliteFile()});
    ASSERT_EQ(bde, 0);
    // SetUpdateSQL on the plain query q raises nothing, but GetUpdateSQL of q gives an empty text,
    // as does the never-set upDelete of u; hence the three bars in the expected line.
    auto r = run(QStringLiteral(R"(uses SQLDATASET, LOG;
var u, q: integer;
begin
  u := CREATESQL(0, oBDEUpdateQuery, 'U');
  q := CREATESQL(0, oBDEQuery, 'Q');
  SetUpdateSQL(u, upUpdate, 'update T set A = :A where ID = :OLD_ID');
  SetUpdateSQL(u, upInsert, 'insert into T values (:ID, :A)');
  SetUpdateSQL(q, upUpdate, 'update X');
  WriteLog(IntToStr(TypeOfSQL(u)) + ' ' + GetUpdateSQL(u, upUpdate));
  WriteLog(GetUpdateSQL(u, upInsert) + '|' + GetUpdateSQL(u, upDelete) + '|' + GetUpdateSQL(q, upUpdate) + '|');
  WriteLog(IntToStr(GetSQLTextType(u)) + ' ' + IntToStr(GetSQLTextType(q)));
end.)"));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"7 update T set A = :A where ID = :OLD_ID", "insert into T values (:ID, :A)|||",
                                    "1 1"}));
}
