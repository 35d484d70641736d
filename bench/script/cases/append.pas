program Append;
{ A text built by a million appends of one character, then searched. }
uses LOG;
var i, count: integer; s: string;
begin
  s := '';
  for i := 1 to 1000000 do s := s + Chr(65 + i mod 26);
  count := 0;
  for i := 1 to Length(s) div 1000 do
    if Copy(s, i * 1000 - 25, 3) = 'XYZ' then count := count + 1;
  WriteLog(IntToStr(Length(s)) + ' ' + Copy(s, 999990, 10) + ' ' + IntToStr(count));
end.
