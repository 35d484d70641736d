1program Dates;
uses LOG;
var d, t, dt: TDateTime; y, m, dd: word; h, mi, s, ms: word;
procedure Show(text: string; v: TDateTime);
begin
  WriteLog(text + ' = ' + FloatToStr(v));
end;
procedure TryEncode(yy, mm, dy: integer);
begin
  try
    d := EncodeDate(yy, mm, dy);
    WriteLog(IntToStr(yy) + '-' + IntToStr(mm) + '-' + IntToStr(dy) + ' -> ' + DateToStr(d));
  except
    WriteLog(IntToStr(yy) + '-' + IntToStr(mm) + '-' + IntToStr(dy) + ' -> error ' + IntToStr(GetLastErrorCode) + ': ' + GetLastErrorParam);
  end;
end;
procedure TryParse(text: string);
begin
  try
    WriteLog('StrToDate(''' + text + ''') = ' + DateToStr(StrToDate(text)));
  except
    WriteLog('StrToDate(''' + text + ''') error ' + IntToStr(GetLastErrorCode) + ': ' + GetLastErrorAsString);
  end;
end;
begin
  Show('EncodeDate(1899, 12, 30)', EncodeDate(1899, 12, 30));
  Show('EncodeDate(1900, 1, 1)', EncodeDate(1900, 1, 1));
  Show('EncodeDate(2024, 2, 29)', EncodeDate(2024, 2, 29));
  Show('EncodeTime(12, 0, 0, 0)', EncodeTime(12, 0, 0, 0));
  Show('EncodeTime(6, 30, 15, 500)', EncodeTime(6, 30, 15, 500));
  { leap years }
  TryEncode(2024, 2, 29);
  TryEncode(2023, 2, 29);
  TryEncode(2000, 2, 29);
  TryEncode(1900, 2, 29);
  TryEncode(2024, 2, 30);
  TryEncode(2024, 13, 1);
  TryEncode(0, 1, 1);
  TryEncode(9999, 12, 31);
  DecodeDate(EncodeDate(2024, 2, 29), y, m, dd);
  WriteLog('decoded ' + IntToStr(y) + ' ' + IntToStr(m) + ' ' + IntToStr(dd));
  dt := EncodeDate(2026, 12, 12) + EncodeTime(19, 5, 7, 250);
  DecodeDate(dt, y, m, dd);
  DecodeTime(dt, h, mi, s, ms);
  WriteLog('decoded ' + IntToStr(y) + ' ' + IntToStr(m) + ' ' + IntToStr(dd) + ' ' + IntToStr(h) + ':' + IntToStr(mi) + ':' + IntToStr(s) + '.' + IntToStr(ms));
  WriteLog('DateToStr ' + DateToStr(dt));
  WriteLog('TimeToStr ' + TimeToStr(dt));
  WriteLog('DateTimeToStr ' + DateTimeToStr(dt));
  WriteLog('DateTimeToStr at midnight ' + DateTimeToStr(EncodeDate(2026, 1, 2)));
  TryParse('29.02.2024');
  TryParse('1.3.2024');
  TryParse('30.02.2024');
  TryParse('');
  TryParse('abc');
  Show('StrToTime(''13:45:30'')', StrToTime('13:45:30'));
  WriteLog('StrToDateTime ' + DateTimeToStr(StrToDateTime('31.12.1999 23:59:59')));
  Show('StrToDateDef('''', 7)', StrToDateDef('', 7));
  Show('StrToTimeDef(''25:00'', 1.5)', StrToTimeDef('25:00', 1.5));
  Show('StrToDateTimeDef(''x'', -1)', StrToDateTimeDef('x', -1));
  try
    t := EncodeTime(24, 0, 0, 0);
  except
    WriteLog('EncodeTime(24, 0, 0, 0) error ' + GetLastErrorAsString);
  end;
  try
    t := StrToTime('12:61');
  except
    WriteLog('StrToTime error ' + GetLastErrorAsString);
  end;
  { Date is today at midnight; Now lies between Date and the next day }
  if (Date = Trunc(Date)) and (Now >= Date) and (Now < Date + 1) and (Time < 1) then WriteLog('clock ok');
  d := EncodeDate(2024, 2, 30);
  WriteLog('not reached');
end.
