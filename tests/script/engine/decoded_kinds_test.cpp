// Every kind of value on the decoded path: reals of each kind with their
// rounding and overflow, integers of each width, texts with Copy, Pos,
// comparisons and appends, records copied by value, CASE over numbers,
// characters and texts with label lists and ELSE, WHILE, REPEAT, WITH,
// virtual methods reading the fields of other objects, calls with arguments
// of each kind, and run-time errors at their tokens. Each script runs with the execution caches off and on,
// the two runs must agree, and the output is the one worked out for it, so
// that both paths agreeing on a wrong value shows too.
#include "differential/differential_run.h"

#include <gtest/gtest.h>

using namespace tamsel::engine::test;

namespace {

struct TKindsCase {
    const char* name;
    const char* text;
    const char* output;
};

const char* const kRealsText = R"pas(uses LOG;
var i: integer; d, t: double; r: real; s: single; e: extended; c: comp; w: word; b: byte; ok: boolean;
function Third(n: integer): double; begin Result := n / 3; end;
procedure Show(pd: double; ps: single; pe: extended; pc: comp);
begin WriteLog(FloatToStr(pd) + ' ' + FloatToStr(ps) + ' ' + FloatToStr(pe) + ' ' + FloatToStr(pc)); end;
begin
  for i := 1 to 3 do begin
    d := Third(i);
    e := d * 3 - i;
    WriteLog('d*3 ' + FloatToStr(e * 1e20));
    e := (d / 2) * 3 - i / 2;
    WriteLog('ext ' + FloatToStr(e * 1e20));
    s := 0.1;
    e := s * 3;
    WriteLog('single ' + FloatToStr(e * 1e9));
    c := 2.5 + i;
    t := c;
    WriteLog('comp ' + FloatToStr(t) + ' ' + FloatToStr(c - 0.5));
    d := 1e300 * 1e300 * i;
    s := 3.5e38 * 10;
    c := 9.2e18 * 10;
    WriteLog('overflow ' + FloatToStr(d) + ' ' + FloatToStr(s) + ' ' + FloatToStr(c) + ' ' + FloatToStr(-d));
    r := i - 10.25;
    w := 65535 + i;
    b := 250 + i * 3;
    ok := (r < -8) and (i * 1.5 >= 3) or (w = i - 1);
    if ok then WriteLog('ok ' + IntToStr(w) + ' ' + IntToStr(b)) else WriteLog('no ' + IntToStr(w) + ' ' + IntToStr(b));
    Show(d / 1e308 - r, d, e * 1e20, 1.5 * i);
    d := i;
    d := d - 1 / 3 - 1 / 3 - 1 / 3;
    WriteLog('thirds ' + FloatToStr(d * 1e20));
  end;
end.
)pas";

const char* const kRealsOutput = R"pas(d*3 0.000000000000
ext -2775.557561562891
single 300000011.920928955078
comp 3.000000000000 2.000000000000
overflow INF INF 9223372036854775807.000000000000 -INF
ok 0 253
INF INF 30000001192092895508.000000000000 2.000000000000
thirds -1851.275209518999
d*3 0.000000000000
ext -5551.115123125783
single 300000011.920928955078
comp 4.000000000000 4.000000000000
overflow INF INF 9223372036854775807.000000000000 -INF
ok 1 0
INF INF 30000001192092895508.000000000000 4.000000000000
thirds 100000000000000016384.000000000000
d*3 0.000000000000
ext 0.000000000000
single 300000011.920928955078
comp 5.000000000000 4.000000000000
overflow INF INF 9223372036854775807.000000000000 -INF
ok 2 3
INF INF 30000001192092895508.000000000000 6.000000000000
thirds 199999999999999967232.000000000000
)pas";

const char* const kTextsText = R"pas(uses LOG;
var i, n: integer; s, t, u: string; ch: char; a: array of string;
type TR = record S: string; N: integer end;
var r: TR;
function Grow(var x: string): string; begin x := x + '!'; Result := 'g'; end;
function Tag(k: integer): string; begin Result := IntToStr(k) + ':'; end;
begin
  SetArrayLength(a, 2);
  for i := 1 to 6 do begin
    s := s + Chr(64 + i);
    t := s;
    s := s + IntToStr(i) + '-';
    a[i mod 2] := a[i mod 2] + Copy(s, i, 2);
    r.S := r.S + Tag(i);
    u := s + Grow(s) + s;
    s := s + Grow(s) + Copy(u, 1, 1);
    ch := Copy(s, 2, 1);
    n := Pos('3-', s) * 100 + Pos(ch, t) * 10 + Length(u) mod 10;
    WriteLog(s + ' | ' + t + ' | ' + u + ' | ' + IntToStr(n));
    if (t < s) and (Copy(t, 1, 1) = 'A') and (ch <> 'z') and (s > 'A') then WriteLog('less');
    if s = t + IntToStr(i) + '-!' then WriteLog('same') else WriteLog('differs');
  end;
  s := '';
  for i := 1 to 2000 do s := s + Chr(65 + i mod 26);
  t := s;
  s := s + s;
  WriteLog(IntToStr(Length(s)) + ' ' + IntToStr(Length(t)) + ' ' + Copy(s, 1999, 4) + ' ' + a[0] + ' ' + a[1] + ' ' + r.S);
