program TextSort;
{ Customers sorted by name with a recursive quicksort over an array of records. }
uses LOG;
type TCustomer = record Name: string; Id: integer; Balance: double end;
var list: array of TCustomer; i, n, seed, checksum: integer;

procedure Sort(lo, hi: integer);
var i, j: integer; pivot: string; t: TCustomer;
begin
  i := lo;
  j := hi;
  pivot := list[(lo + hi) div 2].Name;
  repeat
    while list[i].Name < pivot do i := i + 1;
    while list[j].Name > pivot do j := j - 1;
    if i <= j then
    begin
      t := list[i];
      list[i] := list[j];
      list[j] := t;
      i := i + 1;
      j := j - 1;
    end;
  until i > j;
  if lo < j then Sort(lo, j);
  if i < hi then Sort(i, hi);
end;

begin
  n := 30000;
  SetArrayLength(list, n);
  seed := 4321;
  for i := 0 to n - 1 do
  begin
    seed := (seed * 1103 + 12345) mod 65536;
    list[i].Name := Chr(65 + seed mod 26) + Chr(65 + (seed div 26) mod 26) + 'CUST' + IntToStr(seed mod 977);
    list[i].Id := i;
    list[i].Balance := seed / 100;
  end;
  Sort(0, n - 1);
  checksum := 0;
  for i := 0 to n - 1 do checksum := (checksum * 31 + list[i].Id) mod 1000003;
  WriteLog(list[0].Name + ' ' + list[n - 1].Name + ' ' + IntToStr(checksum));
end.
