program Rounding;
{ Round, Trunc and Int of values that only an EXTENDED or a COMP holds:
  next to an integer, just above a half, integers past 2^53. The same
  function runs many times, so that later runs take the interpreter's notes
  of the first ones. }
uses LOG;
var k: integer; first, s: string;

function Cases: string;
var x: extended; c: comp; d: double; j: integer;
begin
  x := 3; x := x - 0.0000000000000000002;
  Result := IntToStr(Trunc(x)) + ' ' + IntToStr(Round(x)) + ' ' + IntToStr(Int(x));
  x := -3; x := x + 0.0000000000000000002;
  Result := Result + ' | ' + IntToStr(Trunc(x)) + ' ' + IntToStr(Round(x)) + ' ' + IntToStr(Int(x));
  x := 2.5; x := x + 0.0000000000000000005;
  Result := Result + ' | ' + IntToStr(Round(x)) + ' ' + IntToStr(Round(2.5)) + ' ' + IntToStr(Round(3.5)) + ' ' +
    IntToStr(Round(-2.5)) + ' ' + IntToStr(Int(2.5)) + ' ' + IntToStr(Int(-2.7)) + ' ' + IntToStr(Trunc(-2.7));
  j := Round(x) * 10 + Trunc(x);
  Result := Result + ' ' + IntToStr(j);
  x := 1; for j := 1 to 53 do x := x * 2;
  c := x + 1; x := x + 1;
  Result := Result + ' | ' + IntToStr(Round(x)) + ' ' + IntToStr(Trunc(x)) + ' ' + IntToStr(Int(x)) + ' ' +
    IntToStr(Round(c)) + ' ' + IntToStr(Trunc(c)) + ' ' + IntToStr(Int(c)) + ' ' + IntToStr(Round(x + 2));
  c := 1; for j := 1 to 62 do c := c * 2; c := c + 3;
  Result := Result + ' | ' + IntToStr(Round(c)) + ' ' + IntToStr(Trunc(c)) + ' ' + IntToStr(Round(-c));
  x := 0.49999999999999994;
  d := 0.49999999999999994;
  Result := Result + ' | ' + IntToStr(Int(x)) + ' ' + IntToStr(Int(0.49999999999999994)) + ' ' + IntToStr(Int(d)) +
    ' ' + IntToStr(Round(x)) + ' ' + IntToStr(Round(d + 0.5));
end;

begin
  first := Cases;
  WriteLog(first);
  for k := 1 to 40 do begin
    s := Cases;
    if s <> first then WriteLog(IntToStr(k) + ': ' + s);
  end;
  WriteLog('same ' + IntToStr(k));
end.
