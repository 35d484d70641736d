1const A = 1 shl 3 + $10; B = -A * 2.5e-1;
var x: variant;
begin x := A; x := x + B; end.
