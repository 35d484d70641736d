uses SQLCONNECTION, SQL, DBLOG, SQLDATASET, STREAMWORK, LOG;
var c, c2, q, w, t, s, s2, n: integer; txt: string;
function YN(x: boolean): string;
begin
  if x then Result := 'T' else Result := 'F';
end;
begin
  { SQLCONNECTION }
  WriteLog('free area ' + IntToStr(GetFreeConnectionArea));
  c := CreateConnection(dtDbExpress, 'Work', 'SQLITE_ACC');
  WriteLog('created ' + IntToStr(c) + ' found ' + IntToStr(FindConnectionByName('WORK')) + ' ' +
           IntToStr(FindConnectionByName('none')) + ' next area ' + IntToStr(GetFreeConnectionArea));
  if not IsConnectNameUnique('work') and IsConnectNameUnique('other') then WriteLog('names checked');
  if not isConnected(c) then WriteLog('not connected yet');
  if Connect(c, 'u', 'p') and isConnected(c) then WriteLog('connected');
  c2 := CreateConnection(dtDbExpress, 'Second', 'SQLITE_ACC');
  Disconnect(c2);
  if FreeConnection(c2) and not FreeConnection(c2) then WriteLog('second freed');
  { SQL }
  ExecSQL('create table MX_GEN (NAME varchar(20), VAL integer)', c);
  ExecSQL('insert into MX_GEN values (''MX_LOGID'', 0)', c);
  ExecSQL('create table MX_LOG (ID integer, NAMESCR varchar(100), DESCR varchar(250), RUNSTART timestamp, ' +
          'RUNEND timestamp, USERRUN varchar(50), COMPNAME varchar(50), LOG blob)', c);
  ExecSQL('create table T_DOC (ID integer primary key, NAME varchar(20), PRICE numeric(10,2), BODY blob)', c);
  StartTransaction(c);
  ExecSQL('insert into T_DOC (ID, NAME, PRICE) values (1, ''alpha'', 1.5)', c);
  StartTransaction(c);
  ExecSQL('insert into T_DOC (ID, NAME, PRICE) values (2, ''beta'', 2.25)', c);
  Commit(c); Commit(c);
  StartTransaction(c); ExecSQL('insert into T_DOC (ID, NAME) values (3, ''gamma'')', c); RollBack(c); RollBack(c);
  try
    ExecSQL('insert into NO_TABLE values (1)', c);
  except
    WriteLog('bad statement ' + IntToStr(GetLastErrorCode) + ' ' + YN(Pos('NO_TABLE', GetErText) > 0));
  end;
  { DBLOG: the run record, with a quote in its description }
  DBLogStart('it''s a test');
  WriteLog('log started');
  StartTransaction(c);
  ExecSQL('insert into T_DOC (ID, NAME) values (4, ''O''''Hara'')', c);
  RollBack(c);
  DBLogStop;
  q := CREATESQL(c, oSQLClientDataSet, 'Q');
  WriteLog('found ' + IntToStr(FindSQL('q')) + ' ' + IntToStr(FindSQL('none')) + ' unique ' +
           YN(IsNameUnique('Q')));
  SetSQLText(q, 'select ID, DESCR, LOG, RUNSTART, RUNEND from MX_LOG');
  Open(q);
  WriteLog('log rows ' + IntToStr(RecordCount(q)) + ' id ' + GetFieldAsString(q, 'ID') + ' [' +
           GetFieldAsString(q, 'DESCR') + '] ended ' + YN(not FieldIsNull(q, 'RUNEND')) + ' ' +
           YN(Pos('log started', GetFieldAsString(q, 'LOG')) > 0));
  Close(q);
  SetSQLText(q, 'select count(*) as N from T_DOC'); Open(q);
  WriteLog('docs ' + GetFieldAsString(q, 'N'));
  { SQLDATASET: parameters, fields, navigation }
  SetSQLText(q, 'select ID, NAME, PRICE from T_DOC where ID >= :LO order by ID');
  WriteLog('params ' + IntToStr(ParamsCount(q)) + ' active ' + YN(Active(q)));
  SetParamAsInt(q, 'LO', 1); Open(q);
  WriteLog('fields ' + IntToStr(FieldCount(q)) + ' ' + YN(FindField(q, 'price')) + ' ' +
           YN(FindField(q, 'nope')) + ' type ' + IntToStr(GetFieldType(q, 'NAME')));
  Last(q); WriteLog('last ' + GetFieldAsString(q, 'NAME') + ' recno ' + IntToStr(RecNo(q)));
  Prior(q); WriteLog('prior ' + VToStr(GetFieldByNumber(q, 1)));
  First(q); WriteLog('first ' + IntToStr(GetFieldAsInt(q, 'ID')) + ' ' + Str(GetFieldAsFloat(q, 'PRICE'), 0, 2) +
                     ' ' + Str(GetFieldAsCurrency(q, 'PRICE'), 0, 2));
  WriteLog('price text ' + GetFieldAsString(q, 'PRICE') + ' reads ' + Str(StrToFloat(GetFieldAsString(q, 'PRICE')), 0, 2) +
           ' ' + Str(VToFloat(VToStr(GetField(q, 'PRICE'))), 0, 2));
  if Locate(q, 'NAME', ['beta'], False, False) then WriteLog('located ' + GetFieldAsString(q, 'ID'));
  if Locate(q, 'ID;NAME', [4, 'O''Hara'], False, False) then WriteLog('located ' + GetFieldAsString(q, 'NAME'))
  else WriteLog('no O''Hara: its insert was rolled back');
  Close(q);
  SetParamToNull(q, 'LO');
  if ParIsNull(q, 'LO') then WriteLog('param null');
  SetParamByNumber(q, 0, 2); WriteLog('param ' + VToStr(GetParamByNumber(q, 0)) + ' ' + VToStr(GetParam(q, 'LO')));
  { writing through an update query and a stream into a blob }
  w := CREATESQL(c, oUniQuery, '');
  SetSQLText(w, 'update T_DOC set BODY = :BODY where ID = :ID');
  s := StreamCreate('Body');
  WriteLog('stream ' + IntToStr(StreamFindByName('body')) + ' unique ' + YN(IsStreamNameUnique('BODY')));
  SetParam(w, 'BODY', 'AB' + Chr(0) + Chr(255) + 'CD');
  StreamLoadParam(s, w, 'BODY');
  StreamSaveToParam(s, w, 'BODY');
  SetParamAs(w, 'ID', '2', vAsInteger);
  Execute(w);
  SetSQLText(w, 'select BODY from T_DOC where ID = 2'); Open(w);
  s2 := StreamCreate('');
  StreamLoadField(s2, w, 'BODY');
  Close(w);
  Open(q);
  t := CopyToTempCreate(q, 'DOCS');
  WriteLog('copy ' + IntToStr(TypeOfSQL(t)) + ' ' + IntToStr(RecordCount(t)));
  CopyToTemp(q, t);
  First(t); Edit(t); StreamSaveToField(s2, t, 'NAME');
  txt := GetFieldAsString(t, 'NAME');
  WriteLog('blob ' + IntToStr(Length(txt)) + ' ' + IntToStr(Ord(StrGet(txt, 3))) + ' ' + IntToStr(Ord(StrGet(txt, 4))));
  Cancel(t);
  if StreamFree(s) and StreamFree(s2) and not StreamFree(s) then WriteLog('streams freed');
  { editing a copy }
  Append(t); SetField(t, 'ID', 9); SetField(t, 'NAME', 'delta'); SetFieldToNull(t, 'PRICE'); Post(t);
  WriteLog('appended ' + IntToStr(RecordCount(t)) + ' null ' + YN(FieldIsNull(t, 'PRICE')));
  SetIndexFields(t, 'NAME');
  First(t); WriteLog('by name ' + GetFieldAsString(t, 'NAME') + ' index ' + GetIndexFields(t));
  DeleteRec(t); WriteLog('deleted ' + IntToStr(RecordCount(t)));
  SetFilter(t, 'ID < 5');
  WriteLog('filtered ' + IntToStr(RecordCount(t)) + ' ' + GetFilterExpr(t));
  CancelFilter(t);
  WriteLog('cancelled ' + IntToStr(RecordCount(t)));
  RestoreFilter(t);
  WriteLog('restored ' + IntToStr(RecordCount(t)) + ' ' + GetFilterExpr(t));
  { macros }
  n := CREATESQL(c, oUniQuery, '');
  SetSQLText(n, 'select #F as X from T_DOC where NAME = #N');
  SetMacroAsIs(n, 'F', 'upper(NAME)'); SetMacroStr(n, 'N', 'beta');
  Open(n); WriteLog(GetFieldAsString(n, 'X') + ' ' + GetSQLText(n));
  WriteLog('id ' + IntToStr(GetId('MX_LOGID', c)));
  FreeSQL(n); FreeSQL(w); FreeSQL(t); FreeSQL(q);
  if not FreeSQL(q) then WriteLog('objects freed');
  FreeConnection(c);
end.
