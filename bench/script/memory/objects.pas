program Objects;
{ Creates and frees an object two million times: the memory after the
  first tenth and after all of it must be the same. }
uses LOG, BENCH;
type
  TItem = class
    Name: string;
    Values: array of integer;
  end;
procedure Loop(n: integer);
var i: integer; o: TItem;
begin
  for i := 1 to n do
  begin
    o := TItem.Create;
    o.Name := 'item';
    o.Free;
  end;
end;
begin
  Loop(200000);
  ReportMemory('after 200,000 create+free');
  Loop(1800000);
  ReportMemory('after 2,000,000 create+free');
end.
