program WithBlocks;
{ Stock records and a price list object updated inside WITH statements. }
uses LOG;
type
  TStock = record Qty, Reserved: integer; Price, Value: double; Low: boolean end;
  TPrices = class Markup: double; Count: integer; end;
var stock: array of TStock; prices: TPrices; i, pass, lows: integer; sum: double;
begin
  SetArrayLength(stock, 1000);
  prices := TPrices.Create;
  prices.Markup := 1.2;
  for i := 0 to 999 do
    with stock[i] do
    begin
      Qty := i mod 50;
      Price := 2 + i mod 13;
    end;
  for pass := 1 to 300 do
    for i := 0 to 999 do
      with stock[i], prices do
      begin
        Reserved := (Reserved + pass) mod 7;
        Value := (Qty - Reserved) * Price * Markup;
        Low := Qty < Reserved * 3;
        Count := Count + 1;
      end;
  sum := 0;
  lows := 0;
  for i := 0 to 999 do
    with stock[i] do
    begin
      sum := sum + Value;
      if Low then lows := lows + 1;
    end;
  WriteLog(IntToStr(Round(sum)) + ' ' + IntToStr(lows) + ' ' + IntToStr(prices.Count));
end.
