// The libraries on PostgreSQL: its own value types through Variants, blobs
// through streams, its error messages, and Locate on a copied result.
#include "sqllibsfixture.h"

#include "script/host/hoststate.h"
#include "support/pgserver.h"

using tamsel::test::Lines;
using tamsel::test::SqlLibsFixture;

namespace {

// Builds a complete script around body: it declares the variables every test body uses, opens a
// dbExpress connection and connects with the test server's superuser credentials. One
// multi-argument arg call fills %1, %2 and %3 in a single pass, so a '%' inside body is not
// substituted again.
QString pgScript(const QString& body) {
    tamsel::test::PgServer& pg = tamsel::test::PgServer::instance();
    return QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, STREAMWORK, SQL, LOG;
var c, q, t, s, i: integer; v: variant; x: string; d: double;
begin
  c := CreateConnection(dtDbExpress, 'PG', 'PG_ACC');
  if not Connect(c, '%1', '%2') then WriteLog('connect failed');
%3
end.)")
        .arg(pg.superUser(), pg.superPassword(), body);
}

} // namespace

TEST_F(SqlLibsFixture, PostgresValuesStreamsAndLocate) {
    ASSERT_TRUE(writePgSection(QStringLiteral("sqllibs_values")));
    // Expected first line traced: ID is 1. BIG (5000000000) is too large for 32 bits, so it is
    // read as a string. PRICE 12.50 becomes 1250 after *100 and Round. DAY 1900-01-01 is 2 as a
    // Delphi-style date double, whose day 0 is 1899-12-30. Locate runs on the copy t, so q can
    // later be closed and reused; the case-insensitive search for 'ёлка' matches 'Ёлка' in row 1.
    // The bytes are staged in an appended row of t and then cancelled. They hold a zero and a 255,
    // and length() should report 4.
    auto r = run(pgScript(QStringLiteral(R"(
  ExecSQL('create table V (ID integer, BIG bigint, PRICE numeric(10,2), DAY date, NAME varchar(20), DATA bytea)', c);
  ExecSQL('insert into V values (1, 5000000000, 12.50, ''1900-01-01'', ''Ёлка'', null)', c);
  ExecSQL('insert into V values (2, 7, 0.25, ''2000-02-29'', ''pine'', null)', c);
  q := CREATESQL(c, oUniQuery, 'Q');
  SetSQLText(q, 'select ID, BIG, PRICE, DAY, NAME, DATA from V order by ID'); Open(q);
  v := GetField(q, 'ID'); i := v;
  v := GetField(q, 'DAY'); d := v;
  v := GetField(q, 'NAME'); x := v;
  WriteLog(IntToStr(i) + ' ' + GetFieldAsString(q, 'BIG') + ' ' + IntToStr(Round(GetFieldAsFloat(q, 'PRICE') * 100)) +
           ' ' + IntToStr(Round(d)) + ' ' + x);
  if FieldIsNull(q, 'DATA') then WriteLog('no data yet');
  t := CopyToTempCreate(q, 'COPY');
  if Locate(t, 'ID;NAME', [2, 'pine'], False, False) then WriteLog('located ' + GetFieldAsString(t, 'ID'));
  if Locate(t, 'NAME', ['ёлка'], True, False) then WriteLog('found ' + GetFieldAsString(t, 'ID'));
  { bytes through a stream into a bytea parameter and back }
  s := StreamCreate('BYTES');
  Append(t); SetField(t, 'DATA', 'a'#0#255'z'); StreamLoadField(s, t, 'DATA'); Cancel(t);
  Close(q); SetSQLText(q, 'update V set DATA = :DATA where ID = 2');
  StreamSaveToParam(s, q, 'DATA');
  StartTransaction(c); Execute(q); Commit(c);
  SetSQLText(q, 'select length(DATA) as N, DATA from V where ID = 2'); Open(q);
  if GetFieldAsString(q, 'DATA') = 'a'#0#255'z' then WriteLog('bytes ' + GetFieldAsString(q, 'N'));
  FreeSQL(q); FreeSQL(t); StreamFree(s); FreeConnection(c);
)")));
    // Stops here if the script failed to compile, since the output checks below would then be
    // meaningless.
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"1 5000000000 1250 2 Ёлка", "no data yet", "located 2", "found 1", "bytes 4"}));
}

// An Execute that fails must stop the script and hand the server's message back to the host.
TEST_F(SqlLibsFixture, PostgresErrorReachesTheScript) {
    ASSERT_TRUE(writePgSection(QStringLiteral("sqllibs_errors")));
    auto r = run(pgScript(QStringLiteral(R"(
  q := CREATESQL(c, oUniQuery, 'Q');
  SetSQLText(q, 'insert into MISSING_TABLE values (1)');
  Execute(q);
  WriteLog('not reached');
)")));
    // PostgreSQL folds unquoted identifiers to lower case, so the message names missing_table
    // rather than MISSING_TABLE.
    EXPECT_EQ(r.code, 32777);
    EXPECT_TRUE(r.param.contains(QLatin1String("missing_table"))) << r.param.toStdString();
    EXPECT_EQ(tamsel::host::LastErrorText, r.param);
    // No lines are logged because execution stops at Execute, before WriteLog.
    EXPECT_TRUE(r.lines.isEmpty());
}
