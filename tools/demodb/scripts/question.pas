program Question;
uses DIALOGS;
begin
  if ShowYesNo('Показать сообщение?') = 6 then
    ShowOk('Вы ответили «Да».')
  else
    ShowError('Вы ответили «Нет».');
end.
