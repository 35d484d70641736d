/*
 * Writes the parts of a generated script that exercise property accessors with side effects,
 * whole-record copies and Variants whose kind changes. ObjectsGenerator draws every decision
 * through the choosing helpers it inherits. Routine writes fixed accessor bodies, MakeGauge and
 * procedure Oo, whose loop over oi from 0 to 3 holds random statements. Calls sizes and fills the
 * global arrays, then calls Oo repeatedly with a rising argument. Routine resets the statement
 * budget that statement spends.
 */
#include "objects_generator.h"

#include "typed_generator.h"

#include <QStringList>

namespace tamsel::engine::test {

namespace {

// Statements over gauges (a class, a descendant that overrides the virtual
// method the getter asks, and one below that adds nothing) read and
// written through properties with side effects (the setters' parameters
// named like the properties they write); records with text fields
// copied whole between an array and locals; and Variants: a row holding
// integers or nothing, one holding reals, one holding texts, and one
// Variant that takes a number, a text or a real by turns. Contents are
// used where their kinds fit, so that runs mostly go on, and an empty
// Variant in arithmetic is an error the statement catches.
class ObjectsGenerator : TChooser {
public:
    explicit ObjectsGenerator(TChoiceSource& c) : TChooser(c) {}
    QString Routine();
    QString Calls();

private:
    // Every form stays in 0 .. 3 while oi and nn are non-negative, which holds in Oo: oi runs 0 to
    // 3 and nn comes from the main-block loop starting at 1. That matches the four elements of GE,
    // GV, GR and GS.
    QString index() { return oneOf({"0", "1", "2", "3", "(oi mod 4)", "((oi + nn) mod 4)", "(nn mod 4)"}); }
    // Each form yields 0 .. 2 under the same conditions, matching the three elements of GG. og is
    // one of these gauges or one that MakeGauge returned.
    QString gauge() { return oneOf({"og", "GG[nn mod 3]", "GG[oi mod 3]", "GG[2]"}); }
    QString intExpr(int depth);
    QString statement(int depth);
    QString statements(int depth, int count);

