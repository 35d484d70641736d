1program P;
uses LOG;
var c: integer; s: string;
function SafeDiv(x, y: integer): integer;
begin
  try Result := x div y; except Result := -GetLastErrorCode; end;
end;
procedure Swap(var a, b: integer); var t: integer; begin t := a; a := b; b := t; end;
begin
  c := SafeDiv(1, 0);
  repeat c := c + 1; s := s + IntToStr(c) until c > 3;
  try raiseerror(1, s) finally c := 0 end;
end.
