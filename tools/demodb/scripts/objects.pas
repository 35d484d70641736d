program Objects;
uses SQLDATASET, STRINGLIST, STREAMWORK, LOG;
var
  q, names, buffer, wait: integer;
begin
  q := CreateSQL(0, 0, 'SCRIPTS');
  SetSQLText(q, 'select NAME, DESCR from MX_SCR order by NAME');
  Open(q);
  names := SListCreate('NAMES', False);
  SListAdd(names, GetFieldAsString(q, 'NAME'));
  buffer := StreamCreate('BUFFER');
  wait := SListCreate('WAIT', False);
  WriteLog('Объекты созданы. Скрипт ждёт, пока в окне "Просмотр объектов" (Alt+O) не удалят список строк WAIT.');
  while SListFindByName('WAIT') >= 0 do
    Sleep(200);
  WriteLog('Список строк WAIT удалён: скрипт освобождает остальное и заканчивает работу.');
  FreeSQL(q);
  SListFree(names);
  StreamFree(buffer);
end.
