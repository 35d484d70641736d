// A run that runs out of memory: the host reports "out of memory" once the
// run's storage is freed and the next run works; a failed allocation inside
// a library routine is that same run-time error.
#include "hostfixture.h"

#include "script/engine/memory.h"
#include "script/host/libsupport.h"
#include "support/peakmemory.h"

#include <QRegularExpression>
#include <malloc.h>
#include <new>

using namespace tamsel;
using namespace tamsel::test;

TEST_F(HostTest, HostRunOutOfMemoryIsReportedAfterTheRunsStorageIsFreed) {
    dm->Engine()->MaxMemory = qint64(32) << 20;
    const qint64 before = engine::memory::Held();
    qint64 heldAtReport = -1;
    log.Echo = [&](const QString& line) {
        if (line.startsWith(QStringLiteral("Ошибка в модуле: ")))
            heldAtReport = engine::memory::Held();
    };
    // Rows of 100,000 values: a few fit, then the budget refuses the next.
    run("uses LOG;\ntype TRow = array of integer;\nvar m: array of TRow; i: integer;\n"
        "begin\n  WriteLog('growing');\n  SetArrayLength(m, 1000);\n"
        "  for i := 0 to 999 do SetArrayLength(m[i], 100000);\nend.");
    const QRegularExpression error(QStringLiteral("^MAIN\\(\\d+\\) out of memory$"));
    ASSERT_EQ(log.Lines.size(), 4) << log.Lines.join('|').toStdString();
    EXPECT_EQ(log.Lines[1], "growing");
    EXPECT_TRUE(error.match(log.Lines[2].mid(QStringLiteral("Ошибка в модуле: ").size())).hasMatch())
        << log.Lines[2].toStdString();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(error.match(ui.shown[0].request.text.mid(QStringLiteral("Script Error: Error in ").size())).hasMatch())
        << ui.shown[0].request.text.toStdString();
    // The rows were gone before the error was written.
    EXPECT_GE(heldAtReport, 0);
    EXPECT_LT(heldAtReport - before, qint64(1) << 20);
    EXPECT_EQ(host::ScriptRunState, 0);

    log.Echo = nullptr;
    run("uses LOG; begin WriteLog('next'); end.");
    EXPECT_EQ(output(), QStringList{"next"});
}

TEST(HostLibrarySupport, FailedAllocationInARoutineIsOutOfMemory) {
    engine::TScriptEngine e;
    host::LastErrorText.clear();
    EXPECT_EQ(host::GuardedCall(&e, true, []() -> quint16 { throw std::bad_alloc(); }), engine::erOutOfMemory);
    EXPECT_EQ(e.LastErrorCode(), engine::erOutOfMemory);
    EXPECT_EQ(host::LastErrorText, "out of memory");
}

// What scripts keep in host objects counts against the same budget: a list,
// a stream, the rows of a SQL object or an ini object that would pass it is
// refused with "out of memory", the run ends, and the next run works. When
// the objects go, the account is as it was.
class HostObjectsMemory : public ::testing::TestWithParam<const char*>, public HostFixture {
protected:
    void SetUp() override { ASSERT_TRUE(setUpHost(HostDb::SQLite)); }
    void TearDown() override { tearDownHost(); }
};

