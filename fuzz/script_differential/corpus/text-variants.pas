1program Variants;
uses LOG;
type
  TNotify = procedure(x: integer) of object;
  TCalc = function(a, b: integer): integer;
  TA = class
    Name: string;
    procedure Show(x: integer);
  end;
var obj: TA; n: TNotify; calc: TCalc; v, w: variant;

procedure TA.Show(x: integer); begin WriteLog(Name + ' shows ' + IntToStr(x)); end;
function Plus(a, b: integer): integer; begin Result := a + b; end;
function Times(a, b: integer): integer; begin Result := a * b; end;

begin
  obj := TA.Create;
  obj.Name := 'obj';
  n := @obj.Show;
  n^(5);
  calc := @Plus;
  WriteLog('plus ' + IntToStr(calc^(2, 3)));
  calc := @Times;
  WriteLog('times ' + IntToStr(calc^(2, 3)));
  if calc <> nil then WriteLog('calc set');
  v := 3;
  v := v * 2;
  if v = 6 then WriteLog('variant holds 6');
  w := 'text';
  WriteLog('variant text ' + w);
  w := v;
  v := nil;
  if v = nil then WriteLog('v is empty');
  if w <> nil then WriteLog('w kept ' + IntToStr(w));
  try
    v := v + 1;
  except
    WriteLog(GetLastErrorAsString);
  end;
end.
