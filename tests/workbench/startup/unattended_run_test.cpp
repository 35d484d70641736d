// The program run unattended from its command line, as a scheduler would:
//   tamsel <code> <user> <password> <script> TRUE
// The built program is copied beside a fresh demo-style database so that it
// reads that database's local ini file.
#include "platform/ini/inifile.h"
#include "workbench/login/loginfixture.h"
#include "workbench/reports/largeinvoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace tamsel;

namespace {

QString BuiltProgram() {
    const QString fromEnv = qEnvironmentVariable("TAMSEL_PROGRAM");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../workbench/tamsel"));
}

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QString errors;
};

class UnattendedProgramRun : public ::testing::Test {
protected:
    void SetUp() override { Prepare(QString()); }

    // The world on SQLite, or on the test server's database pgDatabase.
    void Prepare(const QString& pgDatabase) {
        ASSERT_TRUE(QFile::exists(BuiltProgram())) << "build the program first: " << BuiltProgram().toStdString();
        ASSERT_TRUE(pgDatabase.isEmpty() ? world.BuildSqlite() : world.BuildPostgres(pgDatabase))
            << world.error.toStdString();
        ASSERT_TRUE(QFile::copy(BuiltProgram(), world.programFile));
        QFile::setPermissions(world.programFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ASSERT_TRUE(world.AddScript(QStringLiteral("AddRow"),
                                    QStringLiteral("program AddRow;\nuses SQL;\nbegin\n  StartTransaction(0);\n"
                                                   "  ExecSQL('insert into DEMO_ROWS (TXT) values (''e2e'')', 0);\n"
                                                   "  Commit(0);\nend.\n")))
            << world.error.toStdString();
    }

    // With addressLimit (bytes), the program runs under that limit of its
    // address space (prlimit --as); editEnvironment changes the environment
    // it starts with (by default the offscreen platform).
    RunResult Run(const QStringList& arguments, const QString& passwordEnv = QString(),
                  const QByteArray& input = QByteArray(), qint64 addressLimit = 0,
                  const std::function<void(QProcessEnvironment&)>& editEnvironment = {}) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("TAMSEL_PASSWORD"));
        if (!passwordEnv.isNull())
            env.insert(QStringLiteral("TAMSEL_PASSWORD"), passwordEnv);
        if (editEnvironment)
            editEnvironment(env);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        if (addressLimit > 0)
            process.start(QStringLiteral("prlimit"),
                          QStringList{QStringLiteral("--as=%1").arg(addressLimit), world.programFile} + arguments);
        else
            process.start(world.programFile, arguments);
        process.waitForStarted(10000);
        process.write(input);
        process.closeWriteChannel();
        RunResult result;
        result.finished = process.waitForFinished(120000);
        if (!result.finished)
            process.kill();
        process.waitForFinished(5000);
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.errors = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    int Rows() { return world.Query(QStringLiteral("select count(*) from DEMO_ROWS")).toInt(); }

    // What the program has mapped (bytes) while it runs a script after its
    // login, under addressLimit (bytes) when given; -1 when unknown.
    qint64 MappedWhileAScriptRuns(qint64 addressLimit = 0) {
        const QString go = world.dir.filePath(QStringLiteral("go"));
        QFile::remove(go);
        const QString waits = QStringLiteral("uses FILEWORK;\nbegin\n  while not FileExists('%1') do ;\nend.\n").arg(go);
        if (!world.AddScript(QStringLiteral("Waits"), waits))
            return -1;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAMSEL_PASSWORD"), QStringLiteral("admin-pw"));
        process.setProcessEnvironment(env);
        process.setReadChannel(QProcess::StandardError); // where the run's lines go
        const QStringList arguments{"MAIN=DBX", "admin", "-", "Waits", "TRUE"};
        if (addressLimit > 0)
            process.start(QStringLiteral("prlimit"),
                          QStringList{QStringLiteral("--as=%1").arg(addressLimit), world.programFile} + arguments);
        else
            process.start(world.programFile, arguments);
        if (!process.waitForStarted(10000))
            return -1;
        QByteArray errors;
        while (!errors.contains("Скрипт запущен (MAIN)") && process.waitForReadyRead(30000))
            errors += process.readAllStandardError();
        if (!errors.contains("Скрипт запущен (MAIN)"))
            return -1;
        qint64 mapped = -1;
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmSize:"))
                    mapped = line.mid(7).trimmed().split(' ').first().toLongLong() << 10;
        QFile(go).open(QIODevice::WriteOnly);
        if (!process.waitForFinished(30000))
            process.kill();
        return mapped;
    }

