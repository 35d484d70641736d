program SlashCompare;
{ A "/" inside parentheses makes the part EXTENDED, so that (7 / 2) keeps
  its fraction; a comparison or a Boolean operator over such a division in
  parentheses gives a BOOLEAN, as the same comparison without them does.
  An EXTENDED variable still refuses a BOOLEAN (the last line). The same function runs many
  times, so that later runs take the interpreter's notes of the first. }
uses LOG;
var k: integer; first, s: string;

function Flag(q: boolean): string;
begin
  if q then Result := 'T' else Result := 'F';
end;

function Cases(n: integer): string;
var total, share: double; b: boolean; x: extended; v: variant; j, hits: integer;
begin
  total := 200; share := 60 + n;
  b := (share / total > 0.25);
  Result := Flag(b) + Flag((share / total < 0.25) or (n > 100)) + Flag((total > 0) and (share / total > 0.25));
  Result := Result + ' ' + FloatToStr((7 / 2) * 2) + ' ' + FloatToStr((n + 1) / 4);
  hits := 0;
  for j := 1 to 10 do
    if (j / 4 > 1) and (j mod 2 = 0) then hits := hits + 1;
  Result := Result + ' ' + IntToStr(hits);
  v := (share / 3 = 20 + n / 3);
  Result := Result + ' ' + Flag(v);
  if n < 0 then x := (share / total > 0.25);
end;

begin
  first := Cases(0);
  WriteLog(first);
  for k := 1 to 40 do begin
    s := Cases(0);
    if s <> first then WriteLog(IntToStr(k) + ': ' + s);
  end;
  WriteLog('same ' + IntToStr(k));
  Cases(-1);
end.
