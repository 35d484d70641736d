program AppendToBudget;
{ Grows an array one element at a time until the memory budget ends, and
  tells how long that took and what the appends cost on the way: those of
  the slowest and of the last 10,000 elements before "out of memory". }
uses LOG, BENCH;
var a: array of integer; n, chunk: integer; start, mark, took, slowest, last: extended;
begin
  chunk := 10000;
  n := 0; slowest := 0; last := 0;
  start := Seconds; mark := start;
  try
    while true do
    begin
      SetArrayLength(a, n + 1);
      a[n] := n;
      n := n + 1;
      if n mod chunk = 0 then
      begin
        took := Seconds - mark;
        mark := mark + took;
        last := took;
        if took > slowest then slowest := took;
      end;
    end;
  except
    took := Seconds;
    SetArrayLength(a, 0); { room for the report }
    WriteLog(GetLastErrorAsString + ' after ' + IntToStr(n) + ' elements');
  end;
  WriteLog('milliseconds to the end of the budget: ' + IntToStr(Trunc((took - start) * 1000)));
  WriteLog('nanoseconds per append, slowest 10,000: ' + IntToStr(Trunc(slowest * 1e9 / chunk)));
  WriteLog('nanoseconds per append, last 10,000: ' + IntToStr(Trunc(last * 1e9 / chunk)));
end.
