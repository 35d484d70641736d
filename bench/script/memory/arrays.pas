program Arrays;
{ Assigns a 1000-element array to another one 20,000 times: the memory
  after the first tenth and after all of it must be the same. }
uses LOG, BENCH;
var a, b: array of integer; i: integer;
procedure Loop(n: integer);
var i: integer;
begin
  for i := 1 to n do a := b;
end;
begin
  SetArrayLength(b, 1000);
  for i := 0 to 999 do b[i] := i;
  Loop(2000);
  ReportMemory('after 2,000 array assignments');
  Loop(18000);
  ReportMemory('after 20,000 array assignments');
end.
