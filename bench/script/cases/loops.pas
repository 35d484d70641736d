program Loops;
uses LOG;
var i, j, total: integer;
begin
  total := 0;
  for i := 1 to 3000 do
    for j := 1 to 3000 do
      total := total + (i * j) mod 7;
  WriteLog(IntToStr(total));
end.
