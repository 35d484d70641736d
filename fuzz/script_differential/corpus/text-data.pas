1program Data;
uses LOG;
type
  TColor = (Red, Green, Blue);
  TPoint = record x, y: integer; tag: string end;
  TLine = record a, b: TPoint end;
  TInts = array of integer;
var
  p, q: TPoint; line: TLine; c: TColor; nums: TInts; grid: array of TInts;
  i, j, total: integer; s: string; ch: char; w: word; sh: shortint; r: extended;

procedure Bump(var v: integer; by: integer; const note: string);
begin v := v + by; by := 0; WriteLog(note + IntToStr(v)); end;

function Sum(a: TInts): integer;
var k: integer;
begin
  Result := 0;
  for k := 0 to GetArrayLength(a) - 1 do Result := Result + a[k];
end;

function ColorName(cl: TColor): string;
begin
  case cl of
    Red: Result := 'red';
    Green: Result := 'green';
  else
    Result := 'other';
  end;
end;

procedure Describe(pt: TPoint);
begin
  pt.x := 99;
  WriteLog(pt.tag + '(' + IntToStr(pt.x) + ',' + IntToStr(pt.y) + ')');
end;

begin
  p.x := 1; p.y := 2; p.tag := 'p';
  q := p; q.x := 10; q.tag := 'q';
  Describe(p); Describe(q);
  WriteLog('p.x after call ' + IntToStr(p.x));
  with line do begin a := p; b := q; b.y := 20; end;
  WriteLog('line ' + IntToStr(line.a.x) + '..' + IntToStr(line.b.x) + ',' + IntToStr(line.b.y));
  with line.a, line.b do WriteLog('with ' + IntToStr(x) + ' ' + tag);

  SetArrayLength(nums, 5);
  for i := 0 to 4 do nums[i] := i * i;
  WriteLog('sum ' + IntToStr(Sum(nums)) + ' len ' + IntToStr(GetArrayLength(nums)) + ' high ' + IntToStr(High(nums)));
  nums := [7, 8, 9];
  WriteLog('literal sum ' + IntToStr(Sum(nums)));
  SetArrayLength(grid, 3);
  for i := 0 to 2 do
  begin
    SetArrayLength(grid[i], 3);
    for j := 0 to 2 do grid[i, j] := i * 10 + j;
  end;
  WriteLog('grid ' + IntToStr(grid[2][1]) + ' ' + IntToStr(grid[1, 2]));
  try
    WriteLog(IntToStr(nums[3]));
  except
    WriteLog('index: ' + GetLastErrorAsString);
  end;

  c := Red;
  for i := 0 to 3 do
  begin
    WriteLog(ColorName(c) + ' ' + IntToStr(Ord(c)));
    if c = High(c) then break;
    c := Succ(c);
  end;
  try c := Succ(c); except WriteLog('succ: ' + GetLastErrorAsString); end;
  if Pred(Blue) = Green then WriteLog('pred ok');
  WriteLog(GetType(c) + ' ' + GetType(i) + ' ' + GetType(p));

  total := 5; s := 'bump '; Bump(total, 3, s);
  WriteLog('bumped ' + IntToStr(total));

  s := 'abcdef';
  ch := StrGet(s, 2);
  StrSet('Z', 1, s);
  WriteLog(s + ' ' + ch + ' ' + IntToStr(Ord(ch)));
  if ch = 'b' then WriteLog('char equals string');
  if Chr(98) = 'b' then WriteLog('chr equals string');
  Delete(s, 2, 2); Insert('--', s, 2);
  WriteLog(s + ' ' + Trim('  x y  ') + '|' + PadL('7', 3) + '|' + PadZ('7', 3) + '|' + PadR('7', 3) + '|');
  WriteLog(Replicate('ab', 3) + ' ' + LowerCase('AbC') + ' ' + Left('hello', 2) + ' ' + IntToStr(StrToInt('x', -5)));
  SetLength(s, 2);
  WriteLog(s + ' ' + IntToStr(Length(s)));
  w := 65535; w := w + 1; sh := 127; sh := sh + 1;
  WriteLog('wrap ' + IntToStr(w) + ' ' + IntToStr(sh));
  r := 2.5;
  WriteLog(IntToStr(Round(r)) + ' ' + IntToStr(Round(3.5)) + ' ' + IntToStr(Trunc(-2.7)) + ' ' + IntToStr(Int(2.5)) + ' ' + IntToStr(Int(-2.7)));
  WriteLog(FloatToStr(Abs(-1.25)) + ' ' + FloatToStr(Sqrt(16)) + ' ' + IntToStr($10 + 1) + ' ' + IntToStr(1 shl 4));
  if (1 < 2) and not (3 < 2) then WriteLog('logic');
end.
