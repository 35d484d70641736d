// Variants in decoded expressions: their contents computed unboxed as the
// walker's ApplyOperator computes them once it opens the Variant, and the
// Variant's own rules (empty Variants, Variants compared by order, untyped
// targets) left to ApplyOperator. The golden script variantops.pas holds
// the values; here the errors and the work done.
#include "differential/differential_run.h"

#include "script/engine/errorcodes.h"

#include <gtest/gtest.h>

using namespace tamsel::engine::test;

namespace {

// A row buffer of Variants summed, compared and changed in place, n times.
QString rowLoop(int n) {
    return QStringLiteral(
               "uses LOG;\n"
               "var row: array of variant; key: variant;\n"
               "procedure Scan(n: integer); var i, p, hits, qty: integer; total: double;\n"
               "begin\n"
               "  for i := 1 to n do begin\n"
               "    p := (i mod 4) * 3;\n"
               "    if row[p + 1] <> nil then total := total + row[p + 1];\n"
               "    if row[p + 2] = key then hits := hits + 1;\n"
               "    qty := qty + row[p];\n"
               "    if qty < row[p] then hits := hits - 1;\n"
               "    row[p] := row[p] + 1;\n"
               "  end;\n"
               "  WriteLog(IntToStr(hits) + ' ' + IntToStr(qty) + ' ' + FloatToStr(total));\n"
               "end;\n"
               "var i: integer;\n"
               "begin SetArrayLength(row, 12); key := 'k1';\n"
               "  for i := 0 to 3 do begin row[i * 3] := i; if i <> 2 then row[i * 3 + 1] := i / 2; row[i * 3 + 2] := 'k' + IntToStr(i); end;\n"
               "  Scan(%1); end.")
        .arg(n);
}

struct TErrorCase {
    const char* good;      // the Variants of the first calls, which run the statement
    const char* bad;       // those of the last call, on which it fails
    const char* statement;
    quint16 code;
};

// Statements on Variants that run (and are decoded) with some contents and
// end the run with an error with others, as the walker ends it: the same
// code at the same token with the caches on.
const TErrorCase kErrors[] = {
    {"v := 5; w := 2", "v := 'five'", "n := v", erTypeMismatch},             // a text into an integer
    {"v := 'x'", "v := 5", "s := s + v", erTypeMismatch},                     // a text and an integer added
    {"v := 5; w := 2", "w := 'two'", "if v = w then n := 1", erTypeMismatch}, // an integer and a text compared
    {"v := true", "v := 5", "if v then n := 1", erTypeMismatch},              // an integer as a condition
    {"v := 'a'; w := 'b'", "w := 5", "if 'c' <= w then n := 1", erTypeMismatch},
    {"v := 5", "v := nil", "n := n + v", erVariantNil},                       // an empty Variant in arithmetic
    {"v := 5", "v := nil", "n := v", erVariantNil},                           // an empty Variant into an integer
    {"v := 5", "v := nil", "if 3 < v then n := 1", erVariantNil},
    {"v := 5; w := 2", "w := 0", "v := v div w", erDivideByZero},
    {"v := 5; w := 2", "w := 5", "n := n + v div (v - w)", erDivideByZero},
    {"v := 5; w := 2.5", "w := 0", "n := Round(v / w)", erDivideByZero},
};

} // namespace

// The loop does its work without making values: each Variant read,
// computed with and stored as the typed values it holds.
TEST(DecodedVariants, RowsAreComputedWithoutValues) {
    const TWorkRuns runs = RunWorkTwice(rowLoop, 1000);
    EXPECT_EQ(runs.walker, QString());
    EXPECT_EQ(runs.many.output, QStringLiteral("500 502000 1000.000000000000\n"));
    // The walker makes several values for each of 1000 more passes.
    EXPECT_LT(runs.many.valuesMade - runs.few.valuesMade, 100u);
}

TEST(DecodedVariants, ErrorsEndBothRunsAlike) {
    for (const TErrorCase& c : kErrors) {
        SCOPED_TRACE(c.statement);
        const QString text = QStringLiteral("uses LOG;\nvar v, w: variant; n: integer; s: string;\n"
                                            "procedure Go(k: integer);\n"
                                            "begin if k < 6 then begin %1 end else begin %2 end; %3; WriteLog(IntToStr(k)); end;\n"
                                            "var i: integer;\n"
                                            "begin s := 's'; for i := 1 to 6 do Go(i); end.")
                                 .arg(QString::fromUtf8(c.good), QString::fromUtf8(c.bad), QString::fromUtf8(c.statement));
        const TRunTrace off = RunTraced(text, false);
        EXPECT_EQ(off.code, c.code) << off.param.toStdString();
        EXPECT_EQ(off.output, QStringLiteral("1\n2\n3\n4\n5\n"));
        const TRunTrace on = RunTraced(text, true);
        EXPECT_EQ(CompareRuns(off, on), QString());
        EXPECT_GT(on.decodedRuns, 0u);
    }
}

TEST(DecodedVariants, StopsAtEveryLineCheckAlike) {
    const QString text = GoldenScriptText(QStringLiteral("variantops.pas"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(StopsBothWays(text, 150), QString());
}
