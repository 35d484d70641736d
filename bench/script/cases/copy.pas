program CopyFields;
{ Fixed-width import lines cut into fields with Copy. }
uses LOG;
var i, code, qty, total, longNames: integer; line, name, date: string;
begin
  total := 0;
  longNames := 0;
  for i := 1 to 300000 do
  begin
    line := IntToStr(100000 + i mod 900000) + 'ACME TRADING  ' + IntToStr(1000000 + i mod 7919) + '20250101';
    code := StrToInt(Copy(line, 1, 6), 0);
    name := Trim(Copy(line, 7, 14));
    qty := StrToInt(Copy(line, 21, 7), 0);
    date := Copy(line, 28, 8);
    if Length(name) > 10 then longNames := longNames + 1;
    total := (total + code mod 1000 + qty mod 1000 + Length(date)) mod 1000000;
  end;
  WriteLog(IntToStr(total) + ' ' + IntToStr(longNames) + ' ' + name + ' ' + date);
end.
