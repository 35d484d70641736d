// Properties read and written through their getters and setters in decoded
// code: the accessors' bodies run decoded, each run agrees with the walker's
// (the golden scripts properties.pas and propertyerrors.pas hold the values),
// and stops and memory budgets end both runs alike inside accessors too.
#include "differential/differential_run.h"
#include "outofmemory_run.h"

#include <gtest/gtest.h>

using namespace tamsel::engine::test;

namespace {

// A getter and a setter used n times in a loop of a procedure.
QString accessorLoop(int n) {
    return QStringLiteral(
               "uses LOG;\n"
               "type TCounter = class\n"
               "  protected FCount: integer; FLog: string;\n"
               "    function GetCount: integer; procedure SetCount(v: integer);\n"
               "  public property Count: integer read GetCount write SetCount;\n"
               "end;\n"
               "var c: TCounter;\n"
               "function TCounter.GetCount: integer; begin Result := FCount * 2; end;\n"
               "procedure TCounter.SetCount(v: integer); begin FCount := v mod 1000; end;\n"
               "procedure Work(n: integer); var i: integer;\n"
               "begin for i := 1 to n do c.Count := c.Count + i; end;\n"
               "begin c := TCounter.Create; Work(%1); WriteLog(IntToStr(c.Count)); end.")
        .arg(n);
}

} // namespace

// Each read and each write of the property runs the accessor's body
// decoded: the statement is not left to the walker, nor the body.
TEST(DecodedAccessors, GettersAndSettersRunDecoded) {
    const TWorkRuns runs = RunWorkTwice(accessorLoop, 200);
    EXPECT_EQ(runs.walker, QString());
    EXPECT_EQ(runs.many.output, QStringLiteral("700\n"));
    // 200 more reads and 200 more writes.
    EXPECT_GE(runs.many.decodedRuns - runs.few.decodedRuns, 390u);
}

// A stop at any line check, inside a getter or a setter or between, ends
// both runs at the same token.
TEST(DecodedAccessors, StopsInsideAccessorsAlike) {
    for (const char* name : {"properties.pas", "propertyerrors.pas"}) {
        const QString text = GoldenScriptText(QString::fromLatin1(name));
        ASSERT_FALSE(text.isEmpty()) << name;
        EXPECT_EQ(StopsBothWays(text, 120), QString()) << name;
    }
}

// A text given to a setter is charged as the walker's untyped copy of it is,
// while the setter runs: a run that sets doubling texts stops at the same
// statement whatever the budget.
TEST(DecodedAccessors, SetterTextsRunOutOfMemoryAlike) {
    const QString text = QStringLiteral(
        "uses LOG;\n"
        "type TDoc = class\n"
        "  protected FBody: string; FSize: integer;\n"
        "    procedure SetBody(b: string); function GetBody: string;\n"
        "  public property Body: string read GetBody write SetBody;\n"
        "end;\n"
        "var d: TDoc;\n"
        "procedure TDoc.SetBody(b: string); begin FBody := b; FSize := FSize + Length(b); end;\n"
        "function TDoc.GetBody: string; begin Result := FBody; end;\n"
        "procedure Grow; var i: integer; s: string;\n"
        "begin s := 'abcdefgh'; for i := 1 to 40 do begin d.Body := s; s := d.Body + d.Body; end; end;\n"
        "begin d := TDoc.Create; Grow; end.");
    for (qint64 budget = qint64(256) << 10; budget < qint64(1200) << 10; budget += qint64(40) << 10) {
        TDifferentialOptions options;
        options.lineBudget = 1000000;
        options.maxMemory = budget;
        RunOutOfMemoryBothWays(text, options);
    }
}
