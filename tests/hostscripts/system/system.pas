uses LOG, DIALOGS;
var l: TScriptStringList; d: TDateTime; r: integer; v: variant;
begin
  { the engine's libraries come with SYSTEM }
  d := EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 30, 250);
  WriteLog(DateToStr(d) + ' ' + IntToStr(GetFromDate(d, 1)) + ' ' + IntToStr(GetFromDate(d, 2)) + ' ' +
           IntToStr(GetFromDate(d, 9)) + ' ' + IntToStr(GetFromTime(d, 1)) + ' ' + IntToStr(GetFromTime(d, 2)) +
           ' ' + IntToStr(GetFromTime(d, 3)) + ' ' + IntToStr(GetFromTime(d, 4)));
  l := TScriptStringList.Create;
  l.Add('b'); l.Add('a');
  WriteLog('class ' + IntToStr(l.Count) + ' ' + l.GetItem(1));
  l.Free;
  WriteLog(IntToStr(Length(TransformIntegertoString(258))) + ' ' +
           IntToStr(TransformStringToInteger(TransformIntegertoString(-7))));
  WriteLog(FloatToStr(2.5) + ' ' + Left('abcdef', 3) + ' ' + Right('abcdef', 2) + ' ' + Right('ab', 5));
  { SYSTEM's own routines }
  WriteLog('[' + LTrim('  ab  ') + '|' + RTrim('  ab  ') + ']');
  WriteLog(StrTran('Mama', 'ma', 'pa', False) + ' ' + StrTran('Mama', 'ma', 'pa', True) + ' ' +
           ChrTran('abcabc', 'ab', 'xy'));
  WriteLog(ReplaceMacroText('where ID = #ID and #IDS', 'id', '5'));
  WriteLog('[' + Str(2.345, 8, 1) + '] ' + StrExt(1234.5, ffFixed, 15, 2) + ' ' + StrExt(0.5, ffGeneral, 15, 0));
  WriteLog(Str(RoundV(3.14159, 3), 0, 3) + ' ' + Str(RoundV(2.5, 0), 0, 0) + ' ' + Str(Frac(-3.25), 0, 2) + ' ' +
           Str(StrToFloat('12.5'), 0, 1));
  WriteLog(VToStr(v) + '|' + VToStr(12) + ' ' + IntToStr(VToInt('x')) + ' ' + VToIntStr('42') + ' ' +
           Str(VToFloat('1.25'), 0, 2) + ' ' + DateToStr(VToDateTime(45350)));
  WriteLog(VToStr(1000000.0) + ' ' + VToStr(0.1 + 0.2) + ' ' + VToStr(0.0001) + ' ' + VToStr(1E20) + ' ' +
           Str(StrToFloat(VToStr(2.5)) + StrToFloat(FloatToStr(0.25)), 0, 2));
  WriteLog(FormatMaskText('!(999)000-0000;0;_', '5551234567'));
  WriteLog(IntToStr(GetLine('one' + Chr(10) + 'two' + Chr(10) + 'three', 5)) + ' ' + IntToStr(GetLine('x', 0)));
  SETSYSLOGINID(77);
  WriteLog(IntToStr(SYSLOGINID) + ' ' + IntToStr(SYSUSERGROUPID) + ' ' + SYSUSERROLE + ' [' + SYSUSER + ']');
  r := Random(3);
  if (r >= 0) and (r < 3) and (Random(0) = 0) then WriteLog('random in range');
  Sleep(5); AppProcMessages; SetRunScriptSpeed(0);
  try
    StrToFloat('1x');
  except
    WriteLog('bad number ' + IntToStr(GetLastErrorCode) + ' [' + GetErText + ']');
  end;
  try
    VToDateTime('not a date');
  except
    WriteLog('bad date ' + IntToStr(GetLastErrorCode));
  end;
  { LOG }
  WriteLogTrace('not written');
  SetWriteLogTrace(True); WriteLogTrace('trace on'); SetWriteLogTrace(False); WriteLogTrace('not written');
  ClearLogFile; ShowLog; LOGSIZE(400, 300); HideLog;
  try
    LOGSIZESCREEN(0);
  except
    WriteLog('scale refused ' + IntToStr(GetLastErrorCode));
  end;
  { DIALOGS: every box is shown and answered without waiting }
  ShowOk('saved');
  ShowError('went wrong');
  r := ShowYesNo('go on?');
  WriteLog('yes/no answered ' + IntToStr(r));
  r := MessageBox('retry?', msWarning, btRetry, btCancel, btRetry, btCancel, btNone);
  WriteLog('boxes answered ' + IntToStr(r) + ' (retry ' + IntToStr(mrRetry) + ')');
end.
