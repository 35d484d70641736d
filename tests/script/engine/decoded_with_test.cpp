// Numbers stored into the fields of WITH entries (records and instances)
// on the decoded path: the values, the reads of the fields in the same
// statement, and an instance freed inside the WITH body, as the walker has them.
#include "differential/differential_run.h"

#include <gtest/gtest.h>

using namespace tamsel::engine::test;

namespace {

const char* const kWithText = R"pas(uses LOG;
type TR = record A: integer; R: double; S: string; end;
  TOb = class N: integer; X: double; end;
var rs: array of TR; o, p: TOb; i: integer;
function Half(v: double): double; begin Result := v / 2; end;
begin
  SetArrayLength(rs, 3); o := TOb.Create; p := o;
  try
    for i := 0 to 8 do
      with rs[i mod 3], o do begin
        A := A + i * 3 - N mod 5;
        R := Half(R) + A;
        N := N + A;
        X := X * 1.5 + R - i;
        if i = 6 then p.Free;
        N := N - 1;
        S := S + IntToStr(A);
      end;
  except
    WriteLog('E' + IntToStr(GetLastErrorCode) + '@' + IntToStr(GetLastErrorPosition));
  end;
  for i := 0 to 2 do WriteLog(IntToStr(rs[i].A) + ' ' + FloatToStr(rs[i].R) + ' ' + rs[i].S);
end.
)pas";

TEST(DecodedWith, FieldsOfWithEntriesGetTheWalkersValues) {
    TDifferentialOptions options;
    options.lineBudget = 100000;
    const QString text = QString::fromUtf8(kWithText);
    const TRunTrace off = RunTraced(text, false, options);
    ASSERT_TRUE(off.compiled);
    EXPECT_EQ(CompareRuns(off, RunTraced(text, true, options)), QString());
    // The run ends at the field of the instance freed at i = 6, after the
    // record's fields of that turn were stored.
    EXPECT_EQ(off.output, QStringLiteral("E32774@482\n24 28.500000000000 09\n13 15.000000000000 413\n"
                                         "19 21.000000000000 419\n"));
}

} // namespace
