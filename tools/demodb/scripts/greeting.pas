program Greeting;
uses INIFILES, LOG;
var
  ini: integer;
begin
  { A run stopped before IniFree leaves its object behind, and the name
    stays taken: free what an earlier run left first. }
  ini := IniFindByName('GREETING');
  if ini >= 0 then
    IniFree(ini);
  ini := IniCreate('GREETING', 'GREETING', True, False);
  WriteLog(IniReadString(ini, 'Main', 'Text', '(нет приветствия)'));
  IniFree(ini);
end.
