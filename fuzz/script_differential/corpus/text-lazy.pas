1program Lazy;
uses LOG;
var x: integer;
procedure NeverCalled;
begin
  UndefinedRoutine(1, 2);
  y := 'nothing checks this';
end;
begin
  x := 1;
  if x > 5 then
    NoSuchThing := 3
  else
    WriteLog('unknown names in branches that never run are not reported');
  case x of
    2: AlsoMissing;
  end;
  while x > 1 do Missing;
  WriteLog('before the error');
  x := x + Undeclared;
  WriteLog('never printed');
end.
