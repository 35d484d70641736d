1program Errors;
uses LOG;
var c: integer; trace: string;
function SafeDiv(x, y: integer): integer;
begin
  try
    Result := x div y;
  except
    WriteLog('caught ' + IntToStr(GetLastErrorCode) + ': ' + GetLastErrorAsString);
    Result := -1;
  end;
end;
procedure Check(v: integer);
begin
  if v < 0 then RaiseError(1, 'negative: ' + IntToStr(v));
  WriteLog('ok ' + IntToStr(v));
end;
procedure Steps;
begin
  trace := trace + 'a';
  try trace := trace + 'b'; exit; trace := trace + 'X';
  finally trace := trace + 'c';
  end;
  trace := trace + 'Y';
end;
function Sign(v: integer): string;
begin
  Result := 'zero';
  try
    if v < 0 then begin Result := 'neg'; exit; end;
    if v > 0 then Result := 'pos';
  except Result := 'except';
  end;
end;
begin
  WriteLog(IntToStr(SafeDiv(7, 2)));
  WriteLog(IntToStr(SafeDiv(7, 0)));
  try Check(5); Check(-3); Check(9);
  except WriteLog('error ' + IntToStr(GetLastErrorCode) + ' [' + GetLastErrorAsString + ']');
  end;
  Steps;
  WriteLog('trace=' + trace);
  WriteLog(Sign(-4) + ' ' + Sign(0) + ' ' + Sign(6));
  c := 0;
  try
    try c := 10 div c;
    finally WriteLog('finally ran');
    end;
  except WriteLog('outer caught ' + GetLastErrorAsString);
  end;
  WriteLog('after: ' + IntToStr(GetLastErrorCode));
end.
