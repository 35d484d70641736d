1program OpenArray;
uses LOG;
var a: array of variant; s: string;
function Describe(k: array of variant): string;
var i: integer;
begin
  Result := IntToStr(GetArrayLength(k)) + ':';
  for i := 0 to GetArrayLength(k) - 1 do Result := Result + ' ' + k[i];
end;
function Twice(x: string): string;
begin s := s + '*'; Result := x + x; end;
begin
  SetArrayLength(a, 2);
  a[0] := 'p'; a[1] := 'q';
  WriteLog(Describe(a));
  WriteLog(Describe(['x', 'y', 'z']));
  WriteLog(Describe('one'));
  WriteLog(Describe(Twice('ab')) + ' calls ' + s);
end.
