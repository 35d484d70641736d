program ClassMembers;
{ Classes as their descendants use them: properties whose getters and
  setters are virtual, run as the instance's class overrides them whatever
  the variable's type; INHERITED calls from levels that declare nothing of
  the method, reaching the nearest ancestor that does; setters that take
  their value as CONST or VAR; SELF's own private fields and methods, while
  another instance's stay hidden. Each part runs several times, so that the
  interpreter's notes of earlier runs are used too. }
uses LOG;
type
  TA = class
  private
    fi: integer;
    pf: integer;
    FS: string;
    FN: integer;
    function Secret: integer;
  public
    function GetI: integer; virtual;
    procedure SetI(val: integer); virtual;
    procedure SetS(const txt: string);
    procedure SetN(var cnt: integer);
    function V(x: integer): integer; virtual;
    function W(x: integer): string;
    procedure Keep(k: integer);
    function Peek(o: TA): integer;
    property I: integer read GetI write SetI;
    property S: string read FS write SetS;
    property N: integer read FN write SetN;
  end;
  TB = class(TA)
  public
    function GetI: integer; override;
    procedure SetI(val: integer); override;
    function V(x: integer): integer; override;
  end;
  { TC declares nothing of V, W or the accessors. }
  TC = class(TB)
  public
    function Up(x: integer): string;
  end;
  TD = class(TC)
  public
    function V(x: integer): integer; override;
    procedure SetI(val: integer); override;
  end;

function TA.Secret: integer; begin Result := pf * 10; end;
function TA.GetI: integer; begin Result := fi; end;
procedure TA.SetI(val: integer); begin fi := val; end;
procedure TA.SetS(const txt: string); begin FS := txt + '!'; end;
procedure TA.SetN(var cnt: integer); begin cnt := cnt + 1; FN := cnt * 10; end;
function TA.V(x: integer): integer; begin Result := x + 1; end;
function TA.W(x: integer): string; begin Result := 'w' + IntToStr(x); end;
procedure TA.Keep(k: integer);
begin
  Self.pf := k;
  Self.fi := Self.pf + pf + Self.Secret;
end;
function TA.Peek(o: TA): integer; begin Result := o.pf; end;
function TB.GetI: integer; begin Result := inherited GetI + 1000; end;
procedure TB.SetI(val: integer); begin inherited SetI(val * 2); end;
function TB.V(x: integer): integer; begin Result := inherited V(x) + 10; end;
{ INHERITED from TC reaches TB's V (TA's W), and from TD's override TB's V
  and TB's SetI, past TC. }
function TC.Up(x: integer): string;
begin
  Result := IntToStr(inherited V(x)) + ' ' + inherited W(x) + ' ' + IntToStr(inherited GetI);
end;
function TD.V(x: integer): integer; begin Result := inherited V(x) + 100; end;
procedure TD.SetI(val: integer); begin inherited SetI(val + 3); end;

var a: TA; b: TB; c: TC; d: TD; all: array of TA; k, j, m: integer; t: string;
begin
  SetArrayLength(all, 4);
  all[0] := TA.Create; all[1] := TB.Create; all[2] := TC.Create; all[3] := TD.Create;
  for k := 1 to 3 do begin
    { Virtual accessors through a variable of the ancestor's type. }
    for j := 0 to 3 do begin
      a := all[j];
      a.I := 5 + k;
      WriteLog(a.ClassName + ' I ' + IntToStr(a.I) + ' V ' + IntToStr(a.V(k)));
    end;
    { And through variables of the descendants' types. }
    b := TB(all[1]); b.I := k; WriteLog('TB I ' + IntToStr(b.I));
    d := TD(all[3]); d.I := k; WriteLog('TD I ' + IntToStr(d.I) + ' ' + IntToStr(d.V(k)));
    c := TC(all[2]); WriteLog('TC up ' + c.Up(k));
    c := TC(all[3]); WriteLog('TD up ' + c.Up(k));
    { CONST and VAR setters: the VAR one changes only its own copy. }
    t := 'x' + IntToStr(k);
    all[j].S := t;
    m := k;
    all[j].N := m;
    WriteLog(all[j].S + ' ' + t + ' ' + IntToStr(all[j].N) + ' ' + IntToStr(m));
    { SELF's private members. }
    all[k].Keep(k);
    WriteLog('keep ' + IntToStr(all[k].I));
  end;
  { Another instance's private field stays hidden: the run ends here. }
  WriteLog(IntToStr(all[0].Peek(all[1])));
end.
