program CaseCodes;
{ Operations dispatched by their code with CASE: label lists and ELSE. }
uses LOG;
var i, code, a, b, c, d: integer;
begin
  a := 0; b := 0; c := 0; d := 0;
  for i := 1 to 3000000 do
  begin
    code := (i * 7) mod 13;
    case code of
      0: a := a + 1;
      1, 2: b := b + code;
      3: c := c + 3;
      4, 5, 6: d := d + 1;
      7: a := a - 1;
      8: b := (b * 2) mod 1000;
      9, 10: c := c + i mod 7;
    else
      d := d + 2;
    end;
  end;
  WriteLog(IntToStr(a) + ' ' + IntToStr(b) + ' ' + IntToStr(c) + ' ' + IntToStr(d));
end.
