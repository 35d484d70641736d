program CubeTree;
{ Opens the tree of the cube templates. }
uses COMMONFORM;
begin
  CubeShowTree;
end.
