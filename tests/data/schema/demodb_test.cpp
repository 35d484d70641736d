// The demo database builder: its database and ini files, read back through
// the program's own settings code and the login's reads.
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/messageboxui.h"
#include "data/passwords.h"
#include "data/schema.h"
#include "data/sqlitefunctions.h"
#include "data/strutils.h"
#include "platform/ini/inifile.h"
#include "support/filesizelimit.h"
#include "support/programrun.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <crypt.h>
#include <gtest/gtest.h>
#include <memory>

using namespace tamsel::data;

namespace {

bool bcryptMatches(const QString& password, const QString& hash) {
    auto data = std::make_unique<crypt_data>();
    const QByteArray pw = password.toUtf8();
    const QByteArray h = hash.toLatin1();
    const char* out = crypt_r(pw.constData(), h.constData(), data.get());
    return out && hash == QLatin1String(out);
}

} // namespace

TEST(DemoDatabase, BuildsTablesAccountsMenuScriptsAndIniFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("demo");
    const QString workbench = dir.filePath("bin/tamsel");
    for (int run = 0; run < 2; ++run) { // a second run replaces the database
        const QString failure = tamsel::test::buildDemoDatabase(out, workbench);
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    // The program's own settings code finds everything from the local ini.
    RecordingMessageBoxUi boxes;
    ScopedMessageBoxUi scoped(boxes);
    QStringList warnings;
    SetSettingsWarningSink([&](const QString& w) { warnings << w; });
    ResetLocalSettings();
    ResetLanguageSettings();
    InitLocalIniName(workbench);
    EXPECT_EQ(LocalIni(), dir.filePath("bin/tamselW.ini"));
    ReadLocalSettings();
    ReadLanguageFile();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(LanguageLoaded());
    EXPECT_EQ(LanguageSettings().ButtonCaptions[0], "Да");
    EXPECT_EQ(LocalSettings().DefaultDataBaseCode, "DEMO=DBX");
    QStringList codes;
    ListAllConnections(codes, true, true);
    EXPECT_EQ(codes, QStringList{"DEMO=DBX"});
    QStringList section;
    ReadConnectionSection("DEMO", section, dtDBX);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString(); // owner-only file
    tamsel::ini::IniFile keys;
    keys.setLines(QStringList{"[S]"} + section);
    const QString dbFile = keys.readString("S", "Database");
    const QString getId = keys.readString("S", "MXSQLGetId");
    const QString userInfo = keys.readString("S", "MXSQLGetUserInfo");
    EXPECT_TRUE(QFileInfo::exists(dbFile));
    QStringList driver;
    ReadDbxDriverParams(keys.readString("S", "DriverName"), driver);
    EXPECT_EQ(driver, QStringList{"MXQtDriver=QSQLITE"});
    SetSettingsWarningSink(nullptr);
    ResetLocalSettings();
    ResetLanguageSettings();

    // The database: every table, accounts with bcrypt hashes of the settings' passwords.
    tamsel::ini::IniFile demo(tamsel::test::sourceDir() + "/tools/demodb/demo.ini");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "demodb_check");
        db.setDatabaseName(dbFile);
        ASSERT_TRUE(db.open());
        for (const QString& table : ProgramTableNames()) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec("select * from " + table)) << table.toStdString();
        }
        auto rows = [&](const QString& sql) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            QStringList out;
            while (q.next())
                out << q.value(0).toString();
            return out;
        };
        for (const char* account : {"Administrator", "User"}) {
            const QString name = demo.readString(account, "Name");
            const QStringList hash = rows("select NAMEPASS from MX_US where NAME='" + name + "'");
            ASSERT_EQ(hash.size(), 1) << account;
            EXPECT_TRUE(hash[0].startsWith("$2a$")) << account;
            EXPECT_TRUE(bcryptMatches(demo.readString(account, "Password"), hash[0])) << account;
            EXPECT_FALSE(bcryptMatches("wrong", hash[0])) << account;
        }
        const QString admin = demo.readString("Administrator", "Name");
        const QString user = demo.readString("User", "Name");
        const QString isAdmin = "select ug.idusgr from mx_us u,mx_usgru ug  where u.id=ug.idus and u.name='%1' and "
                                "ug.idusgr=1 ";
        EXPECT_EQ(rows(isAdmin.arg(admin)), QStringList{"1"});
        EXPECT_TRUE(rows(isAdmin.arg(user)).isEmpty());
        const QStringList groups =
            rows("select ug.idusgr from mx_us u,mx_usgru ug  where u.id=ug.idus and u.name='" + user + "' ");
        ASSERT_EQ(groups, QStringList{"2"});
        EXPECT_EQ(rows("select NAMESCR from MX_MENU where ISFOLDER<>1 and id in (select idmenu from mx_perm  where "
                       "iduser in (2)  group by idmenu  ) order by SORTORD"),
                  QStringList({"HELLO", "COUNTDOWN", "INVOICE", "CUBEDEMO"}));
        EXPECT_EQ(rows("select count(*) from MX_MENU where ISFOLDER=1"), QStringList{"3"});
        EXPECT_EQ(rows("select NAMEUP from MX_SCR where ISFOLDER<>1 order by ID"),
                  QStringList({"MX_AFTERCONNECT", "HELLO", "COUNTDOWN", "QUESTION", "INVOICE", "USERGROUPS", "MENUTREE",
                               "VARTREE", "INITREE", "OBJECTS", "GREETING", "CUBEDEMO", "CUBETREE",
                               "REPTREE"}));
        // The ini text the script GREETING reads.
        EXPECT_TRUE(rows("select INIDATA from MX_INI where NAMEUP='GREETING'").value(0).contains("Text=Добрый день!"));
        // The report template the INVOICE script previews.
        EXPECT_EQ(rows("select NAMEUP from MX_REP where ISFOLDER<>1"), QStringList{"СЧЁТ"});
        const QString invoice = rows("select REPDATA from MX_REP where ISFOLDER<>1").value(0);
        EXPECT_TRUE(invoice.contains("<tamsel-report version=\"2\""));
        // Its column headings come again on every page.
        EXPECT_TRUE(invoice.contains("repeat-header=\"true\""));
        // The cube template the CUBEDEMO script previews, over the SQL object it makes.
        EXPECT_EQ(rows("select NAMEUP from MX_CUBE where ISFOLDER<>1"), QStringList{"ПРОДАЖИ"});
        EXPECT_TRUE(rows("select REPDATA from MX_CUBE where ISFOLDER<>1").value(0).contains("DATASET_1=DEMO_SALES"));
        EXPECT_TRUE(rows("select SCRDATA from MX_SCR where NAMEUP='CUBEDEMO'").value(0).contains("'demo_sales'"));
        EXPECT_TRUE(rows("select SCRDATA from MX_SCR where NAMEUP='HELLO'").value(0).contains("ShowOk"));
        // Every menu item names a stored script.
        EXPECT_TRUE(rows("select NAMESCR from MX_MENU where ISFOLDER=0 and NAMESCR not in (select NAME from MX_SCR)")
                        .isEmpty());
        EXPECT_EQ(rows("select count(*) from MX_STR where isint=0"), QStringList{"3"});
        EXPECT_EQ(rows("select count(*) from MX_STR where isint=1"), QStringList{"2"});
        // The user-info statement asks for no password (it runs on a server
        // as it stands) and returns the user's hash, which the login checks.
        EXPECT_FALSE(userInfo.contains("MXPASS", Qt::CaseInsensitive)) << userInfo.toStdString();
        auto userInfoHash = [&](const QString& name) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.prepare(userInfo)) << q.lastError().text().toStdString();
            q.bindValue(":MXUSER", name);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
            return q.next() ? q.value("namepass").toString() : QString();
        };
        EXPECT_TRUE(CheckPassword(userInfoHash(user), demo.readString("User", "Password")));
        EXPECT_FALSE(CheckPassword(userInfoHash(user), demo.readString("User", "Password") + "x"));
        EXPECT_FALSE(CheckPassword(userInfoHash(admin), demo.readString("User", "Password")));
        // Every tree starts with a folder holding the rest of its rows.
        for (const char* table : {"MX_SCR", "MX_SQL", "MX_INI", "MX_VAR", "MX_REP", "MX_CUBE"}) {
            const QString t = QLatin1String(table);
            EXPECT_EQ(rows("select ISFOLDER from " + t + " where IDPARENT=0"), QStringList{"1"}) << table;
            EXPECT_EQ(rows("select count(*) from " + t + " where IDPARENT not in (select ID from " + t + ")"),
                      QStringList{"1"})
                << table;
        }
        // The user's rights reach the granted items from the root.
        EXPECT_EQ(rows("select NAME from MX_MENU where IDPARENT=0 and id in (select idmenu from mx_perm  where "
                       "iduser in (2)  group by idmenu  )"),
                  QStringList{"Демонстрация"});
        // The connection's own id statement draws the next script id (after
        // the script tree's folder, fourteen scripts and the SQL tree's folder).
        QString sql = getId;
        ReplaceMacroText(sql, "GETID", "MX_SCRID");
        EXPECT_EQ(rows(sql), QStringList{"17"});
        db.close();
    }
    QSqlDatabase::removeDatabase("demodb_check");
    EXPECT_EQ(QFileInfo(out + "/dbx.ini").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // The database holds the users' password data: for its owner only.
    EXPECT_EQ(QFileInfo(dbFile).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

// A build that the disk or a file-size limit cuts short (here `ulimit -f 8`)
// names the database file and the reason, and leaves nothing that the start
// script takes for a built demo (a database file beside the local ini file):
// no database where there was none, the old one byte for byte where a demo
// was built before, and no temporary file.
TEST(DemoDatabase, BuildCutShortNamesTheFileAndLeavesNoHalfDemo) {
    const QString builder = tamsel::test::demoBuilder();
    ASSERT_FALSE(builder.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath("demo");
    const QString workbench = dir.filePath("bin/tamsel");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
    const QString dbFile = out + "/tamsel-demo.db";
    auto buildLimited = [&] {
        const auto r = tamsel::test::RunProgram(builder, {"--program", workbench, out}, {},
                                                [](QProcess& p) { tamsel::test::LimitFileSizeOf(p, 8192); });
        EXPECT_TRUE(r.finished);
        EXPECT_FALSE(r.killed) << "killed by signal " << r.exitCode;
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.errors.contains("cannot write " + dbFile + ": Файл слишком велик")) << r.errors.toStdString();
        EXPECT_EQ(QDir(out).entryList({"tamsel-demo.db?*"}, QDir::Files | QDir::Hidden), QStringList())
            << "no temporary file, no journal";
    };

    buildLimited();
    EXPECT_FALSE(QFileInfo::exists(dbFile));

    ASSERT_EQ(tamsel::test::buildDemoDatabase(out, workbench), QString());
    const QByteArray built = tamsel::test::readFile(dbFile);
    ASSERT_FALSE(built.isEmpty());
    buildLimited();
    EXPECT_EQ(tamsel::test::readFile(dbFile), built);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("bin/tamselW.ini")));
}
