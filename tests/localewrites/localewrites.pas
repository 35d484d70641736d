{ What a script writes for SQL, files and other programs: the same bytes under
  every locale (cmake/RunUnderLocales.cmake runs it under C.UTF-8, ru_RU,
  de_DE, it_IT, uk_UA and en_US and compares), and what it reads back of them.
  Numbers shown to the user (StrExt, VToStr) are left out: they follow the
  locale. }
uses SQLCONNECTION, SQLDATASET, SQL, INIFILES, FILEWORK, LOG;
var c, q, f, t: integer; x: double;
begin
  x := 0.1 + 0.2;
  { reals in an ini file, as IniWriteFloat writes them and as FloatToStr and Str do }
  f := IniCreate('Numbers', 'numbers.ini', False, False);
  IniWriteFloat(f, 'Main', 'Ratio', 2.5);
  IniWriteFloat(f, 'Main', 'Sum', x);
  IniWriteFloat(f, 'Main', 'Tiny', -1.5E-7);
  IniWriteString(f, 'Main', 'Texts', FloatToStr(2.5) + ' ' + Str(1234.5, 10, 2) + ' ' + FloatToStr(1E20));
  IniUpdateFile(f);
  WriteLog('ini read back ' + Str(IniReadFloat(f, 'Main', 'Ratio', -1), 0, 4) + ' ' +
           Str(IniReadFloat(f, 'Main', 'Sum', -1), 0, 4) + ' ' + Str(IniReadFloat(f, 'Main', 'Tiny', -1) * 1E7, 0, 4));
  { SQL built with FloatToStr, and a real bound as a parameter }
  c := CreateConnection(dtDbExpress, 'Main', 'SQLITE_ACC');
  if not Connect(c, 'u', 'p') then WriteLog('not connected');
  ExecSQL('create table T (ID integer, A real, B real)', c);
  ExecSQL('insert into T (ID, A, B) values (1, ' + FloatToStr(2.5) + ', ' + FloatToStr(-0.125) + ')', c);
  q := CREATESQL(c, oUniQuery, '');
  SetSQLText(q, 'insert into T (ID, A, B) values (2, :A, :B)');
  SetParam(q, 'A', x);
  SetParamAs(q, 'B', FloatToStr(1.75), vAsFloat);
  Execute(q);
  SetSQLText(q, 'select ID, A, B, typeof(A) as TA, cast(A as text) as SA from T order by ID');
  Open(q);
  { the rows as GetFieldAsString gives them, into a text file }
  t := FileCreateArea('Rows', True);
  FileAssign(t, 'rows.txt');
  FileRewrite(t);
  while not EOF(q) do begin
    FileWriteLn(t, GetFieldAsString(q, 'ID') + ';' + GetFieldAsString(q, 'A') + ';' + GetFieldAsString(q, 'B') + ';' +
                   GetFieldAsString(q, 'TA') + ';' + GetFieldAsString(q, 'SA') + ';' +
                   Str(GetFieldAsFloat(q, 'A') + StrToFloat(GetFieldAsString(q, 'B')), 0, 4));
    Next(q);
  end;
  FileClose(t);
  FreeSQL(q);
  WriteLog('written ' + FloatToStr(x));
end.
