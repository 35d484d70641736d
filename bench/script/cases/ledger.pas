program Ledger;
{ Accounts of three classes in an array, posted to pass after pass: a
  method that is not virtual asks a virtual one, each override calling the
  one it replaces through INHERITED; a getter property reads the balance,
  and a virtual method returning a text names the account's kind. }
uses LOG;
type
  TAccount = class
  protected
    FBalance: integer;
    FPosted: integer;
    function GetBalance: integer;
  public
    function Fee(amount: integer): integer; virtual;
    function Kind: string; virtual;
    procedure Post(amount: integer);
    property Balance: integer read GetBalance;
  end;
  TSavings = class(TAccount)
  public
    function Fee(amount: integer): integer; override;
    function Kind: string; override;
  end;
  TPremium = class(TSavings)
  public
    function Fee(amount: integer): integer; override;
  end;

function TAccount.GetBalance: integer; begin Result := FBalance; end;
function TAccount.Fee(amount: integer): integer; begin Result := amount div 50 + 1; end;
function TAccount.Kind: string; begin Result := 'current'; end;
procedure TAccount.Post(amount: integer);
begin
  FBalance := (FBalance + amount - Fee(amount)) mod 1000000;
  FPosted := FPosted + 1;
end;
function TSavings.Fee(amount: integer): integer; begin Result := inherited Fee(amount) div 2; end;
function TSavings.Kind: string; begin Result := 'savings'; end;
function TPremium.Fee(amount: integer): integer;
begin
  if amount > 500 then Result := 0 else Result := inherited Fee(amount) + 1;
end;

var accounts: array of TAccount; i, pass, n, seed, total, savers: integer;
begin
  n := 1000;
  SetArrayLength(accounts, n);
  seed := 11;
  for i := 0 to n - 1 do
  begin
    seed := (seed * 1103 + 12345) mod 65536;
    case seed mod 3 of
      0: accounts[i] := TAccount.Create;
      1: accounts[i] := TSavings.Create;
    else accounts[i] := TPremium.Create;
    end;
  end;
  total := 0;
  savers := 0;
  for pass := 1 to 100 do
    for i := 0 to n - 1 do
    begin
      accounts[i].Post((i * 37 + pass * 11) mod 1000 + 1);
      total := (total + accounts[i].Balance) mod 1000000007;
      if accounts[i].Kind = 'savings' then savers := savers + 1;
    end;
  WriteLog(IntToStr(total) + ' ' + IntToStr(savers));
end.
