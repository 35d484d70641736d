program Getters;
{ Stock items of three classes, read and changed through properties whose
  getters and setters are methods; the getter asks a virtual method. }
uses LOG;
type
  TItem = class
  protected
    FPrice: integer;
    FQty: integer;
    function GetQty: integer;
    procedure SetQty(v: integer);
    function GetWorth: integer;
  public
    function Rate: integer; virtual;
    property Price: integer read FPrice write FPrice;
    property Qty: integer read GetQty write SetQty;
    property Worth: integer read GetWorth;
  end;
  TDiscounted = class(TItem)
  public
    function Rate: integer; override;
  end;
  TBulk = class(TDiscounted)
  public
    function Rate: integer; override;
  end;
var items: array of TItem; i, pass, n, seed, total, restocked: integer;

function TItem.GetQty: integer; begin Result := FQty; end;
procedure TItem.SetQty(v: integer);
begin
  if v > 99 then FQty := v mod 100 else FQty := v;
end;
function TItem.GetWorth: integer; begin Result := FPrice * FQty * Rate div 100; end;
function TItem.Rate: integer; begin Result := 100; end;
function TDiscounted.Rate: integer; begin Result := 90; end;
function TBulk.Rate: integer;
begin
  if FQty > 50 then Result := 75 else Result := 85;
end;

begin
  n := 1000;
  SetArrayLength(items, n);
  seed := 7;
  for i := 0 to n - 1 do
  begin
    seed := (seed * 1103 + 12345) mod 65536;
    case seed mod 3 of
      0: items[i] := TItem.Create;
      1: items[i] := TDiscounted.Create;
    else items[i] := TBulk.Create;
    end;
    items[i].Price := seed mod 1000 + 1;
    items[i].Qty := seed mod 90;
  end;
  total := 0;
  restocked := 0;
  for pass := 1 to 200 do
    for i := 0 to n - 1 do
    begin
      total := (total + items[i].Worth) mod 1000000007;
      items[i].Qty := items[i].Qty + 1;
      if items[i].Qty = 0 then restocked := restocked + 1;
    end;
  WriteLog(IntToStr(total) + ' ' + IntToStr(restocked));
end.
