program PropertyErrors;
{ Getters and setters that raise errors or EXIT, instances that are function
  results, freed or nil, and a setter's instance freed while its value is computed. }
uses LOG;
type
  TBox = class
  protected
    FValue: integer;
    function GetValue: integer;
    procedure SetValue(v: integer);
    function GetText: string;
    procedure SetText2(txt: string);
  public
    property Value: integer read GetValue write SetValue;
    property Text: string read GetText write SetText2;
  end;
var b, c: TBox; i, n: integer; t: string;

function TBox.GetValue: integer;
begin
  if FValue = 13 then RaiseError($8009, 'unlucky');
  if FValue > 100 then begin Result := -1; exit; end;
  Result := FValue * 2;
end;
procedure TBox.SetValue(v: integer);
begin
  if v = 7 then RaiseError($8009, 'seven');
  FValue := v;
end;
function TBox.GetText: string; begin Result := 'box' + IntToStr(FValue); end;
procedure TBox.SetText2(txt: string); begin FValue := Length(txt); end;
function Make(v: integer): TBox; begin Result := TBox.Create; Result.Value := v; end;
function Kill: integer; begin c.Free; Result := 3; end;

procedure Edges(k: integer);
begin
  c := TBox.Create;
  c.Value := k;
  try c.Value := Kill; except WriteLog('freed: ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
  try n := c.Value; except WriteLog('read freed: ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
  if k mod 2 = 0 then c := nil;
  try n := c.Value + k; except WriteLog('nil: ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
  try c.Value := k; except WriteLog('nil set: ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
end;

procedure Attempt(k: integer);
begin
  try
    b.Value := k;
    n := n + b.Value;
    t := t + b.Text;
  except
    WriteLog('E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition) + ' ' + GetLastErrorAsString);
  end;
end;

begin
  b := TBox.Create;
  for i := 1 to 15 do Attempt(i);
  for i := 98 to 102 do Attempt(i);
  WriteLog(IntToStr(n) + ' ' + t);
  for i := 1 to 3 do WriteLog(IntToStr(Make(i * 5).Value) + ' ' + Make(i).Text);
  b.Text := 'abcdef';
  WriteLog(IntToStr(b.Value));
  for i := 1 to 6 do Edges(i);
end.
