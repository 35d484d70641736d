program VARTREE;
uses COMMONFORM;
begin
  VarShowTree;
end.
