1program ArrayAlias;
uses LOG;
type TR = record x: integer; end;
var a, b: array of integer; r, r2: array of TR; v: variant;
procedure ReplaceThenWrite(var x: integer);
begin
  a := b;   { the element x refers to is no longer part of a }
  x := 5;
end;
begin
  SetArrayLength(a, 3); SetArrayLength(b, 2);
  b[0] := 1; b[1] := 2;
  ReplaceThenWrite(a[2]);
  WriteLog('a: ' + IntToStr(GetArrayLength(a)) + ' ' + IntToStr(a[0]) + ' ' + IntToStr(a[1]));
  SetArrayLength(r, 1); SetArrayLength(r2, 1); r[0].x := 4;
  with r2[0] do begin r2 := r; x := 9; end;
  WriteLog('r2[0].x: ' + IntToStr(r2[0].x));
  if Assigned(v) then WriteLog('empty variant assigned') else WriteLog('empty variant not assigned');
end.
