// Methods of a class hierarchy in decoded code: virtual calls found for
// each instance's class, overrides calling the methods they replace through
// INHERITED, a virtual getter, and a virtual method returning a text, each
// as the walker runs them (the golden script classmembers.pas holds the
// values of the same shapes).
#include "differential/differential_run.h"

#include <gtest/gtest.h>

using namespace tamsel::engine::test;

namespace {

// n rounds over instances of three levels: Run (not virtual) calls V, whose
// overrides call INHERITED V up to TA's; P reads F through a virtual getter
// that TB overrides; Name is virtual and returns a text.
QString hierarchyLoop(int n) {
    return QStringLiteral(
               "uses LOG;\n"
               "type TA = class\n"
               "  protected F: integer; function GetF: integer; virtual;\n"
               "  public function V(x: integer): integer; virtual; function Name: string; virtual;\n"
               "    function Run(x: integer): integer; property P: integer read GetF;\n"
               "  end;\n"
               "  TB = class(TA) protected function GetF: integer; override;\n"
               "    public function V(x: integer): integer; override; function Name: string; override; end;\n"
               "  TC = class(TB) public function V(x: integer): integer; override; end;\n"
               "function TA.GetF: integer; begin Result := F; end;\n"
               "function TB.GetF: integer; begin Result := inherited GetF + 1; end;\n"
               "function TA.V(x: integer): integer; begin Result := x + F; end;\n"
               "function TB.V(x: integer): integer; begin Result := inherited V(x) * 2; end;\n"
               "function TC.V(x: integer): integer; begin Result := inherited V(x) - 1; end;\n"
               "function TA.Name: string; begin Result := 'a' + IntToStr(F mod 3); end;\n"
               "function TB.Name: string; begin Result := 'b'; end;\n"
               "function TA.Run(x: integer): integer; begin F := (F + V(x)) mod 1000; Result := F; end;\n"
               "var o: array of TA; s: integer;\n"
               "procedure Work(n: integer); var i: integer;\n"
               "begin\n"
               "  for i := 1 to n do begin\n"
               "    s := (s + o[i mod 3].Run(i) + o[i mod 3].P) mod 100000;\n"
               "    if o[i mod 3].Name = 'b' then s := s + 1;\n"
               "  end;\n"
               "end;\n"
               "begin SetArrayLength(o, 3); o[0] := TA.Create; o[1] := TB.Create; o[2] := TC.Create;\n"
               "  Work(%1); WriteLog(IntToStr(s) + ' ' + o[0].Name); end.")
        .arg(n);
}

} // namespace

// Every call runs on a decoded frame: the walker would make the values of
// a call's list for each of the four calls a round and the INHERITED calls
// below them; decoded, only the text that Name returns is a new value (the
// numbers that Run, V and the getters return are read from their frames).
TEST(DecodedClasses, VirtualAndInheritedCallsRunDecoded) {
    const TWorkRuns runs = RunWorkTwice(hierarchyLoop, 600);
    EXPECT_EQ(runs.walker, QString());
    EXPECT_EQ(runs.many.code, 0) << runs.many.param.toStdString();
    EXPECT_FALSE(runs.many.output.isEmpty());
    // 600 more rounds: Run, V and its INHERITED calls, P and GetF's, Name.
    EXPECT_GE(runs.many.decodedRuns - runs.few.decodedRuns, 600u * 5);
    EXPECT_LE(runs.many.valuesMade - runs.few.valuesMade, 600u + 60u);
}

// A stop at any line check, inside an override, an INHERITED call or a
// getter, ends both runs at the same token.
TEST(DecodedClasses, StopsInsideOverridesAlike) {
    EXPECT_EQ(StopsBothWays(hierarchyLoop(40), 150), QString());
    const QString text = GoldenScriptText(QStringLiteral("classmembers.pas"));
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(StopsBothWays(text, 150), QString());
}
