program Objects;
uses SQLDATASET, STRINGLIST, STREAMWORK, LOG;
var
  q, names, buffer, wait, waited: integer;
begin
  { A run stopped while it waits (Ctrl+F2) leaves its objects behind, and
    their names stay taken: free what an earlier run left first. }
  q := FindSQL('SCRIPTS');
  if q >= 0 then
    FreeSQL(q);
  names := SListFindByName('NAMES');
  if names >= 0 then
    SListFree(names);
  buffer := StreamFindByName('BUFFER');
  if buffer >= 0 then
    StreamFree(buffer);
  wait := SListFindByName('WAIT');
  if wait >= 0 then
    SListFree(wait);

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
