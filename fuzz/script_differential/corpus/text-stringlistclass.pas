1program StringListClass;
uses LOG;
type
  TNamedList = class(TScriptStringList)
    Title: string;
    constructor Make(t: string);
  end;
var l, never: TScriptStringList; i: integer; named: TNamedList;
constructor TNamedList.Make(t: string);
begin
  Title := t;
end;
procedure Dump(title: string);
var k: integer; s: string;
begin
  s := '';
  for k := 0 to l.Count - 1 do s := s + '[' + l.GetItem(k) + ']';
  WriteLog(title + ' (' + IntToStr(l.Count) + '): ' + s);
end;
procedure Attempt(what: string; code: integer);
begin
  try
    case code of
      0: l.Add('x');
      1: i := l.Count;
      2: l.Free;
      3: never.Add('x');
      4: l.Clear;
    end;
    WriteLog(what + ': ok');
  except
    WriteLog(what + ': error ' + IntToStr(GetLastErrorCode) + ' ' + GetLastErrorAsString);
  end;
end;
begin
  l := TScriptStringList.Create;
  WriteLog('Add on empty list gives ' + IntToStr(l.Add('one')));
  l.Add('two');
  l.Add('three');
  WriteLog('Add on three gives ' + IntToStr(l.Add('four')));
  Dump('after adds');
  l.SetItem(1, 'TWO');
  l.SetItem(9, 'ignored');
  l.SetItem(-1, 'ignored');
  Dump('after SetItem');
  WriteLog('out of range reads [' + l.GetItem(4) + '][' + l.GetItem(-1) + ']');
  l.Delete(0);
  l.Delete(7);
  Dump('after Delete');
  l.Add('Привет, мир');
  WriteLog('unicode item ' + l.GetItem(l.Count - 1));
  l.Clear;
  Dump('after Clear');
  l.Add('again');
  Dump('used after Clear');
  WriteLog('ClassName ' + l.ClassName + ', ancestors ' + l.GetAncestors);
  l.Free;
  Attempt('Add after Free', 0);
  Attempt('Count after Free', 1);
  Attempt('Free twice', 2);
  Attempt('Clear after Free', 4);
  Attempt('Add on a list never created', 3);
  l := TScriptStringList.Create;
  l.Add('kept');
  l.Destroy;
  Attempt('Count after Destroy', 1);
  { a subclass whose constructor never reaches Create has no list }
  named := TNamedList.Make('skipped');
  try
    named.Add('x');
  except
    WriteLog(named.Title + ': error ' + IntToStr(GetLastErrorCode) + ' ' + GetLastErrorAsString);
  end;
  { a list the script never frees is freed by the reset after the run }
  l := TScriptStringList.Create;
  l.Add('left for the reset');
  Dump('forgotten');
end.
