program CsvFields;
{ Delimited lines split with Pos and Copy; fields compared as texts. }
uses LOG;
var i, p, field, ru, amountCents: integer; line, rest, value, country: string;
begin
  ru := 0;
  amountCents := 0;
  for i := 1 to 100000 do
  begin
    if i mod 3 = 0 then country := 'RU' else if i mod 3 = 1 then country := 'DE' else country := 'FR';
    line := 'ACME' + IntToStr(i mod 97) + ';' + IntToStr(i) + ';' + IntToStr(i mod 1000) + ';' + country + ';2025-01-01';
    rest := line;
    field := 0;
    repeat
      p := Pos(';', rest);
      if p = 0 then
      begin
        value := rest;
        rest := '';
      end
      else
      begin
        value := Copy(rest, 1, p - 1);
        rest := Copy(rest, p + 1, Length(rest) - p);
      end;
      field := field + 1;
      case field of
        3: amountCents := (amountCents + StrToInt(value, 0)) mod 1000000;
        4: if value = 'RU' then ru := ru + 1;
      end;
    until rest = '';
  end;
  WriteLog(IntToStr(ru) + ' ' + IntToStr(amountCents) + ' ' + value);
end.
