program RecordCopies;
{ Records with text, character, enumeration, COMP and nested record fields
  copied whole: sorted in an array, passed by value, assigned to themselves,
  and one copy changed while the others keep their texts. }
uses LOG;
type
  TKind = (kOne, kTwo, kThree);
  TInner = record Tag: string; Weight: double; end;
  TItem = record Name: string; City: string; Age: byte; Grade: char; Kind: TKind; Price: comp; Inner: TInner; Ok: boolean; end;
var a, b: array of TItem; t, u: TItem; i, j, n: integer; s: string;

function Make(k: integer): TItem;
begin
  Result.Name := 'N' + IntToStr(k * 7 mod 11);
  Result.City := Chr(65 + k mod 3);
  Result.Age := 250 + k;
  Result.Grade := Chr(97 + k mod 5);
  case k mod 3 of 0: Result.Kind := kOne; 1: Result.Kind := kTwo; else Result.Kind := kThree; end;
  Result.Price := k * 2.5;
  Result.Inner.Tag := 'T' + IntToStr(k);
  Result.Inner.Weight := k / 3;
  Result.Ok := k mod 2 = 0;
end;

function Show(const x: TItem): string;
begin
  Result := x.Name + '/' + x.City + '/' + IntToStr(x.Age) + '/' + x.Grade + '/' + IntToStr(Ord(x.Kind)) + '/' +
            FloatToStr(x.Price) + '/' + x.Inner.Tag + '/' + FloatToStr(x.Inner.Weight);
  if x.Ok then Result := Result + '/ok';
end;

procedure Change(x: TItem);
begin
  x.Name := x.Name + '!';
  x.Inner.Tag := '';
  WriteLog('inside ' + Show(x));
end;

procedure Sort;
var i, j: integer; t: TItem;
begin
  for i := 1 to n - 1 do
  begin
    t := a[i];
    j := i - 1;
    while j >= 0 do
    begin
      if (a[j].City < t.City) or ((a[j].City = t.City) and (a[j].Name <= t.Name)) then break;
      a[j + 1] := a[j];
      j := j - 1;
    end;
    a[j + 1] := t;
  end;
end;

begin
  n := 9;
  SetArrayLength(a, n);
  SetArrayLength(b, n);
  for i := 0 to n - 1 do a[i] := Make(i);
  for j := 1 to 6 do
  begin
    for i := 0 to n - 1 do b[i] := a[i];
    Sort;
    { shared texts: one copy changed, the other not }
    t := a[0];
    u := t;
    u.Name := u.Name + 'x';
    u.Inner.Tag := u.Inner.Tag + 'y';
    a[1] := a[1];
    a[2] := u;
    Change(a[3]);
    WriteLog(Show(t) + ' | ' + Show(u) + ' | ' + Show(a[0]) + ' | ' + Show(a[2]));
  end;
  for i := 0 to n - 1 do WriteLog(Show(a[i]) + ' <- ' + Show(b[i]));
end.
