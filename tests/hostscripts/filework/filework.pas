uses FILEWORK, CONVERT, LOG;
var t, b, r: integer; s: string;
begin
  { a text file in a new folder, written and read back line by line }
  FileMkDir('out');
  t := FileCreateArea('Report', True);
  FileAssign(t, 'out/report.txt');
  FileRewrite(t);
  FileWriteLn(t, 'Склад: 12');
  FileWrite(t, 'Итого');
  FileClose(t);
  FileAssign(FileFindArea(' report '), 'out/report.txt');
  FileReset(t);
  while not FileEOF(t) do WriteLog('line [' + FileReadLn(t) + ']');
  FileClose(t);
  { bytes through an untyped area }
  b := FileCreateArea('', False);
  FileAssign(b, 'out/data.bin');
  FileRewrite(b);
  FileWrite(b, Chr(0) + Chr(255) + 'z');
  WriteLog('bytes ' + IntToStr(FileSize(b)) + ' at ' + IntToStr(FilePos(b)));
  FileSeek(b, 1);
  s := FileRead(b, 1);
  if s = Chr(255) then WriteLog('byte 255 read back');
  FileClose(b);
  { search the folder }
  r := FileFindFirst('out/*.*', faAnyFile);
  while r = 0 do begin
    WriteLog('found ' + FileFindGetResult(fvName) + ' ' + VToStr(FileFindGetResult(fvSize)));
    r := FileFindNext;
  end;
  FileFindClose;
  WriteLog(FileExtractName('out/report.txt') + ' ' + FileExtractExt('out/report.txt') + ' ' + FileExtractDir('out/report.txt'));
  { errors }
  try
    FileEOLn(b);
  except
    WriteLog(IntToStr(GetLastErrorCode) + ' ' + GetErText);
  end;
  FileAssign(b, 'out/none.bin');
  try
    FileReset(b);
  except
    WriteLog(GetErText);
  end;
  FileFreeArea(b);
  FileClose(b);
  WriteLog('a freed area closes quietly');
  FileAssign(t, 'out/report.txt');
  FileErase(t);
  FileAssign(t, 'out/data.bin');
  FileErase(t);
  FileRmDir('out');
  if not FileExists('out/report.txt') then WriteLog('cleaned up');
  { Latin look-alikes to Cyrillic letters and back }
  if ConvertLoadTable('LAT', 'CYR') then
    WriteLog(Convert1to2('TOMCK') + ' ' + Convert2to1('КОМ'));
  if not ConvertLoadTable('LAT', 'GREEK') then WriteLog('no GREEK: ' + Convert1to2('TOMCK'));
end.
