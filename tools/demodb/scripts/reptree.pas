program RepTree;
{ Opens the tree of the report templates. }
uses COMMONFORM;
begin
  ReportShowTree;
end.
