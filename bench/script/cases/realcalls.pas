program RealCalls;
{ Order lines priced by functions with real parameters. }
uses LOG;
var i: integer; net, total, taxes: double;

function LinePrice(qty: integer; price, discount: double): double;
begin
  Result := qty * price * (1 - discount / 100);
end;

function Tax(amount: double; rate: real): double;
begin
  if amount > 100 then Result := amount * rate else Result := amount * rate * 0.5;
end;

begin
  total := 0;
  taxes := 0;
  for i := 1 to 1000000 do
  begin
    net := LinePrice(i mod 17 + 1, 9.99 + i mod 5, i mod 30);
    taxes := taxes + Tax(net, 0.2);
    total := total + net;
  end;
  WriteLog(IntToStr(Round(total)) + ' ' + IntToStr(Round(taxes)));
end.