    test::LoginWorld world;
};

TEST_F(UnattendedProgramRun, ScriptInsertsARowAndTheProgramExitsZero) {
    const RunResult r = Run({"MAIN=DBX", "user", "-", "AddRow", "TRUE"}, QStringLiteral("user-pw"));
    ASSERT_TRUE(r.finished) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(world.Query(QStringLiteral("select TXT from DEMO_ROWS")), "e2e");
    // The message window's lines, on standard error.
    EXPECT_TRUE(r.errors.contains(QStringLiteral("Скрипт запущен (ADDROW)"))) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(QStringLiteral("Скрипт закончил работу без ошибок (ADDROW)")));
    EXPECT_TRUE(r.errors.contains(QStringLiteral("Time of performance: ")));
    // No box but the machine's own (no printer), no password.
    QString boxes = r.errors;
    boxes.remove(QRegularExpression(QStringLiteral("Tamsel: В системе не найдено ни одного принтера![^\\[]*\\[OK\\] -> OK\n")));
    EXPECT_FALSE(boxes.contains(QStringLiteral("->"))) << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains(QStringLiteral("user-pw")));

    ini::IniFile local(world.localIni());
    EXPECT_EQ(local.readString(QStringLiteral("User"), QStringLiteral("DefaultUserName")), "user");
    EXPECT_EQ(local.readString(QStringLiteral("User"), QStringLiteral("DefaultDataBaseCode")), "MAIN=DBX");
    EXPECT_FALSE(local.keys(QStringLiteral("MainFm")).isEmpty());
}

// A login that fails keeps the connection the local ini saved for the next
// login, and a code that names no connection is named in the message.
TEST_F(UnattendedProgramRun, AFailedLoginKeepsTheSavedConnection) {
    {
        ini::IniFile local(world.localIni());
        // Another section than every case's, so that a login that wrote its
        // own code would show.
        local.writeString(QStringLiteral("User"), QStringLiteral("DefaultDataBaseCode"), QStringLiteral("HIDDEN=DBX"));
        ASSERT_TRUE(local.save());
    }
    const struct {
        QStringList arguments;
        const char* told; // besides the login's own words
    } cases[] = {
        {{"MAIN-DBX", "admin", "admin-pw", "NONE", "TRUE"}, "Соединение \"MAIN-DBX\" не найдено в файлах соединений."},
        {{"OTHER=DBX", "admin", "admin-pw", "NONE", "TRUE"}, "Соединение \"OTHER=DBX\" не найдено в файлах соединений."},
        {{"MAIN=DBX", "admin", "wrong", "NONE", "TRUE"}, "Имя пользователя или пароль введен неверно."},
        {{"MAIN=DBX", "nogroup", "nogroup-pw", "NONE", "TRUE"}, "Пользователь не включен ни в одну группу"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const RunResult r = Run(c.arguments);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.told))) << r.errors.toStdString();
        ini::IniFile local(world.localIni());
        EXPECT_EQ(local.readString(QStringLiteral("User"), QStringLiteral("DefaultDataBaseCode")), "HIDDEN=DBX");
    }
}

TEST_F(UnattendedProgramRun, NoneRunsNothingAndSucceeds) {
    // "-": the password comes from standard input when TAMSEL_PASSWORD is unset.
    const RunResult r = Run({"MAIN=DBX", "user", "-", "NONE", "TRUE"}, QString(), "user-pw\n");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_EQ(Rows(), 0);
}

