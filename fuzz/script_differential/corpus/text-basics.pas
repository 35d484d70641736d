1program Basics;
uses LOG;
var i, k, total: integer; bt: byte; s: string;
function Fact(x: integer): integer;
begin if x <= 1 then Result := 1 else Result := x * Fact(x - 1); end;
procedure Swap(var a, b: integer);
var t: integer;
begin t := a; a := b; b := t; end;
function Kind(x: integer): string;
begin
  case x mod 3 of
    0: Kind := 'fizz';
    1, 2: Kind := 'other';
  end;
end;
begin
  WriteLog('Fact(10)=' + IntToStr(Fact(10)));
  WriteLog('Fact(13)=' + IntToStr(Fact(13)));
  total := 0;
  for i := 1 to 10 do
  begin
    if i mod 2 = 0 then continue;
    if i > 7 then break;
    total := total + i;
  end;
  WriteLog('odd sum=' + IntToStr(total) + ' i=' + IntToStr(i));
  k := 1;
  while k < 1000 do k := k * 3;
  WriteLog('k=' + IntToStr(k));
  s := ''; k := 0;
  repeat k := k + 1; s := s + IntToStr(k) until k >= 5;
  WriteLog('s=' + s);
  i := 3; k := 4; Swap(i, k);
  WriteLog('swap: ' + IntToStr(i) + ',' + IntToStr(k));
  for k := 3 to 5 do WriteLog(IntToStr(k) + ' ' + Kind(k));
  s := 'Hello, World';
  WriteLog(UpperCase(Copy(s, 1, 5)) + ' ' + IntToStr(Length(s)) + ' ' + IntToStr(Pos('World', s)));
  WriteLog('it''s ' + 'A'#66'C');
  WriteLog(FloatToStr(7 / 2) + ' ' + IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2));
  WriteLog(IntToStr(2 + 3 * 4) + ' ' + IntToStr(10 - 4 - 3));
  bt := 250; bt := bt + 10;
  WriteLog('byte=' + IntToStr(bt));
end.
