uses ENTERDLG, LOG, INIFILES, STRINGLIST;
var s, d, n, l, b, v2, bt, lb, i, h, sl: integer;
    changes: string;

function YN(x: boolean): string;
begin
  if x then Result := 'Y' else Result := 'N';
end;

function Err: string;
begin
  Result := IntToStr(GetLastErrorCode) + ' ' + GetLastErrorParam;
end;

procedure EnterOnChange;
begin
  { dates as DateToStr gives them, whatever the short date format }
  if EnterChOb = d then
    changes := changes + ' ' + IntToStr(EnterChOb) + '=date ' + YN(EnterGetValue(d) = DateToStr(EncodeDate(2024, 2, 29)))
  else
    changes := changes + ' ' + IntToStr(EnterChOb) + '=' + EnterGetValue(EnterChOb);
end;

procedure EnterOnClose;
begin
  WriteLog('close procedure: ok ' + YN(EnterGetIsOk) + ', can close ' + YN(EnterGetCanClose));
end;

procedure Build;
begin
  EnterInit;
  s := EnterAddString('Phone', 150, 'Телефон', '(000) 000-00-00;0;_');
  d := EnterAddDate('Day', 0, 'Дата');
  n := EnterAddNum('Amount', 0, 'Сумма', 1000, 2);
  l := EnterAddList('Kind', 120, 'Вид', 'Приход,Расход,"Прочее движение"');
  b := EnterAddBoolean('Closed', 'Закрытые');
  v2 := EnterAddLabel2('Info', 200, 'Справка', 'Значение справки', -1, 'DEFAULT', True);
  bt := EnterAddButton('Btn', 80, 'Действие', 'Нажать', 'Pressed');
  lb := EnterAddLabel('Note', 300, 'Примечание', 10, 'RED', False);
end;

procedure Show(title: string);
begin
  WriteLog(title + ': [' + EnterGetValue(s) + '] [' + YN(EnterGetValue(d) = DateToStr(EncodeDate(2024, 2, 29))) +
           '] [' + EnterGetValue(n) + '] [' + EnterGetValue(l) + ' ' + IntToStr(EnterGetListIndex(l)) + '] [' +
           EnterGetValue(b) + ' ' + YN(EnterGetBooleanValue(b)) + '] [' + EnterGetValue(v2) + '] [' +
           EnterGetValue(bt) + '] [' + EnterGetValue(lb) + ']');
end;

