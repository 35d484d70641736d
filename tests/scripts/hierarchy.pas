program Hierarchy;
{ Methods of an ancestor run on instances of descendants, whatever fields
  each level adds: none at some levels, so that an ancestor and its
  descendant have the same number of fields. Each method runs on instances
  of several classes, in different orders, often enough that the
  interpreter's notes of earlier runs are used. }
uses LOG;
type
  TA = class
  public
    X: integer;
  protected
    FTag: string;
  public
    property Tag: string read FTag write FTag;
  end;
  { TB and TC add no fields to those of TA. }
  TB = class(TA)
  public
    procedure Show; virtual;
    procedure SetTag(t: string);
    function Twice: integer;
  end;
  TC = class(TB)
  end;
  TD = class(TC)
  public
    Y: integer;
    procedure Show; override;
  end;

  TShape = class
  protected
    W, H: integer;
  end;
  TRect = class(TShape)
  public
    constructor Make(aw, ah: integer);
    function Area: integer; virtual;
  end;
  TSquare = class(TRect)
  public
    function Area: integer; override;
  end;
  TBClass = class of TB;
  TCClass = class of TC;

procedure TB.Show; begin WriteLog(ClassName + ' x = ' + IntToStr(X) + ' tag = ' + FTag); end;
procedure TB.SetTag(t: string); begin FTag := t; X := X + 1; end;
function TB.Twice: integer; begin with Self do Result := X * 2; end;
procedure TD.Show; begin inherited Show; WriteLog('y = ' + IntToStr(Y)); end;

constructor TRect.Make(aw, ah: integer); begin W := aw; H := ah; end;
function TRect.Area: integer; begin Result := W * H; end;
function TSquare.Area: integer; begin Result := inherited Area + 1; end;

var b: TB; c: TC; d: TD; all: array of TB; i, pass: integer;
    r: TRect; s: TSquare; kb: TBClass; kc: TCClass;

function Yes(v: boolean): string; begin if v then Result := 'T' else Result := 'F'; end;

procedure ShowAll(from, step: integer);
var k: integer;
begin
  k := from;
  while (k >= 0) and (k < GetArrayLength(all)) do begin all[k].Show; k := k + step; end;
end;

begin
  c := TC.Create; c.X := 5;
  c.Show;
  c.SetTag('c');
  b := TB.Create; b.X := 3; b.SetTag('b');
  d := TD.Create; d.X := 7; d.Y := 9; d.SetTag('d');
  SetArrayLength(all, 3);
  all[0] := c; all[1] := b; all[2] := d;
  for pass := 1 to 3 do begin
    ShowAll(0, 1);
    ShowAll(2, -1);
    for i := 0 to 2 do all[i].SetTag(all[i].Tag + IntToStr(pass));
  end;
  WriteLog(IntToStr(c.Twice) + ' ' + IntToStr(b.Twice) + ' ' + IntToStr(d.Twice) + ' ' + c.Tag);
  with c do WriteLog('with: ' + IntToStr(X) + ' ' + Tag);

  { A protected field read by an ancestor's method reached through INHERITED. }
  s := TSquare.Make(4, 5);
  r := TRect.Make(2, 3);
  for i := 1 to 3 do WriteLog(IntToStr(s.Area) + ' ' + IntToStr(r.Area));
  r := s;
  WriteLog(IntToStr(r.Area));

  { IS and class references between a class and a descendant with the same fields. }
  WriteLog(Yes(c is TB) + Yes(b is TC) + Yes(d is TC) + Yes(all[0] is TC) + Yes(all[1] is TC));
  kb := TC;
  kc := TC;
  WriteLog(Yes(kb = kc));
  kc := TB;
  WriteLog(Yes(kb = kc));
  kb := kc;
  WriteLog(Yes(kb = kc));
end.
