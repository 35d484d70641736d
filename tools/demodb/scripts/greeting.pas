program Greeting;
uses INIFILES, LOG;
var
  ini: integer;
begin
  ini := IniCreate('GREETING', 'GREETING', True, False);
  WriteLog(IniReadString(ini, 'Main', 'Text', '(нет приветствия)'));
  IniFree(ini);
end.