end.
)pas";

const char* const kTextsOutput = R"pas(A1-!gA | A | A1-gA1-! | 8
less
differs
A1-!gAB2-!gA | A1-!gAB | A1-!gAB2-gA1-!gAB2-! | 20
less
differs
A1-!gAB2-!gAC3-!gA | A1-!gAB2-!gAC | A1-!gAB2-!gAC3-gA1-!gAB2-!gAC3-! | 1422
less
differs
A1-!gAB2-!gAC3-!gAD4-!gA | A1-!gAB2-!gAC3-!gAD | A1-!gAB2-!gAC3-!gAD4-gA1-!gAB2-!gAC3-!gAD4-! | 1424
less
differs
A1-!gAB2-!gAC3-!gAD4-!gAE5-!gA | A1-!gAB2-!gAC3-!gAD4-!gAE | A1-!gAB2-!gAC3-!gAD4-!gAE5-gA1-!gAB2-!gAC3-!gAD4-!gAE5-! | 1426
less
differs
A1-!gAB2-!gAC3-!gAD4-!gAE5-!gAF6-!gA | A1-!gAB2-!gAC3-!gAD4-!gAE5-!gAF | A1-!gAB2-!gAC3-!gAD4-!gAE5-!gAF6-gA1-!gAB2-!gAC3-!gAD4-!gAE5-!gAF6-! | 1428
less
differs
4000 2000 XYBC 1-!gAB A1-!gA 1:2:3:4:5:6:
)pas";

const char* const kRecordsText = R"pas(uses LOG;
type TP = record X, Y: double; N: integer; T: string end;
var p, q: TP; list: array of TP; i, j: integer;
procedure Bump(v: TP; var w: TP); begin v.N := v.N + 100; v.T := v.T + 'v'; w := v; w.X := w.X * 2; end;
function Mid(a, b: TP): TP; begin Result.X := (a.X + b.X) / 2; Result.Y := (a.Y + b.Y) / 2; Result.N := a.N + b.N; Result.T := a.T + b.T; end;
begin
  SetArrayLength(list, 4);
  for i := 0 to 3 do begin list[i].X := i * 1.5; list[i].Y := i - 0.25; list[i].N := i; list[i].T := 'p' + IntToStr(i); end;
  for j := 1 to 3 do begin
    p := list[j];
    p.N := p.N * 10;
    list[0] := p;
    p.T := p.T + 'x';
    Bump(p, q);
    q := Mid(q, list[j - 1]);
    list[j].X := list[j].X + q.X;
    with list[j] do begin Y := Y * 2 + X; T := T + '.'; end;
    WriteLog(FloatToStr(p.X) + ' ' + IntToStr(p.N) + ' ' + p.T + ' / ' + FloatToStr(q.X) + ' ' + IntToStr(q.N) + ' ' + q.T +
      ' / ' + IntToStr(list[0].N) + ' ' + list[0].T + ' ' + FloatToStr(list[j].Y) + ' ' + list[j].T);
  end;
end.
)pas";

const char* const kRecordsOutput = R"pas(1.500000000000 10 p1x / 2.250000000000 120 p1xvp1 / 10 p1 5.250000000000 p1.
3.000000000000 20 p2x / 4.875000000000 121 p2xvp1. / 20 p2 11.375000000000 p2.
4.500000000000 30 p3x / 8.437500000000 132 p3xvp2. / 30 p3 18.437500000000 p3.
)pas";

const char* const kCasesText = R"pas(uses LOG;
var i, k, n: integer; x: double; ch: char; s: string; w: word;
begin
  for i := -3 to 12 do begin
    case i mod 7 of
      0: n := n + 1;
      1, 2: n := n + 10;
      -1, -2, -3: n := n - 100;
      3: begin n := n * 2; if i > 5 then continue; end;
    else
      n := n + 1000;
    end;
    case Chr(65 + (i + 3) mod 4) of 'A': s := s + 'a'; 'B', 'C': s := s + 'bc'; else s := s + '?'; end;
    case Copy('xyz', (i + 3) mod 4, 2) of 'xy': k := k + 1; 'yz', 'z': k := k + 2; '': k := k + 4; end;
    case i / 2 of 1: x := x + 0.5; 2.5: x := x + 0.25; end;
    w := 65000 + i * 100;
    case w of 65000: WriteLog('w0'); 65535: WriteLog('wmax'); 99: WriteLog('w99'); end;
    case i * 3 of n mod 5, 9: WriteLog('expr ' + IntToStr(i)); end;
    if i = 10 then break;
  end;
  WriteLog(IntToStr(n) + ' ' + s + ' ' + IntToStr(k) + ' ' + FloatToStr(x));
