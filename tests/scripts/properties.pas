program Properties;
{ A class hierarchy read and written through properties: getters and setters
  with side effects, a getter that asks a virtual method, properties read and
  written through their fields, values converted for a setter's parameter. }
uses LOG;
type
  TBase = class
  protected
    FValue: integer;
    FReads: integer;
    FSmall: byte;
    procedure SetSmall(v: byte);
    function GetValue: integer;
    procedure SetValue(v: integer);
    function GetScaled: double; virtual;
    function GetName: string;
  public
    Log: string;
    property Value: integer read GetValue write SetValue;
    property Scaled: double read GetScaled;
    property Reads: integer read FReads;
    property Name: string read GetName;
    property Raw: integer read FValue write FValue;
    property Small: byte read FSmall write SetSmall;
  end;
  TChild = class(TBase)
  protected
    function GetScaled: double; override;
  end;
  TLeaf = class(TChild) end;
var items: array of TBase; total, i: integer; sum: double; s: string;

function TBase.GetValue: integer; begin FReads := FReads + 1; Result := FValue; end;
procedure TBase.SetValue(v: integer);
begin
  if v < 0 then FValue := 0 else FValue := v mod 1000;
  Log := Log + '.';
end;
procedure TBase.SetSmall(v: byte); begin FSmall := v + 1; end;
function TBase.GetScaled: double; begin Result := Value / 4; end;
function TBase.GetName: string; begin Result := ClassName + IntToStr(FValue); end;
function TChild.GetScaled: double; begin Result := inherited GetScaled * 2 + 0.5; end;

procedure Work;
var i, k: integer; b: TBase;
begin
  for k := 1 to 30 do
    for i := 0 to 2 do
    begin
      b := items[i];
      b.Value := b.Value + i * 7 - 3;
      total := total + items[i].Value;
      sum := sum + items[i].Scaled;
      if items[i].Reads mod 10 = 0 then s := s + ' ' + items[i].Name;
      items[i].Raw := items[i].Raw + 1;
      b.Small := b.Small * 3 - 200;
    end;
end;

begin
  SetArrayLength(items, 3);
  items[0] := TBase.Create;
  items[1] := TChild.Create;
  items[2] := TLeaf.Create;
  items[0].Value := -5;
  items[1].Value := 6;
  Work;
  WriteLog(IntToStr(total) + ' ' + FloatToStr(sum) + s);
  for i := 0 to 2 do WriteLog(IntToStr(items[i].Small) + ' ' + items[i].Name + ' ' + IntToStr(items[i].Reads) + ' ' + items[i].Log);
end.
