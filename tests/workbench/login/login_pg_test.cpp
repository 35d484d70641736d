// The login on PostgreSQL: the user-info SQL returns the user's row with
// the bcrypt hash, the login checks the typed password against it, and
// reconnects with the database account of the row.
#include "data/connection.h"
#include "data/loginstate.h"
#include "data/passwords.h"
#include "data/secretbox.h"
#include "platform/ini/inifile.h"
#include "loginharness.h"
#include "support/pgserver.h"
#include "workbench/commandline.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::kWrongPassword;
using tamsel::test::LoginHarness;

namespace {

// Four logins, each in its own harness on its own database, so nothing carries over. They cover an
// administrator through the dialog, a plain user refused a script, a wrong password, and a
// database account the server refuses.
TEST(WorkbenchLoginPostgres, AdministratorUserAndWrongPassword) {
    // The shared PostgreSQL server must be running; when it is not, the failure message carries
    // its error.
    ASSERT_TRUE(test::PgServer::instance().ok()) << test::PgServer::instance().error().toStdString();
    {
        LoginHarness h;
        ASSERT_TRUE(h.Start(true, QStringLiteral("workbench_login"))) << h.world.error.toStdString();
        h.LoginThroughDialog(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
        EXPECT_EQ(h.BoxTexts(), QStringList()) << h.BoxTexts().join(" | ").toStdString();
        // The admin account gets access level 1, the plain user gets 0, and a failed login leaves
        // -1.
        EXPECT_EQ(data::AccessLevel(), 1);
        // Connected again with the account the user-info SQL gave.
        EXPECT_EQ(data::LoginState().DbUser, "tamsel_app");
        EXPECT_TRUE(data::IsDatabaseConnected(0));
        EXPECT_EQ(h.window->windowTitle(), QStringLiteral("Тамсель - MAIN"));
        EXPECT_EQ(h.window->MenuTree->TreeView->topLevelItemCount(), 1);
        // MX_AFTERCONNECT runs once at login, and the logout appends MX_BEFOREDISCONNECT after it.
        EXPECT_EQ(h.scriptsRun, QStringList{"MX_AFTERCONNECT"});
        EXPECT_TRUE(h.window->Disconnect());
        EXPECT_EQ(h.scriptsRun, (QStringList{"MX_AFTERCONNECT", "MX_BEFOREDISCONNECT"}));
    }
    {
        LoginHarness h;
        ASSERT_TRUE(h.Start(true, QStringLiteral("workbench_login2"))) << h.world.error.toStdString();
        // Every script succeeds here. The only box is the refusal of SECRET, for which the user
        // has no right: the login stays at level 0, but the exit status becomes 1.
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
        // The plain user's name with the admin's password fails with the usual text and leaves no
        // connection, because the password is checked against that user's own row.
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
        // DBPASS is the account password the login reconnects with. A value the server rejects
        // makes the reconnect fail after the typed password has already been accepted.
        ASSERT_TRUE(h.world.Exec(QStringLiteral("update MX_US set DBPASS='stale-secret' where NAME='user'")));
        h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("user"), QStringLiteral("user-pw"));
        const QStringList texts = h.BoxTexts();
        ASSERT_EQ(texts.size(), 1);
        // The box starts with the wrong-password text and a space and carries more after it.
        // Neither the stored database password nor the typed one appears in it.
        EXPECT_TRUE(texts[0].startsWith(QString::fromUtf8(kWrongPassword) + " ")) << texts[0].toStdString();
        EXPECT_GT(texts[0].size(), QString::fromUtf8(kWrongPassword).size() + 1);
        EXPECT_FALSE(texts[0].contains("stale-secret"));
        EXPECT_FALSE(texts[0].contains("user-pw"));
        EXPECT_EQ(data::AccessLevel(), -1);
        EXPECT_FALSE(data::IsDatabaseConnected(0));
    }
}

} // namespace