end.
)pas";

const char* const kCasesOutput = R"pas(w0
expr 3
6926 abcbc?abcbc?abcbc?abc? 23 0.750000000000
)pas";

const char* const kObjectsText = R"pas(uses LOG;
type
  TAcc = class
    Owner: string; Rate: double; Total: double; Count: integer;
    function Fee(amount: double): double; virtual;
    procedure Add(amount: double);
    function Share(other: TAcc): double;
  end;
  TGold = class(TAcc)
    Bonus: integer;
    function Fee(amount: double): double; override;
  end;
var a, b: TAcc; g: TGold; i: integer; list: array of TAcc; sum: double;
function TAcc.Fee(amount: double): double; begin Result := amount * Rate; end;
function TGold.Fee(amount: double): double; begin Result := inherited Fee(amount) / 2 - Bonus; end;
procedure TAcc.Add(amount: double);
var f: double;
begin
  f := Fee(amount);
  Total := Total + amount - f;
  Count := Count + 1;
  Owner := Owner + '+';
end;
function TAcc.Share(other: TAcc): double;
begin
  if other = nil then Result := -1 else Result := Total / (Total + other.Total + 1) + Length(other.Owner) * 0.01;
end;
begin
  a := TAcc.Create; a.Rate := 0.1; a.Owner := 'a';
  g := TGold.Create; g.Rate := 0.2; g.Bonus := 1; g.Owner := 'g';
  b := g;
  SetArrayLength(list, 3); list[0] := a; list[1] := g; list[2] := a;
  for i := 1 to 9 do begin
    list[i mod 3].Add(i * 10);
    with list[(i + 1) mod 3] do begin Count := Count + 10; Rate := Rate + 0.01; end;
    sum := sum + a.Share(b) + b.Share(a) + g.Share(nil);
  end;
  WriteLog(a.Owner + ' ' + FloatToStr(a.Total) + ' ' + IntToStr(a.Count) + ' ' + g.Owner + ' ' + FloatToStr(g.Total) + ' ' +
    IntToStr(g.Count) + ' ' + FloatToStr(sum));
  try list[2] := nil; WriteLog(FloatToStr(list[2].Total)); except WriteLog('E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)); end;
end.
)pas";

const char* const kObjectsOutput = R"pas(a++++++ 282.900000000000 66 g+++ 110.100000000000 33 0.452985985579
E32769@1538
)pas";

const char* const kErrorsText = R"pas(uses LOG;
var i, j, z: integer; x: double; s: string; ch: char; a: array of integer; r: record N: integer; S: string end;
function Pick(k: integer): integer; begin Result := a[k]; end;
begin
  SetArrayLength(a, 3);
  for i := 0 to 7 do
    try
      case i of
        0: j := 10 div z;
        1: x := i / z;
        2: j := a[i + 2] + 1;
        3: j := Pick(5);
        4: x := (i * 2.5) / (z * 1.0);
        5: j := i mod (z + z);
        6: begin s := 'abc'; j := Length(s) + a[-1]; end;
        7: begin s := 'xy'; ch := s; end;
      end;
    except
      WriteLog(IntToStr(i) + ': ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition));
    end;
  WriteLog('end');
end.
)pas";

const char* const kErrorsOutput = R"pas(0: 32771@284
1: 32771@307
2: 32770@332
3: 32770@177
4: 32771@401
5: 32771@432
6: 32770@484
)pas";

// Values where a fast path that takes a short cut gives another answer: a
// DOUBLE sum whose extended result lies on a tie, so rounding it twice (to
// extended, then to double) ends on the even neighbour where one rounding
// would not; comparisons of a real with an integer and of a SINGLE with a
// DOUBLE whichever operand comes first; a SMALLINT subtraction; a number in
// the label lists of two CASE branches (the first one runs); and two texts
// sharing one buffer with room to spare, each appended to in place.
const char* const kEdgesText = R"pas(uses LOG;
var i: integer;
procedure Edges(n: integer);
var k: integer; x, y: double; z: single; w: smallint; a, c: string;
begin
  x := 1;
  y := 1;
  for k := 1 to 52 do y := y / 2;
  y := 1 + y;
  for k := 1 to 53 do y := y / 2;
  x := x + y;
  WriteLog('tie ' + FloatToStr((x - 1) * 1e20));
  x := 1;
  x := x + y + x * 0;
  WriteLog('tie ' + FloatToStr((x - 1) * 1e20));
  y := n - 0.5;
  if y < n then WriteLog('lt') else WriteLog('ge');
  if n > y then WriteLog('gt') else WriteLog('le');
  z := n / 4;
  if z < y then WriteLog('single lt') else WriteLog('single ge');
  w := 3;
  w := w - n;
  WriteLog('small ' + IntToStr(w));
  case n of 1, 2: WriteLog('first'); 2, 3: WriteLog('second') else WriteLog('other') end;
  a := 'ab';
  for k := 1 to 20 do a := a + 'c';
  c := a;
  a := a + 'x';
  c := c + 'y';
  WriteLog(a + ' ' + c);
