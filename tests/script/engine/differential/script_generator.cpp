/*
 * Builds one whole random script from a stream of choices. A Generator draws every decision
 * through TChoiceSource. It writes the TYPE and VAR sections, free routines, class methods and a
 * main block, and it pulls in the parts written by the object, typed and hierarchy generators.
 * Statement writers pass a Scope down their recursion to decide what each statement may name and
 * which jumps it may take. A budget shared by the whole program caps how many compound statements
 * are written. The hierarchy parts are drawn last and spliced in at offsets recorded while the
 * text grew.
 */
#include "script_generator.h"

#include "objects_generator.h"
#include "hierarchy_generator.h"
#include "typed_generator.h"

#include <QStringList>

namespace tamsel::engine::test {

// Reads one byte per choice. When the bound exceeds 256 and another byte is left, it reads two,
// high byte first. It then reduces the value modulo the bound: bytes 0x01, 0x2C with bound 1000
// give 300, and a byte 200 with bound 6 gives 2. Once the buffer is used up every call returns 0,
// so each later choice takes its first option.
quint32 TByteChoices::Next(quint32 bound) {
    if (at_ >= size_) return 0;
    quint32 v = data_[at_++];
    if (bound > 256 && at_ < size_) v = (v << 8) | data_[at_++];
    return v % bound;
}

namespace {

// Where a statement stands: what it may name and which jumps it may take.
struct Scope {
    // Set on the copy of the scope that a loop body receives; BREAK and CONTINUE are written only
    // where it holds.
    bool inLoop = false;
    // Set inside Fa, Pv and methods. It narrows calls to Rec, permits EXIT, and drops O and P from
    // some operand lists.
    bool inRoutine = false;
    bool inMethod = false;   // the body of a method of TBase or TChild
    bool inFunction = false; // Result may be assigned
    // intTarget draws from this list half of the time, so a body often writes its own parameters
    // and locals.
    QStringList ints;        // integer variables it may assign
    // Each FOR takes one variable out of its copy of the scope, so a nested FOR never reuses the
    // control variable of a loop it sits in.
    QStringList loopVars;    // free FOR control variables
};

class Generator {
public:
    explicit Generator(TChoiceSource& c) : c_(c) {}
    QString Program();

private:
    quint32 pick(quint32 n) { return c_.Next(n); }
    bool chance(quint32 percent) { return pick(100) < percent; }
    // Indexes by pick, so once the choices run out it returns the first element. Callers pass
    // non-empty lists.
    template <class T> const T& oneOf(const QList<T>& list) { return list[qsizetype(pick(quint32(list.size())))]; }

    QString intExpr(int depth, const Scope& s);
    QString boolExpr(int depth, const Scope& s);
    QString realExpr(int depth, const Scope& s);
    QString strExpr(int depth, const Scope& s);
    // Mostly in range: arrays have at least three elements.
    QString index(const Scope& s) {
        // Five times in six, pick(6) is nonzero and yields a literal 0 .. 2. Otherwise, (e) and 1
        // is 0 or 1 for any integer e. Either way the index stays below 3.
        return pick(6) ? QString::number(pick(3)) : QStringLiteral("(") + intExpr(1, s) + ") and 1";
    }
    // An element of AI or of the 3 x 3 matrix AM, its indexes in range:
    // AI by an index, or counted back from its length; AM either way of
    // writing two indexes. The two indexes are chosen in turn (the operands
    // of one + chain may be computed in any order), so that a build's
    // optimisation does not change which script a seed writes.
    QString element(const Scope& s) {
        const quint32 form = pick(5);
        if (form <= 1) {
            const QString row = index(s);
            const QString column = index(s);
            return form == 0 ? QStringLiteral("AM[") + row + "][" + column + "]"
                             : QStringLiteral("AM[") + row + ", " + column + "]";
        }
        // Counting back stays in range for any length of at least 3: with length 5 and index 2 it
        // reads AI[2], and with length 3 and index 0 it reads AI[2].
        if (form == 2) return QStringLiteral("AI[GetArrayLength(AI) - 1 - ") + index(s) + "]";
        return QStringLiteral("AI[") + index(s) + "]";
    }
    QString binary(int depth, const Scope& s);
    QString intTarget(const Scope& s);
    QString statement(int depth, Scope s);
    QString statements(int depth, const Scope& s, int count);
    QString block(int depth, const Scope& s) { return QStringLiteral("begin ") + statements(depth, s, 1 + int(pick(3))) + QStringLiteral(" end"); }
    QString routineBody(const Scope& s) { return QStringLiteral("begin\n  ") + statements(2, s, 2 + int(pick(4))); }
    // The body of Dd: assignments and IF statements over its parameters,
    // its result and integer globals, mostly of the forms the engine runs
    // decoded, with a recursion only while nn > 0 and nn falling.
    QString dExpr(int depth);
    QString dBool(int depth);
    QString dStatement(int depth);
    QString dStatements(int depth, int count);

