1program Control;
uses LOG;
var i, n: integer; trace: string;

function Classify(v: integer): string;
begin
  try
    try
      if v = 0 then RaiseError(7, 'zero');
      if v < 0 then Result := IntToStr(10 div v)
      else Result := 'pos';
    finally
      trace := trace + 'f' + IntToStr(v);
    end;
  except
    Result := 'caught ' + GetLastErrorParam + ' ' + IntToStr(GetLastErrorCode);
  end;
end;

procedure Loops;
var k: integer;
begin
  for k := 1 to 5 do
  begin
    try
      if k = 2 then continue;
      if k = 4 then break;
      trace := trace + IntToStr(k);
    finally
      trace := trace + '.';
    end;
  end;
  trace := trace + ' k=' + IntToStr(k);
end;

function FirstOver(limit: integer): integer;
var k: integer;
begin
  Result := -1;
  k := 0;
  while true do
  begin
    k := k + 1;
    if k * k > limit then begin Result := k; exit; end;
  end;
end;

begin
  WriteLog(Classify(5));
  WriteLog(Classify(-2));
  WriteLog(Classify(0));
  WriteLog('trace ' + trace);
  trace := '';
  Loops;
  WriteLog('loops ' + trace);
  WriteLog('first over 50: ' + IntToStr(FirstOver(50)));
  n := 0;
  for i := 3 downto 1 do n := n * 10 + i;
  WriteLog('downto ' + IntToStr(n) + ' i=' + IntToStr(i));
  for i := 1 to 0 do n := 0;
  WriteLog('empty for i=' + IntToStr(i) + ' n=' + IntToStr(n));
  i := 0;
  repeat
    i := i + 1;
    if i = 3 then break;
  until i > 10;
  WriteLog('repeat broke at ' + IntToStr(i));
  if i > 100 then repeat i := i + 1 until i > 200;
  i := 0; n := 0;
  while i < 10 do
  begin
    i := i + 1;
    if i mod 3 = 0 then continue;
    n := n + i;
  end;
  WriteLog('while sum ' + IntToStr(n));
  case i of
    1, 2: WriteLog('small');
    10: WriteLog('ten');
    10: WriteLog('never twice');
  else WriteLog('else');
  end;
  case 'b' of
    'a': WriteLog('a');
  else WriteLog('not a');
  end;
  try
    try
      n := 1 div (i - i);
    except
      WriteLog('inner ' + GetLastErrorAsString);
      RaiseError(0, 'again');
    end;
  except
    WriteLog('outer ' + GetLastErrorAsString + ' ' + IntToStr(GetLastErrorCode));
  end;
  WriteLog('done ' + IntToStr(GetLastErrorCode));
end.
