#include "hierarchy_generator.h"

#include <QStringList>

namespace tamsel::engine::test {

namespace {

// THa declares a field of each visibility, THb and THc add none (THc adds
// nothing at all), THd adds fields again and THe none. A method's body uses
// the fields its class sees: its own, and its ancestors' public and
// protected ones, by their bare names and after SELF. The property Hv is
// read and written through virtual methods that THb and THd override; Ht
// is written through a setter that takes its value as CONST. THe's Reach
// calls methods through INHERITED that each level declares (THd, THb past
// THc, THa). Shade and Veil have parameters named like members of the
// levels above and overrides that pass them on through a bare INHERITED
// (shadowMethods).
const char* const kTypes =
    "  THa = class\n  private\n    Hq: integer;\n    FHt: string;\n  protected\n    Hp: integer;\n"
    "    function GetHv: integer; virtual;\n    procedure SetHv(nv: integer); virtual;\n"
    "    procedure SetHt(const tv: string);\n  public\n    Ha: integer;\n"
    "    constructor Init(nn: integer);\n    procedure Bump(nn: integer); virtual;\n"
    "    function Sum: integer; virtual;\n    function Peek: integer;\n"
    "    procedure Shade(Hd: integer; var Hs: integer; const Hn: string); virtual;\n"
    "    property HaP: integer read Ha write Ha;\n    property Hv: integer read GetHv write SetHv;\n"
    "    property Ht: string read FHt write SetHt;\n  end;\n"
    "  THb = class(THa)\n  protected\n    function GetHv: integer; override;\n"
    "  public\n    procedure Note(nn: integer);\n    function Sum: integer; override;\n"
    "    procedure Shade(Hd: integer; var Hs: integer; const Hn: string); override;\n  end;\n"
    "  THc = class(THb) end;\n"
    "  THd = class(THc)\n  protected\n    Hs: integer;\n    procedure SetHv(nv: integer); override;\n"
    "  public\n    Hd: integer;\n"
    "    procedure Bump(nn: integer); override;\n    function Sum: integer; override;\n"
    "    function Veil(Ha: integer; var Hp: integer; const Ht: string): integer; virtual;\n  end;\n"
    "  THe = class(THd)\n  public\n    function Sum: integer; override;\n"
    "    function Reach(nn: integer): integer;\n"
    "    procedure Shade(Hd: integer; var Hs: integer; const Hn: string); override;\n"
    "    function Veil(Ha: integer; var Hp: integer; const Ht: string): integer; override;\n  end;\n"
    "  THaClass = class of THa;\n";

const QStringList kClasses = {"THa", "THb", "THc", "THd", "THe"};

class HierarchyGenerator {
public:
    explicit HierarchyGenerator(TChoiceSource& c) : c_(c) {}
    QString Routines();
    QString Calls();

private:
    quint32 pick(quint32 n) { return c_.Next(n); }
    bool chance(quint32 percent) { return pick(100) < percent; }
    QString oneOf(const QStringList& list) { return list[qsizetype(pick(quint32(list.size())))]; }

    // Expressions and statements of a method body over the names it sees.
    QString expr(const QStringList& operands, int depth);
    QString statement(const QStringList& targets, const QStringList& operands, int depth);
    QString statements(const QStringList& targets, const QStringList& operands, int count);
    // The body of a method whose parameters and locals are named like
    // members of its class: statements over the targets and operands
    // given, some inside WITH Self, where the members win, and a bare
    // INHERITED at a chosen place when `inherited` is set.
    QString shadowBody(const QStringList& targets, const QStringList& operands, bool inherited);
    QString shadowMethods();
    // A main-block statement over the instances HL[0 .. n - 1].
    QString call(int n);
    QString index(int n) { return QString::number(pick(quint32(n))); }

