#include "hierarchy_generator.h"

#include <QStringList>

namespace tamsel::engine::test {

namespace {

// THa declares a field of each visibility, THb and THc add none (THc adds
// nothing at all), THd adds fields again and THe none. A method's body uses
// the fields its class sees: its own, and its ancestors' public and
// protected ones.
const char* const kTypes =
    "  THa = class\n  private\n    Hq: integer;\n  protected\n    Hp: integer;\n  public\n    Ha: integer;\n"
    "    constructor Init(nn: integer);\n    procedure Bump(nn: integer); virtual;\n"
    "    function Sum: integer; virtual;\n    function Peek: integer;\n"
    "    property HaP: integer read Ha write Ha;\n  end;\n"
    "  THb = class(THa)\n  public\n    procedure Note(nn: integer);\n    function Sum: integer; override;\n  end;\n"
    "  THc = class(THb) end;\n"
    "  THd = class(THc)\n  protected\n    Hs: integer;\n  public\n    Hd: integer;\n"
    "    procedure Bump(nn: integer); override;\n    function Sum: integer; override;\n  end;\n"
    "  THe = class(THd)\n  public\n    function Sum: integer; override;\n  end;\n"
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
    switch (pick(depth <= 0 ? 3 : 9)) {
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
    default: return QStringLiteral("begin ") + statements(targets, operands, 1 + int(pick(2))) + " end";
    }
}

QString HierarchyGenerator::statements(const QStringList& targets, const QStringList& operands, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << statement(targets, operands, 2);
    return out.join(QStringLiteral("; "));
}

QString HierarchyGenerator::Routines() {
    // What each level's methods see: THa all three of its fields, the
    // descendants their ancestors' public and protected ones and their own.
    const QStringList aTargets = {"Ha", "Hp", "Hq", "HaP", "Self.Ha"};
    const QStringList aOperands = {"Ha", "Hp", "Hq", "HaP", "nn", "Peek", "Self.Ha"};
    const QStringList bTargets = {"Ha", "Hp", "HaP", "Self.Ha"};
    const QStringList bOperands = {"Ha", "Hp", "HaP", "nn", "Peek", "Self.HaP", "Sum"};
    const QStringList dTargets = {"Ha", "Hp", "Hd", "Hs", "HaP"};
    const QStringList dOperands = {"Ha", "Hp", "Hd", "Hs", "nn", "Peek"};
    QString t;
    t += QStringLiteral("constructor THa.Init(nn: integer); begin Ha := nn; Hp := nn * 2; Hq := %1; end;\n").arg(pick(5));
    t += QStringLiteral("function THa.Peek: integer; begin Result := %1; end;\n")
             .arg(expr({"Hq", "Hp", "Ha"}, 1));
    t += QStringLiteral("procedure THa.Bump(nn: integer);\nvar q: integer;\nbegin ") +
         statements(aTargets, aOperands, 1 + int(pick(3))) + " end;\n";
    t += QStringLiteral("function THa.Sum: integer; begin Result := ") + expr({"Ha", "Hp", "Hq", "Peek"}, 2) +
         "; end;\n";
    t += QStringLiteral("procedure THb.Note(nn: integer);\nvar q: integer;\nbegin ") +
         statements(bTargets, bOperands, 1 + int(pick(3))) + " end;\n";
    t += QStringLiteral("function THb.Sum: integer; begin Result := inherited Sum + ") + expr({"Ha", "Hp", "Peek"}, 1) +
         "; end;\n";
    t += QStringLiteral("procedure THd.Bump(nn: integer);\nvar q: integer;\nbegin ") +
         (chance(80) ? QStringLiteral("inherited Bump(nn + 1); ") : QString()) +
         statements(dTargets, dOperands, 1 + int(pick(3))) + " end;\n";
    t += QStringLiteral("function THd.Sum: integer; begin Result := inherited Sum * 2 + ") +
         expr({"Hd", "Hs", "Ha"}, 1) + "; end;\n";
    t += QStringLiteral("function THe.Sum: integer; begin with Self do Result := inherited Sum - ") +
         expr({"Hd", "Hs", "Hp"}, 1) + "; end;\n";
    return t;
}

QString HierarchyGenerator::call(int n) {
    const QString p = index(n), q = index(n);
    switch (pick(12)) {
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
    default: return QStringLiteral("for HJ := 0 to %1 do WriteLog(IntToStr(HL[HJ].HaP))").arg(n - 1);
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
    t += QStringLiteral("\n  end;\n  for HJ := 0 to %1 do WriteLog(HL[HJ].ClassName + ' ' + IntToStr(HL[HJ].Sum));\n").arg(n - 1);
    return t;
}

} // namespace

THierarchyParts GenerateHierarchyParts(TChoiceSource& choices) {
    HierarchyGenerator g(choices);
    THierarchyParts parts;
    parts.types = QString::fromLatin1(kTypes);
    parts.vars = QStringLiteral("  HL: array of THa; HB: THb; HR: THaClass; HK, HJ: integer;\n");
    parts.routines = g.Routines();
    parts.calls = g.Calls();
    return parts;
}

} // namespace tamsel::engine::test
