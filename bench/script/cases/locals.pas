program LocalVars;
{ Functions with local VAR sections, called for every line. }
uses LOG;
var i, total: integer; amount: double;

function Score(a, b: integer): integer;
var x, y, z: integer; f: double;
begin
  x := a * 3;
  y := b - a;
  f := x / (y * y + 1);
  if f > 1 then z := x else z := y;
  Result := z + Round(f * 10);
end;

function Label(n: integer): string;
var s: string; k: integer;
begin
  k := n mod 4;
  if k = 0 then s := 'A' else if k = 1 then s := 'B' else s := 'C';
  Result := s;
end;

begin
  total := 0;
  amount := 0;
  for i := 1 to 500000 do
  begin
    total := (total + Score(i mod 100, i mod 37) + 1000) mod 1000000;
    if Label(i) = 'B' then amount := amount + 0.5;
  end;
  WriteLog(IntToStr(total) + ' ' + IntToStr(Round(amount)));
end.
