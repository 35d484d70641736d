program USERGROUPS;
uses COMMONFORM;
begin
  UserGroupShow;
end.