end;
begin for i := 1 to 4 do Edges(i); end.
)pas";

const char* const kEdgesOutput = R"pas(tie 0.000000000000
tie 0.000000000000
lt
gt
single lt
small 2
first
abccccccccccccccccccccx abccccccccccccccccccccy
tie 0.000000000000
tie 0.000000000000
lt
gt
single lt
small 1
first
abccccccccccccccccccccx abccccccccccccccccccccy
tie 0.000000000000
tie 0.000000000000
lt
gt
single lt
small 0
second
abccccccccccccccccccccx abccccccccccccccccccccy
tie 0.000000000000
tie 0.000000000000
lt
gt
single lt
small -1
other
abccccccccccccccccccccx abccccccccccccccccccccy
)pas";

// The operators the numeric evaluator runs on their own: LONGINT and DOUBLE
// arithmetic and comparisons with the right operand a local, a global, a
// literal or a computed value, AND, OR, DIV and MOD (the lowest LONGINT DIV
// -1, a zero divisor at its token), and a sum whose two roundings (to the
// extended precision, then to DOUBLE) give another value than one would.
const char* const kOperandsText = R"pas(uses LOG;
var gi, gj, k: integer; gd, ge, t, u, y, z, gs, gs2: double; ok: boolean;
function Bs(v: boolean): string; begin if v then Result := 'T' else Result := 'F'; end;
procedure Locals(pn: integer; pr: double);
var li, lj: integer; ld, le, w: double;
begin
  li := pn; lj := -3; ld := pr; le := y;
  WriteLog('long ' + IntToStr(li - lj + li) + ' ' + IntToStr(li * lj - lj) + ' ' + IntToStr(lj - li * 3 + 5)
    + ' ' + IntToStr(li * 2 - gi + gj) + ' ' + IntToStr(gj - li * lj - gi));
  w := le * 1.0 + ld;
  z := le * ld - ld;
  WriteLog('double ' + FloatToStr((w - 1) * gs) + ' ' + FloatToStr((z + 1) * gs)
    + ' ' + FloatToStr(ld - le * 0 - ld));
  ok := (li - lj > 9) and (li + lj <= 4) or (li * lj = -21);
  WriteLog('cmp ' + Bs(ok) + ' ' + Bs((li * 1 < lj) or (li - 1 >= li)) + ' '
    + Bs((li + 0 <> li) or (li * 1 = 7) and (lj - 0 <= -3)));
  WriteLog('dcmp ' + Bs((ld * 1 > le) and (ld - 1 < 1)) + ' ' + Bs((ld * 1 = 1) or (le * 1 >= ld))
    + ' ' + Bs((ld + 0 <> 1) or (ld + 0 <= 0)) + ' ' + Bs((ld * 1 >= gd) and (ld * 2 > ge))
    + ' ' + Bs(ld * 0 + 0.1 > 0.1) + Bs(ld * 0 + 0.1 <= 0.1));
  WriteLog('divmod ' + IntToStr((li * 10 + 3) div 4) + ' ' + IntToStr((li * 10 + 3) mod 4) + ' '
    + IntToStr((lj * 10 - 1) div li) + ' ' + IntToStr((lj * 10 - 1) mod li) + ' ' + IntToStr((li - lj) mod (lj - 1)));
end;
procedure Globals;
begin
  gd := 1.0; ge := 3;
  { 1 + 2^-53 + 2^-105 is rounded to 64 bits and then to 53: 1, where one rounding gives 1 + 2^-52 }
  z := y * 1.0 + 1.0;
  WriteLog('lit ' + FloatToStr((z - 1) * gs));
  z := y * gd + gd;
  WriteLog('glo ' + FloatToStr((z - 1) * gs) + ' ' + FloatToStr((gd - y * 1 - gd) * gs2));
  WriteLog('glong ' + IntToStr(gi - gj * 2 + gi) + ' ' + IntToStr(gj * gi - 7 * gj)
    + ' ' + Bs((gi - 1 > gj) and (gi * 1 <> gj) and (gj + 0 < gi) and (gi + 0 >= 4)));
  WriteLog('gmod ' + IntToStr((gj * 7 + 1) mod 3) + ' ' + IntToStr((gj * 7 + 1) div 3) + ' '
    + IntToStr((gi * 0 - 2147483647 - 1) div (gi - 5)) + ' ' + IntToStr((gi * 0 - 2147483647 - 1) mod (gi - 5)));
  try gi := (gi * 3 + 1) div (gj + 5); except WriteLog('err ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
  try gi := (gi * 3 + 1) mod (gj * 0); except WriteLog('err ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
end;
begin
  gi := 4; gj := -5;
  t := 0.5; for k := 1 to 52 do t := t * 0.5;
  u := t; for k := 1 to 52 do u := u * 0.5;
  y := t + u; gs2 := 1 / t; gs := gs2 / 2;
  for k := 1 to 2 do Globals;
  Locals(7, 1.0);
  Locals(-2, 0.5);
end.
)pas";
const char* const kOperandsOutput = R"pas(lit 0.000000000000
glo 0.000000000000 -1.000000000000
glong 18 15 T
gmod -1 -11 -2147483648 0
err 32771@2073
err 32771@2209
lit 0.000000000000
glo 0.000000000000 -1.000000000000
glong 18 15 T
gmod -1 -11 -2147483648 0
err 32771@2073
err 32771@2209
long 17 -18 -19 5 12
double 0.000000000000 0.500000000000 0.000000000000
cmp T F T
dcmp T T F F TF
divmod 18 1 -4 -3 2
long -1 9 8 -13 -15
double -2251799813685247.500000000000 2251799813685248.000000000000 0.000000000000
cmp F F F
dcmp T F T F TF
divmod -4 -1 15 -1 1
)pas";