TEST_F(UnattendedProgramRun, ScriptWithoutARightFails) {
    const RunResult r = Run({"MAIN=DBX", "user", "user-pw", "SECRET", "TRUE"});
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.errors.contains(QStringLiteral("У вас нет прав на запуск скрипта SECRET"))) << r.errors.toStdString();
    EXPECT_EQ(Rows(), 0);
}

// What the logout still has to do can fail the run: a file a script left
// open that cannot take its data, a transaction left open (the logout rolls
// it back). The run says what was lost, never "без ошибок", and exits 1.
TEST_F(UnattendedProgramRun, ALogoutThatLosesDataFailsTheRun) {
    struct Case {
        const char* name;
        const char* script;
        const char* told;
    } const cases[] = {
        {"LeaveOpen", R"(uses FILEWORK;
var f: integer;
begin
  f := FileCreateArea('FULL', True);
  FileAssign(f, '/dev/full');
  FileRewrite(f);
  FileWriteLn(f, 'important data');
end.
)",
         "Не удалось записать файл /dev/full: На диске не осталось места"},
        {"LeaveTransaction", R"(uses SQL;
begin
  StartTransaction(0);
  ExecSQL('insert into DEMO_ROWS (TXT) values (''uncommitted'')', 0);
end.
)",
         "отменена: она не была подтверждена до отключения"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(world.AddScript(QString::fromUtf8(c.name), QString::fromUtf8(c.script)))
            << world.error.toStdString();
        const RunResult r = Run({"MAIN=DBX", "admin", "-", c.name, "TRUE"}, QStringLiteral("admin-pw"));
        ASSERT_TRUE(r.finished) << r.errors.toStdString();
        EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.told))) << r.errors.toStdString();
        EXPECT_FALSE(r.errors.contains(QStringLiteral("без ошибок"))) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(QStringLiteral("Time of performance: "))) << r.errors.toStdString();
    }
    EXPECT_EQ(Rows(), 0);
}

// The same world on PostgreSQL (a dbExpress section naming the server's own
// driver).
class UnattendedPostgresRun : public UnattendedProgramRun {
protected:
    void SetUp() override {
        Prepare(QStringLiteral("unattended_") +
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()).toLower());
    }
};

// A transaction the script began with its own SQL and left open is rolled
// back at the logout and told as a StartTransaction left open is: the run
// fails. A session the script set to WIN1251 is no failure: the logout's
// own lookups (MX_BEFOREDISCONNECT) send texts of ASCII, which read alike
// in every encoding.
TEST_F(UnattendedPostgresRun, TheLogoutTellsAnSqlTransactionAndTakesAnyEncoding) {
    struct Case {
        const char* name;
        const char* script;
        int exitCode;
        const char* told;
        int rows;
    } const cases[] = {
        {"SqlTransaction", R"(uses SQL;
begin
  ExecSQL('begin', 0);
  ExecSQL('insert into DEMO_ROWS (TXT) values (''uncommitted'')', 0);
end.
)",
         1, "отменена: она не была подтверждена до отключения", 0},
        {"Win1251", R"(uses SQL;
begin
  ExecSQL('set client_encoding = ''WIN1251''', 0);
  ExecSQL('insert into DEMO_ROWS (TXT) values (''ascii'')', 0);
end.
)",
         0, "Скрипт закончил работу без ошибок (MAIN)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(world.AddScript(QString::fromUtf8(c.name), QString::fromUtf8(c.script)))
            << world.error.toStdString();
        const RunResult r = Run({"MAIN=DBX", "admin", "-", c.name, "TRUE"}, QStringLiteral("admin-pw"));
        ASSERT_TRUE(r.finished) << r.errors.toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.told))) << r.errors.toStdString();
        if (c.exitCode != 0) {
            EXPECT_FALSE(r.errors.contains(QStringLiteral("без ошибок"))) << r.errors.toStdString();
        }
        EXPECT_EQ(Rows(), c.rows);
    }
}