    TChoiceSource& c_;
    int budget_ = 0; // statements still to write
};

// Each of these is declared in Program's VAR section, with integer types of several widths among
// them.
const QStringList kIntGlobals = {"I", "J", "K", "N", "B", "W", "SI", "C", "SM"};
// "+", "-" and "*" appear twice, so each is drawn 2 times in 13 against once in 13 for the others.
const QStringList kIntOps = {"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr", "+", "-", "*"};

QString Generator::intExpr(int depth, const Scope& s) {
    // At depth 0 only the six leaf forms 0 .. 5 are drawn. Case 4 can still reach intExpr(1)
    // through element's index.
    const quint32 n = depth <= 0 ? 6 : 17;
    switch (pick(n)) {
    case 0: return QString::number(int(pick(20)) - 5);
    case 1: return chance(20) ? QStringLiteral("$%1").arg(pick(256), 0, 16) : QString::number(pick(1000));
    case 2: return oneOf(kIntGlobals);
    // a1 is a parameter of both Fa and Pv. Methods and the main block have none, so they get I.
    case 3: return s.inRoutine && !s.inMethod ? QStringLiteral("a1") : QStringLiteral("I");
    case 4: return s.inMethod ? oneOf(QStringList{"Count", "Total", "Self.Count", "Value"}) : element(s);
    case 5:
        if (s.inRoutine) return oneOf(QStringList{"R.A", "AR[0].A", "Length(S)", "Ord(CH)"});
        return oneOf(QStringList{"R.A", "AR[0].A", "O.Count", "P.Extra", "Length(S)", "Ord(CH)", "O.Value", "O.Total"});
    case 6:
    case 7:
    case 8:
    // Binary operations take 4 of the 17 cases at depth > 0, and case 16 adds one more in
    // brackets.
    case 9: return binary(depth, s);
    case 10: return QStringLiteral("(") + intExpr(depth - 1, s) + ")";
    case 11: return (pick(2) ? QStringLiteral("-") : QStringLiteral("not ")) + intExpr(depth - 1, s);
    case 12:
        // Routines call no routine but Rec, so that no call recurses without end.
        if (s.inRoutine) return QStringLiteral("Rec(2)");
        return QStringLiteral("Fa(") + intExpr(depth - 1, s) + ", " + intExpr(depth - 1, s) + ")";
    // Dd's first argument, 0 .. 5, bounds its recursion. Rec recurses 0 .. 3 deep and raises Depth
    // once per call.
    case 13:
        if (chance(50))
            return QStringLiteral("Dd(") + QString::number(pick(6)) + ", " + intExpr(depth - 1, s) + ", " +
                   boolExpr(0, s) + ")";
        return QStringLiteral("Rec(") + QString::number(pick(4)) + ")";
    case 14: return QStringLiteral("AR[") + index(s) + "].A";
    case 15: return chance(50) ? QStringLiteral("Round(") + realExpr(depth - 1, s) + ")" : QStringLiteral("StrToInt('") + QString::number(pick(50)) + "', 0)";
    default: return QStringLiteral("(") + binary(depth, s) + ")";
    }
}

// Divisors are mostly kept from zero, so that runs go on.
QString Generator::binary(int depth, const Scope& s) {
    // The right operand is drawn before the left, so the choice stream feeds them in that order;
    // swapping the two calls would change every seed's script. For div and mod, 85% of divisors
    // become (x or 1), which is odd and so never zero. The rest may be zero.
    const QString op = oneOf(kIntOps);
    QString right = intExpr(depth - 1, s);
    if ((op == QLatin1String("div") || op == QLatin1String("mod")) && chance(85))
        right = QStringLiteral("(") + right + " or 1)";
    return intExpr(depth - 1, s) + " " + op + " " + right;
}

QString Generator::dExpr(int depth) {
    static const QStringList operands = {"nn", "mm", "Result", "I", "J", "mm", "Result", "nn", "mm", "Result",
                                         "I", "J", "nn", "mm", "Result", "B"};
    static const QStringList ops = {"+", "-", "*", "and", "or", "xor", "shl", "shr", "+", "-"};
    QString e = pick(4) ? oneOf(operands) : QString::number(int(pick(30)) - 3);
    const int n = depth <= 0 ? 0 : int(pick(3));
    for (int i = 0; i < n; ++i) {
        switch (pick(8)) {
        // 90% of divisors are 1 .. 9; the rest are the literal 0, a zero divisor inside Dd.
        case 0: e += QStringLiteral(" div ") + QString::number(chance(90) ? 1 + pick(9) : 0); break;
        case 1: e += QStringLiteral(" mod ") + QString::number(chance(90) ? 1 + pick(9) : 0); break;
        // One time in five, this case nests a bracketed dExpr one level down; otherwise it falls
        // through to a plain operator and operand.
        case 2:
            if (chance(20)) {
                e += QStringLiteral(" ") + oneOf(ops) + QStringLiteral(" (") + dExpr(depth - 1) + QStringLiteral(")");
                break;
            }
            [[fallthrough]];
        default: e += QStringLiteral(" ") + oneOf(ops) + QStringLiteral(" ") + (pick(3) ? oneOf(operands) : QString::number(pick(20))); break;
        }
    }
    return e;
}

QString Generator::dBool(int depth) {
    // At depth 0 only cases 0 .. 2 are reachable. Otherwise five of the eight cases compare two
    // dExprs.
    switch (pick(depth <= 0 ? 3 : 8)) {
    case 0:
    case 1:
    case 5:
    case 6:
    case 7: return dExpr(depth) + " " + oneOf(ComparisonOperators()) + " " + dExpr(depth);
    case 2: return oneOf(QStringList{"ff", "true", "false", "F"});
    case 3: return QStringLiteral("ff ") + oneOf(QStringList{"and", "or", "xor", "="}) + " " + oneOf(QStringList{"ff", "true", "G"});
    default: return QStringLiteral("not ff");
    }
}

// The only recursive call sits under nn > 0 and passes nn - 1, and the body otherwise only lowers
// nn (case 8). So the recursion depth is at most the nn a caller passes, and callers here pass 0
// .. 5.
QString Generator::dStatement(int depth) {
    switch (pick(depth <= 0 ? 5 : 10)) {
    case 0:
    case 1:
    case 2: return QStringLiteral("Result := ") + dExpr(2);
    case 3: return QStringLiteral("mm := ") + dExpr(2);
    case 4: return QStringLiteral("ff := ") + dBool(1);
    case 5:
    case 6:
        return QStringLiteral("if ") + dBool(1) + " then " + dStatement(depth - 1) +
               (chance(60) ? QStringLiteral(" else ") + dStatement(depth - 1) : QString());
    case 7: return QStringLiteral("begin ") + dStatements(depth - 1, 1 + int(pick(2))) + QStringLiteral(" end");
    case 8: return QStringLiteral("nn := nn - ") + QString::number(1 + pick(2));
    default:
        return QStringLiteral("if nn > 0 then Result := Result + Dd(nn - 1, ") + dExpr(1) + ", " + dBool(0) + ") " +
               oneOf(QStringList{"+", "-", "xor"}) + " mm";
    }
}

QString Generator::dStatements(int depth, int count) {
    QString t;
    for (int i = 0; i < count; ++i) {
        if (i) t += QStringLiteral(";\n  ");
        t += dStatement(depth);
    }
    return t;
}

QString Generator::boolExpr(int depth, const Scope& s) {
    // At depth 0 only comparisons of two integer expressions and fixed boolean names can be drawn.
    // The default case tests the class of O.
    switch (pick(depth <= 0 ? 3 : 9)) {
    case 0: return intExpr(1, s) + " " + oneOf(ComparisonOperators()) + " " + intExpr(1, s);
    case 1: return oneOf(QStringList{"F", "G", "true", "false", "Assigned(O)"});
    case 2: return QStringLiteral("(") + intExpr(1, s) + " " + oneOf(ComparisonOperators()) + " " + intExpr(1, s) + ")";
    case 3: return QStringLiteral("not ") + boolExpr(depth - 1, s);
    case 4:
    case 5:
        return QStringLiteral("(") + boolExpr(depth - 1, s) + ") " + oneOf(QStringList{"and", "or", "xor", "="}) + " (" +
               boolExpr(depth - 1, s) + ")";
    case 6: return strExpr(1, s) + " " + oneOf(ComparisonOperators()) + " " + strExpr(1, s);
    case 7: return realExpr(1, s) + " " + oneOf(ComparisonOperators()) + " " + realExpr(1, s);
    default: return QStringLiteral("O is TChild");
    }
}

QString Generator::realExpr(int depth, const Scope& s) {
    switch (pick(depth <= 0 ? 4 : 8)) {
    case 0: return oneOf(QStringList{"X", "Y", "E", "D"});
    // Writes a decimal literal from two picks, such as 3.7 from 3 and 7.
    case 1: return QStringLiteral("%1.%2").arg(pick(10)).arg(pick(100));
    case 2: return intExpr(0, s);
    case 3: return QStringLiteral("R.R");
    case 4: return realExpr(depth - 1, s) + " " + oneOf(QStringList{"+", "-", "*", "+"}) + " " + realExpr(depth - 1, s);
    // Four times in five the divisor is the literal 2.
    case 5: return intExpr(depth - 1, s) + " / " + (chance(80) ? QStringLiteral("2") : intExpr(depth - 1, s));
    case 6: return QStringLiteral("(") + realExpr(depth - 1, s) + ")";
    default: return QStringLiteral("-") + realExpr(depth - 1, s);
    }
}

QString Generator::strExpr(int depth, const Scope& s) {
    switch (pick(depth <= 0 ? 4 : 9)) {
    case 0: return oneOf(QStringList{"S", "T", "CH", "R.S"});
    case 1: return oneOf(QStringList{"'a'", "''", "'xy'", "'it''s'", "#65", "'q'#13'r'", "#$42"});
    case 2: return QStringLiteral("IntToStr(") + intExpr(1, s) + ")";
    // Methods read their own Name field. Elsewhere it is an SA element, whose index stays below
    // SA's three elements.
    case 3: return s.inMethod ? QStringLiteral("Name") : QStringLiteral("SA[") + index(s) + "]";
    case 4:
    case 5: return strExpr(depth - 1, s) + " + " + strExpr(depth - 1, s);
    case 6: return QStringLiteral("Copy(") + strExpr(depth - 1, s) + ", " + intExpr(0, s) + ", 2)";
    case 7: return QStringLiteral("FloatToStr(") + realExpr(depth - 1, s) + ")";
    default:
        if (s.inRoutine) return oneOf(QStringList{"UpperCase(S)", "AR[1].S"});
        return oneOf(QStringList{"O.Name", "P.ClassName", "UpperCase(S)", "AR[1].S"});
    }
}

// In Fa, Result is chosen first one time in five. Half of the remaining draws take a name from
// s.ints when it has any. Otherwise the six-way switch decides, where cases 4 and 5 both fall to a
// global.
QString Generator::intTarget(const Scope& s) {
    if (s.inFunction && chance(20)) return QStringLiteral("Result");
    if (!s.ints.isEmpty() && chance(50)) return oneOf(s.ints);
    switch (pick(6)) {
    case 0: return element(s);
    case 1: return QStringLiteral("R.A");
    case 2: return QStringLiteral("AR[") + index(s) + "].A";
    // Inside a method the bare Count goes through SetCount, which keeps FCount mod 1000.
    case 3: return s.inMethod ? QStringLiteral("Count") : QStringLiteral("O.Count");
    default: return oneOf(QStringList{"I", "J", "K", "N", "B", "W", "SI", "C", "SM"});
    }
}

QString Generator::statements(int depth, const Scope& s, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << statement(depth, s);
    return out.join(QStringLiteral("; "));
}

// s is taken by value, so changes made for a loop body (inLoop, a taken loop variable) reach only
// the nested statements, not siblings or the caller.
QString Generator::statement(int depth, Scope s) {
    // budget_ is set once in Program and falls on every call, leaves included. When it is spent,
    // or at depth 0, one of three one-line forms is written.
    if (--budget_ < 0 || depth <= 0) {
        switch (pick(3)) {
        case 0: return intTarget(s) + " := " + intExpr(1, s);
        case 1: return QStringLiteral("WriteLog(") + strExpr(1, s) + ")";
        default: return QStringLiteral("S := ") + strExpr(1, s);
        }
    }
    switch (pick(30)) {
    case 0:
    case 1:
    case 2: return intTarget(s) + " := " + intExpr(3, s);
    case 3: return oneOf(QStringList{"S", "T", "R.S", "AR[1].S"}) + " := " + strExpr(2, s);
    case 4: return oneOf(QStringList{"X", "Y", "E", "D", "R.R"}) + " := " + realExpr(2, s);
    case 5: return oneOf(QStringList{"F", "G"}) + " := " + boolExpr(2, s);
    case 6:
    case 7: return QStringLiteral("WriteLog(") + strExpr(2, s) + ")";
    case 8: return QStringLiteral("if ") + boolExpr(2, s) + " then " + statement(depth - 1, s) +
                   (chance(50) ? QStringLiteral(" else ") + statement(depth - 1, s) : QString());
    case 9: return block(depth - 1, s);
    case 10:
    case 11: {
        // Without a free control variable the case writes a block instead.
        if (s.loopVars.isEmpty()) return block(depth - 1, s);
        const QString v = s.loopVars.takeAt(qsizetype(pick(quint32(s.loopVars.size()))));
        s.inLoop = true;
        const bool down = chance(30);
        // from is 0 .. 2 and to is 1 .. 3. From 0 and to 3 give 0 to 3 or 3 downto 0, four passes
        // either way; from 2 and to 1 give no passes either way.
        const QString from = QString::number(pick(3)), to = QString::number(1 + pick(3));
        return QStringLiteral("for ") + v + " := " + (down ? to + " downto " + from : from + " to " + to) + " do " +
               statement(depth - 1, s);
    }
    case 12: {
        s.inLoop = true;
        // Counts 1 .. 3 passes on the global N.
        return QStringLiteral("begin N := 0; while N < %1 do begin N := N + 1; ").arg(1 + pick(3)) +
               statements(depth - 1, s, 1 + int(pick(2))) + " end end";
    }
    case 13: {
        s.inLoop = true;
        // A REPEAT body runs at least once; RC counts passes up to a bound of 1 .. 3.
        return QStringLiteral("begin RC := 0; repeat RC := RC + 1; ") + statements(depth - 1, s, 1 + int(pick(2))) +
               QStringLiteral("; until RC >= %1 end").arg(1 + pick(3));
    }
    case 14: {
        // The selector is an arbitrary integer expression, so any label, the ELSE branch or none
        // at all may run.
        QString text = QStringLiteral("case ") + intExpr(1, s) + " of 0: " + statement(depth - 1, s) + "; 1, 2: " +
                       statement(depth - 1, s);
        if (chance(50)) text += QStringLiteral("; else ") + statement(depth - 1, s);
        return text + QStringLiteral(" end");
    }
    case 15:
        return oneOf(QStringList{"with R do begin A := A + 1; S := S + 'w' end", "with O do Count := Count + 2",
                                 "with AR[1] do A := A * 2", "with O, R do begin Count := A; A := Count + 1 end",
                                 "with P do begin Extra := Extra + Total; Name := Name + 'p' end"});
    case 16:
        return QStringLiteral("try ") + statements(depth - 1, s, 1 + int(pick(2))) +
               "; except WriteLog('E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end";
    case 17: return QStringLiteral("try ") + statements(depth - 1, s, 1 + int(pick(2))) + "; finally WriteLog('F') end";
    case 18:
        if (s.inRoutine) return QStringLiteral("I := Rec(1) + I");
        return oneOf(QStringList{"Pv(I, S)", "Pv(AI[1], T)", "O.Step(I)", "P.Step(K)", "O.Step(Fa(1, 2))",
                                 "Pv(R.A, R.S)"});
    case 19:
        if (s.inRoutine) return QStringLiteral("begin PVar := @Show; PVar^(7) end");
        return oneOf(QStringList{"O := P", "O := TBase.Make(3)", "O := TChild.Make(4)", "P := TChild.Make(1)",
                                 "begin CR := TChild; O := CR.Make(2) end", "begin PVar := @Show; PVar^(I) end", "O := P as TBase"});
    case 20:
        // Outside loops this case writes an assignment, since BREAK and CONTINUE need an enclosing
        // loop.
        if (s.inLoop) return QStringLiteral("if ") + boolExpr(1, s) + (chance(50) ? " then break" : " then continue");
        return intTarget(s) + " := " + intExpr(2, s);
    case 21:
        // EXIT is written only inside routines. The main block gets a fixed call to Fa plus the
        // Total property instead.
        if (s.inRoutine) return QStringLiteral("if ") + boolExpr(1, s) + " then exit";
        return QStringLiteral("I := Fa(J, K) + O.Total");
    case 22: {
        // Run-time errors: a zero divisor, an index out of range, an empty Variant, a raised error.
        const QString error = oneOf(QStringList{"I := I div J", "AI[K] := 1", "V := V + 1", "K := AI[I + 3]",
                                                "RaiseError($8009, 'mine')", "O.Name := P.Name", "S := StrGet(S, 9)",
                                                "I := K mod (J - J)"});
        // 70% of these are wrapped in TRY with one more statement after the error. That statement
        // is skipped whenever the error raises.
        if (chance(70))
            return QStringLiteral("try ") + error + "; " + statement(depth - 1, s) +
                   "; except WriteLog('caught ' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end";
        return error;
    }
    case 23:
        // Errors met only when the branch runs: unknown names, broken syntax, a type mismatch.
        return QStringLiteral("if ") + (chance(20) ? boolExpr(1, s) : QStringLiteral("I = 77777")) + " then " +
               oneOf(QStringList{"Missing := 1", "I := ;", "S := I", "I := S", "I := 1 +", "X := 'a'",
                                 "Pv(3, S)", "I := (1 + 2", "for S := 1 to 2 do ;"});
    case 24:
        // Assignments whose target kind decides how literals are read.
        return oneOf(QStringList{"W := 70000 div 2", "B := 300 - 200", "SI := -128 shr 1", "C := $FFFFFFFF",
                                 "SM := SM + 40000", "E := 7 / 2", "begin V := 5; V := V * 2 end", "V := 'v' + S",
                                 "CH := 'z'", "D := I", "X := X + 1"});
    case 25: return QStringLiteral("SA[") + index(s) + "] := " + strExpr(2, s);
    case 26: return QStringLiteral("AR[") + index(s) + "] := AR[" + index(s) + "]";
    case 27: return QStringLiteral("begin R2 := R; R2.A := R2.A + 1; R := R2 end");
    // Resizes AI to 3 .. 6 elements, never below the three that index and element rely on.
    case 28: return QStringLiteral("SetArrayLength(AI, ") + QString::number(3 + pick(4)) + ")";
    default:
        if (chance(50))
            return QStringLiteral("J := Dd(") + QString::number(pick(6)) + ", " + intExpr(1, s) + ", " + boolExpr(0, s) +
                   ") + J";
        return QStringLiteral("I := Rec(") + QString::number(pick(5)) + ") + I";
    }
}

QString Generator::Program() {
    // This budget covers every statement() call in the program: Fa, Pv, the methods and the main
    // block, in the order they are written. Bodies written after it is spent get only leaf forms.
    // The object parts are drawn right after it.
    budget_ = 40 + int(pick(60));
    const TObjectParts objects = GenerateObjectParts(c_);
    QString t;
    t += QStringLiteral("program Gen;\nuses LOG;\ntype\n");
    t += QStringLiteral("  TRec = record A: integer; S: string; R: real end;\n  TKind = (kRed, kGreen, kBlue);\n");
    t += QStringLiteral("  TBase = class\n    FCount: integer;\n    Name: string;\n"
                        "    constructor Make(nn: integer);\n    procedure Step(nn: integer); virtual;\n"
                        "    function Value: integer; virtual;\n    function GetTotal: integer;\n"
                        "    procedure SetCount(nv: integer);\n"
                        "    property Count: integer read FCount write SetCount;\n"
                        "    property Total: integer read GetTotal;\n"
                        "    function Mix(other: TBase; kf: double): double;\n  end;\n");
    t += QStringLiteral("  TChild = class(TBase)\n    Extra: integer;\n    procedure Step(nn: integer); override;\n"
                        "    function Value: integer; override;\n  end;\n");
    t += QStringLiteral("  TBaseClass = class of TBase;\n  TShow = procedure(nn: integer);\n");
    t += objects.types;
    // The class hierarchy's parts are chosen last (so that the choices before
    // them write what they wrote before) and put in where they belong.
    const qsizetype hierarchyTypesAt = t.size();
    t += QStringLiteral("var\n  I, J, K, N, M, L1, L2: integer; B: byte; W: word; SI: shortint; C: cardinal; SM: smallint;\n"
                        "  X, Y: real; E: extended; D: double; S, T: string; CH: char; F, G: boolean; V: variant;\n"
                        "  AI: array of integer; SA: array of string; AR: array of TRec; R, R2: TRec; AM: array of array of integer;\n"
                        "  O: TBase; P: TChild; CR: TBaseClass; PVar: TShow; Depth, RC: integer;\n");
    t += objects.globals;
    const qsizetype hierarchyVarsAt = t.size();

    // Fa is the only body with inFunction set, so only it may assign Result through intTarget. Its
    // assignable names are a1 and lt, and lt2 is its free FOR variable.
    Scope routine;
    routine.inRoutine = true;
    routine.inFunction = true;
    routine.ints = {"a1", "lt"};
    routine.loopVars = {"lt2"};
    // After the random body, Fa adds a1 - a2 to Result.
    t += QStringLiteral("function Fa(a1, a2: integer): integer;\nvar lt, lt2: integer;\n") + routineBody(routine) +
         QStringLiteral(";\n  Result := Result + a1 - a2\nend;\n");
    Scope proc;
    proc.inRoutine = true;
    proc.ints = {"a1"};
    proc.loopVars = {"u"};
    // Pv's a1 is a VAR parameter, so its writes reach the variable the caller passed.
    t += QStringLiteral("procedure Pv(var a1: integer; const sv: string);\nvar u: integer;\n") + routineBody(proc) +
         QStringLiteral(";\n  a1 := a1 + Length(sv)\nend;\n");
    t += QStringLiteral("procedure Show(nn: integer); begin WriteLog('show ' + IntToStr(nn)) end;\n");
    // Rec counts every call in Depth, which the final log prints. Rec(3) returns 3 + 2 + 1 + 0 = 6
    // and raises Depth by 4.
    t += QStringLiteral("function Rec(nn: integer): integer;\nbegin\n  Depth := Depth + 1;\n"
                        "  if nn <= 0 then Result := 0 else Result := nn + Rec(nn - 1)\nend;\n");
    t += QStringLiteral("function Dd(nn, mm: integer; ff: boolean): integer;\nbegin\n  ") + dStatements(2, 2 + int(pick(3))) +
         QStringLiteral("\nend;\n");

    // inMethod swaps in member names (Count, Total, Value, Name). nn and FCount become the
    // assignable names, and q the free FOR variable.
    Scope method;
    method.inRoutine = true;
    method.inMethod = true;
    method.ints = {"nn", "FCount"};
    method.loopVars = {"q"};
    t += QStringLiteral("constructor TBase.Make(nn: integer); begin FCount := nn; Name := 'b' + IntToStr(nn) end;\n");
    t += QStringLiteral("procedure TBase.Step(nn: integer);\nvar q: integer;\n") + routineBody(method) +
         QStringLiteral(";\n  FCount := FCount + nn\nend;\n");
    t += QStringLiteral("function TBase.Value: integer; begin Result := FCount * 2 end;\n");
    t += QStringLiteral("function TBase.GetTotal: integer; begin Result := FCount + Value end;\n");
    t += QStringLiteral("procedure TBase.SetCount(nv: integer); begin FCount := nv mod 1000 end;\n");
    method.inFunction = false;
    // TChild.Step writes Extra instead of FCount and keeps q as its free loop variable.
    method.ints = {"nn", "Extra"};
    t += QStringLiteral("procedure TChild.Step(nn: integer);\nvar q: integer;\n") + routineBody(method) +
         QStringLiteral(";\n  inherited Step(nn + 1); Extra := Extra + 1\nend;\n");
    t += QStringLiteral("function TChild.Value: integer; begin Result := inherited Value + Extra end;\n");
    t += QStringLiteral("function TBase.Mix(other: TBase; kf: double): double;\nvar tm: double;\n"
                        "begin tm := FCount * kf; if other <> nil then tm := tm + other.FCount - Length(other.Name); Result := tm / 2 end;\n");
    // The typed parts are drawn here, after the method bodies and before the main block, so their
    // choices fall between those two.
    const TTypedParts typed = GenerateTypedParts(c_);
    t += typed.routine;
    t += objects.routine;
    const qsizetype hierarchyRoutinesAt = t.size();

    Scope main;
    main.ints = {"I", "J", "K"};
    main.loopVars = {"L1", "L2"};
    t += QStringLiteral("begin\n");
    // These sizes match what index and element assume: AI has 5 elements, SA and AR 3 each, and AM
    // is 3 x 3.
    t += QStringLiteral("  SetArrayLength(AI, 5); SetArrayLength(SA, 3); SetArrayLength(AR, 3);\n"
                        "  SetArrayLength(AM, 3); for L1 := 0 to 2 do SetArrayLength(AM[L1], 3);\n"
                        "  O := TBase.Make(1); P := TChild.Make(2); J := 2; K := 1; S := 'init';\n");
    // The hierarchy calls go right after this initialisation, before the typed and object calls.
    const qsizetype hierarchyCallsAt = t.size();
    t += typed.calls;
    t += objects.calls;
    // The M loop runs 2 .. 4 passes. Its body uses the loop scope, so BREAK and CONTINUE may
    // appear.
    t += QStringLiteral("  for M := 0 to %1 do begin\n    ").arg(1 + pick(3));
    Scope loop = main;
    loop.inLoop = true;
    t += statements(4, loop, 3 + int(pick(5)));
    t += QStringLiteral("\n  end;\n  ");
    t += statements(3, main, 2 + int(pick(3)));
    // The AM term weights five cells by successive powers of 7, so one logged number reflects all
    // five.
    t += QStringLiteral(";\n  WriteLog(IntToStr(I) + ' ' + IntToStr(J) + ' ' + IntToStr(K) + ' ' + IntToStr(N) + ' ' +\n"
                        "    IntToStr(B) + ' ' + IntToStr(W) + ' ' + IntToStr(SI) + ' ' + IntToStr(SM) + ' ' + S + ' ' + T + ' ' +\n"
                        "    FloatToStr(X) + ' ' + FloatToStr(E) + ' ' + IntToStr(R.A) + ' ' + IntToStr(O.Count) + ' ' +\n"
                        "    IntToStr(Depth) + ' ' + IntToStr(AI[0]) + ' ' + AR[1].S + ' ' +\n"
                        "    IntToStr(AM[0][0] + AM[1, 1] * 7 + AM[2][2] * 49 + AM[0, 2] * 343 + AM[2][0] * 2401));\n  if F then WriteLog('F') else WriteLog('not F');\n");
    t += QStringLiteral("end.\n");
    // Insertion runs from the last offset back to the first, which keeps each earlier offset
    // valid. Inserting the types first would push the VAR, routine and call offsets later by the
    // types' length.
    const THierarchyParts hierarchy = GenerateHierarchyParts(c_);
    t.insert(hierarchyCallsAt, hierarchy.calls);
    t.insert(hierarchyRoutinesAt, hierarchy.routines);
    t.insert(hierarchyVarsAt, hierarchy.vars);
    t.insert(hierarchyTypesAt, hierarchy.types);
    return t;
}

} // namespace

QString GenerateScript(TChoiceSource& choices) { return Generator(choices).Program(); }

} // namespace tamsel::engine::test
