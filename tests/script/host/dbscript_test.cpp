// A script working with a database through the host and the SQL libraries,
// on a dbExpress section whose driver is SQLite and whose database file is
// new: what it writes between the host's start and end lines.
#include "hostfixture.h"

#include "data/localsettings.h"
#include "support/testfiles.h"

#include <QFile>

using namespace tamsel;
using namespace tamsel::test;

TEST_F(HostTest, HostRunsADatabaseScriptOnADbExpressSection) {
    const QString dbx = dir.filePath("dbx.ini"), drivers = dir.filePath("drivers.ini");
    ASSERT_TRUE(writeTextFile(dbx, "[SQLITE_ACC]\nDriverName=SQLite\nDatabase=" + dir.filePath("acc.db") +
                                       "\nMXSQLGetId=select VAL+1 as ID from MX_GEN where NAME='#GETID'\n"
                                       "MXSQLUpdateId=update MX_GEN set VAL=VAL+1 where NAME='#GETID'\n"));
    ASSERT_TRUE(writeTextFile(drivers, "[SQLite]\nMXQtDriver=QSQLITE\n"));
    QFile::setPermissions(dbx, QFile::ReadOwner | QFile::WriteOwner);
    data::LocalSettings().DBXConnectFile = dbx;
    data::LocalSettings().DBXDriversFile = drivers;
    run(R"(uses SQLCONNECTION, SQLDATASET, SQL, LOG;
var c, q, t, n: integer;
begin
  c := CreateConnection(dtDbExpress, 'ACC', 'SQLITE_ACC');
  if not Connect(c, 'acc', 'x') then WriteLog('connect failed');
  ExecSQL('create table T_ORD (ID integer primary key, CODE varchar(10), QTY integer)', c);
  ExecSQL('create table MX_GEN (NAME varchar(20), VAL integer)', c);
  ExecSQL('insert into MX_GEN values (''ORD'', 10)', c);
  StartTransaction(c);
  ExecSQL('insert into T_ORD values (1, ''a1'', 5)', c);
  ExecSQL('insert into T_ORD values (2, ''b2'', 3)', c);
  ExecSQL('insert into T_ORD values (3, ''c3'', 1)', c);
  ExecSQL('insert into T_ORD values (4, ''d4'', 8)', c);
  Commit(c);
  StartTransaction(c); ExecSQL('delete from T_ORD', c); RollBack(c);
  q := CREATESQL(c, oUniQuery, 'Q1');
  WriteLog('kind ' + IntToStr(TypeOfSQL(q)));
  SetSQLText(q, 'select ID, CODE, QTY from T_ORD where QTY >= #MINQTY order by ID');
  SetMacroInt(q, 'MINQTY', 3);
  Open(q);
  WriteLog('fields ' + IntToStr(FieldCount(q)));
  while not EOF(q) do begin
    WriteLog(GetFieldAsString(q, 'CODE') + ' ' + IntToStr(GetFieldAsInt(q, 'QTY')));
    Next(q);
  end;
  Close(q); PrepareMacro(q);
  WriteLog(GetSQLText(q));
  SetMacroInt(q, 'minqty', 1); Open(q);
  t := CopyToTempCreate(q, 'TMP');
  WriteLog('copied ' + IntToStr(RecordCount(t)));
  SetFilter(t, 'QTY > 2');
  WriteLog('filtered ' + IntToStr(RecordCount(t)));
  Edit(t); SetField(t, 'QTY', 0); Post(t);
  WriteLog('after post ' + IntToStr(RecordCount(t)));
  CancelFilter(t);
  WriteLog('unfiltered ' + IntToStr(RecordCount(t)) + ' filter ' + GetFilterExpr(t));
  n := CREATESQL(c, oUniQuery, '');
  SetSQLText(n, 'update T_ORD set QTY = :QTY where CODE = :CODE');
  WriteLog('params ' + IntToStr(ParamsCount(n)));
  SetParamAsInt(n, 'QTY', 7); SetParam(n, 'CODE', 'c3');
  StartTransaction(c); Execute(n); Commit(c);
  SetSQLText(n, 'select QTY from T_ORD where CODE = #C'); SetMacroStr(n, 'C', 'c3');
  Open(n); WriteLog('c3 qty ' + GetFieldAsString(n, 'QTY')); Close(n);
  WriteLog('id ' + IntToStr(GetId('ORD', c)) + ' ' + IntToStr(GetId('ORD', c)));
  SetSQLText(n, 'select #V as X'); SetMacroStr(n, 'V', 'O''Brien');
  WriteLog(GetSQLText(n)); Open(n); WriteLog(GetFieldAsString(n, 'X'));
  FreeSQL(n); FreeSQL(q); FreeSQL(t);
  if not FreeSQL(t) then WriteLog('already free');
  FreeConnection(c);
end.)");
    data::LocalSettings() = data::TLocalSettings();
    EXPECT_TRUE(ui.shown.empty()) << boxTexts().join('|').toStdString();
    EXPECT_EQ(output(), (QStringList{R"(kind 1)", R"(fields 3)", R"(a1 5)", R"(b2 3)", R"(d4 8)", R"(select ID, CODE, QTY from T_ORD where QTY >= #MINQTY order by ID)", R"(copied 4)", R"(filtered 3)", R"(after post 2)", R"(unfiltered 4 filter QTY > 2)", R"(params 2)", R"(c3 qty 7)", R"(id 11 12)", R"(select 'O''Brien' as X)", R"(O'Brien)", R"(already free)"}));
}
