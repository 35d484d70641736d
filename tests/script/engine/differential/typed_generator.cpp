/*
 * Generates a Pascal-style script in two texts: a function Tt with the helper routines it calls,
 * and a loop that calls Tt. GenerateTypedParts runs one TypedGenerator's Routine and then its
 * Calls, and every choice in both is drawn in that order from one TChoiceSource, so equal choices
 * always give equal texts. Routine resets budget_, which each statement call decrements; once it
 * is negative, statements no longer nest and become single assignments. Expression builders pass
 * down a depth that falls by one per level, and at depth zero or below they pick only among their
 * first few cases, which nest at most one level more, so recursion always ends.
 */
#include "typed_generator.h"

#include <QStringList>

namespace tamsel::engine::test {

namespace {

// Statements and expressions over every kind of value a business script
// uses: integers of each width, reals of each kind (with their rounding,
// and values that overflow), texts with Copy, Pos, concatenation, appends
// and comparisons, characters, Booleans, an enumeration, records copied by
// value, arrays of reals and texts, CASE over numbers, characters and texts
// with label lists and ELSE, WHILE, REPEAT, FOR, WITH, and calls of a
// method that reads the fields of another object; and calls of functions
// with integer, real and text parameters, VAR parameters and local VAR
// sections of several kinds, recursive ones, in expressions and as
// arguments of each other.
class TypedGenerator : TChooser {
public:
    explicit TypedGenerator(TChoiceSource& c) : TChooser(c) {}
    QString Routine();
    QString Calls();

private:
    QString callees();
    QString callExpr(int depth);
    QString intExpr(int depth);
    QString realExpr(int depth);
    QString textExpr(int depth);
    QString boolExpr(int depth);
    // Always yields an index from 0 to 2: three picks in four give a literal below 3, and the rest
    // give li and 1, which is 0 or 1 for any li. That keeps la and lst, which Routine sets to
    // three elements, in range.
    QString index() { return pick(4) ? QString::number(pick(3)) : QStringLiteral("(li and 1)"); }
    QString realLiteral();
    QString statement(int depth, bool inLoop);
    QString statements(int depth, bool inLoop, int count);
    QString caseStatement(int depth, bool inLoop);

