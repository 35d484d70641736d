program SortRecords;
uses LOG;
type TItem = record key: integer; name: string end;
var items: array of TItem; i, j, n, seed: integer; t: TItem;
begin
  n := 1500;
  SetArrayLength(items, n);
  seed := 12345;
  for i := 0 to n - 1 do
  begin
    seed := (seed * 1103 + 12345) mod 65536;
    items[i].key := seed;
    items[i].name := 'item' + IntToStr(i);
  end;
  for i := 1 to n - 1 do
  begin
    t := items[i];
    j := i - 1;
    while j >= 0 do
    begin
      if items[j].key <= t.key then break;
      items[j + 1] := items[j];
      j := j - 1;
    end;
    items[j + 1] := t;
  end;
  WriteLog(IntToStr(items[0].key) + ' ' + IntToStr(items[n - 1].key) + ' ' + items[0].name);
end.