// The short cuts of the decoded path: array elements and their record
// fields by a plain index (an element of another record type after the
// array was assigned from another kind of array, an index out of range on
// reading and on storing), whole conditions comparing two plain texts
// either way round, a text copied by value and appended to, DIV and MOD
// of two LONGINT variables (the lowest LONGINT DIV -1), and a DOUBLE with
// EXTENDED literals and parenthesised parts of literals only.
const char* const kShortcutsText = R"pas(uses LOG;
type TA = record Code, Qty: integer end;
type TB = record Qty: double; Code: integer end;
var a: array of TA; b: array of TB; i, k, n: integer; s, t, u: string;
procedure Divs(lo, mi: integer); var dn, dk: integer;
begin
  dn := lo div mi; dk := lo mod mi;
  WriteLog(IntToStr(dn) + ' ' + IntToStr(dk) + ' ' + IntToStr(lo * 1 div $FFFFFFFF) + ' ' + IntToStr(lo * 1 mod $FFFFFFFF)
    + ' ' + IntToStr(lo * 1 div 7) + ' ' + IntToStr(lo * 1 mod 7));
end;
procedure Lits(d, z: double);
var e: extended; w: double;
begin
  e := d * 0.1 - z; WriteLog('lit ' + FloatToStr((e - 0.3) * 1e20));
  w := d * (1 + 0.01) - z; e := w; WriteLog('fold ' + FloatToStr((e - 3.03) * 1e20));
  e := d * (1 / 3) - z; WriteLog('third ' + FloatToStr((e - 1) * 1e20));
  w := (d + 1) * (2 - 0.5 * (1 - 0.9)) / (1 + 1) - z; e := w; WriteLog('folds ' + FloatToStr((e - 3.9) * 1e20));
end;
procedure ReadAt(j: integer); var q: integer; begin q := a[j].Code; WriteLog('read ' + IntToStr(q)); end;
procedure WriteAt(j: integer); begin a[j].Code := j + 7; WriteLog('wrote ' + IntToStr(a[j].Code)); end;
begin
  SetArrayLength(a, 3); SetArrayLength(b, 3);
  for i := 0 to 2 do begin a[i].Code := i; a[i].Qty := 5 * i; b[i].Qty := i + 0.5; b[i].Code := 10 + i; end;
  s := 'abc'; t := 'abd';
  for k := 1 to 3 do begin
    n := 0;
    for i := 0 to 2 do begin
      a[i].Qty := a[i].Qty + a[i].Code;
      n := n * 100 + a[i].Code;
    end;
    WriteLog(IntToStr(n) + ' ' + FloatToStr(a[2].Qty) + ' ' + IntToStr(GetArrayLength(a)));
    if k = 2 then a := b;
    if s < t then WriteLog('lt') else WriteLog('ge');
    if t > s then WriteLog('gt') else WriteLog('le');
    if s >= 'abc' then WriteLog('ge abc') else WriteLog('lt abc');
    if '' = t then WriteLog('empty') else WriteLog('not empty');
    u := s;
    u := u + 'x';
    WriteLog(s + ' ' + u + ' ' + t);
    s := t; t := 'ab';
    if k = 2 then t := '';
  end;
  for i := 1 to 3 do Lits(3, 0);
  for i := 1 to 3 do Divs(17 - (2147483647 + 1 + 17) * (i div 3), i - 6 + i div 3 * 2);
  for i := 2 to 3 do
    try ReadAt(i); except WriteLog('err ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
  for i := 0 downto -1 do
    try WriteAt(i); except WriteLog('err ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;
end.
)pas";

const char* const kShortcutsOutput = R"pas(102 12.000000000000 3
lt
gt
ge abc
not empty
abc abcx abd
102 14.000000000000 3
ge
le
ge abc
not empty
abd abdx ab
101112 14.500000000000 3
ge
le
lt abc
empty
ab abx 
lit -1111.307226797642
fold -19537.323148188790
third 0.000000000000
folds -8890.457814381136
lit -1111.307226797642
fold -19537.323148188790
third 0.000000000000
folds -8890.457814381136
lit -1111.307226797642
fold -19537.323148188790
third 0.000000000000
folds -8890.457814381136
-3 2 -17 0 2 3
-4 1 -17 0 2 3
-2147483648 0 -2147483648 0 -306783378 -2
read 12
err 32770@933
wrote 7
err 32770@1019
)pas";

