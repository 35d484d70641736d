program Objects;
uses SQLDATASET, STRINGLIST, STREAMWORK, LOG;
var
  q, names, buffer, wait, waited: integer;
begin
  q := CreateSQL(0, 0, 'SCRIPTS');
  SetSQLText(q, 'select NAME, DESCR from MX_SCR order by NAME');
  Open(q);
  names := SListCreate('NAMES', False);
  SListAdd(names, GetFieldAsString(q, 'NAME'));
  buffer := StreamCreate('BUFFER');
  wait := SListCreate('WAIT', False);
  WriteLog('Объекты созданы. Скрипт ждёт (до 5 минут), пока в окне "Просмотр объектов" (Alt+O) не удалят список строк WAIT.');
  waited := 0;
  while (SListFindByName('WAIT') >= 0) and (waited < 1500) do
  begin
    Sleep(200);
    waited := waited + 1;
  end;
  if SListFindByName('WAIT') >= 0 then
  begin
    WriteLog('Список строк WAIT так и не удалили.');
    SListFree(wait);
  end
  else
    WriteLog('Список строк WAIT удалён: скрипт освобождает остальное и заканчивает работу.');
  FreeSQL(q);
  SListFree(names);
  StreamFree(buffer);
end.
