program MENUTREE;
uses COMMONFORM;
begin
  MenuShowTree;
end.
