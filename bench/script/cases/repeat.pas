program RepeatLoops;
{ Check digits and square roots computed with REPEAT loops. }
uses LOG;
var i, n, sum, digits, total, steps: integer; a, x, y, roots: double;
begin
  total := 0;
  for i := 1 to 300000 do
  begin
    n := i;
    sum := 0;
    digits := 0;
    repeat
      sum := sum + n mod 10;
      n := n div 10;
      digits := digits + 1;
    until n = 0;
    total := (total + sum * digits) mod 1000000;
  end;
  roots := 0;
  steps := 0;
  for i := 1 to 30000 do
  begin
    a := i * 1.5;
    x := a;
    repeat
      y := x;
      x := (x + a / x) / 2;
      steps := steps + 1;
    until y - x < 0.000001;
    roots := roots + x;
  end;
  WriteLog(IntToStr(total) + ' ' + IntToStr(steps) + ' ' + IntToStr(Round(roots)));
end.
