uses SQLCONNECTION, SQLDATASET, SQL, INIFILES, STRINGLIST, LOG;
var c, f, d, l: integer;
begin
  { a file ini over a missing file: empty, written by IniUpdateFile }
  f := IniCreate('Local', 'local_new.ini', False, False);
  WriteLog('file ' + IntToStr(f) + ' ' + IntToStr(IniReadInteger(f, 'Main', 'Count', 5)) + ' ' +
           IntToStr(IniCreate('LOCAL', 'other.ini', False, False)));
  IniWriteInteger(f, 'Main', 'Count', 6);
  IniWriteString(f, 'Main', 'Title', 'Склад');
  { a number written as the user sees it reads back }
  IniWriteString(f, 'Main', 'Ratio', VToStr(2.5));
  WriteLog('ratio ' + Str(IniReadFloat(f, 'Main', 'Ratio', 0), 0, 2));
  IniUpdateFile(f);
  IniFree(f);
  f := IniCreate('Local', 'local_new.ini', False, False);
  WriteLog('reread ' + IntToStr(IniReadInteger(f, 'main', 'count', 5)) + ' ' + IniReadString(f, 'MAIN', 'TITLE', ''));
  { a database ini on connection 0 }
  c := CreateConnection(dtDbExpress, 'Main', 'SQLITE_ACC');
  if not Connect(c, 'u', 'p') then WriteLog('not connected');
  ExecSQL('create table MX_GEN (NAME varchar(20), VAL integer)', c);
  ExecSQL('insert into MX_GEN values (''MX_INIID'', 10)', c);
  ExecSQL('create table MX_INI (ID integer, IDPARENT integer, NAME varchar(255), NAMEUP varchar(255), ' +
          'ISFOLDER integer, INIDATA text)', c);
  d := IniCreate('', 'Reports', True, True);
  WriteLog('db ' + IntToStr(d) + ' ' + IniGetFileName(d) + ' ' + IntToStr(IniFindByName('_1')));
  if not IniDBDelete(d) then WriteLog('no stored text yet');
  IniWriteBool(d, 'Print', 'Preview', True);
  IniWriteFloat(d, 'Print', 'Scale', 1.25);
  IniUpdateFile(d);
  IniWriteBool(d, 'Print', 'Preview', False);
  IniUpdateFile(d);
  IniRename(d, 'reports', True);
  l := SListCreate('', False);
  IniGetStrings(d, l);
  WriteLog(SListGetCommaText(l));
  if not IniReadBool(d, 'Print', 'Preview', True) then WriteLog('preview off ' + Str(IniReadFloat(d, 'Print', 'Scale', 0), 0, 2));
  if IniDBDelete(d) and not IniDBDelete(d) then WriteLog('stored text deleted');
  IniFree(d);
  try
    IniClear(d);
  except
    WriteLog('freed: ' + GetErText);
  end;
end.
