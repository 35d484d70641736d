program ForBounds;
{ FOR loops whose counters are CARDINAL or narrower unsigned and signed
  kinds: the bounds are compared as the counter's kind holds them, above
  2^31 too. Each loop also runs inside a procedure called several times,
  so that later calls take the interpreter's notes of the first ones. }
uses LOG;
var c: cardinal; w: word; b: byte; si: shortint; n, k: integer; first: cardinal;

function Rounds(from, upto: cardinal; down: boolean): string;
var cc: cardinal; m: integer;
begin
  m := 0;
  if down then for cc := from downto upto do m := m + 1
  else for cc := from to upto do m := m + 1;
  Result := IntToStr(m) + ' ' + IntToStr(cc);
end;

procedure Loops;
var cc, last: cardinal; m: integer;
begin
  m := 0; for cc := $7FFFFFFE to $80000001 do m := m + 1; WriteLog('up across 2^31: ' + IntToStr(m));
  m := 0; for cc := $80000001 downto $7FFFFFFF do m := m + 1; WriteLog('down across 2^31: ' + IntToStr(m));
  m := 0; for cc := $FFFFFFFD to $FFFFFFFF do begin m := m + 1; last := cc; end;
  WriteLog('to the top: ' + IntToStr(m) + ' ' + IntToStr(last - $FFFFFFF0) + ' ' + IntToStr(cc - $FFFFFFF0));
  m := 0; for cc := 2 downto 0 do m := m + 1; WriteLog('down to zero: ' + IntToStr(m) + ' ' + IntToStr(cc));
  { All 2^32 rounds are due: the loop starts and is left after its third. }
  m := 0; for cc := 0 to $FFFFFFFF do begin m := m + 1; if cc = 2 then break; end;
  WriteLog('whole range: ' + IntToStr(m) + ' ' + IntToStr(cc));
  m := 0; for cc := $FFFFFFFF downto 0 do begin m := m + 1; if m = 3 then break; end;
  WriteLog('whole range down: ' + IntToStr(m) + ' ' + IntToStr(cc - $FFFFFFF0));
  m := 0; for cc := $80000000 to $7FFFFFFF do m := m + 1; WriteLog('none: ' + IntToStr(m) + ' ' + IntToStr(cc));
  WriteLog(Rounds($7FFFFFFF, $80000000, false) + ' / ' + Rounds($FFFFFFFF, $FFFFFFFE, true) + ' / ' +
    Rounds(5, $80000005, true));
end;

begin
  for k := 1 to 3 do Loops;
  { The main block's own loops, with other widths. }
  n := 0; for c := $7FFFFFFE to $80000001 do n := n + 1; WriteLog('main up: ' + IntToStr(n));
  n := 0; for c := $80000001 downto $7FFFFFFF do begin if n = 0 then first := c; n := n + 1; end;
  WriteLog('main down: ' + IntToStr(n) + ' ' + IntToStr(first - $80000000) + ' ' + IntToStr(c - $7FFFFFF0));
  n := 0; for w := 65534 to 65535 do n := n + 1; WriteLog('word: ' + IntToStr(n) + ' ' + IntToStr(w));
  n := 0; for b := 255 downto 250 do n := n + 1; WriteLog('byte: ' + IntToStr(n) + ' ' + IntToStr(b));
  n := 0; for si := -128 to -126 do n := n + 1; WriteLog('shortint: ' + IntToStr(n) + ' ' + IntToStr(si));
  n := 0; for b := 1 to 300 do n := n + 1; WriteLog('byte to 300: ' + IntToStr(n) + ' ' + IntToStr(b));
end.