TEST_P(HostObjectsMemory, GrowthPastTheBudgetIsOutOfMemory) {
    dm->Engine()->MaxMemory = qint64(64) << 20;
    const qint64 before = engine::memory::Held();
    // s: 1,048,576 characters (2 MB); each container is made to take 200 MB.
    run(QStringLiteral("uses LOG, STRINGLIST, STREAMWORK, SQLDATASET, INIFILES;\n"
                       "var s: string; h, i, st: integer;\n"
                       "begin\n  s := 'x';\n  for i := 1 to 20 do s := s + s;\n  WriteLog('growing');\n") +
        QString::fromUtf8(GetParam()) + QStringLiteral("\n  WriteLog('all held');\nend."));
    ASSERT_EQ(log.Lines.size(), 4) << log.Lines.join('|').toStdString();
    EXPECT_EQ(log.Lines[1], "growing");
    EXPECT_TRUE(log.Lines[2].startsWith("Ошибка в модуле: MAIN(")) << log.Lines[2].toStdString();
    EXPECT_TRUE(log.Lines[2].endsWith(") out of memory")) << log.Lines[2].toStdString();
    EXPECT_EQ(host::ScriptRunState, 0);
    // What the objects hold stays within the budget, and the workbench goes on.
    EXPECT_LE(engine::memory::Held() - before, dm->Engine()->MaxMemory);
    run("uses LOG; begin WriteLog('next'); end.");
    EXPECT_EQ(output(), QStringList{"next"});
    md->FreeAllObjects();
    EXPECT_LT(engine::memory::Held() - before, qint64(1) << 20);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, HostObjectsMemory,
    ::testing::Values(
        // A string list of the host.
        "  h := SListCreate('', False);\n  for i := 1 to 100 do SListAdd(h, s);",
        // The rows of a query, refused while they load.
        "  h := CREATESQL(0, 0, '');\n"
        "  SetSQLText(h, 'with recursive r(n) as (select 1 union all select n + 1 from r where n < 100) '\n"
        "    + 'select n, replace(hex(zeroblob(524288)), ''0'', ''x'') as t from r');\n  Open(h);",
        // Rows appended one by one to a client dataset.
        "  h := CREATESQL(0, 3, '');\n  AddField(h, 'T', 16, 0);\n  CreateFields(h);\n"
        "  for i := 1 to 100 do begin Append(h); SetField(h, 'T', s); Post(h); end;",
        // A stream that a blob is loaded into again and again.
        "  h := CREATESQL(0, 0, '');\n  SetSQLText(h, 'select zeroblob(2097152) as B');\n  Open(h);\n"
        "  st := StreamCreate('');\n  for i := 1 to 100 do StreamLoadField(st, h, 'B');",
        // Ini objects over devices that report no size and never end.
        "  h := IniCreate('D', '/dev/zero', False, True);",
        "  h := IniCreate('F', '/dev/full', False, False);",
        // An ini object written to.
        "  h := IniCreate('', '', False, False);\n"
        "  for i := 1 to 100 do IniWriteString(h, 'S', 'K' + IntToStr(i), s);"));

// What the host objects hold is what the account charges, their slots and
// the storage of each small item included: filled with short items until
// the budget ends, they have taken no more from the allocator than the
// account holds, and the budget has bounded them.
class HostObjectsHeldBytes : public HostObjectsMemory {};

qint64 AllocatedBytes() {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

TEST_P(HostObjectsHeldBytes, TheAccountHoldsWhatTheAllocatorGaveThem) {
    const qint64 budget = qint64(32) << 20;
    dm->Engine()->MaxMemory = budget;
    const qint64 heldBefore = engine::memory::Held();
    const qint64 givenBefore = AllocatedBytes();
    qint64 held = -1, given = -1;
    // Measured when the script has caught the error, its objects all there.
    log.Echo = [&](const QString& line) {
        if (line == QLatin1String("full")) {
            held = engine::memory::Held() - heldBefore;
            given = AllocatedBytes() - givenBefore;
        }
    };
    run(QStringLiteral("uses LOG, STRINGLIST, STREAMWORK, SQLDATASET, INIFILES;\n"
                       "var h, i, st: integer; l: TScriptStringList;\nbegin\n  i := 0;\n  try\n") +
        QString::fromUtf8(GetParam()) +
        QStringLiteral("\n  except\n    if GetLastErrorAsString = 'out of memory' then WriteLog('full');\n  end;\nend."));
    log.Echo = nullptr;
    ASSERT_GE(held, 0) << log.Lines.join('|').toStdString();
    EXPECT_LE(held, budget);
    EXPECT_GE(held, budget / 2) << "the objects stopped early";
    // Besides the objects, the run's own values and the message window's lines.
    EXPECT_LE(given, held + (qint64(2) << 20)) << "the allocator gave " << (given >> 20) << " MB for "
                                                << (held >> 20) << " MB on the account";
    md->FreeAllObjects();
    EXPECT_LT(engine::memory::Held() - heldBefore, qint64(1) << 20);
}

INSTANTIATE_TEST_SUITE_P(
    ShortItems, HostObjectsHeldBytes,
    ::testing::Values(
        // Lines of a few characters each, in a list of the host and in the
        // engine's list class.
        "  h := SListCreate('', False);\n  while true do begin SListAdd(h, IntToStr(i)); i := i + 1; end;",
        "  l := TScriptStringList.Create;\n  while true do begin l.Add(IntToStr(i)); i := i + 1; end;",
        // A stream that takes a small blob again and again.
        "  h := CREATESQL(0, 0, '');\n  SetSQLText(h, 'select zeroblob(3000) as B');\n  Open(h);\n"
        "  st := StreamCreate('');\n  while true do StreamLoadField(st, h, 'B');",
        // An ini object of many short keys.
        "  h := IniCreate('', '', False, False);\n"
        "  while true do begin IniWriteString(h, 'S', 'K' + IntToStr(i), 'v'); i := i + 1; end;"));

// A stored script larger than the engine compiles is refused when it is
// read, with its name, and nothing is compiled: the run failed.
TEST_F(HostTest, StoredScriptsLargerThanTheEngineCompilesAreRefused) {
    // 22.4 million characters of three UTF-8 bytes each: 67 MB.
    storeScript("Huge", QString(int(engine::kMaxSourceBytes / 3) + 1000, QChar(0x20AC)));
    storeScript("Small", "uses LOG; begin WriteLog('small'); end.");
    EXPECT_EQ(dm->RunScriptByName("Huge", true), host::TScriptDm::TRunResult::Failed);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].request.text.contains("Script Huge is larger than 64 MB and is not loaded"))
        << ui.shown[0].request.text.toStdString();
    EXPECT_EQ(dm->RunScriptByName("Small", true), host::TScriptDm::TRunResult::Succeeded);
    EXPECT_EQ(output(), QStringList{"small"});
}

