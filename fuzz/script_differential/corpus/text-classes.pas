1program Classes;
uses LOG;
type
  TShape = class
  private
    FName: string;
    FCount: integer;
    function GetCount: integer;
    procedure SetCount(v: integer);
  public
    constructor Create(n: string);
    function Area: extended; virtual;
    function Describe: string;
    property Name: string read FName write FName;
    property Count: integer read GetCount write SetCount;
  end;
  TSquare = class(TShape)
    Side: integer;
    constructor Create(n: string; sz: integer);
    function Area: extended; override;
  end;
  TCube = class(TSquare)
    function Area: extended; override;
  end;
  TShapeClass = class of TShape;
var s: TShape; q: TSquare; c: TCube; k: TShapeClass;

constructor TShape.Create(n: string);
begin FName := n; FCount := 0; end;
function TShape.GetCount: integer; begin Result := FCount * 10; end;
procedure TShape.SetCount(v: integer); begin FCount := v + 1; end;
function TShape.Area: extended; begin Result := 0; end;
function TShape.Describe: string;
begin Result := FName + ' area ' + IntToStr(Round(Area)); end;

constructor TSquare.Create(n: string; sz: integer);
begin inherited Create(n); Side := sz; end;
function TSquare.Area: extended; begin Result := Side * Side; end;
function TCube.Area: extended; begin Result := inherited Area * 6; end;

begin
  s := TShape.Create('plain');
  q := TSquare.Create('square', 3);
  c := TCube.Create('cube', 2);
  WriteLog(s.Describe);
  WriteLog(q.Describe);
  WriteLog(c.Describe);
  s := c;
  WriteLog('as shape: ' + s.Describe);
  WriteLog(s.ClassName + ' ' + s.GetAncestors);
  if s is TSquare then WriteLog('is square');
  if not (q is TCube) then WriteLog('q is no cube');
  q := s as TSquare;
  WriteLog(IntToStr(q.Side));
  q := TSquare.Create('square', 3);
  q.Count := 4;
  WriteLog('count ' + IntToStr(q.Count));
  q.Name := 'renamed';
  WriteLog(q.Name);
  if q.ClassNameIs('tshape') then WriteLog('ancestor name matches');
  k := TSquare;
  s := k.Create('by ref', 5);
  WriteLog(s.ClassName + ' ' + s.Name);
  if Assigned(q) then WriteLog('assigned 1');
  q.Free;
  if not Assigned(q) then WriteLog('freed');
  try
    q.Free;
  except
    WriteLog('second free: ' + GetLastErrorAsString);
  end;
  try
    WriteLog(q.Name);
  except
    WriteLog('access after free: ' + GetLastErrorAsString);
  end;
  s := nil;
  try
    s.Describe;
  except
    WriteLog('nil: ' + GetLastErrorAsString);
  end;
end.
