program MergeRecords;
{ People kept as records with text fields, copied whole: the list is taken
  from its source each pass and merge-sorted by city and name through a
  second array. }
uses LOG;
type TPerson = record Name: string; City: string; Age: integer end;
var src, a, b: array of TPerson; t: TPerson;
    n, i, j, k, lo, mid, hi, width, seed, pass, checksum: integer;
    first: boolean;
begin
  n := 2000;
  SetArrayLength(src, n);
  SetArrayLength(a, n);
  SetArrayLength(b, n);
  seed := 99;
  for i := 0 to n - 1 do
  begin
    seed := (seed * 1103 + 12345) mod 65536;
    src[i].Name := 'N' + IntToStr(seed mod 1500);
    src[i].City := Chr(65 + seed mod 7) + 'town';
    src[i].Age := seed mod 90;
  end;
  checksum := 0;
  for pass := 1 to 2 do
  begin
    for i := 0 to n - 1 do a[i] := src[(i * pass) mod n];
    width := 1;
    while width < n do
    begin
      lo := 0;
      while lo < n do
      begin
        mid := lo + width;
        if mid > n then mid := n;
        hi := mid + width;
        if hi > n then hi := n;
        i := lo;
        j := mid;
        k := lo;
        while k < hi do
        begin
          if i < mid then
          begin
            if j >= hi then first := true
            else if a[i].City < a[j].City then first := true
            else if a[i].City > a[j].City then first := false
            else first := a[i].Name <= a[j].Name;
          end
          else first := false;
          if first then
          begin
            b[k] := a[i];
            i := i + 1;
          end
          else
          begin
            b[k] := a[j];
            j := j + 1;
          end;
          k := k + 1;
        end;
        lo := hi;
      end;
      for i := 0 to n - 1 do
      begin
        t := b[i];
        a[i] := t;
      end;
      width := width * 2;
    end;
    for i := 0 to n - 1 do checksum := (checksum * 31 + a[i].Age) mod 1000003;
  end;
  WriteLog(a[0].City + a[0].Name + ' ' + a[n - 1].City + a[n - 1].Name + ' ' + IntToStr(checksum));
end.
