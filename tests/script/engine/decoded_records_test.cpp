// Whole records copied in decoded code: field by field, the texts shared
// with the record copied from, as the walker's copy and assignment would
// leave them (the golden script recordcopies.pas holds the values), with
// the memory account charged and checked at the same fields.
#include "differential/differential_run.h"

#include <gtest/gtest.h>

using namespace tamsel::engine::test;

namespace {

// n copies of records with text fields, out of an array and back.
QString copyLoop(int n) {
    return QStringLiteral(
               "uses LOG;\n"
               "type TPerson = record Name, City: string; Age: integer; end;\n"
               "var a: array of TPerson;\n"
               "procedure Shuffle(n: integer); var i, j: integer; t: TPerson;\n"
               "begin for i := 1 to n do begin j := i mod 5; t := a[j]; a[j] := a[(j + 2) mod 5]; a[(j + 2) mod 5] := t; end; end;\n"
               "var i: integer;\n"
               "begin SetArrayLength(a, 5);\n"
               "  for i := 0 to 4 do begin a[i].Name := 'N' + IntToStr(i); a[i].City := 'C' + IntToStr(i * 3); a[i].Age := i; end;\n"
               "  Shuffle(%1); WriteLog(a[0].Name + a[1].City + IntToStr(a[4].Age)); end.")
        .arg(n);
}

} // namespace

// The copies make no value records: nothing is copied to be freed again.
TEST(DecodedRecords, CopiesMakeNoValues) {
    const TWorkRuns runs = RunWorkTwice(copyLoop, 1000);
    EXPECT_EQ(runs.walker, QString());
    // The walker makes four values for each of 3000 more copies.
    EXPECT_LT(runs.many.valuesMade - runs.few.valuesMade, 100u);
}

TEST(DecodedRecords, StopsBetweenCopiesAlike) {
    const QString text = GoldenScriptText(QStringLiteral("recordcopies.pas"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(StopsBothWays(text, 120), QString());
}

// Records of doubling texts copied until the budget is spent: whatever the
// budget, both runs stop at the same copy and field, the target changed as
// far as the walker's assignment had come.
TEST(DecodedRecords, CopiesRunOutOfMemoryAtTheSameField) {
    const QString text = QStringLiteral(
        "uses LOG;\n"
        "type TLetter = record Head: string; Size: integer; Body, Tail: string; end;\n"
        "var box: array of TLetter; t: TLetter;\n"
        "procedure Grow; var i: integer; s: string;\n"
        "begin\n"
        "  s := 'abcdefgh';\n"
        "  for i := 1 to 40 do begin\n"
        "    s := s + s;\n"
        "    t := box[0]; t.Body := s; t.Tail := s; t.Size := i;\n"
        "    box[1] := t; box[0] := box[1]; box[2] := box[0];\n"
        "  end;\n"
        "end;\n"
        "begin SetArrayLength(box, 3); box[0].Head := 'h';\n"
        "  try Grow except WriteLog(IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition)) end;\n"
        "  WriteLog(IntToStr(Length(box[1].Body)) + ' ' + IntToStr(Length(box[1].Tail)) + ' ' +\n"
        "           IntToStr(Length(box[2].Body)) + ' ' + IntToStr(Length(box[2].Tail)) + ' ' + IntToStr(box[2].Size));\n"
        "end.");
    // Budgets a little apart, so that each copy and each text of it is where some run stops.
    for (qint64 budget = qint64(256) << 10; budget < qint64(1400) << 10; budget += qint64(10) << 10) {
        TDifferentialOptions options;
        options.lineBudget = 1000000;
        options.maxMemory = budget;
        const TRunTrace off = RunTraced(text, false, options);
        EXPECT_TRUE(off.output.startsWith(QStringLiteral("32778@"))) << off.output.toStdString();
        EXPECT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString()) << "budget " << budget;
    }
}
