program ObjectFields;
{ Orders whose methods read the fields of their customer objects. }
uses LOG;
type
  TCustomer = class
    Discount: double;
    Region: integer;
    Orders: integer;
  end;
  TOrder = class
    Customer: TCustomer;
    Amount: double;
    Qty: integer;
    function Net: double;
    function Shipping: double;
    procedure Book;
  end;
var customers: array of TCustomer; orders: array of TOrder; i, pass: integer; total: double;

function TOrder.Net: double;
begin
  Result := Amount * (1 - Customer.Discount);
end;

function TOrder.Shipping: double;
begin
  if Customer.Region = 1 then Result := 5 else Result := 5 + Qty * 0.5;
end;

procedure TOrder.Book;
begin
  Customer.Orders := Customer.Orders + 1;
end;

begin
  SetArrayLength(customers, 50);
  for i := 0 to 49 do
  begin
    customers[i] := TCustomer.Create;
    customers[i].Discount := (i mod 5) / 20;
    customers[i].Region := i mod 3;
  end;
  SetArrayLength(orders, 1000);
  for i := 0 to 999 do
  begin
    orders[i] := TOrder.Create;
    orders[i].Customer := customers[i mod 50];
    orders[i].Amount := 10 + i mod 90;
    orders[i].Qty := 1 + i mod 4;
  end;
  total := 0;
  for pass := 1 to 200 do
    for i := 0 to 999 do
    begin
      total := total + orders[i].Net + orders[i].Shipping;
      orders[i].Book;
    end;
  WriteLog(IntToStr(Round(total)) + ' ' + IntToStr(customers[7].Orders));
end.
