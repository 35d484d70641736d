1type R = record n: integer; end; var a, b: array of R; type T = class v: integer; end; var o: T;
procedure P(var x: integer); begin o.Free; o := nil; SetArrayLength(a, 0); x := 1; end;
begin SetArrayLength(a, 2); SetArrayLength(b, 1); o := T.Create; with a[1] do begin a := b; n := 2; end; with o do P(v); P(a[0].n); end.