// The script runner's host mode (scriptrun --local-ini) offers the units
// PLUGIN and COMMONFORM as the workbench does: a stored script loads the
// sample plug-in package and drives its objects, and the COMMONFORM
// procedures make their windows without showing them, saying so on
// standard error, while the script goes on.
#include "platform/ini/inifile.h"
#include "support/pgserver.h"
#include "support/testfiles.h"
#include "workbench/login/loginfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel;

namespace {

QString BuiltRunner() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tools/scriptrun/scriptrun"));
}

struct TRunnerRun {
    int exitCode = -1;
    QString out, errors;
};

// Runs the built runner with the arguments on the offscreen platform.
TRunnerRun RunRunner(const QStringList& arguments) {
    QProcess runner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    runner.setProcessEnvironment(env);
    runner.start(BuiltRunner(), arguments);
    TRunnerRun r;
    if (!runner.waitForFinished(60000)) {
        runner.kill();
        runner.waitForFinished();
        r.errors = QStringLiteral("(the runner did not finish)");
        return r;
    }
    r.exitCode = runner.exitCode();
    r.out = QString::fromUtf8(runner.readAllStandardOutput());
    r.errors = QString::fromUtf8(runner.readAllStandardError());
    return r;
}

QString PluginFolder() {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../plugins"));
}

// What the runner prints after the caption of each window it makes but does
// not show: the same words as the workbench's unattended run.
const QString kNotShown = QStringLiteral(": окно не показано (работа без пользователя)");

const char* const kScript = R"(uses PLUGIN, COMMONFORM, LOG;
var h: integer;
procedure Changed;
begin
  WriteLog('changed to ' + PlugObjGetProp(h, 'VALUE'));
end;
begin
  PlugLoadPack('tamselsample');
  h := PlugObjCreate('', 'Counter');
  PlugObjSetProp(h, 'STEP', '3');
  PlugObjSetProp(h, 'ONCHANGE', 'Changed');
  if PlugObjRunMethod(h, 'INC') then WriteLog('value ' + PlugObjGetProp(h, 'VALUE'));
  SQLRunnerShow;
  UserGroupShow;
  MenuShowTree;
  VarShowTree;
  IniShowTree;
  ReportShowTree;
  ReportPrShowTree;
  ReportPrTxShowTree;
  CubeShowTree;
  WriteLog('after the windows');
  if PlugObjFree(h) then WriteLog('freed');
end.
)";

