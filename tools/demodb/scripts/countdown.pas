program Countdown;
uses LOG;
var
  i: integer;
begin
  for i := 5 downto 1 do
    WriteLog('Осталось: ' + IntToStr(i));
  WriteLog('Готово.');
end.
