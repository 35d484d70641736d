// COMMONFORM procedures run the handlers the workbench installs; without
// one a procedure ends the script with a clear error.
#include "hostfixture.h"

#include "script/host/lib_commonform.h"

#include <stdexcept>

using namespace tamsel;
using namespace tamsel::test;

TEST_F(HostTest, CommonFormProceduresRunInstalledHandlers) {
    int runners = 0;
    host::SetCommonFormHandler("SQLRunnerShow", [&] { ++runners; });
    run("uses COMMONFORM, LOG;\nbegin\n  SQLRunnerShow;\n  sqlrunnershow;\n  WriteLog('after');\nend.");
    EXPECT_EQ(runners, 2);
    EXPECT_TRUE(log.Lines.contains("after")) << log.Lines.join('|').toStdString();

    // A handler's exception becomes the script's error with its message.
    host::SetCommonFormHandler("sqlrunnershow", [] { throw std::runtime_error("no connection 0"); });
    log.Lines.clear();
    run("uses COMMONFORM;\nbegin\n  SQLRunnerShow;\nend.");
    EXPECT_TRUE(log.Lines.contains("Ошибка в модуле: MAIN(38) no connection 0")) << log.Lines.join('|').toStdString();

    // Uninstalled (and never installed) procedures are not available yet.
    host::SetCommonFormHandler("SQLRunnerShow", nullptr);
    EXPECT_FALSE(host::HasCommonFormHandler("SQLRUNNERSHOW"));
    for (const char* proc : {"SQLRunnerShow", "UserGroupShow"}) {
        log.Lines.clear();
        run(QStringLiteral("uses COMMONFORM;\nbegin\n  %1;\nend.").arg(proc));
        EXPECT_TRUE(log.Lines.contains(
            QStringLiteral("Ошибка в модуле: MAIN(38) COMMONFORM.%1 is not available yet").arg(QString(proc).toUpper())))
            << log.Lines.join('|').toStdString();
    }
}
