uses STRINGLIST, LOG;
var a, b, k: integer;
function YN(v: boolean): string;
begin
  if v then Result := 'T' else Result := 'F';
end;
begin
  a := SListCreate(' Names ', False);
  b := SListCreate('', True);
  WriteLog(IntToStr(a) + ' ' + IntToStr(b) + ' ' + IntToStr(SListCreate('NAMES', False)) + ' ' +
           IntToStr(SListFindByName('names')) + ' ' + IntToStr(SListFindByName('missing')));
  if SListIsNameUnique('other') and not SListIsNameUnique('Names') then WriteLog('unique checked');
  SListAdd(a, 'pear=3'); SListAdd(a, 'apple=1'); SListAdd(a, 'fig tree=2');
  WriteLog(SListGetCommaText(a) + ' count ' + IntToStr(SListGetCount(a)));
  SListInsert(a, 0, 'kiwi=4'); SListExchange(a, 0, 1); SListDelete(a, 3);
  WriteLog(SListGetCommaText(a));
  WriteLog(SListGetName(a, 1) + ' ' + SListGetValue(a, 'pear') + ' ' + IntToStr(SListIndexOfName(a, 'APPLE')) + ' ' +
           IntToStr(SListIndexOf(a, 'kiwi=4')) + ' ' + IntToStr(SListIndexOf(a, 'none')));
  SListSetValue(a, 'pear', '5'); SListSetString(a, 0, 'plum=6');
  SListSort(a);
  WriteLog(SListGetCommaText(a) + ' ' + SListGetString(a, 0));
  SListSetSorted(a, True);
  SListAdd(a, 'banana=7');
  WriteLog(YN(SListGetSorted(a)) + ' ' + SListGetCommaText(a) + ' find ' + IntToStr(SListFind(a, 'banana=7')));
  SListSetDelimiter(a, ';'); SListSetQuoteChar(a, '''');
  WriteLog(SListGetDelimiter(a) + SListGetQuoteChar(a) + ' ' + SListGetDelimitedText(a));
  SListSetSorted(a, False);
  SListSetDelimitedText(a, 'x;''y z'';w');
  WriteLog(IntToStr(SListGetCount(a)) + ' ' + SListGetString(a, 1));
  SListSetCommaText(a, 'one,"two three"');
  WriteLog(SListGetText(a));
  SListSetText(a, 'l1' + Chr(13) + Chr(10) + 'l2');
  WriteLog(IntToStr(SListGetCount(a)) + ' ' + SListGetString(a, 1));
  SListSetCaseSensitive(a, True);
  WriteLog(YN(SListGetCaseSensitive(a)) + ' ' + IntToStr(SListIndexOf(a, 'L1')));
  SListClear(a);
  WriteLog('cleared ' + IntToStr(SListGetCount(a)));
  for k := 1 to 2 do
    if SListFree(a) then WriteLog('freed') else WriteLog('not freed');
  if not SListFree(12345) then WriteLog('no such list');
  try
    SListAdd(a, 'late');
  except
    WriteLog('dead handle ' + IntToStr(GetLastErrorCode));
  end;
end.
