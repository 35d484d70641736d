program Reals;
{ Loan schedules: interest, fees and balances month by month, in DOUBLE. }
uses LOG;
var loan, month: integer; balance, rate, interest, payment, fee, total: double;
begin
  total := 0;
  rate := 0.05 / 12;
  for loan := 1 to 40000 do
  begin
    balance := 10000 + loan mod 997;
    payment := balance * 0.01 + 2.5;
    for month := 1 to 120 do
    begin
      interest := balance * rate;
      fee := interest * 0.1 + 0.25;
      balance := balance + interest - payment + fee;
      total := total + interest;
    end;
  end;
  WriteLog(IntToStr(Round(total / 100)));
end.
