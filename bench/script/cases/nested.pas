program NestedReals;
{ Account balances run month by month under tariffs chosen with CASE,
  until they are spent or five years have passed. }
uses LOG;
var acc, month, months: integer; balance, rate, total: double;
begin
  total := 0;
  months := 0;
  for acc := 1 to 40000 do
  begin
    balance := 1000 + acc mod 500;
    month := 0;
    while (balance > 0) and (month < 60) do
    begin
      month := month + 1;
      case (acc + month) mod 4 of
        0: balance := balance * (1 + 0.01) - 35.5;
        1: balance := balance - (balance * 0.02 + 10);
        2: begin
             rate := 0.005 * (month mod 3 + 1);
             balance := balance * (1 + rate) - 25;
           end;
      else
        balance := balance - 40.25;
      end;
      total := total + balance;
    end;
    months := months + month;
  end;
  WriteLog(IntToStr(Round(total / 10)) + ' ' + IntToStr(months));
end.