    TChoiceSource& c_;
};

QString HierarchyGenerator::expr(const QStringList& operands, int depth) {
    QString e = chance(75) ? oneOf(operands) : QString::number(pick(9));
    const int n = depth <= 0 ? 0 : int(pick(3));
    for (int i = 0; i < n; ++i) {
        const QString op = oneOf({"+", "-", "*", "+", "xor", "and", "or", "mod"});
        QString right = chance(80) ? oneOf(operands) : QString::number(1 + pick(7));
        if (op == QLatin1String("mod")) right = QStringLiteral("(") + right + " or 1)";
        if (chance(15)) right = QStringLiteral("(") + expr(operands, depth - 1) + ")";
        e += QStringLiteral(" ") + op + " " + right;
    }
    return e;
}

QString HierarchyGenerator::statement(const QStringList& targets, const QStringList& operands, int depth) {
    switch (pick(depth <= 0 ? 3 : 10)) {
    case 0:
    case 1: return oneOf(targets) + " := " + expr(operands, 2);
    case 2: return QStringLiteral("WriteLog('h' + IntToStr(") + expr(operands, 1) + "))";
    case 3:
    case 4:
        return QStringLiteral("if ") + expr(operands, 1) + " " + oneOf({"<", ">", "=", "<>"}) + " " + expr(operands, 0) +
               " then " + statement(targets, operands, depth - 1) +
               (chance(50) ? QStringLiteral(" else ") + statement(targets, operands, depth - 1) : QString());
    case 5: return QStringLiteral("with Self do ") + oneOf(targets) + " := " + expr(operands, 1);
    case 6:
        return QStringLiteral("for q := 1 to ") + QString::number(1 + pick(3)) + " do " +
               oneOf(targets) + " := " + expr(operands + QStringList{"q"}, 1);
    case 7:
        // A zero divisor now and then, caught.
        return QStringLiteral("try ") + oneOf(targets) + " := " + expr(operands, 0) + " div (" + oneOf(operands) +
               " and 1); except WriteLog('div ' + IntToStr(GetLastErrorPosition)) end";
    case 8:
        // The CONST setter, by the property's bare name or after SELF.
        return oneOf({"Ht", "Self.Ht"}) + " := " + oneOf({"Ht", "Self.Ht", "''"}) + " + IntToStr(" +
               expr(operands, 1) + ")";
    default: return QStringLiteral("begin ") + statements(targets, operands, 1 + int(pick(2))) + " end";
    }
}

QString HierarchyGenerator::statements(const QStringList& targets, const QStringList& operands, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << statement(targets, operands, 2);
    return out.join(QStringLiteral("; "));
}

QString HierarchyGenerator::shadowBody(const QStringList& targets, const QStringList& operands, bool inherited) {
    QStringList out;
    const int n = 2 + int(pick(3));
    const int at = inherited ? int(pick(quint32(n + 1))) : -1;
    for (int i = 0; i <= n; ++i) {
        if (i == at) out << QStringLiteral("inherited");
        if (i == n) break;
        const QString target = oneOf(targets);
        switch (pick(6)) {
        case 0: out << QStringLiteral("with Self do ") + target + " := " + expr(operands, 1); break;
        case 1: out << QStringLiteral("WriteLog('s' + IntToStr(") + expr(operands, 1) + "))"; break;
        case 2:
            out << QStringLiteral("if ") + expr(operands, 0) + " > " + expr(operands, 0) + " then " + target + " := " +
                       expr(operands, 1);
            break;
        case 3:
            out << QStringLiteral("for q := 1 to ") + QString::number(1 + pick(2)) + " do " + target + " := " +
                       expr(operands + QStringList{"q"}, 1);
            break;
        default: out << target + " := (" + expr(operands, 2) + ") mod 1000"; break;
        }
    }
    return out.join(QStringLiteral("; "));
}

// Shade (a procedure) and Veil (a function) take a value, a VAR and a
// CONST parameter each, and their overrides pass them on through a bare
// INHERITED: THe's Shade to THb's past THc and THd, THb's to THa's; THe's
// Veil to THd's. Their parameters are named like fields and properties of
// the levels above (Shade's Hd and Hs are THd's fields, so THe's Shade sees
// them hidden; Veil's Ha, Hp and Ht are THa's), and their locals like
// members of their own class or of the levels above it.
QString HierarchyGenerator::shadowMethods() {
    QString t;
    t += QStringLiteral("procedure THa.Shade(Hd: integer; var Hs: integer; const Hn: string);\nvar Ha, q: integer;\nbegin ") +
         shadowBody({"Ha", "Hs", "Hd", "Self.Ha", "Hp", "Hq"},
                    {"Ha", "Hd", "Hs", "Self.Ha", "Hp", "Length(Hn)", "Peek", "HaP"}, false) +
         "; Hs := Hs mod 1000 end;\n";
    t += QStringLiteral("procedure THb.Shade(Hd: integer; var Hs: integer; const Hn: string);\nvar Hp, q: integer;\nbegin ") +
         shadowBody({"Hp", "Hs", "Hd", "Self.Hp", "Ha"}, {"Hp", "Hd", "Hs", "Self.Hp", "Ha", "HaP", "Length(Hn)"}, true) +
         "; end;\n";
    t += QStringLiteral("function THd.Veil(Ha: integer; var Hp: integer; const Ht: string): integer;\nvar Hd, q: integer;\nbegin ") +
         shadowBody({"Ha", "Hp", "Hd", "Self.Ha", "Self.Hp", "Self.Hd", "Hs"},
                    {"Ha", "Hp", "Hd", "Self.Ha", "Self.Hd", "Hs", "Length(Ht)", "Length(Self.Ht)"}, false) +
         "; Self.Ht := Copy(Ht + IntToStr(Hd), 1, 6); Result := " + expr({"Ha", "Hp", "Hd", "Self.Hd"}, 1) + " end;\n";
    t += QStringLiteral("procedure THe.Shade(Hd: integer; var Hs: integer; const Hn: string);\nvar Ha, q: integer;\nbegin ") +
         shadowBody({"Hd", "Hs", "Ha", "Self.Hd", "Self.Hs", "Self.Ha"},
                    {"Hd", "Hs", "Ha", "Self.Hd", "Self.Hs", "Peek", "Length(Hn)"}, true) +
         "; end;\n";
    t += QStringLiteral("function THe.Veil(Ha: integer; var Hp: integer; const Ht: string): integer;\nvar Hs, q: integer;\nbegin ") +
         shadowBody({"Ha", "Hp", "Hs", "Self.Ha", "Self.Hs", "Hd"},
                    {"Ha", "Hp", "Hs", "Self.Hs", "Hd", "Length(Ht)", "Self.Hv"}, true) +
         "; Result := " + oneOf({"inherited Veil(Ha, Hp, Ht)", "Hs", "Self.Hs + Ha"}) + " end;\n";
    return t;
}

QString HierarchyGenerator::Routines() {
    // What each level's methods see: THa all three of its fields, the
    // descendants their ancestors' public and protected ones and their own.
    const QStringList aTargets = {"Ha", "Hp", "Hq", "HaP", "Self.Ha", "Self.Hq", "Hv", "Self.Hp"};
    const QStringList aOperands = {"Ha", "Hp", "Hq", "HaP", "nn", "Peek", "Self.Ha", "Self.Hq", "Hv", "Self.Hv"};
    const QStringList bTargets = {"Ha", "Hp", "HaP", "Self.Ha", "Self.Hp", "Self.Hv"};
    const QStringList bOperands = {"Ha", "Hp", "HaP", "nn", "Peek", "Self.HaP", "Sum", "Self.Hp", "Hv"};
    const QStringList dTargets = {"Ha", "Hp", "Hd", "Hs", "HaP", "Self.Hs", "Hv"};
    const QStringList dOperands = {"Ha", "Hp", "Hd", "Hs", "nn", "Peek", "Self.Hs", "Self.Hv", "Self.Peek"};
    // Calls through INHERITED from THe, reaching each level that declares
    // the method (THd, THb past THc, THa), as values and as statements.
    const QStringList eInherited = {"inherited Sum", "inherited Peek", "inherited GetHv", "Hv", "Self.Hs"};
    const QStringList eStatements = {"inherited Note(nn)", "inherited Bump(nn)", "inherited SetHv(nn)",
                                     "Self.Hd := Hd + nn", "Ht := IntToStr(nn)"};
    QString t;
    t += QStringLiteral("constructor THa.Init(nn: integer); begin Ha := nn; Hp := nn * 2; Hq := %1; end;\n").arg(pick(5));
    t += QStringLiteral("function THa.Peek: integer; begin Result := %1; end;\n")
             .arg(expr({"Hq", "Hp", "Ha"}, 1));
    // The accessors read fields only, so that no property reads itself.
    t += QStringLiteral("function THa.GetHv: integer; begin Result := ") + expr({"Hq", "Ha", "Self.Hq"}, 1) +
         "; end;\n";
    t += QStringLiteral("procedure THa.SetHv(nv: integer); begin Hq := nv mod %1; end;\n").arg(50 + pick(1000));
    t += QStringLiteral("procedure THa.SetHt(const tv: string);\n"
                        "begin if Length(tv) > 6 then FHt := Copy(tv, Length(tv) - 2, 3) else FHt := tv; end;\n");
    t += QStringLiteral("procedure THa.Bump(nn: integer);\nvar q: integer;\nbegin ") +
         statements(aTargets, aOperands, 1 + int(pick(3))) + " end;\n";
    t += QStringLiteral("function THa.Sum: integer; begin Result := ") + expr({"Ha", "Hp", "Hq", "Peek"}, 2) +
         "; end;\n";
    t += QStringLiteral("function THb.GetHv: integer; begin Result := inherited GetHv + ") +
         expr({"Ha", "Hp", "Self.Hp"}, 1) + "; end;\n";
    t += QStringLiteral("procedure THb.Note(nn: integer);\nvar q: integer;\nbegin ") +
         statements(bTargets, bOperands, 1 + int(pick(3))) + " end;\n";
    t += QStringLiteral("function THb.Sum: integer; begin Result := inherited Sum + ") + expr({"Ha", "Hp", "Peek"}, 1) +
         "; end;\n";
    t += QStringLiteral("procedure THd.SetHv(nv: integer); begin inherited SetHv(nv + %1); Hs := Hs + 1; end;\n")
             .arg(pick(9));
    t += QStringLiteral("procedure THd.Bump(nn: integer);\nvar q: integer;\nbegin ") +
         (chance(80) ? QStringLiteral("inherited Bump(nn + 1); ") : QString()) +
         statements(dTargets, dOperands, 1 + int(pick(3))) + " end;\n";
    t += QStringLiteral("function THd.Sum: integer; begin Result := inherited Sum * 2 + ") +
         expr({"Hd", "Hs", "Ha"}, 1) + "; end;\n";
    t += QStringLiteral("function THe.Sum: integer; begin with Self do Result := inherited Sum - ") +
         expr({"Hd", "Hs", "Hp"}, 1) + "; end;\n";
    QStringList reach;
    for (int i = 0, n = 1 + int(pick(3)); i < n; ++i) reach << oneOf(eStatements);
    QString value = oneOf(eInherited);
    for (int i = 0, n = int(pick(3)); i < n; ++i) value += QStringLiteral(" ") + oneOf({"+", "-", "xor"}) + " " + oneOf(eInherited);
    t += QStringLiteral("function THe.Reach(nn: integer): integer;\nbegin ") + reach.join(QStringLiteral("; ")) +
         "; Result := " + value + "; end;\n";
    t += shadowMethods();
    return t;
}

QString HierarchyGenerator::call(int n) {
    const QString p = index(n), q = index(n);
    switch (pick(19)) {
    case 0: return QStringLiteral("for HJ := 0 to %1 do HL[HJ].Bump(HK + HJ)").arg(n - 1);
    case 1: return QStringLiteral("for HJ := %1 downto 0 do WriteLog(HL[HJ].ClassName + ' ' + IntToStr(HL[HJ].Sum))").arg(n - 1);
    case 2: return QStringLiteral("HL[%1].Bump(HK * %2)").arg(p).arg(pick(5));
    case 3: return QStringLiteral("WriteLog(IntToStr(HL[%1].Sum + HL[%2].Peek))").arg(p, q);
    case 4: return QStringLiteral("with HL[%1] do begin Ha := Ha + HK; HaP := HaP * 2 mod 1000 end").arg(p);
    case 5: return QStringLiteral("if HL[%1] is THb then (HL[%1] as THb).Note(HK)").arg(p);
    case 6: return QStringLiteral("if HL[%1] is THd then WriteLog('d' + IntToStr(THd(HL[%1]).Hd))").arg(p);
    // The class of the instance at a call site changes between rounds.
    case 7: return QStringLiteral("HL[%1] := HL[%2]").arg(p, q);
    case 8: return QStringLiteral("begin HL[%1] := HR.Init(HK); HR := %2 end").arg(p, oneOf(kClasses));
    case 9: return QStringLiteral("begin HB := %1.Init(HK); HB.Note(HK); WriteLog(IntToStr(HB.Sum)) end")
                .arg(oneOf({"THb", "THc", "THd", "THe"}));
    case 10: return QStringLiteral("for HJ := 0 to %1 do if HL[HJ] is THc then THb(HL[HJ]).Note(HJ)").arg(n - 1);
    // Virtual accessors and the CONST setter from outside, on each class met.
    case 11: return QStringLiteral("for HJ := 0 to %1 do HL[HJ].Hv := HL[HJ].Hv + HJ * HK").arg(n - 1);
    case 12: return QStringLiteral("HL[%1].Ht := HL[%2].Ht + IntToStr(HK)").arg(p, q);
    case 13: return QStringLiteral("for HJ := 0 to %1 do if HL[HJ] is THe then WriteLog(IntToStr(THe(HL[HJ]).Reach(HK)))")
                 .arg(n - 1);
    case 14: return QStringLiteral("begin HB := THe.Init(HK); WriteLog(IntToStr(THe(HB).Reach(HK)) + HB.Ht) end");
    // Methods whose parameters and locals hide members, and the bare
    // INHERITED with each kind of parameter, on each class met.
    case 15: return QStringLiteral("for HJ := 0 to %1 do HL[HJ].Shade(HK + HJ, HX, HZ)").arg(n - 1);
    case 16:
        return QStringLiteral("for HJ := 0 to %1 do if HL[HJ] is THd then HY := HY + THd(HL[HJ]).Veil(HJ, HX, HZ) mod 100")
            .arg(n - 1);
    case 17:
        return QStringLiteral("begin HZ := Copy(HZ + IntToStr(HK), 1, 5); HL[%1].Shade(HX + %2, HY, HZ); "
                              "WriteLog(IntToStr(HX) + ' ' + IntToStr(HY) + ' ' + HZ) end")
            .arg(p, q);
    default: return QStringLiteral("for HJ := 0 to %1 do WriteLog(IntToStr(HL[HJ].HaP) + ' ' + IntToStr(HL[HJ].Hv))").arg(n - 1);
    }
}

QString HierarchyGenerator::Calls() {
    const int n = 3 + int(pick(3));
    QString t = QStringLiteral("  SetArrayLength(HL, %1);").arg(n);
    for (int i = 0; i < n; ++i) t += QStringLiteral(" HL[%1] := %2.Init(%3);").arg(i).arg(oneOf(kClasses)).arg(pick(9));
    t += QStringLiteral("\n  HR := %1;\n  for HK := 1 to %2 do begin\n    ").arg(oneOf(kClasses)).arg(2 + pick(3));
    QStringList body;
    const int m = 2 + int(pick(4));
    for (int i = 0; i < m; ++i) body << call(n);
    t += body.join(QStringLiteral(";\n    "));
    t += QStringLiteral("\n  end;\n  for HJ := 0 to %1 do WriteLog(HL[HJ].ClassName + ' ' + IntToStr(HL[HJ].Sum) + ' ' + "
                        "IntToStr(HL[HJ].Hv) + ' ' + HL[HJ].Ht);\n"
                        "  WriteLog(IntToStr(HX) + ' ' + IntToStr(HY) + ' ' + HZ);\n")
             .arg(n - 1);
    return t;
}

} // namespace

THierarchyParts GenerateHierarchyParts(TChoiceSource& choices) {
    HierarchyGenerator g(choices);
    THierarchyParts parts;
    parts.types = QString::fromLatin1(kTypes);
    parts.vars = QStringLiteral("  HL: array of THa; HB: THb; HR: THaClass; HK, HJ, HX, HY: integer; HZ: string;\n");
    parts.routines = g.Routines();
    parts.calls = g.Calls();
    return parts;
}

} // namespace tamsel::engine::test
