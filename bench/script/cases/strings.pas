program Strings;
uses LOG;
var i: integer; s: string;
begin
  s := '';
  for i := 1 to 100000 do s := s + IntToStr(i mod 10);
  WriteLog(IntToStr(Length(s)) + ' ' + Copy(s, 1, 12));
end.
