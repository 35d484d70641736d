// The login on PostgreSQL: the user-info SQL compares the typed password
// with the bcrypt hash through pgcrypto, and the login reconnects with the
// database account it returns.
#include "data/connection.h"
#include "data/loginstate.h"
#include "loginharness.h"
#include "support/pgserver.h"
#include "workbench/commandline.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"

#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::kWrongPassword;
using tamsel::test::LoginHarness;

namespace {

TEST(WorkbenchLoginPostgres, AdministratorUserAndWrongPassword) {
    ASSERT_TRUE(test::PgServer::instance().ok()) << test::PgServer::instance().error().toStdString();
    {
        LoginHarness h;
        ASSERT_TRUE(h.Start(true, QStringLiteral("workbench_login"))) << h.world.error.toStdString();
        h.LoginThroughDialog(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
        EXPECT_EQ(h.BoxTexts(), QStringList()) << h.BoxTexts().join(" | ").toStdString();
        EXPECT_EQ(data::AccessLevel(), 1);
        // Connected again with the account the user-info SQL gave.
        EXPECT_EQ(data::LoginState().DbUser, "tamsel_app");
        EXPECT_TRUE(data::IsDatabaseConnected(0));
        EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Тамсель - MAIN"));
        EXPECT_EQ(h.window->MenuTree->TreeView->topLevelItemCount(), 1);
        EXPECT_EQ(h.scriptsRun, QStringList{"MX_AFTERCONNECT"});
        EXPECT_TRUE(h.window->Disconnect());
        EXPECT_EQ(h.scriptsRun, (QStringList{"MX_AFTERCONNECT", "MX_BEFOREDISCONNECT"}));
    }
    {
        LoginHarness h;
        ASSERT_TRUE(h.Start(true, QStringLiteral("workbench_login2"))) << h.world.error.toStdString();
        h.scriptBehaviour = [](const QString&) { return workbench::TScriptRunOutcome::Succeeded; };
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("user"), QStringLiteral("user-pw"),
                               QStringLiteral("SECRET"));
        EXPECT_EQ(data::AccessLevel(), 0);
        EXPECT_EQ(data::LoginState().GroupIds, "2");
        EXPECT_EQ(h.BoxTexts(), QStringList{"У вас нет прав на запуск скрипта SECRET"});
        EXPECT_EQ(workbench::CommandLineExitStatus(), 1);
    }
    {
        LoginHarness h;
        ASSERT_TRUE(h.Start(true, QStringLiteral("workbench_login3"))) << h.world.error.toStdString();
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("user"), QStringLiteral("admin-pw"));
        EXPECT_EQ(h.BoxTexts(), QStringList{kWrongPassword});
        EXPECT_EQ(data::AccessLevel(), -1);
        EXPECT_FALSE(data::IsDatabaseConnected(0));
    }
    {
        // The database refuses the account: the usual text, then the cause,
        // never the database password.
        LoginHarness h;
        ASSERT_TRUE(h.Start(true, QStringLiteral("workbench_login4"))) << h.world.error.toStdString();
        ASSERT_TRUE(h.world.Exec(QStringLiteral("update MX_US set DBPASS='stale-secret' where NAME='user'")));
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("user"), QStringLiteral("user-pw"));
        const QStringList texts = h.BoxTexts();
        ASSERT_EQ(texts.size(), 1);
        EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(kWrongPassword) + " ")) << texts[0].toStdString();
        EXPECT_GT(texts[0].size(), QString::fromUtf8(kWrongPassword).size() + 1);
        EXPECT_FALSE(texts[0].contains("stale-secret"));
        EXPECT_FALSE(texts[0].contains("user-pw"));
        EXPECT_EQ(data::AccessLevel(), -1);
        EXPECT_FALSE(data::IsDatabaseConnected(0));
    }
}

} // namespace
