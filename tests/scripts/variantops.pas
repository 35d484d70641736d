program VariantOps;
{ A row of Variants holding numbers, texts, a Boolean and nothing, summed,
  compared with typed values, with each other and with NIL, changed in place;
  a Variant that changes its kind from pass to pass, empty Variants in arithmetic. }
uses LOG;
var row: array of variant; kinds: string; v, w: variant; i, n: integer;

procedure Fill;
begin
  SetArrayLength(row, 8);
  row[0] := 5; row[1] := 2.5; row[2] := 'ab'; row[3] := true;
  row[4] := nil; row[5] := 'x'; row[6] := 7 / 2; row[7] := -3;
  kinds := 'IRSBNSRI';
end;

procedure Walk(k: integer);
var j, q: integer; t: string; r: double; kd: string;
begin
  for j := 0 to 7 do
  begin
    kd := Copy(kinds, j + 1, 1);
    if kd = 'B' then
    begin
      if row[j] then t := t + '!' else t := t + '?';
      if row[j] = (k > 2) then t := t + '~';
      row[j] := not (k > 2);
      WriteLog(IntToStr(k) + '.' + IntToStr(j) + ' b ' + t);
    end
    else if kd = 'S' then
    begin
      t := t + row[j];
      if kd = 'S' then w := row[j];
      if kd = 'S' then if row[j] = w then t := t + '=';
      if row[j] <> 'x' then t := t + '#';
      if kd = 'S' then row[j] := row[j] + 'y';
      WriteLog(IntToStr(k) + '.' + IntToStr(j) + ' t ' + t);
    end
    else
    begin
      try
        if kd = 'I' then q := q + row[j];
        r := row[j] + r;
        WriteLog(IntToStr(k) + '.' + IntToStr(j) + ' q ' + IntToStr(q) + ' r ' + FloatToStr(r));
      except WriteLog(IntToStr(j) + ' E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
      if row[j] = nil then WriteLog(' nil') else WriteLog(' set');
      if row[j] <> nil then WriteLog(' <>nil');
      try if 3 < row[j] then WriteLog(' big'); except WriteLog(' lt E' + IntToStr(GetLastErrorCode)) end;
      try row[j] := row[j] * 2 - 1; except WriteLog(' inc E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
      if kd = 'I' then if row[j] = row[(j + 1) mod 8] then WriteLog(' same');
    end;
  end;
  { a Variant changing its kind from one pass of the loop to the next }
  for j := 1 to 6 do
  begin
    case j mod 3 of
      0: v := j;
      1: v := 'n' + IntToStr(j);
      2: v := j / 4;
    end;
    w := v;
    w := w + v;
    if j mod 3 = 1 then WriteLog(' w ' + w) else WriteLog(' w ' + FloatToStr(w));
    if j mod 3 = 1 then
      case v of
        'n1': WriteLog(' case n1');
        'n2', 'n4': WriteLog(' case n4');
      else WriteLog(' case else');
      end
    else
      case v of
        3, 6: WriteLog(' case int');
      else WriteLog(' case else');
      end;
  end;
  v := nil;
  try q := q + v; except WriteLog(' empty E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
  try v := v + 1; except WriteLog(' empty+1 E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
  if v = w then WriteLog(' empty=w');
  w := nil;
  if v = w then WriteLog(' both empty');
end;

begin
  Fill;
  for n := 1 to 4 do Walk(n);
end.
