program RecordFields;
{ Stock lines kept as records in an array: fields read and written in place. }
uses LOG;
type TLine = record Code, Qty: integer; Price, Total: double; Name: string end;
var lines: array of TLine; i, pass, n: integer; sum: double; big: integer;
begin
  n := 1000;
  SetArrayLength(lines, n);
  for i := 0 to n - 1 do
  begin
    lines[i].Code := i;
    lines[i].Qty := i mod 10;
    lines[i].Price := 1.5 + i mod 7;
    lines[i].Name := 'item' + IntToStr(i);
  end;
  big := 0;
  for pass := 1 to 600 do
    for i := 0 to n - 1 do
    begin
      lines[i].Qty := lines[i].Qty + pass mod 3;
      lines[i].Total := lines[i].Qty * lines[i].Price;
      if lines[i].Total > 1000 then big := big + 1;
    end;
  sum := 0;
  for i := 0 to n - 1 do sum := sum + lines[i].Total;
  WriteLog(IntToStr(Round(sum)) + ' ' + IntToStr(big) + ' ' + lines[n - 1].Name);
end.
