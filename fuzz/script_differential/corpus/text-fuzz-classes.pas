1program Shapes;
uses LOG;
type
  TShape = class
  private
    FName: string;
  public
    constructor Create(n: string);
    function Area: extended; virtual;
    function Describe: string;
    property Name: string read FName write FName;
  end;
  TSquare = class(TShape)
    Side: extended;
    function Area: extended; override;
  end;
  TPoint = record x, y: integer end;
  TColor = (Red, Green, Blue);
var s: TShape; q: TSquare; p: TPoint; c: TColor; a: array of integer; i: integer;
constructor TShape.Create(n: string); begin FName := n; end;
function TShape.Area: extended; begin Result := 0; end;
function TShape.Describe: string; begin Result := FName + '=' + FloatToStr(Area); end;
function TSquare.Area: extended; begin Result := Side * Side; end;
begin
  q := TSquare.Create('sq'); q.Side := 3; s := q;
  WriteLog(s.Describe);
  with p do begin x := 1; y := 2; end;
  c := Succ(Red);
  SetArrayLength(a, 3);
  for i := 0 to 2 do a[i] := i * i;
  case c of Red: WriteLog('r'); Green: WriteLog('g'); else WriteLog('?'); end;
  if s is TSquare then WriteLog((s as TSquare).Name);
  s.Free;
end.