begin
  Build;
  { items: indexes, names, captions }
  WriteLog('indexes ' + IntToStr(s) + IntToStr(d) + IntToStr(n) + IntToStr(l) + IntToStr(b) + IntToStr(v2) +
           IntToStr(bt) + IntToStr(lb) + ', count ' + IntToStr(EnterGetObjCount));
  WriteLog('find ' + IntToStr(EnterFindObj(' amount ')) + ' ' + IntToStr(EnterFindObj('NOTE')) + ' ' +
           IntToStr(EnterFindObj('')) + ' ' + IntToStr(EnterFindObj('  ')) + ' ' + IntToStr(EnterFindObj('none')));
  for i := 0 to EnterGetObjCount - 1 do
    WriteLog('caption ' + IntToStr(i) + ' ' + EnterGetObjCaption(i));
  Show('new');

  { values set by the script notify the change procedure }
  changes := '';
  EnterSetValue(s, '9161234567');
  EnterSetValue(d, DateToStr(EncodeDate(2024, 2, 29)));
  EnterSetValue(n, '12.5');
  EnterSetValue(l, 'Расход');
  EnterSetValue(b, '1');
  EnterSetValue(v2, 'Другое значение');
  WriteLog('changes' + changes + ', last ' + IntToStr(EnterChOb));
  Show('set');
  { a number edit hands its number back with its decimals and a point; a
    script's text is read as StrToFloat reads it, a point the decimal point
    (but for a grouped whole number's shape, "1.500", where the locale groups
    with a point); an empty edit hands back '' }
  WriteLog('amount reads ' + Str(StrToFloat(EnterGetValue(n)) * 2, 0, 2));
  EnterSetValue(n, '1.5');
  WriteLog('set with a point [' + EnterGetValue(n) + ']');
  try EnterSetValue(n, '1.5 kg'); except WriteLog('number: ' + Err); end;
  WriteLog('number kept [' + EnterGetValue(n) + ']');
  EnterSetValue(n, '');
  WriteLog('emptied [' + EnterGetValue(n) + ']');
  try StrToFloat(EnterGetValue(n)); except WriteLog('empty number: ' + Err); end;
  EnterSetValue(n, '12.5');

  { lists and check boxes }
  EnterSetValue(l, 'расход');
  WriteLog('list no match ' + IntToStr(EnterGetListIndex(l)) + ' [' + EnterGetValue(l) + ']');
  EnterSetListIndex(l, 2);
  WriteLog('list index 2 [' + EnterGetValue(l) + ']');
  EnterSetListIndex(l, 7);
  WriteLog('list index 7 ' + IntToStr(EnterGetListIndex(l)));
  EnterSetListIndex(l, 0);
  EnterSetValue(b, 'True');
  WriteLog('box True ' + EnterGetValue(b));
  EnterSetBooleanValue(b, True);
  WriteLog('box set ' + EnterGetValue(b) + ', not a box: ' + YN(EnterGetBooleanValue(n)) + ' ' +
           IntToStr(EnterGetListIndex(b)));

  { read-only, hidden, by name }
  WriteLog('button caption ' + EnterGetPropObj(bt, 'btncaption'));
  EnterSetObjReadOnly(s, True);
  EnterSetObjReadOnly(n, True);
  EnterSetObjReadOnly(bt, True);
  EnterSetObjReadOnly(l, True);
  WriteLog('read only ' + YN(EnterGetObjReadOnly(s)) + YN(EnterGetObjReadOnly(n)) + YN(EnterGetObjReadOnly(bt)) +
           YN(EnterGetObjReadOnly(l)) + YN(EnterGetObjReadOnly(v2)) + YN(EnterGetObjReadOnly(d)) + ' enable ' +
           EnterGetPropObj(bt, ' enable '));
  EnterSetObjReadOnly(s, False);
  EnterSetPropObj(bt, 'Enable', 'true');
  EnterSetPropObj(bt, 'BtnCaption', 'Обновить');
  WriteLog('button ' + EnterGetPropObj(bt, 'BTNCAPTION') + ' ' + EnterGetPropObj(bt, 'ENABLE') + ' ' +
           YN(EnterGetObjReadOnly(bt)) + ' [' + EnterGetPropObj(bt, 'Width') + '] [' + EnterGetPropListObj(bt) +
           '] [' + EnterGetPropObj(s, 'ENABLE') + ']');
  EnterSetPropObj(bt, 'ENABLE', 'yes');
  WriteLog('enable yes ' + EnterGetPropObj(bt, 'ENABLE'));
  EnterHideObj(n);
  EnterShowObj(n);
  EnterHideObj(b);
  EnterShowObj(b);

  { clearing }
  changes := '';
  EnterObjClearValue(n);
  EnterObjClearValue(l);
  EnterObjClearValue(b);
  EnterObjClearValue(v2);
  WriteLog('cleared' + changes);
  EnterSetValue(n, '12.5');
  EnterSetValue(l, 'Расход');
  EnterSetValue(b, '1');

  { the ini file: section <name>_EnterDlg, keys of the stored kinds only }
  EnterWriteObjIni('  Report1 ');
  h := IniCreate('', 'tamselW.ini', False, False);
  sl := SListCreate('', False);
  IniReadSection(h, 'Report1_EnterDlg', sl);
  WriteLog('keys ' + SListGetCommaText(sl));
  WriteLog('stored ' + IniReadString(h, 'Report1_EnterDlg', 'PHONE', '') + ' ' +
           IniReadString(h, 'Report1_EnterDlg', 'AMOUNT', '') + ' ' +
           IniReadString(h, 'Report1_EnterDlg', 'KIND', '') + ' ' +
           IniReadString(h, 'Report1_EnterDlg', 'CLOSED', '') + ' ' +
           YN(Trunc(IniReadDateTime(h, 'Report1_EnterDlg', 'DAY', 0)) = EncodeDate(2024, 2, 29)));
  IniFree(h);

  { a new dialog reads the values back; a missing key leaves the item }
  changes := '';
  Build;
  EnterSetValue(d, DateToStr(EncodeDate(2001, 1, 1)));
  Show('rebuilt');
  EnterReadObjIni('Report1');
  Show('read back');
  EnterReadObjIni('NoSuchSection');
  Show('no section');

  { the dialog's own state }
  WriteLog('procs ' + EnterGetOnChange + ' ' + EnterGetOnClose + ' ' + YN(EnterGetCanClose) + YN(EnterGetIsOk) +
           ' ' + IntToStr(EnterChOb));
  EnterSetCaption('Отчёт');
  EnterSetBtCaption(True, 'Далее');
  EnterSetBtCaption(False, 'Выход');
  EnterSetIsToolbar(True);
  EnterSetIsToolbar(False);
  { unattended: showing answers Cancel at once }
  WriteLog('start ' + YN(EnterStart(n)) + ' ' + YN(EnterGetIsOk));
  { EnterClose runs the close protocol also on a hidden dialog }
  EnterClose(True);
  WriteLog('after close ' + YN(EnterGetIsOk));
  EnterSetOnClose('');
  EnterClose(False);
  WriteLog('closed without procedure ' + YN(EnterGetIsOk));
  EnterSetOnChange('');
  changes := '';
  EnterSetValue(s, '1');
  WriteLog('no change procedure [' + changes + ']');

  { operations on items of other kinds or outside the list do nothing }
  EnterSetSQLProp(s, 0, 'select 1', 'NAME', 'ID');
  EnterSetSQLGridCol(s, 'Имя=NAME');
  EnterSetSQLGridFilter(s, 'Имя=NAME like ''#TEXT%''');
  EnterSetFilterName(s, 0);
  EnterSetNameText(s, 'x');
  EnterSetValue(99, 'x');
  EnterObjClearValue(-5);
  WriteLog('no-ops [' + EnterGetNameText(s) + '] [' + EnterGetValue(99) + '] [' + EnterGetPropListObj(s) + '] ' +
           IntToStr(EnterGetListIndex(-1)) + ' ' + YN(EnterGetObjReadOnly(42)));

  { failures: the run-time error with the message; nothing is added }
  try EnterHideObj(-1); except WriteLog('hide: ' + Err); end;
  try EnterShowObj(8); except WriteLog('show: ' + Err); end;
  try WriteLog(EnterGetObjCaption(100)); except WriteLog('caption: ' + Err); end;
  try EnterSetValue(d, '31.02.2024x'); except WriteLog('date: ' + Err); end;
  WriteLog('date kept ' + YN(EnterGetValue(d) = DateToStr(EncodeDate(2024, 2, 29))));
  try EnterAddString('1st', 100, 'Bad', ''); except WriteLog('name: ' + Err); end;
  try EnterAddNum('Поле', 100, 'Bad', 1, 0); except WriteLog('name: ' + Err); end;
  try EnterAddBoolean(' amount ', 'Twice'); except WriteLog('name: ' + Err); end;
  try EnterAddSQLList('2Pick', 100, 'Выбор'); except WriteLog('name: ' + Err); end;
  try EnterCreateObj(' okbt ', 1); except WriteLog('name: ' + Err); end;
  WriteLog('count ' + IntToStr(EnterGetObjCount));
  { an unnamed item is fine, and so is an item named like the dialog's buttons }
  WriteLog('unnamed ' + IntToStr(EnterAddString('', 50, '', '')) + ' ' + IntToStr(EnterAddString('OkBt', 50, '', '')));

  EnterInit;
  WriteLog('empty ' + IntToStr(EnterGetObjCount) + ' ' + IntToStr(EnterFindObj('Phone')) + ' ' +
           IntToStr(EnterAddString('Phone', 50, 'Again', '')));
end.