    int budget_ = 0;
};

// At depth 0 only the first four cases can be drawn, and none of them recurses. Case 4 calls
// intExpr(0), so depth falls at each nesting level. Literals range from -5 to 24.
QString ObjectsGenerator::intExpr(int depth) {
    switch (pick(depth <= 0 ? 4 : 9)) {
    case 0: return QString::number(int(pick(30)) - 5);
    case 1: return oneOf({"oi", "oc", "nn", "oe.Qty", "GE[1].Qty"});
    // Reading Level goes through GetLevel, which increments FReads. So merely evaluating this text
    // changes what later reads of Reads or Note return. Raw reads FLevel directly.
    case 2: return gauge() + oneOf({".Level", ".Raw", ".Reads"});
    case 3: return QStringLiteral("Length(") + oneOf({"ot", "oe.Name", "og.Note", "GE[2].Note"}) + ")";
    case 4: return QStringLiteral("MakeGauge(") + intExpr(0) + ").Level";
    case 5:
    case 6: return intExpr(depth - 1) + " " + oneOf({"+", "-", "*", "+"}) + " " + intExpr(depth - 1);
    case 7: return QStringLiteral("(") + intExpr(depth - 1) + ") mod 50";
    default: return gauge() + ".Level " + oneOf({"+", "-"}) + " " + intExpr(depth - 1);
    }
}

// budget_ falls on every call, including the nested ones made by the IF, TRY and block forms. Once
// it goes negative, each remaining statement is a one-line addition to oc, and the body stops
// growing.
QString ObjectsGenerator::statement(int depth) {
    if (--budget_ < 0 || depth <= 0) return QStringLiteral("oc := oc + ") + intExpr(1);
    const QString i = index(), j = index();
    switch (pick(24)) {
    // properties
    case 0: return gauge() + ".Level := " + intExpr(2);
    case 1: return QStringLiteral("oc := oc + ") + gauge() + ".Level";
    case 2: return gauge() + ".Note := " + gauge() + ".Note + " + oneOf({"'n'", "IntToStr(oi)", "ot"});
    case 3: return QStringLiteral("ot := Copy(ot + ") + gauge() + ".Note, 1, 40)";
    case 4: return gauge() + ".Raw := " + gauge() + ".Raw " + oneOf({"+", "-"}) + " " + intExpr(1);
    case 5: return QStringLiteral("if ") + gauge() + ".Reads mod 3 = 0 then " + statement(depth - 1);
    case 6:
        // Inside WITH, the bare Level, Raw and Note resolve to the gauge's properties, so Level
        // reads scaled and writes through SetLevel. On a TBigGauge with FLevel 10, Level reads 30,
        // and 30 + 10 mod 7 stores 33.
        if (chance(50)) return QStringLiteral("with ") + gauge() + " do begin Level := Level + Raw mod 7; Note := Note + 'w' end";
        return QStringLiteral("begin og := ") + oneOf({"MakeGauge(oi)", "GG[nn mod 3]", "GG[0]"}) + "; og.Level := og.Level + 1 end";
    // records
    case 7: return QStringLiteral("oe := GE[") + i + "]";
    case 8: return QStringLiteral("GE[") + i + "] := " + oneOf({"oe", "GE[" + j + "]", "oe2"});
    case 9: return QStringLiteral("begin oe2 := oe; oe2.Name := oe2.Name + 'x'; oe2.Qty := oe2.Qty + 1 end");
    case 10: return QStringLiteral("GE[") + i + "].Note := Copy(GE[" + j + "].Note + " + oneOf({"'m'", "ot", "oe.Name"}) + ", 1, 30)";
    case 11: return QStringLiteral("WriteLog(GE[") + i + "].Name + '/' + GE[" + j + "].Note + '/' + IntToStr(oe.Qty))";
    // Variants
    case 12: return QStringLiteral("GV[") + i + "] := " + (chance(15) ? QStringLiteral("nil") : intExpr(1));
    // An element set to nil by the assignment case makes this addition fail. The EXCEPT branch
    // logs the error code and position, and the loop goes on.
    case 13:
        return QStringLiteral("try oc := oc + GV[") + i + "]; except WriteLog('E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end";
    case 14:
        // Comparing a Variant with nil or with another element of a different content may fail.
        // Such a failure is caught and logged with a C prefix.
        return QStringLiteral("try if GV[") + i + "] " + oneOf({"=", "<>"}) + " " + oneOf({"nil", "GV[" + j + "]", "oi", "3"}) +
               " then " + statement(depth - 1) + "; except WriteLog('C' + IntToStr(GetLastErrorCode)) end";
    case 15:
        return QStringLiteral("try if ") + intExpr(0) + " " + oneOf(ComparisonOperators()) + " GV[" + i +
               "] then oc := oc + 1; except WriteLog('L' + IntToStr(GetLastErrorCode)) end";
    case 16:
        // The result is stored back into the same element. If the operation fails, the assignment
        // does not happen, so an element holding nil keeps it until another case writes it.
        return QStringLiteral("try GV[") + i + "] := GV[" + i + "] " + oneOf({"+", "-", "*"}) + " " + oneOf({"1", "oi", "GV[" + j + "]"}) +
               "; except WriteLog('V' + IntToStr(GetLastErrorCode)) end";
    // GR holds reals, from Calls (L2 / 2) and from the case below, so od accumulates real
    // arithmetic.
    case 17: return QStringLiteral("od := od + GR[") + i + "] " + oneOf({"+", "*", "-"}) + " " + oneOf({"GR[" + j + "]", "1.5", "oi"});
    case 18: return QStringLiteral("GR[") + i + "] := " + oneOf({"GR[" + j + "] / 2", "oi / 3", "od", "GR[" + i + "] + 0.25"});
    case 19: return QStringLiteral("ot := Copy(ot + GS[") + i + "], 1, 40)";
    case 20: return QStringLiteral("if GS[") + i + "] " + oneOf({"=", "<>"}) + " " + oneOf({"'s1'", "GS[" + j + "]", "ot"}) + " then ot := ot + '='";
    case 21: return QStringLiteral("GS[") + i + "] := Copy(GS[" + i + "] + " + oneOf({"'t'", "ot", "GS[" + j + "]"}) + ", 1, 12)";
    // With oi 2 and nn 2, (oi + nn) mod 3 is 1: ov becomes the text 'k2' and the text branch
    // appends ow + ov to ot. With oi 0 and nn 3 the remainder is 0: ov is the integer 0 and od
    // takes a numeric sum. The IF re-tests the same remainder, so each Variant is combined only in
    // the kind the CASE gave it.
    case 22:
        // A Variant whose kind changes from one pass to the next.
        return QStringLiteral("begin case (oi + nn) mod 3 of 0: ov := oi; 1: ov := 'k' + IntToStr(oi); else ov := oi / 4 end; "
                              "ow := ov; if (oi + nn) mod 3 = 1 then ot := Copy(ot + ow + ov, 1, 40) else od := od + ov + ow end");
    default: return QStringLiteral("begin ") + statements(depth - 1, 1 + int(pick(3))) + " end";
    }
}

// Statements are joined with a line break and indent, so each statement of Oo's loop body sits on
// its own line.
QString ObjectsGenerator::statements(int depth, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << statement(depth);
    return out.join(QStringLiteral(";\n  "));
}

QString ObjectsGenerator::Routine() {
    // The budget is reset to 20 .. 49 before any statement is written, so the limit applies per
    // call.
    budget_ = 20 + int(pick(30));
    // GetLevel scales FLevel by the virtual Scale: 1 for TGauge, and 3 for TBigGauge and
    // TTopGauge, which inherits it. SetLevel folds values above 1000, so 1500 becomes 503. It also
    // appends a dot to the note and, past 20 characters, keeps the text from the tenth character
    // on.
    QString t = QStringLiteral(
        "function TGauge.GetLevel: integer; begin FReads := FReads + 1; Result := FLevel * Scale; end;\n"
        "procedure TGauge.SetLevel(Level: integer);\nbegin\n"
        "  if Level > 1000 then FLevel := Level mod 997 else FLevel := Level;\n"
        "  FNote := FNote + '.'; if Length(FNote) > 20 then FNote := Copy(FNote, 10, 20);\nend;\n"
        "function TGauge.GetNote: string; begin Result := FNote + IntToStr(Reads mod 10); end;\n"
        "procedure TGauge.SetNote(Note: string); begin FNote := Copy(Note, 1, 12); end;\n"
        "function TGauge.Scale: integer; begin Result := 1; end;\n"
        "function TBigGauge.Scale: integer; begin Result := 3; end;\n"
        "function MakeGauge(mk: integer): TGauge;\n"
        "begin if mk mod 2 = 0 then Result := TBigGauge.Create else Result := TTopGauge.Create; Result.Level := mk; end;\n"
        "procedure Oo(nn: integer);\n"
        "var og: TGauge; oi, oc: integer; ot: string; od: double; oe, oe2: TEntry; ov, ow: variant;\n"
        "begin\n"
        "  og := GG[nn mod 3]; oe := GE[nn mod 4];\n"
        "  for oi := 0 to 3 do begin\n  ");
    // Writes 3 to 8 top-level statements at depth 3, all inside the loop over oi.
    t += statements(3, 3 + int(pick(6)));
    t += QStringLiteral(
        "\n  end;\n"
        "  WriteLog('oo ' + IntToStr(oc) + ' ' + FloatToStr(od) + ' ' + ot + ' ' + oe.Name + ' ' + og.Note + ' ' +\n"
        "    IntToStr(GG[0].Level) + ' ' + IntToStr(GG[1].Reads) + ' ' + GE[0].Name + GE[3].Note);\n"
        "end;\n");
    return t;
}

QString ObjectsGenerator::Calls() {
    // GG gets one gauge of each class, and GE, GV, GR and GS get four elements each, filled from
    // L2. Oo then runs 4 .. 15 times with L2 from 1, which keeps nn at least 1, as index and gauge
    // expect.
    return QStringLiteral(
               "  SetArrayLength(GG, 3); SetArrayLength(GE, 4); SetArrayLength(GV, 4); SetArrayLength(GR, 4); SetArrayLength(GS, 4);\n"
               "  GG[0] := TGauge.Create; GG[1] := TBigGauge.Create; GG[2] := TTopGauge.Create;\n"
               "  for L2 := 0 to 3 do begin\n"
               "    GE[L2].Name := 'e' + IntToStr(L2); GE[L2].Qty := L2; GE[L2].Tag := 'a'; GE[L2].Price := L2 * 1.5;\n"
               "    GV[L2] := L2; GR[L2] := L2 / 2; GS[L2] := 's' + IntToStr(L2);\n"
               "  end;\n"
               "  for L2 := 1 to %1 do Oo(L2);\n")
        .arg(4 + pick(12));
}

} // namespace

TObjectParts GenerateObjectParts(TChoiceSource& choices) {
    ObjectsGenerator g(choices);
    TObjectParts parts;
    parts.types = QStringLiteral(
        "  TGauge = class\n  protected\n    FLevel: integer; FReads: integer; FNote: string;\n"
        "    function GetLevel: integer; procedure SetLevel(Level: integer);\n"
        "    function GetNote: string; procedure SetNote(Note: string);\n"
        "    function Scale: integer; virtual;\n  public\n"
        "    property Level: integer read GetLevel write SetLevel;\n"
        "    property Note: string read GetNote write SetNote;\n"
        "    property Reads: integer read FReads;\n"
        "    property Raw: integer read FLevel write FLevel;\n  end;\n"
        "  TBigGauge = class(TGauge)\n  protected\n    function Scale: integer; override;\n  end;\n"
        "  TTopGauge = class(TBigGauge) end;\n"
        "  TEntry = record Name: string; Qty: integer; Tag: char; Note: string; Price: double end;\n");
    // GV, GR and GS share one Variant element type. Only the contents Calls stores make them an
    // integer row, a real row and a text row.
    parts.globals = QStringLiteral(
        "  GG: array of TGauge; GE: array of TEntry; GV, GR, GS: array of variant;\n");
    // Routine is taken before Calls, so its choices are drawn first. Swapping the two lines would
    // change the script that a given choice stream yields.
    parts.routine = g.Routine();
    parts.calls = g.Calls();
    return parts;
}

} // namespace tamsel::engine::test
