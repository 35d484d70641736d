program INITREE;
uses COMMONFORM;
begin
  IniShowTree;
end.