TEST(ScriptRunHostLibraries, PluginAndCommonFormRunWithoutWindows) {
    ASSERT_TRUE(QFile::exists(BuiltRunner())) << BuiltRunner().toStdString();
    test::LoginWorld world;
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    ASSERT_TRUE(world.AddScript(QStringLiteral("LIBRARIES"), QString::fromUtf8(kScript))) << world.error.toStdString();
    {
        ini::IniFile local(world.localIni());
        local.writeString(QStringLiteral("Path"), QStringLiteral("PluginPath"), PluginFolder());
        ASSERT_TRUE(local.save());
    }
    const TRunnerRun r = RunRunner({QStringLiteral("--local-ini"), world.localIni(), QStringLiteral("--run"),
                                    QStringLiteral("LIBRARIES"), QStringLiteral("--connection"), QStringLiteral("MAIN")});
    const QString& out = r.out;
    const QString& errors = r.errors;
    EXPECT_EQ(r.exitCode, 0) << out.toStdString() << errors.toStdString();
    for (const char* line : {"changed to 3", "value 3", "after the windows", "freed"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << "\n" << out.toStdString();
    for (const char* caption : {"SQL Runner 1", "Пользователи и группы пользователей", "Меню программы (изменение)",
                                "Глобальные переменные", "INI-файлы базы данных", "Печатные формы отчетов",
                                "Печатные формы Tesvik", "Печатные формы Tesvik TXT", "Шаблоны Кубов OLAP"})
        EXPECT_TRUE(errors.contains(QString::fromUtf8(caption) + kNotShown))
            << caption << "\n" << errors.toStdString();
    EXPECT_FALSE(out.contains("not available")) << out.toStdString();
    EXPECT_FALSE(errors.contains("not available")) << errors.toStdString();
}

// A script file run with the demo's local ini alone: the runner opens the
// connection the ini offers for the login, as the workbench does, and every
// COMMONFORM procedure makes its window. Without a connection named there,
// the windows that need the database say so in Russian.
TEST(ScriptRunHostLibraries, ScriptFileUsesTheConnectionTheLocalIniNames) {
    ASSERT_TRUE(QFile::exists(BuiltRunner())) << BuiltRunner().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString failure = test::buildDemoDatabase(dir.filePath("demo"), dir.filePath("bin/tamsel"));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    const QString localIni = dir.filePath("bin/tamselW.ini");
    {
        ini::IniFile local(localIni);
        ASSERT_FALSE(local.readString("User", "DefaultDataBaseCode").isEmpty());
        local.writeString(QStringLiteral("Path"), QStringLiteral("PluginPath"), PluginFolder());
        ASSERT_TRUE(local.save());
    }
    const QString script = dir.filePath("windows.pas");
    ASSERT_TRUE(test::writeTextFile(script, QStringLiteral("uses COMMONFORM, LOG;\n"
                                                           "begin\n"
                                                           "  UserGroupShow; MenuShowTree; VarShowTree; IniShowTree;\n"
                                                           "  ReportShowTree; ReportPrShowTree; ReportPrTxShowTree;\n"
                                                           "  CubeShowTree; SQLRunnerShow;\n"
                                                           "  WriteLog('after the windows');\n"
                                                           "end.\n")));
    const auto run = [&](int& exitCode, QString& out, QString& errors) {
        const TRunnerRun r = RunRunner({QStringLiteral("--local-ini"), localIni, script});
        exitCode = r.exitCode;
        out = r.out;
        errors = r.errors;
    };
    int exitCode = -1;
    QString out, errors;
    run(exitCode, out, errors);
    EXPECT_EQ(exitCode, 0) << out.toStdString() << errors.toStdString();
    EXPECT_TRUE(out.contains("after the windows")) << out.toStdString();
    for (const char* caption : {"Пользователи и группы пользователей", "Меню программы (изменение)",
                                "Глобальные переменные", "INI-файлы базы данных", "Печатные формы отчетов",
                                "Печатные формы Tesvik", "Печатные формы Tesvik TXT", "Шаблоны Кубов OLAP",
                                "SQL Runner 1"})
        EXPECT_TRUE(errors.contains(QString::fromUtf8(caption) + kNotShown))
            << caption << "\n" << errors.toStdString();

    // The same ini naming no connection: the first window that needs one
    // ends the run, in the interface's language.
    {
        ini::IniFile local(localIni);
        local.writeString("User", "DefaultDataBaseCode", "");
        ASSERT_TRUE(local.save());
    }
    run(exitCode, out, errors);
    EXPECT_EQ(exitCode, 1) << out.toStdString() << errors.toStdString();
    EXPECT_TRUE(errors.contains("Нет соединения с базой данных (соединение 0)"))
        << errors.toStdString();
    EXPECT_FALSE(out.contains("after the windows")) << out.toStdString();
}

// What the runner's logout still has to do can fail the run: a file left
// open on a device that takes nothing, a transaction left open (rolled back
// at the logout). The runner says what was lost, never "без ошибок", and ends
// with status 1 as the workbench's unattended run does.
TEST(ScriptRunHostLibraries, ALogoutThatLosesDataFailsTheRun) {
    ASSERT_TRUE(QFile::exists(BuiltRunner())) << BuiltRunner().toStdString();
    test::LoginWorld world;
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        const char* script;
        const char* told;
        bool onStandardError;
    } const cases[] = {
        {"leaveopen", "uses FILEWORK;\n"
                      "var f: integer;\n"
                      "begin\n"
                      "  f := FileCreateArea('', True);\n"
                      "  FileAssign(f, '/dev/full');\n"
                      "  FileRewrite(f);\n"
                      "  FileWriteLn(f, 'important data');\n"
                      "end.\n",
         "Не удалось записать файл /dev/full: На диске не осталось места", true},
        {"leavetransaction", "uses SQL;\n"
                             "begin\n"
                             "  StartTransaction(0);\n"
                             "  ExecSQL('insert into DEMO_ROWS (TXT) values (''uncommitted'')', 0);\n"
                             "end.\n",
         "отменена: она не была подтверждена до отключения", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = dir.filePath(QString::fromUtf8(c.name) + ".pas");
        ASSERT_TRUE(test::writeTextFile(script, QString::fromUtf8(c.script)));
        const TRunnerRun r = RunRunner({QStringLiteral("--local-ini"), world.localIni(), QStringLiteral("--connection"),
                                        QStringLiteral("MAIN"), script});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.errors.toStdString();
        EXPECT_TRUE((c.onStandardError ? r.errors : r.out).contains(QString::fromUtf8(c.told)))
            << r.out.toStdString() << r.errors.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("без ошибок"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("Time of performance: "))) << r.out.toStdString();
    }
    EXPECT_EQ(world.Query(QStringLiteral("select count(*) from DEMO_ROWS")).toInt(), 0);
}

// On PostgreSQL, through its own driver (a dbExpress section) and through
// ODBC (an ADO section), a transaction the script began with its own SQL
// and left open is rolled back at the runner's logout and told as one begun
// with StartTransaction: the run fails.
TEST(ScriptRunHostLibraries, AnSqlTransactionLeftOpenOnPostgresFailsTheRun) {
    ASSERT_TRUE(QFile::exists(BuiltRunner())) << BuiltRunner().toStdString();
    test::LoginWorld world;
    ASSERT_TRUE(world.BuildPostgres(QStringLiteral("scriptrun_sql_begun"))) << world.error.toStdString();
    const test::PgServer& pg = test::PgServer::instance();
    const QDir worldDir(world.dir.path());
    ASSERT_TRUE(test::writeTextFile(
        worldDir.filePath(QStringLiteral("ado.ini")),
        QStringLiteral("[ODBCPG]\nConnectionString=Provider=MSDASQL.1;Extended Properties=\"Driver=PostgreSQL Unicode;"
                       "Server=%1;Port=%2;Database=scriptrun_sql_begun;Uid=%3;Pwd=%4\"\n")
            .arg(pg.host())
            .arg(pg.port())
            .arg(pg.superUser(), pg.superPassword())));
    const QString connectIni = worldDir.filePath(QStringLiteral("connect.ini"));
    ASSERT_TRUE(test::writeTextFile(connectIni, test::readTextFile(connectIni).replace(
                                                    QStringLiteral("ADOConnectFile=none.ini"),
                                                    QStringLiteral("ADOConnectFile=ado.ini"))));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("sqlbegun.pas"));
    ASSERT_TRUE(test::writeTextFile(script, QStringLiteral("uses SQL;\n"
                                                           "begin\n"
                                                           "  ExecSQL('begin', 0);\n"
                                                           "  ExecSQL('insert into DEMO_ROWS (TXT) values (''open'')', 0);\n"
                                                           "end.\n")));
    for (const char* section : {"MAIN", "ODBCPG"}) {
        SCOPED_TRACE(section);
        const TRunnerRun r = RunRunner({QStringLiteral("--local-ini"), world.localIni(), QStringLiteral("--connection"),
                                        QString::fromLatin1(section), script});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.errors.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("отменена: она не была подтверждена до отключения")))
            << r.out.toStdString() << r.errors.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("без ошибок"))) << r.out.toStdString();
        EXPECT_EQ(world.Query(QStringLiteral("select count(*) from DEMO_ROWS")).toInt(), 0);
    }
}

} // namespace