// Calls on frames: arguments of every kind stored into their parameters
// (in order, an integer into a real parameter, an EXTENDED one rounded to
// DOUBLE or SINGLE, characters, enumerations, CARDINALs, Booleans), a value
// parameter changed in the callee, locals and RESULT new at every call, and
// a recursion whose results come back through the frames.
const char* const kCallsText = R"pas(uses LOG;
type TColor = (cRed, cGreen, cBlue);
var i, a: integer; d: double; r: real; s: single; ok: boolean; ch: char; col: TColor; w: cardinal;
function Sub(x, y: integer): integer; begin Result := x - y; end;
function Mix(n: integer; f: double; g: real): double; begin Result := n * 1000 + f * 10 + g; end;
function Half(v: double): double; begin Result := v / 2; end;
function Shrink(v: single): double; begin Result := v; end;
function Pick(b: boolean; c: char; k: TColor; u: cardinal): integer;
begin if b then Result := Ord(c) + Ord(k) * 1000 + u else Result := -Ord(k) - u; end;
function Count(n: integer): integer; var k: integer; t: double;
begin k := k + n; t := t + n / 2; if n > 2 then Result := k + Round(t * 10); end;
function Bump(v: integer): integer; begin v := v + 100; Result := v; end;
function Fact(n: integer): double; begin if n < 2 then Result := 1 else Result := n * Fact(n - 1); end;
begin
  for i := -2 to 3 do begin
    a := i * 7;
    WriteLog('sub ' + IntToStr(Sub(a, i)) + ' ' + IntToStr(Sub(i - 1, a + 2)) + ' ' + IntToStr(Sub(Sub(10, i), Sub(i, 3))));
    d := i / 3;
    r := i - 0.25;
    WriteLog('mix ' + FloatToStr(Mix(i, d, r)) + ' ' + FloatToStr(Mix(-i, i, i * 2)) + ' ' + FloatToStr(Mix(1, i / 7, 0.1)));
    WriteLog('half ' + FloatToStr(Half(i) * 1e15) + ' ' + FloatToStr((Half(i / 3) * 2 - i / 3) * 1e20) + ' ' + FloatToStr(Shrink(i / 3)));
    ok := i > 0;
    ch := Chr(65 + i + 2);
    if i mod 3 = 0 then col := cRed else if i > 0 then col := cBlue else col := cGreen;
    w := 2000000000; w := w + 2000000000 + i;
    WriteLog('pick ' + IntToStr(Pick(ok, ch, col, i + 3)) + ' ' + IntToStr(Pick(not ok, 'z', cBlue, 7)) + ' ' + FloatToStr(Pick(true, ch, col, w)));
    WriteLog('count ' + IntToStr(Count(i)) + ' ' + IntToStr(Count(i + 3)) + ' ' + IntToStr(Bump(a)) + ' ' + IntToStr(a));
  end;
  WriteLog('fact ' + FloatToStr(Fact(20)) + ' ' + FloatToStr(Fact(25)));
end.
)pas";
const char* const kCallsOutput = R"pas(sub -12 9 17
mix -2008.916666666667 1976.000000000000 997.242857142857
half -1000000000000000.000000000000 3702.550419037998 -0.666666686535
pick -2 2129 -294966233.000000000000
count 0 0 86 -14
sub -6 3 15
mix -1004.583333333333 988.000000000000 998.671428571429
half -500000000000000.000000000000 1851.275209518999 -0.333333343267
pick -3 2129 -294966231.000000000000
count 0 0 93 -7
sub 0 -3 13
mix -0.250000000000 0.000000000000 1000.100000000000
half 0.000000000000 0.000000000000 0.000000000000
pick -3 2129 -294967229.000000000000
count 0 18 100 0
sub 6 -9 11
mix 1004.083333333333 -988.000000000000 1001.528571428571
half 500000000000000.000000000000 -1851.275209518999 0.333333343267
pick 2072 -9 -294965227.000000000000
count 0 24 107 7
sub 12 -15 9
mix 2008.416666666667 -1976.000000000000 1002.957142857143
half 1000000000000000.000000000000 -3702.550419037998 0.666666686535
pick 2074 -9 -294965225.000000000000
count 0 30 114 14
sub 18 -21 7
mix 3012.750000000000 -2964.000000000000 1004.385714285714
half 1500000000000000.000000000000 0.000000000000 1.000000000000
pick 76 -9 -294967223.000000000000
count 18 36 121 21
fact 2432902008176640000.000000000000 15511210043330986055303168.000000000000
)pas";

