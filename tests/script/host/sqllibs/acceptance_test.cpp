// The order-table walk-through: connection, transactions, macros, a copy
// into a client dataset with a filter and an edit, parameters, ids and a
// quoted macro value, with exactly the lines it must write, on SQLite and on
// PostgreSQL.
#include "sqllibsfixture.h"

#include "support/pgserver.h"

using tamsel::test::SqlLibsFixture;

namespace {

QString orderScript(const QString& section, const QString& user, const QString& password) {
    return QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, SQL, LOG;
var c, q, t, n: integer;
begin
  c := CreateConnection(dtDbExpress, 'ACC', '%1');
  if not Connect(c, '%2', '%3') then WriteLog('connect failed');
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
end.)")
        .arg(section, user, password);
}

const QStringList kExpected{
    "kind 1",
    "fields 3",
    "a1 5",
    "b2 3",
    "d4 8",
    "select ID, CODE, QTY from T_ORD where QTY >= #MINQTY order by ID",
    "copied 4",
    "filtered 3",
    "after post 2",
    "unfiltered 4 filter QTY > 2",
    "params 2",
    "c3 qty 7",
    "id 11 12",
    "select 'O''Brien' as X",
    "O'Brien",
    "already free",
};

} // namespace

TEST_F(SqlLibsFixture, OrderWalkThroughOnSqlite) {
    writeSqliteSection();
    auto r = run(orderScript(QStringLiteral("SQLITE_ACC"), QStringLiteral("acc"), QStringLiteral("x")));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), kExpected.join(QLatin1Char('\n')).toStdString());
    // Everything the script made is gone again.
    EXPECT_EQ(tamsel::data::FindFreeSlot(tamsel::data::rkSQLObjects), 0);
    EXPECT_EQ(tamsel::data::FindFreeSlot(tamsel::data::rkConnections), 0);
}

TEST_F(SqlLibsFixture, OrderWalkThroughOnPostgres) {
    ASSERT_TRUE(writePgSection(QStringLiteral("sqllibs_orders")));
    tamsel::test::PgServer& pg = tamsel::test::PgServer::instance();
    auto r = run(orderScript(QStringLiteral("PG_ACC"), pg.superUser(), pg.superPassword()));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), kExpected.join(QLatin1Char('\n')).toStdString());
}
