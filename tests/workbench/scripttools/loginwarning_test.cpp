// A warning the login gives as it opens its connection (a database file that
// others can read) is still in the message window after MX_AFTERCONNECT has
// started, though the start of every run clears the window; the user's own
// "Очистить текст" drops it.
#include "scripttoolsfixture.h"

#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tamsel;

namespace {

TEST(LoginWarnings, TheDatabaseFileWarningOutlastsTheStartOfTheAfterConnectScript) {
    test::ScriptToolsWorld w;
    // MX_AFTERCONNECT runs through the real host, which clears the window as
    // a run starts (the logout at the world's end finds the host gone).
    w.harness.scriptBehaviour = [&w](const QString& name) {
        if (!w.host)
            return workbench::TScriptRunOutcome::Missing;
        switch (w.host->RunScriptByName(name, false)) {
        case host::TScriptDm::TRunResult::Succeeded: return workbench::TScriptRunOutcome::Succeeded;
        case host::TScriptDm::TRunResult::Failed: return workbench::TScriptRunOutcome::Failed;
        case host::TScriptDm::TRunResult::NotRun: break;
        }
        return workbench::TScriptRunOutcome::Missing;
    };
    // The database file is made readable by all (0644).
    const mode_t mask = ::umask(022);
    const bool started =
        w.Start({{QStringLiteral("MX_AFTERCONNECT"), QStringLiteral("uses LOG;\nbegin\n  WriteLog('after connect');\nend.")}});
    ::umask(mask);
    ASSERT_TRUE(started) << w.harness.world.error.toStdString();
    ASSERT_TRUE(QFile::permissions(w.harness.world.sqliteFile) & QFile::ReadOther);
    EXPECT_EQ(w.harness.scriptsRun, QStringList{"MX_AFTERCONNECT"});

    const QString warning = QStringLiteral("Файл базы данных \"%1\" могут читать другие пользователи")
                                .arg(w.harness.world.sqliteFile);
    // Above the run's lines.
    const QString log = w.LogText();
    const qsizetype warned = log.indexOf(warning);
    EXPECT_GE(warned, 0) << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("after connect")), warned) << log.toStdString();

    w.log->Clear->trigger();
    EXPECT_EQ(w.LogText(), QString());
}

} // namespace