// Conditions comparing REAL and DOUBLE variables with each other and with
// number literals, in IF, WHILE and REPEAT.
const char* const kConditionsText = R"pas(uses LOG;
var i: integer; g: double;
procedure Check(k: integer);
var x, y: double; r: real; c: integer;
begin
  x := 0.1; y := k / 10; r := k; c := 0;
  { 0.1 as a DOUBLE is not the literal 0.1, compared in extended precision }
  if x = 0.1 then c := c + 1;
  if y > 0.25 then c := c + 10;
  if y < x then c := c + 100;
  if x <= 2 then c := c + 1000;
  if y >= 1 then c := c + 10000;
  if x <> y then c := c + 100000;
  if r > g then c := c + 1000000;
  while y > x do y := y - 0.3;
  repeat y := y + 0.5 until y >= 1.2;
  WriteLog(IntToStr(k) + ' ' + IntToStr(c) + ' ' + FloatToStr(y));
end;
begin
  g := 4.5;
  for i := 0 to 12 do Check(i);
end.
)pas";
const char* const kConditionsOutput = R"(0 101100 1.500000000000
1 1000 1.600000000000
2 101000 1.400000000000
3 101010 1.500000000000
4 101010 1.300000000000
5 1101010 1.400000000000
6 1101010 1.500000000000
7 1101010 1.600000000000
8 1101010 1.400000000000
9 1101010 1.500000000000
10 1111010 1.600000000000
11 1111010 1.400000000000
12 1111010 1.500000000000
)";

// FOR counters of each integer width, below zero and at the ends of their
// range, read by CASE (whose labels -1 and 255 hold the same byte) and by
// arithmetic, in the main block and in a body.
const char* const kCountersText = R"pas(uses LOG;
var s: shortint; m: smallint; b: byte; w: word; line: string;
procedure Body;
var s: shortint; m: smallint; line: string;
begin
  line := 'body';
  for s := 2 downto -2 do
    case s of
      -1: line := line + ' minus';
      255: line := line + ' 255';
    else line := line + ' ' + IntToStr(s * 3);
    end;
  for m := -32767 downto -32768 do line := line + ' ' + IntToStr(m - 1);
  WriteLog(line);
end;
begin
  line := 'main';
  for s := -2 to 2 do
    case s of
      -1: line := line + ' minus';
      255: line := line + ' 255';
    else line := line + ' ' + IntToStr(s * 3);
    end;
  for b := 253 to 255 do line := line + ' ' + IntToStr(b + 1);
  for w := 65534 to 65535 do line := line + ' ' + IntToStr(w * 2);
  for m := -1 downto -3 do if m = -2 then line := line + ' m' + IntToStr(m);
  WriteLog(line);
  Body;
end.
)pas";
const char* const kCountersOutput = R"(main -6 minus 0 3 6 254 255 0 65532 65534 m-2
body 6 3 0 minus -6 -32768 32767
)";

const TKindsCase kCases[] = {
    {"reals", kRealsText, kRealsOutput},
    {"texts", kTextsText, kTextsOutput},
    {"records", kRecordsText, kRecordsOutput},
    {"cases", kCasesText, kCasesOutput},
    {"objects", kObjectsText, kObjectsOutput},
    {"errors", kErrorsText, kErrorsOutput},
    {"edges", kEdgesText, kEdgesOutput},
    {"operands", kOperandsText, kOperandsOutput},
    {"shortcuts", kShortcutsText, kShortcutsOutput},
    {"calls", kCallsText, kCallsOutput},
    {"conditions", kConditionsText, kConditionsOutput},
    {"counters", kCountersText, kCountersOutput},
};

TDifferentialOptions Generous() {
    TDifferentialOptions options;
    options.lineBudget = 1000000;
    return options;
}

} // namespace

TEST(DecodedKinds, EveryKindGivesTheWalkersValues) {
    for (const TKindsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        const TRunTrace off = RunTraced(text, false, Generous());
        const TRunTrace on = RunTraced(text, true, Generous());
        EXPECT_EQ(CompareRuns(off, on), QString());
        EXPECT_EQ(on.output, QString::fromUtf8(c.output));
        EXPECT_GT(on.decodedRuns + quint64(on.output.size()), 0u);
    }
}

// The line hook's stops end both runs alike wherever they come: in CASE
// branches passed over, WHILE and REPEAT loops, WITH bodies and calls.
TEST(DecodedKinds, StopsAtEveryLineCheckAlike) {
    for (const TKindsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        const TRunTrace full = RunTraced(text, false, Generous());
        for (int budget = 0; budget <= full.lines.size(); budget += 1 + full.lines.size() / 150) {
            TDifferentialOptions options;
            options.lineBudget = budget;
            EXPECT_EQ(RunBothWays(text, options), QString()) << "budget " << budget;
        }
    }
}

