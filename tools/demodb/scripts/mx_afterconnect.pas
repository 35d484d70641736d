program MX_AFTERCONNECT;
uses LOG;
begin
  WriteLog('Подключение выполнено: ' + SYSUSER);
end.
