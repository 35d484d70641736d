program Growth;
{ Readings dealt one by one to sixteen series that grow an element at a
  time (an array of arrays), beside a stack that is pushed and popped with
  SetArrayLength; twice, the series emptied in between. }
uses LOG;
type TSeries = array of integer;
var series: array of TSeries; stack: array of integer;
  i, k, v, top, seed, pass, n, total, deepest, popped: integer;
begin
  n := 300000;
  SetArrayLength(series, 16);
  seed := 7; total := 0; deepest := 0; popped := 0;
  for pass := 1 to 2 do
  begin
    for k := 0 to 15 do SetArrayLength(series[k], 0);
    for i := 1 to n do
    begin
      seed := (seed * 1103515245 + 12345) and $7FFFFFFF;
      k := seed mod 16;
      v := (seed div 16) mod 1000;
      SetArrayLength(series[k], GetArrayLength(series[k]) + 1);
      series[k][GetArrayLength(series[k]) - 1] := v;
      top := GetArrayLength(stack);
      if v < 500 then
      begin
        SetArrayLength(stack, top + 1);
        stack[top] := v;
        if top + 1 > deepest then deepest := top + 1;
      end
      else if top > 0 then
      begin
        popped := popped + stack[top - 1];
        SetArrayLength(stack, top - 1);
      end;
    end;
  end;
  for k := 0 to 15 do total := total + GetArrayLength(series[k]) * 1000 + series[k][GetArrayLength(series[k]) - 1];
  WriteLog(IntToStr(total) + ' ' + IntToStr(deepest) + ' ' + IntToStr(popped) + ' ' + IntToStr(GetArrayLength(stack)));
end.