    // Statements left before statement() falls back to plain assignments; Routine sets it to 30 to
    // 69 for each script.
    int budget_ = 0;
};

// Repeated names such as li and nn weight the draw: in these 12 entries li has 2 chances in 12.
// The narrow kinds lb, lsi, lsm and the parameters nn and acc get the same expressions as li.
const QStringList kInts = {"li", "lb", "lw", "lsi", "lc", "lsm", "nn", "acc", "lrec.A", "rr.A", "li", "nn"};
// Includes xr and the field rr.R, so assignments also change Tt's parameter and its VAR record.
const QStringList kReals = {"lr", "lsg", "le", "lcm", "xr", "la[0]", "la[1]", "lrec.R", "rr.R", "lr", "xr", "le"};
const QStringList kTexts = {"lt", "lu", "ss", "lrec.S", "rr.S", "lst[0]", "lst[1]", "lt"};

// Three picks in six give the default, a one-digit real; case 0 gives up to two digits, e.g. picks
// 42 and 7 give 42.7.
QString TypedGenerator::realLiteral() {
    switch (pick(6)) {
    case 0: return QStringLiteral("%1.%2").arg(pick(100)).arg(pick(100));
    case 1: return oneOf({"0.1", "0.2", "0.3", "1.1", "2.675", "1e3", "0.5"});
    case 2: return oneOf({"1e300", "3.5e38", "9.2e18", "1e-300"}); // past the range of SINGLE, COMP, DOUBLE
    default: return QStringLiteral("%1.%2").arg(pick(10)).arg(pick(10));
    }
}

// With depth above zero, 3 of 14 picks make a binary operation; case 0 spans -10 to 29.
QString TypedGenerator::intExpr(int depth) {
    switch (pick(depth <= 0 ? 4 : 14)) {
    case 0: return QString::number(int(pick(40)) - 10);
    case 1: return oneOf(kInts);
    case 2: return oneOf({"2147483647", "$7FFFFFFF", "65535", "255", "-128", "1000000"});
    case 3: return oneOf({"Length(lt)", "Pos('a', lt)", "Ord(lch)", "Length(ss)", "Pos(lu, lt)"});
    case 4:
    case 5:
    case 6: {
        const QString op = oneOf({"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr", "+", "-", "*"});
        QString r = intExpr(depth - 1);
        // OR with 1 sets the lowest bit, so the divisor is never zero; the other tenth of
        // divisions may divide by zero. The right operand is drawn before the left one, so
        // swapping these calls would change the text a given seed makes.
        if ((op == QLatin1String("div") || op == QLatin1String("mod")) && chance(90)) r = QStringLiteral("(") + r + " or 1)";
        return intExpr(depth - 1) + " " + op + " " + r;
    }
    case 7: return QStringLiteral("(") + intExpr(depth - 1) + ")";
    // On an integer, not flips its bits, so this case gives either a negation or a bitwise
    // complement.
    case 8: return (chance(60) ? QStringLiteral("-") : QStringLiteral("not ")) + intExpr(depth - 1);
    case 9: return QStringLiteral("Round(") + realExpr(1) + ")";
    case 10: return QStringLiteral("Trunc(") + realExpr(1) + ")";
    case 11:
        // IntOf's second argument is a leaf that can equal the k of callees(), which makes IntOf
        // divide by zero.
        if (chance(40)) return QStringLiteral("IntOf(") + intExpr(depth - 1) + ", " + intExpr(0) + ")";
        if (chance(30)) return QStringLiteral("Int(") + realExpr(1) + ")";
        // Round-trips the value through text, with 0 as StrToInt's second argument.
        return QStringLiteral("StrToInt(IntToStr(") + intExpr(depth - 1) + "), 0)";
    default: return intExpr(depth - 1) + " " + oneOf({"+", "-", "*"}) + " " + oneOf(kInts);
    }
}

QString TypedGenerator::realExpr(int depth) {
    switch (pick(depth <= 0 ? 4 : 13)) {
    case 0: return oneOf(kReals);
    case 1: return realLiteral();
    case 2: return oneOf(kInts);
    case 3: return oneOf({"xr", "lr", "le"});
    case 4:
    case 5:
    case 6: {
        // Divisors are mostly kept from zero, so that runs go on.
        const QString op = oneOf({"+", "-", "*", "/", "+", "*"});
        // Fifteen percent of right operands are integer leaves in brackets, which mixes integer
        // and real operands.
        QString r = chance(85) ? realExpr(depth - 1) : QStringLiteral("(") + intExpr(0) + ")";
        // For example, lr becomes (abs(lr) + 0.5), which is at least 0.5 for any finite lr.
        if (op == QLatin1String("/") && chance(90)) r = QStringLiteral("(abs(") + r + ") + 0.5)";
        return realExpr(depth - 1) + " " + op + " " + r;
    }
    // Integer divided by 4 most of the time; the other fifth divides by an integer leaf that may
    // be 0.
    case 7: return intExpr(depth - 1) + " / " + (chance(80) ? QStringLiteral("4") : intExpr(0));
    case 8: return QStringLiteral("(") + realExpr(depth - 1) + ")";
    case 9: return QStringLiteral("-") + realExpr(depth - 1);
    // Half the time a method call on O with P, otherwise a call of the functions callees()
    // declares, both carrying the same depth.
    case 10: return chance(50) ? QStringLiteral("O.Mix(P, ") + realExpr(depth - 1) + ")" : callExpr(depth - 1);
    case 11:
        switch (pick(4)) {
        case 0: return QStringLiteral("abs(") + realExpr(depth - 1) + ")";
        case 1: return QStringLiteral("Sqrt(abs(") + realExpr(depth - 1) + "))";
        case 2: return oneOf({"sin(", "cos("}) + realExpr(depth - 1) + ")";
        default: return QStringLiteral("Sqrt(") + realExpr(depth - 1) + ")"; // NaN below zero
        }
    default: return realExpr(depth - 1) + " * " + realLiteral();
    }
}

QString TypedGenerator::textExpr(int depth) {
    switch (pick(depth <= 0 ? 4 : 12)) {
    case 0: return oneOf(kTexts);
    // Covers the empty text, a doubled quote, a character code and a code between two quoted
    // parts.
    case 1: return oneOf({"'a'", "''", "'xy'", "'it''s'", "#65", "'q'#13'r'", "'abc'", "'b'"});
    case 2: return QStringLiteral("lch");
    case 3: return QStringLiteral("IntToStr(") + intExpr(0) + ")";
    case 4:
    case 5: return textExpr(depth - 1) + " + " + textExpr(depth - 1);
    // The start and count are integer leaves, from -10 up to 2147483647, so many copies start or
    // end outside the text.
    case 6: return QStringLiteral("Copy(") + textExpr(depth - 1) + ", " + intExpr(0) + ", " + intExpr(0) + ")";
    case 7: return QStringLiteral("FloatToStr(") + realExpr(depth - 1) + ")";
    case 8: return QStringLiteral("UpperCase(") + textExpr(depth - 1) + ")";
    case 9: return QStringLiteral("(") + textExpr(depth - 1) + ")";
    case 10:
        if (chance(40)) return QStringLiteral("TextOf(") + textExpr(depth - 1) + ", " + intExpr(0) + ")";
        // The other text routines, with counts that are at times negative or long.
        switch (pick(6)) {
        case 0: return QStringLiteral("LowerCase(") + textExpr(depth - 1) + ")";
        case 1: return QStringLiteral("Left(") + textExpr(depth - 1) + ", " + intExpr(0) + ")";
        case 2: return oneOf({"PadL(", "PadR(", "PadZ("}) + textExpr(depth - 1) + ", " + oneOf({"4", "0", "-1", "lb"}) + ")";
        case 3: return oneOf({"Replicate(", "StringOfChar("}) + textExpr(0) + ", " + oneOf({"3", "0", "-2", "lsi"}) + ")";
        case 4: return QStringLiteral("Chr(") + intExpr(0) + ")";
        // The padding spaces give Trim something to remove around any operand.
        default: return QStringLiteral("Trim(' ' + ") + textExpr(depth - 1) + " + ' ')";
        }
    default: return textExpr(depth - 1) + " + " + oneOf({"'x'", "lch", "IntToStr(li)", "#10"});
    }
}

QString TypedGenerator::boolExpr(int depth) {
    switch (pick(depth <= 0 ? 5 : 10)) {
    // Each of the first three cases compares two values of one kind; case 4 compares an integer
    // leaf with a real leaf.
    case 0: return intExpr(1) + " " + oneOf(ComparisonOperators()) + " " + intExpr(1);
    case 1: return realExpr(1) + " " + oneOf(ComparisonOperators()) + " " + realExpr(1);
    case 2: return textExpr(1) + " " + oneOf(ComparisonOperators()) + " " + textExpr(1);
    case 3: return oneOf({"lf", "true", "false", "lk = kGreen", "lk <> kRed", "lch = 'a'", "lch < lch"});
    case 4: return intExpr(0) + " " + oneOf(ComparisonOperators()) + " " + realExpr(0);
    case 5: return QStringLiteral("not (") + boolExpr(depth - 1) + ")";
    case 6:
    case 7:
        return QStringLiteral("(") + boolExpr(depth - 1) + ") " + oneOf({"and", "or", "xor", "=", "<>"}) + " (" +
               boolExpr(depth - 1) + ")";
    case 8:
        // Nine times in ten lch meets a text of one character (adding a to lt keeps Copy from
        // returning nothing); otherwise it meets lt or a copy of lt, which may be empty or longer.
        return QStringLiteral("lch ") + oneOf(ComparisonOperators()) + " " +
               (chance(90) ? oneOf({"'b'", "Copy(lt + 'a', 1, 1)", "#0", "lch"}) : oneOf({"lt", "Copy(lt, 1, 1)"}));
    default: return QStringLiteral("lf ") + oneOf({"and", "or", "xor"}) + " (" + boolExpr(depth - 1) + ")";
    }
}

// Half the picks give an integer selector, one quarter a character and one quarter a text; each
// branch body is a statement one level shallower, with inLoop passed on.
QString TypedGenerator::caseStatement(int depth, bool inLoop) {
    QString t;
    switch (pick(4)) {
    case 0:
    case 1: {
        // Integer selector: single labels, label lists, negative labels.
        t = QStringLiteral("case ") + (chance(50) ? intExpr(1) : QStringLiteral("li mod 7")) + " of ";
        QStringList branches;
        const int n = 1 + int(pick(4));
        // label starts at -1, 0 or 1 and only grows across all branches, so constant labels never
        // repeat: a start of 0 with lists of 2 and 1 gives 0, 1: and then 2:.
        int label = int(pick(3)) - 1;
        for (int i = 0; i < n; ++i) {
            QStringList labels;
            const int m = 1 + int(pick(3));
            for (int j = 0; j < m; ++j) labels << QString::number(label++);
            branches << labels.join(QStringLiteral(", ")) + ": " + statement(depth - 1, inLoop);
        }
        // These labels are expressions, so at run time their values may equal one of the constant
        // labels above.
        if (chance(20)) branches << QStringLiteral("nn mod 3, acc: ") + statement(depth - 1, inLoop);
        t += branches.join(QStringLiteral("; "));
        break;
    }
    case 2:
        t = QStringLiteral("case lch of 'a', 'b': ") + statement(depth - 1, inLoop) + "; 'c': " + statement(depth - 1, inLoop) +
            "; #0: " + statement(depth - 1, inLoop);
        break;
    default:
        // The label '' takes the empty text, which lt, lu or the two-character copy can be.
        t = QStringLiteral("case ") + oneOf({"lt", "Copy(lt, 1, 2)", "lu"}) + " of 'a': " + statement(depth - 1, inLoop) +
            "; 'ab', 'xy': " + statement(depth - 1, inLoop) + "; '': " + statement(depth - 1, inLoop);
        break;
    }
    // The ELSE branch follows a semicolon, in the same form as the other branches.
    if (chance(60)) t += QStringLiteral("; else ") + statement(depth - 1, inLoop);
    return t + QStringLiteral(" end");
}

QString TypedGenerator::statement(int depth, bool inLoop) {
    // The budget drops on every call, this path included, so after about 30 to 69 calls every
    // further statement is a single assignment whatever the depth.
    if (--budget_ < 0 || depth <= 0) {
        switch (pick(4)) {
        case 0: return oneOf(kInts) + " := " + intExpr(1);
        case 1: return oneOf(kReals) + " := " + realExpr(1);
        case 2: return oneOf(kTexts) + " := " + textExpr(1);
        default: return QStringLiteral("lt := lt + ") + oneOf({"'z'", "lch", "IntToStr(nn)"});
        }
    }
    // Cases 0 to 24 plus the default, which takes pick 25.
    switch (pick(26)) {
    case 0:
    case 1: return oneOf(kInts) + " := " + intExpr(3);
    case 2:
    case 3: return oneOf(kReals) + " := " + realExpr(3);
    case 4: return oneOf(kTexts) + " := " + textExpr(2);
    case 5:
        // Appends, some with an operand that changes the text appended to.
        if (chance(25)) return QStringLiteral("lt := lt + Bang(lt) + ") + textExpr(0);
        return oneOf({"lt := lt + ", "lrec.S := lrec.S + ", "lst[1] := lst[1] + ", "lu := lu + "}) + textExpr(1);
    case 6: return QStringLiteral("lf := ") + boolExpr(2);
    case 7: return QStringLiteral("lch := ") + oneOf({"'z'", "'a'", "#66", "lch"});
    case 8:
        // A text of one character only; a longer one is a type mismatch that ends the run.
        return QStringLiteral("lch := ") + (chance(95) ? oneOf({"Copy(lt + 'q', 1, 1)", "Copy(lu + lt + 'r', 2, 1)"})
                                                       : oneOf({"Copy(lt, 1, 1)", "lt"}));
    case 9: return QStringLiteral("lk := ") + oneOf({"kRed", "kGreen", "kBlue", "lk"});
    case 10:
        // Records are copied by value: the copy changes, the original stays.
        return QStringLiteral("begin lrec2 := lrec; lrec2.A := lrec2.A + 1; lrec2.S := lrec2.S + 'c'; lrec2.R := lrec2.R / 2; ") +
               oneOf({"rr := lrec2", "lrec := rr", "AR[1] := lrec2", "lrec := AR[0]"}) +
               "; WriteLog(lrec.S + '/' + lrec2.S + '/' + IntToStr(lrec.A - lrec2.A)) end";
    case 11: return QStringLiteral("if ") + boolExpr(2) + " then " + statement(depth - 1, inLoop) +
                    (chance(50) ? QStringLiteral(" else ") + statement(depth - 1, inLoop) : QString());
    case 12:
    case 13: return caseStatement(depth, inLoop);
    case 14:
        // Loops do not nest: they share their counters.
        if (inLoop) return QStringLiteral("begin ") + statements(depth - 1, inLoop, 1 + int(pick(2))) + " end";
        // k2 rises before the body runs, so a CONTINUE in the body cannot skip the step and the
        // loop runs 1 to 4 times at most.
        return QStringLiteral("begin k2 := 0; while k2 < %1 do begin k2 := k2 + 1; ").arg(1 + pick(4)) +
               statements(depth - 1, true, 1 + int(pick(3))) + " end end";
    case 15:
        if (inLoop) return QStringLiteral("if ") + boolExpr(1) + " then " + statement(depth - 1, inLoop);
        // As in the WHILE loop, k2 rises first, so the loop ends after 1 to 4 passes even with
        // CONTINUE in its body.
        return QStringLiteral("begin k2 := 0; repeat k2 := k2 + 1; ") + statements(depth - 1, true, 1 + int(pick(3))) +
               QStringLiteral("; until k2 >= %1 end").arg(1 + pick(4));
    case 16:
        // Inside a loop, cases 14 to 16 fall back to forms that start no loop, so k2 and lj are
        // never reset while an outer loop uses them.
        if (inLoop) return oneOf(kInts) + " := " + intExpr(2);
        // lj runs from 0 or 1 up to 1 to 3, so the body runs zero to three times.
        return QStringLiteral("for lj := %1 to %2 do ").arg(pick(2)).arg(1 + pick(3)) + statement(depth - 1, true);
    case 17:
        return oneOf({"with lrec do begin A := A + 1; S := S + 'w'; R := R * 1.5 end",
                      "with rr do if A > 2 then S := Copy(S, 2, 5) else A := A * 2",
                      "with O do Count := Count + 1", "with lrec, O do begin A := Count; R := R + A end"});
    case 18:
    case 19: return QStringLiteral("WriteLog(") + textExpr(2) + ")";
    case 20: return QStringLiteral("WriteLog(FloatToStr(") + realExpr(2) + ") + ' ' + IntToStr(" + intExpr(2) + "))";
    case 21:
        // The handler logs the caught error's code and position and the run goes on after it.
        return QStringLiteral("try ") + statements(depth - 1, inLoop, 1 + int(pick(2))) +
               "; except WriteLog('E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end";
    case 22:
        // BREAK and CONTINUE appear only where inLoop says a loop encloses them; elsewhere this
        // case just adds to acc.
        if (inLoop) return QStringLiteral("if ") + boolExpr(1) + (chance(50) ? " then break" : " then continue");
        return QStringLiteral("acc := acc + ") + intExpr(1);
    case 23: return QStringLiteral("la[") + index() + "] := " + realExpr(2);
    case 24:
        if (chance(50)) return oneOf(kReals) + " := " + callExpr(2);
        // All three arguments are VAR parameters, so each option names a variable, field or array
        // element.
        if (chance(50)) return QStringLiteral("Vars(") + oneOf({"li", "acc", "lrec.A", "nn"}) + ", " +
                                   oneOf({"lr", "xr", "la[1]", "lrec.R"}) + ", " + oneOf({"lt", "ss", "lst[0]"}) + ")";
        return QStringLiteral("lst[") + index() + "] := " + textExpr(2);
    default: return QStringLiteral("begin ") + statements(depth - 1, inLoop, 1 + int(pick(3))) + " end";
    }
}

// Statements are joined, not ended, by semicolons, so each caller writes the separator or end that
// follows.
QString TypedGenerator::statements(int depth, bool inLoop, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << statement(depth, inLoop);
    return out.join(QStringLiteral(";\n  "));
}

// A call of one of the functions callees() declares, with arguments of
// their kinds, some of them calls again.
QString TypedGenerator::callExpr(int depth) {
    switch (pick(5)) {
    case 0:
        // Mixed's last parameter is VAR, so only the assignable names acc, li and lrec.A are
        // passed.
        return QStringLiteral("Mixed(") + intExpr(depth) + ", " + realExpr(depth) + ", " + textExpr(depth > 0 ? 1 : 0) +
               ", " + oneOf({"acc", "li", "lrec.A"}) + ")";
    // The mod 6 keeps the recursion short: Down(5, x) makes six calls in all, and zero or negative
    // counts make none.
    case 1: return QStringLiteral("Down(") + oneOf({"li", "nn", "lb", "acc"}) + " mod 6, " + realExpr(depth) + ")";
    case 2:
        return QStringLiteral("Mixed(IntOf(") + intExpr(0) + ", " + intExpr(0) + "), Down(3, " + realExpr(0) + "), TextOf(" +
               textExpr(0) + ", 2), acc) - Down(nn mod 4, xr)";
    case 3: return QStringLiteral("SingleOf(") + realExpr(depth) + ", " + intExpr(0) + ")";
    default: return QStringLiteral("Down(2, ") + realExpr(depth) + ") * SingleOf(" + realExpr(0) + ", 3)";
    }
}

// Functions called from Tt: their locals must start empty at every call,
// their parameters arrive in order and by value (VAR ones by reference) and
// are changed there,
// RESULT can be passed as a VAR argument, EXIT leaves RESULT as it is, Down
// calls itself, and a division by zero in IntOf ends the call with its position.
QString TypedGenerator::callees() {
    // k is 2 to 6 and is the same in IntOf, TextOf, Down and Mixed, so one draw sets where all
    // four branch.
    const QString k = QString::number(2 + pick(5));
    QString t;
    t += QStringLiteral("procedure AddTo(var bv: double; bn: integer); begin bv := bv + bn / 4 end;\n");
    // Every local is read before it is written, so the result shows what they start with; with k =
    // 4, IntOf(7, 4) computes 7 div 0.
    t += QStringLiteral("function IntOf(ia, ib: integer): integer;\nvar il, im: integer;\nbegin\n"
                        "  il := il + ia; im := im * 2 + ib;\n"
                        "  if ib = %1 then Result := ia div (ib - %1) else Result := il - im * %1 + ia mod (ib or 1);\n"
                        "end;\n").arg(k);
    // TextOf exits once tn passes k, before it changes its parameter ta.
    t += QStringLiteral("function TextOf(ta: string; tn: integer): string;\nvar tl: string; tc: char; tk: integer;\nbegin\n"
                        "  tl := tl + Copy(ta, 1, tn) + '.'; tk := tk + Length(ta);\n"
                        "  if tc = #0 then tc := 'c';\n"
                        "  Result := tl + tc + IntToStr(tk) + Copy(ta, tn, 3);\n"
                        "  if tn > %1 then exit;\n"
                        "  ta := ta + '#'; Result := Result + '/' + ta;\n"
                        "end;\n").arg(k);
    // Each level adds k to dx and changes Result afterwards through AddTo's VAR parameter, which
    // adds da / 4.
    t += QStringLiteral("function Down(da: integer; dx: double): double;\nvar dl: double; dn: integer;\nbegin\n"
                        "  dl := dl + dx * 1.5; dn := dn + da;\n"
                        "  if da <= 0 then Result := dl - dn else Result := dl - Down(da - 1, dx + %1) / 3;\n"
                        "  AddTo(Result, da); dx := dx * 2; Result := Result + dx / 1000;\n"
                        "end;\n").arg(k);
    t += QStringLiteral("function SingleOf(sx: single; sn: integer): single;\nvar sl: single; sr: real;\nbegin\n"
                        "  sl := sl + sx / 3; sr := sr + sn; sx := sx * 7;\n"
                        "  Result := sl * sr + 0.1;\n"
                        "end;\n");
    // cb is flipped at every call, so which formula sets Result shows how cb starts; with ca above
    // k the call leaves before changing its parameters.
    t += QStringLiteral("function Mixed(ca: integer; cx: double; cs: string; var cv: integer): double;\n"
                        "var cl: integer; cr: double; ct: string; cb: boolean; ce: extended;\nbegin\n"
                        "  cl := cl + ca; cr := cr + cx; ct := ct + cs; cb := not cb; ce := ce + cx / 7;\n"
                        "  cv := cv + cl - Length(ct);\n"
                        "  if cb then Result := cr * 2 - cl + ce else Result := cr;\n"
                        "  if ca > %1 then exit;\n"
                        "  ca := ca - 1; cs := cs + 'p'; cx := cx + 1;\n"
                        "  Result := Result + Length(ct) + Down(ca mod 3, cx / 2) + Length(cs);\n"
                        "end;\n").arg(k);
    t += QStringLiteral("procedure Vars(var va: integer; var vx: double; var vs: string);\n"
                        "var vl: integer;\nbegin vl := vl + va mod 100; va := va + vl; vx := vx + Down(1, vx); vs := vs + 'v' end;\n");
    return t;
}

QString TypedGenerator::Routine() {
    // Drawn first, so the budget is the first choice each script makes.
    budget_ = 30 + int(pick(40));
    // The helpers and Bang come ahead of Tt, which calls them. Tt uses names it does not declare:
    // O, P, AR, TRec, TKind and the kind values.
    QString t = callees() + QStringLiteral(
        "function Bang(var bx: string): string; begin bx := bx + '!'; Result := 'g' end;\n"
        "function Tt(nn: integer; xr: double; ss: string; var acc: integer; var rr: TRec): double;\n"
        "var li, k2, lj: integer; lb: byte; lw: word; lsi: shortint; lc: cardinal; lsm: smallint;\n"
        "  lr: real; lsg: single; le: extended; lcm: comp; lt, lu: string; lch: char; lf: boolean;\n"
        "  lk: TKind; lrec, lrec2: TRec; la: array of double; lst: array of string;\n"
        "begin\n"
        "  SetArrayLength(la, 3); SetArrayLength(lst, 3); li := nn; lr := xr; lt := ss; lrec := rr; lch := 'a';\n  ");
    // Top-level statements start at depth 3 and outside any loop.
    t += statements(3, false, 4 + int(pick(6)));
    // Logging every local after the body shows the state each run ends in, as well as the returned
    // value.
    t += QStringLiteral(";\n  Result := ") + realExpr(2) +
         ";\n  WriteLog(IntToStr(li) + ' ' + IntToStr(lb) + ' ' + IntToStr(lw) + ' ' + IntToStr(lsi) + ' ' +"
         " IntToStr(lsm) + ' ' + FloatToStr(lr) + ' ' + FloatToStr(lsg) + ' ' + FloatToStr(le) + ' ' +"
         " FloatToStr(lcm) + ' ' + lt + '|' + lu + '|' + lrec.S + ' ' + IntToStr(Ord(lch)) + ' ' + IntToStr(Ord(lk)));\n"
         "  if lf then WriteLog('T')\nend;\n";
    return t;
}

QString TypedGenerator::Calls() {
    return QStringLiteral("  for L1 := 1 to %1 do begin\n    X := X + Tt(L1, X, S, I, R);\n"
                          "    if L1 mod 5 = 0 then S := S + IntToStr(L1)\n  end;\n")
        .arg(6 + pick(20));
}

} // namespace

const QStringList& ComparisonOperators() {
    // Built once, on the first call, and returned by reference; boolExpr draws from these six
    // operators.
    static const QStringList operators = {"=", "<>", "<", ">", "<=", ">="};
    return operators;
}

TTypedParts GenerateTypedParts(TChoiceSource& choices) {
    TypedGenerator g(choices);
    TTypedParts parts;
    // Routine runs before Calls, so the choices reach them in a fixed order.
    parts.routine = g.Routine();
    parts.calls = g.Calls();
    return parts;
}

} // namespace tamsel::engine::test
