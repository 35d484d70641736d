// A run that runs out of memory: the host reports "out of memory" once the
// run's storage is freed and the next run works; a failed allocation inside
// a library routine is that same run-time error.
#include "hostfixture.h"

#include "script/engine/memory.h"
#include "script/host/libsupport.h"

#include <QRegularExpression>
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
