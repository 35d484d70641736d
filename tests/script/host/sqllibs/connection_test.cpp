// SQLCONNECTION from scripts: creating, finding, logging on and off and
// freeing connections by handle.
#include "sqllibsfixture.h"

using tamsel::test::Lines;
using tamsel::test::SqlLibsFixture;

TEST_F(SqlLibsFixture, ConnectionsByHandleFromScripts) {
    // Writes the SQLITE_ACC section the first connection logs on through; the second connection
    // names a section that is not written, so its Connect fails.
    writeSqliteSection();
    // The script logs one line per check, so each expected line below pins down one result of the
    // connection routines.
    auto r = run(QStringLiteral(R"(uses SQLCONNECTION, SQLDATASET, LOG;
var c, d, q: integer;
begin
  WriteLog('area ' + IntToStr(GetFreeConnectionArea));
  c := CreateConnection(dtDbExpress, ' acc ', 'SQLITE_ACC');
  WriteLog('created ' + IntToStr(c) + ' ' + IntToStr(FindConnectionByName('Acc')) + ' ' +
           IntToStr(GetFreeConnectionArea));
  if not IsConnectNameUnique('ACC') then WriteLog('name taken');
  WriteLog('duplicate ' + IntToStr(CreateConnection(dtDbExpress, 'acc', 'SQLITE_ACC')));
  WriteLog('bad type ' + IntToStr(CreateConnection(9, 'OTHER', 'SQLITE_ACC')));
  if not isConnected(c) then WriteLog('not yet connected');
  if Connect(c, 'u', 'p') and isConnected(c) then WriteLog('connected');
  q := CREATESQL(0, oUniQuery, '');
  WriteLog('kind ' + IntToStr(TypeOfSQL(q)) + ' name ' + IntToStr(FindSQL('_' + IntToStr(q))));
  if not Disconnect(c) then WriteLog('disconnected');
  if not isConnected(c) then WriteLog('off');
  d := CreateConnection(dtDbExpress, 'SECOND', 'NO_SUCH_SECTION');
  if not Connect(d, '', '') then WriteLog('second cannot log on');
  if FreeConnection(c) and not FreeConnection(c) then WriteLog('freed once');
  WriteLog('after free ' + IntToStr(FindConnectionByName('ACC')) + ' ' + IntToStr(GetFreeConnectionArea));
end.)"));
    ASSERT_EQ(r.compileCode, 0) << r.param.toStdString();
    EXPECT_EQ(r.code, 0) << r.param.toStdString();
    // Traced: the first connection gets handle 0 and leaves area 1 free; ' acc ' is found as 'Acc'
    // and refused as 'acc', so names are trimmed and compared without case; a repeated name or
    // type 9 yields -1; an unnamed object is found as '_' plus its handle; after the free, the
    // name is gone and slot 0 is free again.
    EXPECT_EQ(r.text(), Lines({"area 0", "created 0 0 1", "name taken", "duplicate -1", "bad type -1",
                                    "not yet connected", "connected", "kind 1 name 0", "disconnected", "off",
                                    "second cannot log on", "freed once", "after free -1 0"}));
}
