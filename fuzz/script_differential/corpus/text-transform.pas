1program Transform;
uses LOG;
var s, all, back: string; i, bad: integer; x: double;
function Codes(t: string): string;
var k: integer;
begin
  Result := '';
  for k := 1 to Length(t) do Result := Result + IntToStr(Ord(StrGet(t, k))) + ' ';
end;
begin
  s := TransformIntegertoString(65);
  WriteLog('Integer 65: length ' + IntToStr(Length(s)) + ', first ' + StrGet(s, 1) + ', codes ' + Codes(s));
  WriteLog('back ' + IntToStr(TransformStringToInteger(s)));
  WriteLog('Integer -2: ' + Codes(TransformIntegertoString(-2)));
  WriteLog('SmallInt -2: ' + Codes(TransformSmallInttoString(-2)));
  WriteLog('Word 65535: ' + Codes(TransformWordtoString(65535)));
  WriteLog('Byte 300: ' + Codes(TransformBytetoString(300)));
  WriteLog('ShortInt -1: ' + Codes(TransformShortIntToString(-1)));
  WriteLog('Single 1: ' + Codes(TransformSingleToString(1)));
  WriteLog('Double 1: ' + Codes(TransformDoubleToString(1)));
  WriteLog('Extended 1: ' + Codes(TransformExtendedToString(1)));
  WriteLog('Extended -2.5: ' + Codes(TransformExtendedToString(-2.5)));
  x := 1 / 3;
  if TransformStringToDouble(TransformDoubleToString(x)) = x then WriteLog('double round trip exact');
  WriteLog('extended 0.375 back ' + FloatToStr(TransformStringToExtended(TransformExtendedToString(0.375))));
  WriteLog('single 0.5 back ' + FloatToStr(TransformStringToSingle(TransformSingleToString(0.5))));
  WriteLog('SmallInt back ' + IntToStr(TransformStringToSmallInt(TransformSmallInttoString(-12345))));
  WriteLog('Word back ' + IntToStr(TransformStringToWord(TransformWordtoString(54321))));
  WriteLog('ShortInt back ' + IntToStr(TransformStringToShortInt(TransformShortIntToString(-100))));
  { every byte value survives the way through texts }
  all := '';
  for i := 0 to 255 do all := all + TransformBytetoString(i);
  bad := 0;
  for i := 0 to 255 do
    if TransformStringToByte(Copy(all, i + 1, 1)) <> i then bad := bad + 1;
  WriteLog('bytes 0..255: length ' + IntToStr(Length(all)) + ', mismatches ' + IntToStr(bad));
  back := '';
  for i := 0 to 63 do back := back + TransformIntegertoString(TransformStringToInteger(Copy(all, i * 4 + 1, 4)));
  if back = all then WriteLog('integers from all bytes round trip');
  try
    i := TransformStringToInteger('abc');
  except
    WriteLog('three characters: error ' + IntToStr(GetLastErrorCode) + ' ' + GetLastErrorAsString);
  end;
  try
    x := TransformStringToDouble('');
  except
    WriteLog('empty text: error ' + IntToStr(GetLastErrorCode));
  end;
  i := TransformStringToWord('xyz');
end.