TEST_F(UnattendedProgramRun, WrongPasswordFailsWithoutHanging) {
    const RunResult r = Run({"MAIN=DBX", "user", "not-the-password", "AddRow", "TRUE"});
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.errors.contains(
        QStringLiteral("Имя пользователя или пароль введен неверно. Ошибка подключения к базе данных.")))
        << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains(QStringLiteral("not-the-password")));
    EXPECT_EQ(Rows(), 0);
}

// The parameter dialog in an unattended run: built and read as usual,
// showing it answers Cancel at once; a failing ENTERDLG call ends the run
// with its message and a non-zero status.
TEST_F(UnattendedProgramRun, ParameterDialogAnswersCancelAndItsErrorsFailTheRun) {
    ASSERT_TRUE(world.AddScript(QStringLiteral("AskDlg"), QStringLiteral(R"(uses ENTERDLG, SQL;
var i: integer;
begin
  EnterInit;
  i := EnterAddString('Client', 100, 'Клиент', '');
  EnterSetValue(i, 'Иванов');
  if not EnterStart(i) then
    ExecSQL('insert into DEMO_ROWS (TXT) values (''' + EnterGetValue(i) + ''')', 0);
end.
)")));
    ASSERT_TRUE(world.AddScript(QStringLiteral("BadDlg"),
                                QStringLiteral("uses ENTERDLG;\nbegin\n  EnterInit;\n  EnterHideObj(-1);\nend.\n")));
    const RunResult asked = Run({"MAIN=DBX", "admin", "-", "AskDlg", "TRUE"}, QStringLiteral("admin-pw"));
    ASSERT_TRUE(asked.finished) << asked.errors.toStdString();
    EXPECT_EQ(asked.exitCode, 0) << asked.errors.toStdString();
    EXPECT_TRUE(asked.errors.contains(QStringLiteral("Введите параметры [Ok, Отмена] -> Отмена")))
        << asked.errors.toStdString();
    EXPECT_EQ(world.Query(QStringLiteral("select TXT from DEMO_ROWS")), QStringLiteral("Иванов"));

    const RunResult bad = Run({"MAIN=DBX", "admin", "-", "BadDlg", "TRUE"}, QStringLiteral("admin-pw"));
    ASSERT_TRUE(bad.finished) << bad.errors.toStdString();
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.errors.contains(QStringLiteral("List index out of bounds (-1)"))) << bad.errors.toStdString();
}

// The designer in an unattended run: the question takes its default, the
// designer says it is not shown and the run goes on.
TEST_F(UnattendedProgramRun, TheDesignerIsNotShownAndTheRunGoesOn) {
    world.Query(QStringLiteral("insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER) values (77, 0, 'Накладная', "
                               "'НАКЛАДНАЯ', 0)"));
    ASSERT_TRUE(world.AddScript(QStringLiteral("Design"),
                                QStringLiteral("uses REPORTS, SQL;\nbegin\n  RepDesign(77);\n"
                                               "  ExecSQL('insert into DEMO_ROWS (TXT) values (''after'')', 0);\nend.\n")));
    const RunResult r = Run({"MAIN=DBX", "admin", "-", "Design", "TRUE"}, QStringLiteral("admin-pw"));
    ASSERT_TRUE(r.finished) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(
        QStringLiteral("Дизайнер отчетов - Накладная: окно не показано (работа без пользователя)")))
        << r.errors.toStdString();
    EXPECT_EQ(Rows(), 1);
}

// Modal windows in an unattended run: a report preview (prepared over the
// script's rows), a cube window and the cube designer print their captions
// and the run goes on to its end instead of waiting for a user.
TEST_F(UnattendedProgramRun, ModalPreviewsAndCubeWindowsDoNotWaitForAnyone) {
    world.Query(QStringLiteral(
        "insert into MX_REP (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, REPDATA) values (78, 0, 'Остатки', 'ОСТАТКИ', 0, "
        "'<tamsel-report version=\"1\" title=\"x\"><page name=\"P\"><band name=\"B\" type=\"master-data\" "
        "height=\"20\" dataset=\"IMPORT.ROWS_SCRIPT\"><memo name=\"M\" width=\"300\" height=\"20\"><text>[TXT]"
        "</text></memo></band></page></tamsel-report>')"));
    world.Query(QStringLiteral("insert into MX_CUBE (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, REPDATA) values (5, 0, "
                               "'Продажи', 'ПРОДАЖИ', 0, '[CUBE_DATASET]')"));
    world.Query(QStringLiteral("insert into DEMO_ROWS (TXT) values ('было')"));
    ASSERT_TRUE(world.AddScript(QStringLiteral("Show"), QStringLiteral(R"(uses REPORTS, CUBE, SQL, SQLDATASET;
var q: integer;
begin
  q := CreateSQL(0, 0, 'rows');
  SetSQLText(q, 'select TXT from DEMO_ROWS');
  Open(q);
  RepImportSQL(q);
  RepPreview(RepFindByName('Остатки'), True);
  CubePreview(CubeFind('Продажи'), True);
  CubeDesign(CubeFind('Продажи'));
  ExecSQL('insert into DEMO_ROWS (TXT) values (''after'')', 0);
end.
)")));
    const RunResult r = Run({"MAIN=DBX", "admin", "-", "Show", "TRUE"}, QStringLiteral("admin-pw"));
    ASSERT_TRUE(r.finished) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
    for (const char* caption : {"Остатки - просмотр 1: окно не показано (работа без пользователя)",
                                "Куб OLAP (1) - Продажи: окно не показано (работа без пользователя)",
                                "Дизайнер OLAP Куба - Продажи: окно не показано (работа без пользователя)"})
        EXPECT_TRUE(r.errors.contains(QString::fromUtf8(caption))) << caption << "\n" << r.errors.toStdString();
    EXPECT_EQ(Rows(), 2);
}

// A stored script too large to compile: the run fails with only that said
// (no "Script unit not found" after it) and the program exits 1.
TEST_F(UnattendedProgramRun, AStoredScriptTooLargeFailsSayingOnlyThat) {
    ASSERT_TRUE(world.AddScript(QStringLiteral("Giant"), QString((qsizetype(64) << 20) + 16, QLatin1Char('x'))));
    const RunResult r = Run({"MAIN=DBX", "admin", "-", "Giant", "TRUE"}, QStringLiteral("admin-pw"));
    ASSERT_TRUE(r.finished) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
    EXPECT_TRUE(r.errors.contains(QStringLiteral("Script Giant is larger than 64 MB and is not loaded")))
        << r.errors.toStdString();
    EXPECT_FALSE(r.errors.contains(QStringLiteral("not found"))) << r.errors.toStdString();
}

// A long stored script run under a limit of the program's address space
// (ulimit -v), ending with a text doubled until the memory is gone: the run
// ends with "out of memory", the program exits 1 and nothing aborts. The
// limit is what the program has mapped while it runs a script, and room for
// what a run of this script needs besides: its text read from the database
// and compiled, with a margin for what the libraries map on their own (their
// threads' allocation arenas), so that the run itself, not the loading, is
// what meets the limit.
TEST_F(UnattendedProgramRun, ALongScriptUnderAnAddressLimitEndsOutOfMemory) {
    const qint64 mapped = MappedWhileAScriptRuns();
    ASSERT_GT(mapped, 0);

    // 400,000 statements (16 MB), each run once.
    QString text = QStringLiteral("program Long;\nvar x, i: integer; s: string;\nbegin\n");
    text += QStringLiteral("  x := x + 1; { padding padding padding }\n").repeated(400000);
    text += QStringLiteral("  s := 'x';\n  for i := 1 to 40 do s := s + s;\nend.\n");
    ASSERT_TRUE(world.AddScript(QStringLiteral("Long"), text));
    const RunResult r =
        Run({"MAIN=DBX", "admin", "-", "Long", "TRUE"}, QStringLiteral("admin-pw"), {}, mapped + (qint64(320) << 20));
    ASSERT_TRUE(r.finished) << r.errors.toStdString();
    EXPECT_EQ(r.exitCode, 1) << r.errors.right(2000).toStdString();
    EXPECT_TRUE(
        r.errors.contains(QRegularExpression(QStringLiteral("Script Error: Error in LONG\\(\\d+\\) out of memory"))))
        << r.errors.right(2000).toStdString();
    EXPECT_FALSE(r.errors.contains(QStringLiteral("terminate called"))) << r.errors.right(2000).toStdString();
}

// Without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, or a
// DISPLAY no server answers), the unattended command line typed as it
// stands runs without one; an interactive start says why it cannot start
// and ends with status 1. Neither aborts.
TEST_F(UnattendedProgramRun, WithoutADisplayTheUnattendedRunWorksAndAnInteractiveStartSaysWhy) {
    for (const char* display : {"", ":97"}) {
        SCOPED_TRACE(display);
        auto noDisplay = [&](QProcessEnvironment& env) {
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            if (*display)
                env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
            else
                env.remove(QStringLiteral("DISPLAY"));
        };
        const RunResult unattended =
            Run({"MAIN=DBX", "user", "-", "AddRow", "TRUE"}, QStringLiteral("user-pw"), {}, 0, noDisplay);
        ASSERT_TRUE(unattended.finished) << unattended.errors.toStdString();
        EXPECT_EQ(unattended.exitCode, 0) << unattended.errors.toStdString();
        EXPECT_TRUE(unattended.errors.contains(QStringLiteral("Скрипт закончил работу без ошибок (ADDROW)")))
            << unattended.errors.toStdString();

        const RunResult interactive = Run({}, QString(), {}, 0, noDisplay);
        ASSERT_TRUE(interactive.finished) << interactive.errors.toStdString();
        EXPECT_EQ(interactive.exitCode, 1) << interactive.errors.toStdString();
        EXPECT_TRUE(interactive.errors.startsWith(QStringLiteral("Нет дисплея: окна программы показать негде")))
            << interactive.errors.toStdString();
    }
    EXPECT_EQ(Rows(), 2);
}

// The threads of an unattended run while its script runs: the program's
// own, the line hooks' ticker and the one worker that Qt's painting hands
// large fills to. The file dialogs are made when they are first shown, so
// their folder readers do not start; the painting does not start a worker
// per processor.
TEST_F(UnattendedProgramRun, AnUnattendedRunStartsOnlyTheThreadsItNeeds) {
    const QString go = world.dir.filePath(QStringLiteral("go"));
    ASSERT_TRUE(world.AddScript(QStringLiteral("Waits"),
                                QStringLiteral("uses FILEWORK;\nbegin\n  while not FileExists('%1') do ;\nend.\n").arg(go)));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TAMSEL_PASSWORD"), QStringLiteral("admin-pw"));
    process.setProcessEnvironment(env);
    process.setReadChannel(QProcess::StandardError);
    process.start(world.programFile, {"MAIN=DBX", "admin", "-", "Waits", "TRUE"});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray errors;
    while (!errors.contains("Скрипт запущен (MAIN)") && process.waitForReadyRead(30000))
        errors += process.readAllStandardError();
    QStringList threads;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(process.processId()), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile name(tasks.next() + QStringLiteral("/comm"));
        if (name.open(QIODevice::ReadOnly))
            threads << QString::fromUtf8(name.readAll().trimmed());
    }
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    ASSERT_FALSE(threads.isEmpty()) << errors.toStdString();
    EXPECT_LE(threads.size(), 3) << threads.join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(threads.contains(QStringLiteral("QFileInfoGather"))) << threads.join(QStringLiteral(", ")).toStdString();
}

// The start-up check asks for 16 MB of address space beyond what the
// program has mapped when it makes the check (its libraries and the
// machine's locale data, however many locales that holds). Under the
// smallest limit that lets the program start, and a little above it, the
// start, the login, a short script and the logout all fit in that room.
TEST_F(UnattendedProgramRun, UnderTheSmallestLimitTheStartAllowsAShortRunSucceeds) {
#if defined(TAMSEL_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve far more address space than these limits leave";
#endif
    const QStringList arguments{"MAIN=DBX", "user", "-", "AddRow", "TRUE"};
    const QString password = QStringLiteral("user-pw");
    auto mb = [](qint64 megabytes) { return megabytes << 20; };
    // Below the loader's limit the program does not start at all (127),
    // then the check refuses the start, then the program runs.
    auto started = [](const RunResult& r) {
        return r.finished && r.exitCode != 127 &&
               !r.errors.contains(QStringLiteral("для запуска программе нужно"));
    };
    qint64 low = 16, high = 1024;
    while (low < high) {
        const qint64 mid = (low + high) / 2;
        if (started(Run(arguments, password, {}, mb(mid))))
            high = mid;
        else
            low = mid + 1;
    }
    for (const qint64 limit : {low, low + 1, low + 2}) {
        SCOPED_TRACE(limit);
        const RunResult r = Run(arguments, password, {}, mb(limit));
        ASSERT_TRUE(r.finished) << r.errors.right(2000).toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.errors.right(2000).toStdString();
        EXPECT_TRUE(r.errors.contains(QStringLiteral("Скрипт закончил работу без ошибок (ADDROW)")))
            << r.errors.right(2000).toStdString();
    }
}

// The unattended run under limits of the address space (ulimit -v), from
// the smallest the program starts under to a few hundred megabytes more:
// under each the program logs in and runs a script that builds texts and
// lists for a while (its statements call the line hook), or ends with
// "out of memory" and status 1; it never aborts or hangs. Where it starts
// at all is where the system's loader can map its libraries and they can
// set themselves up.
TEST_F(UnattendedProgramRun, UnderEveryAddressLimitTheRunSucceedsOrEndsOutOfMemory) {
#if defined(TAMSEL_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve far more address space than these limits leave";
#endif
    ASSERT_TRUE(world.AddScript(QStringLiteral("Busy"), QStringLiteral(R"(uses SQL, STRINGLIST;
var i, h: integer; s: string;
begin
  h := SListCreate('', False);
  for i := 1 to 20000 do
  begin
    s := s + IntToStr(i mod 10);
    if i mod 100 = 0 then SListAdd(h, s);
  end;
  SListFree(h);
  ExecSQL('insert into DEMO_ROWS (TXT) values (''busy'')', 0);
end.
)")));
    const QStringList arguments{"MAIN=DBX", "admin", "-", "Busy", "TRUE"};
    const QString password = QStringLiteral("admin-pw");
    auto mb = [](qint64 megabytes) { return megabytes << 20; };
    // The smallest limit under which the program's own code runs: an
    // interactive start without a display then says so and ends at once.
    // Below it the loader cannot map the program (status 127), or, within a
    // few hundred kilobytes above that, the libraries' own initialization
    // before the program's first line finds no memory and aborts there.
    auto noDisplay = [](QProcessEnvironment& env) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
    };
    qint64 low = 16, high = 1024;
    while (low < high) {
        const qint64 mid = (low + high) / 2;
        const RunResult r = Run({}, QString(), {}, mb(mid), noDisplay);
        if (r.finished && r.exitCode == 1 && r.errors.startsWith(QStringLiteral("Нет дисплея")))
            high = mid;
        else
            low = mid + 1;
    }
    std::vector<qint64> limits;
    for (qint64 more = 0; more < 40; more += 2)
        limits.push_back(low + more);
    for (qint64 more = 40; more <= 320; more += 10)
        limits.push_back(low + more);
    int succeeded = 0;
    for (const qint64 limit : limits) {
        SCOPED_TRACE(limit);
        const RunResult r = Run(arguments, password, {}, mb(limit));
        ASSERT_TRUE(r.finished) << "hangs under " << limit << " MB\n" << r.errors.right(2000).toStdString();
        if (r.exitCode == 0) {
            ++succeeded;
            EXPECT_TRUE(r.errors.contains(QStringLiteral("Скрипт закончил работу без ошибок (MAIN)")))
                << r.errors.right(2000).toStdString();
        } else {
            EXPECT_EQ(r.exitCode, 1) << r.errors.right(2000).toStdString();
            EXPECT_TRUE(r.errors.contains(QStringLiteral("out of memory"))) << r.errors.right(2000).toStdString();
        }
        EXPECT_FALSE(r.errors.contains(QStringLiteral("terminate called"))) << r.errors.right(2000).toStdString();
    }
    // Well above what it needs to start, every run succeeds.
    EXPECT_GE(succeeded, 25);
}

// The demo's invoice over 20,000 rows previewed under limits of the address
// space, from some where the memory runs out as the pages are made to ones
// under which it previews whole: the preview either is made whole or fails
// with "out of memory", which the script catches and goes on, wherever the
// memory ran out (inside Qt's containers, which cannot report it, too); the
// program never ends on its own.
TEST_F(UnattendedProgramRun, APreviewUnderAnAddressLimitIsWholeOrFailsAndTheRunGoesOn) {
#if defined(TAMSEL_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve far more address space than these limits leave";
#endif
    ASSERT_TRUE(test::AddInvoiceTemplate(world)) << world.error.toStdString();
    ASSERT_TRUE(world.AddScript(QStringLiteral("Invoice"),
                                QStringLiteral("uses SQLDATASET, REPORTS, LOG;\nvar h: integer;\nbegin\n") +
                                    test::LargeInvoiceRows() + QStringLiteral(R"(  try
    Open(h);
    RepImportSQL(h);
    RepPreview(RepFindByName('Счёт'), False);
  except
    WriteLog('refused: ' + GetLastErrorAsString);
  end;
  FreeSQL(h);
  WriteLog('went on');
end.
)")));
    // What the program maps while a script runs, under a limit as the runs
    // below (the allocator then keeps every thread in one arena).
    const qint64 mapped = MappedWhileAScriptRuns(qint64(4) << 30);
    ASSERT_GT(mapped, 0);
    const QStringList arguments{"MAIN=DBX", "admin", "-", "Invoice", "TRUE"};
    const QString whole = QStringLiteral("Счёт - просмотр 1: окно не показано (работа без пользователя)");
    int made = 0, refused = 0, madeInARow = 0;
    constexpr qint64 kStep = qint64(6) << 20;
    for (qint64 more = kStep; more <= qint64(256) << 20 && madeInARow < 2; more += kStep) {
        SCOPED_TRACE(testing::Message() << (more >> 20) << " MB beyond what a script run maps");
        const RunResult r = Run(arguments, QStringLiteral("admin-pw"), {}, mapped + more);
        ASSERT_TRUE(r.finished) << r.errors.right(2000).toStdString();
        if (r.errors.contains(QStringLiteral("для запуска программе нужно")))
            continue; // too little to start with: the start-up check said so
        EXPECT_EQ(r.exitCode, 0) << r.errors.right(2000).toStdString();
        EXPECT_TRUE(r.errors.contains(QStringLiteral("went on"))) << r.errors.right(2000).toStdString();
        const bool isMade = r.errors.contains(whole);
        const bool isRefused = r.errors.contains(QStringLiteral("refused: out of memory"));
        EXPECT_TRUE(isMade != isRefused) << r.errors.right(2000).toStdString();
        made += isMade;
        refused += isRefused;
        madeInARow = isMade ? madeInARow + 1 : 0;
    }
    // The limits reached from memory running out to a whole preview.
    EXPECT_GT(refused, 0);
    EXPECT_GT(made, 0);
}

} // namespace