// A stored script of more characters than the engine compiles bytes is
// refused on the length the database tells, before its text is read: the
// box says only that it is too large. A unit of that size stops the compile
// of a script that uses it with the same words, not as a unit not found.
TEST_P(HostDbTest, StoredScriptsTooLongAreRefusedOnTheirLengthBeforeBeingRead) {
    storeScript("Giant", QString(qsizetype(engine::kMaxSourceBytes) + 16, QLatin1Char('x')));
    storeScript("UsesGiant", "uses LOG, GIANT; begin WriteLog('ran'); end.");
    host::TScriptDm::TRunResult result = host::TScriptDm::TRunResult::NotRun;
    const qint64 peak = PeakGrowthOf([&] { result = dm->RunScriptByName("Giant", true); });
    EXPECT_EQ(result, host::TScriptDm::TRunResult::Failed);
    EXPECT_EQ(boxTexts(), QStringList{"Script Error: Script Giant is larger than 64 MB and is not loaded"});
    // Read, the text alone would take 128 MB.
    if (peak >= 0) {
        EXPECT_LT(peak, qint64(96) << 20) << "the refusal took " << (peak >> 20) << " MB";
    }

    ui.shown.clear();
    EXPECT_EQ(dm->RunScriptByName("UsesGiant", true), host::TScriptDm::TRunResult::Failed);
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts()[0].startsWith("Script Error: Error in MAIN(")) << boxTexts()[0].toStdString();
    EXPECT_TRUE(boxTexts()[0].endsWith(") Script GIANT is larger than 64 MB and is not loaded"))
        << boxTexts()[0].toStdString();
    EXPECT_FALSE(output().contains(QStringLiteral("ran"))) << output().join('|').toStdString();
}

// The run's last step cannot fail: a message window that cannot take the
// closing line (the memory is gone) leaves the run finished, the state idle.
TEST_F(HostTest, TheRunsFinishStepNeverThrows) {
    log.Echo = [](const QString& line) {
        if (line.startsWith(QStringLiteral("Time of performance: ")))
            throw std::bad_alloc();
    };
    host::TScriptDm::TRunResult result = host::TScriptDm::TRunResult::NotRun;
    EXPECT_NO_THROW(run("uses LOG; begin WriteLog('a'); end."));
    log.Echo = nullptr;
    EXPECT_EQ(host::ScriptRunState, 0);
    dm->Engine()->LoadSource("uses LOG; begin WriteLog('b'); end.");
    EXPECT_NO_THROW(result = dm->RunLoadedScript());
    EXPECT_EQ(result, host::TScriptDm::TRunResult::Succeeded);
}