// Runs the text both ways under two memory budgets: both runs must stop
// alike, out of memory. The runs with the caches on.
static std::vector<TRunTrace> RunsOutOfMemoryAlike(const QString& text, const std::vector<qint64>& budgets = {
                                                                             qint64(300) << 10, qint64(1) << 20}) {
    std::vector<TRunTrace> runs;
    for (qint64 budget : budgets) {
        TDifferentialOptions options = Generous();
        options.maxMemory = budget;
        const TRunTrace off = RunTraced(text, false, options);
        TRunTrace on = RunTraced(text, true, options);
        EXPECT_EQ(CompareRuns(off, on).toStdString(), std::string()) << "budget " << budget;
        EXPECT_TRUE(on.output.contains(QStringLiteral("32778@"))) << on.output.toStdString();
        runs.push_back(std::move(on));
    }
    return runs;
}

// A text assigned from a variable is charged to the memory account as the
// walker's copy is: a run that copies doubling texts stops at the same copy.
TEST(DecodedKinds, CopiedTextsRunOutOfMemoryAtTheSameCopy) {
    const QString text = QStringLiteral(
        "uses LOG;\nvar s, t, u: string;\n"
        "procedure Copies; var i: integer; begin for i := 1 to 30 do begin s := s + s; t := s; u := t; u := Copy(t, 2, Length(t)); end; end;\n"
        "begin s := 'abcdefgh';\n"
        "  try Copies except WriteLog(IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;\n"
        "  WriteLog(IntToStr(Length(s)) + ' ' + IntToStr(Length(u))); end.");
    // Budgets a little apart, so that each statement of the loop is the one
    // that passes some of them.
    std::vector<qint64> budgets;
    for (qint64 b = qint64(256) << 10; b < qint64(1200) << 10; b += qint64(20) << 10) budgets.push_back(b);
    RunsOutOfMemoryAlike(text, budgets);
}

// Texts computed from several operands are checked against the budget as
// the walker checks them, with every operand it holds, also while a routine
// or a script function called between them runs: a run of doubling texts
// stops at the same operator, store or call, whichever budget it passes.
TEST(DecodedKinds, TextExpressionsRunOutOfMemoryAtTheSameStep) {
    const char* const shapes[] = {
        "rr.S := rr.S + rr.S + rr.S + rr.S; rr.S := rr.S + rr.S + ss + lt;",
        "rr.S := rr.S + (rr.S + ss) + c + rr.S; lt := Copy(rr.S, 1, 3) + rr.S;",
        "lt := rr.S + c + c + rr.S; rr.S := lt + (c + lt) + IntToStr(nn);",
        "if rr.S + lt > ss + c then rr.S := rr.S + rr.S + 'q' else rr.S := ss + rr.S + rr.S;",
        "lt := UpperCase(rr.S + ss) + rr.S; rr.S := lt + lt;",
        "rr.S := rr.S + LowerCase(rr.S + ss) + IntToStr(Length(rr.S));",
        "rr.S := rr.S + Tx(rr.S + Tx(ss)) + c;",
    };
    std::vector<qint64> budgets;
    for (qint64 b = qint64(256) << 10; b < qint64(1200) << 10; b += qint64(40) << 10) budgets.push_back(b);
    for (const char* shape : shapes) {
        SCOPED_TRACE(shape);
        RunsOutOfMemoryAlike(QStringLiteral("uses LOG;\ntype TRec = record A: integer; S: string; end;\n"
                                            "var R: TRec; L1: integer; S: string; X: real;\n"
                                            "function Tx(tt: string): string; begin Result := tt + 'z'; end;\n"
                                            "function Tt(nn: integer; ss: string; var rr: TRec): double;\n"
                                            "var lt: string; c: char;\n"
                                            "begin lt := ss; c := 'k'; %1 Result := Length(rr.S); end;\n"
                                            "begin S := 'init';\n"
                                            "  try for L1 := 1 to 60 do begin X := X + Tt(L1, S, R); S := S + IntToStr(L1) end;\n"
                                            "  except WriteLog(IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;\n"
                                            "  WriteLog(FloatToStr(X)); end.")
                                 .arg(QString::fromLatin1(shape)),
                             budgets);
    }
}

// Appending in place keeps the memory account as the walker's copy would:
// a run that appends until the budget is spent stops at the same append.
TEST(DecodedKinds, AppendsRunOutOfMemoryAtTheSameAppend) {
    const QString text = QStringLiteral(
        "uses LOG;\nvar i: integer; s, t: string;\n"
        "procedure Fill(var x: string); var k: integer; begin for k := 1 to 100000 do x := x + 'abcdefghij'; end;\n"
        "begin t := 'start'; s := t; for i := 1 to 100 do begin s := s + IntToStr(i) + '|'; end;\n"
        "  WriteLog(IntToStr(Length(s)) + ' ' + t);\n"
        "  try Fill(s) except WriteLog(IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;\n"
        "  WriteLog(IntToStr(Length(s) div 10)); end.");
    for (const TRunTrace& on : RunsOutOfMemoryAlike(text))
        EXPECT_TRUE(on.output.startsWith(QStringLiteral("297 start\n"))) << on.output.toStdString();
}
