program Hello;
uses DIALOGS;
begin
  ShowOk('Здравствуйте, ' + SYSUSER + '! Это демонстрационная база Tamsel.');
end.