namespace {

// Returns the whole server log, or an empty array when it cannot be opened. In that case the check
// below that expects MX_US in the log fails.
QByteArray ServerLog() {
    QFile log(test::PgServer::instance().logFile());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// The typed password stays in the program: the server logs every statement
// of this database, and neither the password of a successful login, nor one
// of a wrong login, nor one a user-info SQL asks for with :MXPASS shows there
// (nor in a box).
TEST(WorkbenchLoginPostgres, TheTypedPasswordNeverReachesTheServer) {
    test::PgServer& pg = test::PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    const QString database = QStringLiteral("workbench_login_secret");
    // The time suffix makes the password unique to this run, so finding it in the log cannot come
    // from an earlier run. The Cyrillic part also covers non-ASCII text.
    const QString password = QStringLiteral("Pw-%1-секрет").arg(QDateTime::currentMSecsSinceEpoch());
    const QString wrong = password + QStringLiteral("-wrong");
    LoginHarness h;
    ASSERT_TRUE(h.Start(true, database)) << h.world.error.toStdString();
    // The admin's stored hash is replaced with a hash of this password, so the login succeeds only
    // by checking the typed password against that hash.
    ASSERT_TRUE(h.world.Exec(QStringLiteral("update MX_US set NAMEPASS='%1' where NAME='admin'")
                                 .arg(data::HashPassword(password, 4))));
    // log_statement = 'all' makes the server log every statement of this database. The log size
    // taken next marks where this test's statements begin.
    ASSERT_TRUE(pg.psql(database, QStringLiteral("alter database %1 set log_statement = 'all'").arg(database)));
    const qsizetype logStart = ServerLog().size();

    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), password);
    EXPECT_EQ(h.BoxTexts(), QStringList());
    EXPECT_EQ(data::AccessLevel(), 1);
    EXPECT_TRUE(h.window->Disconnect());
    h.boxes.shown.clear();
    // A wrong password must stay out of the log just as a right one does.
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), wrong);
    EXPECT_EQ(h.BoxTexts(), QStringList{kWrongPassword});
    EXPECT_EQ(data::AccessLevel(), -1);

    // A user-info SQL that would send the password is refused before it runs.
    ASSERT_TRUE(h.world.SetMainKey(QStringLiteral("MXSQLGetUserInfo"),
                                   QStringLiteral("select DBNAME as uname, DBPASS as upass, NAMEPASS as namepass "
                                                  "from MX_US where NAME=:MXUSER and NAMEPASS = crypt(:MXPASS, NAMEPASS)")));
    h.boxes.shown.clear();
    // This user-info SQL binds :MXPASS, so it is refused before running: a single box names MXPASS
    // and nobody is logged in.
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), password);
    ASSERT_EQ(h.BoxTexts().size(), 1);
    EXPECT_TRUE(h.BoxTexts()[0].contains(QStringLiteral("MXPASS"))) << h.BoxTexts()[0].toStdString();
    EXPECT_EQ(data::AccessLevel(), -1);

    // Only the part of the log written since logStart is searched.
    const QString log = QString::fromUtf8(ServerLog().mid(logStart));
    // Finding MX_US proves statements were being logged, so the password's absence below means
    // something.
    EXPECT_TRUE(log.contains(QStringLiteral("MX_US"), Qt::CaseInsensitive)) << "the statements are logged";
    EXPECT_FALSE(log.contains(password));
    for (const QString& box : h.BoxTexts())
        EXPECT_FALSE(box.contains(password));
}

// A section whose passwords are stored ciphered stores its zero user's
// password ciphered too; the login deciphers both.
TEST(WorkbenchLoginPostgres, CipheredZeroUserPassword) {
    test::PgServer& pg = test::PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    LoginHarness h;
    ASSERT_TRUE(h.Start(true, QStringLiteral("workbench_login_cipher"))) << h.world.error.toStdString();
    // The key file lies in the test's folder and is named in the local ini under [Path]
    // CipherKeyFile, which is saved before the login runs.
    const QString keyFile = h.world.dir.filePath(QStringLiteral("db.key"));
    data::WriteCipherKeyFile(keyFile, data::GenerateCipherKey());
    ini::IniFile local(h.world.localIni());
    local.writeString(QStringLiteral("Path"), QStringLiteral("CipherKeyFile"), keyFile);
    ASSERT_TRUE(local.save());
    // The key is read back from the file, so the ciphered values below are made with exactly the
    // key stored there.
    const QByteArray key = data::ReadCipherKeyFile(keyFile);
    // With MxCipherPassword set to True, the zero user's password, here the server superuser's,
    // and every user's DBPASS are stored ciphered with that key.
    ASSERT_TRUE(h.world.SetMainKey(QStringLiteral("MxCipherPassword"), QStringLiteral("True")));
    ASSERT_TRUE(h.world.SetMainKey(QStringLiteral("MXZeroUserPassword"), data::EncryptPassword(pg.superPassword(), key)));
    ASSERT_TRUE(h.world.Exec(QStringLiteral("update MX_US set DBPASS='%1'").arg(data::EncryptPassword("app-secret", key))));
    h.LoginFromCommandLine(QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("admin-pw"));
    EXPECT_EQ(h.BoxTexts(), QStringList()) << h.BoxTexts().join(" | ").toStdString();
    EXPECT_EQ(data::AccessLevel(), 1);
    // The reconnect as tamsel_app needs DBPASS deciphered, and getting that far needs the zero
    // user's password deciphered first.
    EXPECT_EQ(data::LoginState().DbUser, "tamsel_app");
}

} // namespace
