uses LOG;
var s: string; i: integer;
begin
  s := 'x';
  for i := 1 to 40 do
  begin
    s := s + s;
    WriteLog('doubled ' + IntToStr(i) + ' times');
  end;
end.
