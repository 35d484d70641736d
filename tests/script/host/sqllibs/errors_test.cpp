// Failures inside the libraries: they stop the script with run-time error
// 32777 carrying the message, which is also kept as LastErrorText; bad and
// stale handles are refused with a clear message.
#include "sqllibsfixture.h"

#include "script/host/hoststate.h"

using tamsel::test::Lines;
using tamsel::test::SqlLibsFixture;

namespace {

// Shared script prefix: it opens a SQLite connection, makes sure table T exists and creates query
// q, but leaves the main block open so each test appends its own statements and the closing
// "end.". Only c, q and s are declared; the handle test rewrites this exact var line to add t.
const char* const kConnect = R"(uses SQLCONNECTION, SQLDATASET, STREAMWORK, SQL, LOG;
var c, q, s: integer;
begin
  c := CreateConnection(dtDbExpress, 'ACC', 'SQLITE_ACC');
  Connect(c, '', '');
  ExecSQL('create table if not exists T (ID integer)', c);
  q := CREATESQL(c, oUniQuery, 'Q');
)";

} // namespace

TEST_F(SqlLibsFixture, DatabaseErrorStopsTheScriptWithItsMessage) {
    writeSqliteSection();
    auto r = run(QString::fromLatin1(kConnect) + QStringLiteral(R"(
  SetSQLText(q, 'insert into NO_SUCH_TABLE values (1)');
  Execute(q);
  WriteLog('not reached');
end.)"));
    // Execute on a missing table stops the script. The code is checked, the message must name the
    // table, and the host keeps that same text in LastErrorText.
    EXPECT_EQ(r.code, 32777);
    EXPECT_TRUE(r.param.contains(QLatin1String("NO_SUCH_TABLE"))) << r.param.toStdString();
    EXPECT_EQ(tamsel::host::LastErrorText, r.param);
    // No lines at all proves that WriteLog('not reached') never ran.
    EXPECT_TRUE(r.lines.isEmpty());
}

// GetFieldAsString on q before Open raises the same run-time error. The script's own except block
// catches it and reads 32777 from GetLastErrorCode, then carries on, so the run ends with code 0.
TEST_F(SqlLibsFixture, ErrorsCanBeCaughtByTheScript) {
    writeSqliteSection();
    auto r = run(QString::fromLatin1(kConnect) + QStringLiteral(R"(
  try
    GetFieldAsString(q, 'ID');
  except
    WriteLog('caught ' + IntToStr(GetLastErrorCode));
  end;
  SetSQLText(q, 'select ID from T'); Open(q);
  WriteLog('open ' + IntToStr(RecordCount(q)));
end.)"));
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    // "open 0" shows the query still works after the caught error and that T has no rows.
    EXPECT_EQ(r.text(), Lines({"caught 32777", "open 0"}));
}

TEST_F(SqlLibsFixture, BadAndStaleHandlesAreRefused) {
    writeSqliteSection();
    struct Case {
        const char* statements;
        const char* message; // part of the error text
    };
    // In these scripts c is connection 0 and q is SQL object 0 (q + 1 is reported as handle 1). So
    // a script that uses q or c after freeing it gets an error naming 0. Messages are matched as
    // substrings of the error text.
    const Case cases[] = {
        {"Open(123)", "invalid handle 123"},
        {"Next(-1)", "invalid handle -1"},
        {"GetField(501, 'ID')", "invalid handle 501"},
        {"SetFilter(q + 1, 'ID > 0')", "invalid handle 1"},
        {"PrepareMacro(77)", "invalid handle 77"},
        {"Append(77)", "invalid handle 77"},
        {"StreamLoadField(3, q, 'ID')", "invalid handle 3"},
        {"s := StreamCreate(''); StreamFree(s); StreamSaveToParam(s, q, 'P')", "invalid handle 0"},
        {"FreeSQL(q); Open(q)", "invalid handle 0"},
        {"FreeSQL(q); Edit(q)", "invalid handle 0"},
        {"SetSQLText(q, 'select ID from T'); Open(q); FreeConnection(c); First(q); Close(q); Open(q)", "freed"},
        {"t := CREATESQL(c, oSQLClientDataSet, 'C2'); CopyToTemp(q, t)", "Component is not oClientDataSet"},
        {"DropADSTable(c, 'X')", "Connection 0 is not dtADS"},
        // Nothing that was asked for may pass unnoticed on a handle that holds nothing.
        {"FreeConnection(c); ExecSQL('insert into T values (1)', c)", "invalid handle 0"},
        {"ExecSQL('insert into T values (1)', 300)", "invalid handle 300"},
        {"t := CREATESQL(c, 99, ''); SetSQLText(t, 'insert into T values (1)')", "invalid handle -1"},
        {"Execute(-1)", "invalid handle -1"},
        {"FreeSQL(q); GetSQLText(q)", "invalid handle 0"},
        {"FreeSQL(q); Close(q)", "invalid handle 0"},
        {"RollBack(300)", "invalid handle 300"},
        {"Commit(300)", "invalid handle 300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statements);
        QString script = QString::fromLatin1(kConnect) + QString::fromLatin1(c.statements) +
                         QStringLiteral(";\n  WriteLog('not reached');\nend.");
        // Some cases assign t, so it is added to the var list here. If kConnect's declaration
        // changed, this replace would do nothing and the compile assertion below would fail.
        script.replace(QLatin1String("var c, q, s: integer;"), QLatin1String("var c, q, s, t: integer;"));
        auto r = run(script);
        // A compile failure stops the case, so a mistyped case is not mistaken for a wrong
        // run-time code.
        ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
        EXPECT_EQ(r.code, 32777);
        EXPECT_TRUE(r.param.contains(QLatin1String(c.message))) << r.param.toStdString();
        EXPECT_TRUE(r.lines.isEmpty());
        // Frees every object the case left behind, so the next script starts empty and gets the
        // same handle numbers the messages rely on.
        md->FreeAllObjects();
    }
}

// Functions that answer -1, False or an empty text for what they cannot do
// raise nothing.
TEST_F(SqlLibsFixture, LookupsAndFreesOfMissingObjectsAnswerQuietly) {
    writeSqliteSection();
    // Lookups of unknown names answer -1 and freeing unknown handles answers False, with
    // StreamFree(300) still answering True. CREATESQL answers -1 for the name '_5', for 'q' while
    // 'Q' already exists, and for kind 99. Active(300) is False, not an error.
    auto r = run(QString::fromLatin1(kConnect) + QStringLiteral(R"(
  WriteLog(IntToStr(FindSQL('NONE')) + ' ' + IntToStr(FindConnectionByName('NONE')) + ' ' +
           IntToStr(StreamFindByName('NONE')));
  if not FreeSQL(300) then WriteLog('no sql 300');
  if not FreeConnection(300) then WriteLog('no connection 300');
  if StreamFree(300) then WriteLog('stream free is always true');
  WriteLog(IntToStr(CREATESQL(c, oUniQuery, '_5')) + ' ' +
           IntToStr(CREATESQL(c, oUniQuery, 'q')) + ' ' + IntToStr(CREATESQL(c, 99, '')));
  if not Active(300) then WriteLog('not active');
end.)"));
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    EXPECT_EQ(r.text(), Lines({"-1 -1 -1", "no sql 300", "no connection 300", "stream free is always true",
                                    "-1 -1 -1", "not active"}));
}
