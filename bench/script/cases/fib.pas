program Fib;
uses LOG;
function Fib(n: integer): integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
begin
  WriteLog(IntToStr(Fib(29)));
end.
