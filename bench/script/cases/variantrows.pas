program VariantRows;
{ Rows of five columns kept in one buffer of Variants, as rows read from a
  query are: an id, an amount (empty in some rows), a region's name, a
  quantity and a code; the rows are summed, compared and changed in place. }
uses LOG;
const Cols = 5;
var buf: array of variant; key: variant;
    n, r, p, seed, pass, hits, same, qty, missing, best: integer;
    amount: double;
begin
  n := 2000;
  SetArrayLength(buf, n * Cols);
  seed := 3;
  for r := 0 to n - 1 do
  begin
    seed := (seed * 1103 + 12345) mod 65536;
    p := r * Cols;
    buf[p] := r;
    if seed mod 11 = 0 then buf[p + 1] := nil else buf[p + 1] := (seed mod 5000) / 4;
    buf[p + 2] := 'R' + IntToStr(seed mod 9);
    buf[p + 3] := seed mod 50;
    buf[p + 4] := (seed div 7) mod n;
  end;
  amount := 0;
  hits := 0;
  same := 0;
  qty := 0;
  missing := 0;
  key := 'R4';
  best := 0;
  for pass := 1 to 60 do
  begin
    for r := 0 to n - 1 do
    begin
      p := r * Cols;
      if buf[p + 1] = nil then missing := missing + 1
      else amount := amount + buf[p + 1];
      if buf[p + 2] = key then hits := hits + 1;
      if buf[p] = buf[p + 4] then same := same + 1;
      qty := qty + buf[p + 3];
      if best < buf[p + 3] then best := buf[p + 3];
      buf[p + 3] := buf[p + 3] + 1;
      if 60 <= buf[p + 3] then buf[p + 3] := buf[p + 3] - 60;
    end;
  end;
  WriteLog(IntToStr(Round(amount * 4)) + ' ' + IntToStr(hits) + ' ' + IntToStr(same) + ' ' + IntToStr(qty) + ' ' +
           IntToStr(missing) + ' ' + IntToStr(best));
end.
