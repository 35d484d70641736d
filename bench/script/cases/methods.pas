program Methods;
uses LOG;
type
  TCounter = class
    Total: integer;
    procedure Add(n: integer); virtual;
    function Value: integer;
  end;
  TDouble = class(TCounter)
    procedure Add(n: integer); override;
  end;
var c: TCounter; i: integer;
procedure TCounter.Add(n: integer); begin Total := Total + n; end;
function TCounter.Value: integer; begin Result := Total; end;
procedure TDouble.Add(n: integer); begin Total := Total + 2 * n; end;
begin
  c := TDouble.Create;
  for i := 1 to 300000 do c.Add(i mod 3);
  WriteLog(IntToStr(c.Value));
end.
