// Unattended runs of the script runner on PostgreSQL through each kind of
// connection (the program's own driver, dbExpress naming it, ODBC): a run
// whose transaction was lost with its session ends with status 1 and says
// so, however the script handled the failures on the way, and no part of
// the transaction goes on a session opened again; what a failed statement
// reports keeps the server's hint and SQLSTATE, and no value a statement
// was given, no DETAIL of the server (of an error or of a notice), reaches
// standard error (or the message window's lines on standard output).
#include "support/pgserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using tamsel::test::PgServer;

// Named apart: the test programs are built as unity sources.
namespace pgrunend {

QString BuiltRunner() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tools/scriptrun/scriptrun"));
}

bool WriteFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text);
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

struct RunnerRun {
    int status = -1;
    QString output; // what it wrote on standard error and standard output
};

// The connection sections of every kind, each to database db.
class PgRunEnd : public ::testing::Test {
protected:
    static constexpr const char* kSections[] = {"PGDOA", "PGDBX", "PGODBC"};

    void SetUp() override {
        PgServer& pg = PgServer::instance();
        ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
        ASSERT_TRUE(pg.createDatabase(db)) << pg.error().toStdString();
        ASSERT_TRUE(QFile::exists(BuiltRunner())) << BuiltRunner().toStdString();
        const QByteArray account = QStringLiteral("MXZeroUser=%1\nMXZeroUserPassword=%2\n")
                                       .arg(pg.superUser(), pg.superPassword())
                                       .toUtf8();
        ASSERT_TRUE(WriteFile(dir.filePath("tamselW.ini"),
                              "[Path]\nConnectFile=connect.ini\nTempPath=.\nLangFile=lang.ini\n"));
        ASSERT_TRUE(WriteFile(dir.filePath("lang.ini"), "[Main]\nTitle=Tamsel\n"));
        ASSERT_TRUE(WriteFile(dir.filePath("connect.ini"),
                              "[Path]\nDBXConnectFile=dbx.ini\nDBXDriversFile=drivers.ini\nDOAConnectFile=doa.ini\n"
                              "ADOConnectFile=ado.ini\n"));
        ASSERT_TRUE(WriteFile(dir.filePath("drivers.ini"), "[PostgreSQL]\nMXQtDriver=QPSQL\n"));
        ASSERT_TRUE(WriteFile(dir.filePath("doa.ini"),
                              "[PGDOA]\n" +
                                  QStringLiteral("LogonDatabase=%1:%2/%3\n").arg(pg.host()).arg(pg.port()).arg(db).toUtf8() +
                                  account));
        ASSERT_TRUE(WriteFile(dir.filePath("dbx.ini"),
                              "[PGDBX]\nDriverName=PostgreSQL\n" +
                                  QStringLiteral("HostName=%1\nMXQtPort=%2\nDatabase=%3\n")
                                      .arg(pg.host())
                                      .arg(pg.port())
                                      .arg(db)
                                      .toUtf8() +
                                  account));
        ASSERT_TRUE(WriteFile(dir.filePath("ado.ini"),
                              "[PGODBC]\n" +
                                  QStringLiteral("ConnectionString=Provider=MSDASQL.1;Extended Properties=\"Driver="
                                                 "PostgreSQL Unicode;Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5\"\n")
                                      .arg(pg.host())
                                      .arg(pg.port())
                                      .arg(db, pg.superUser(), pg.superPassword())
                                      .toUtf8() +
                                  account + "[PGODBCCURSOR]\n" +
                                  QStringLiteral("ConnectionString=Provider=MSDASQL.1;Extended Properties=\"Driver="
                                                 "PostgreSQL Unicode;Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5;"
                                                 "UseDeclareFetch=1\"\n")
                                      .arg(pg.host())
                                      .arg(pg.port())
                                      .arg(db, pg.superUser(), pg.superPassword())
                                      .toUtf8() +
                                  account));
    }

    RunnerRun run(const char* section, const QString& script) {
        RunnerRun r;
        if (!WriteFile(dir.filePath("script.pas"), script.toUtf8()))
            return r;
        QProcess runner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        runner.setProcessEnvironment(env);
        runner.setProcessChannelMode(QProcess::MergedChannels);
        runner.setWorkingDirectory(dir.path());
        runner.start(BuiltRunner(), {"--local-ini", dir.filePath("tamselW.ini"), "--connection",
                                     QString::fromLatin1(section), dir.filePath("script.pas")});
        if (!runner.waitForFinished(120000)) {
            runner.kill();
            return r;
        }
        r.status = runner.exitStatus() == QProcess::NormalExit ? runner.exitCode() : -1;
        r.output = QString::fromUtf8(runner.readAll());
        return r;
    }

    // Runs script on every section, its %1 and %2 each way of beginning
    // and committing a transaction (StartTransaction and Commit, the
    // script's own SQL), and checks each run.
    void inEveryTransaction(const char* script, const std::function<void(const RunnerRun&)>& check) {
        const struct {
            const char* begin;
            const char* commit;
        } ways[] = {{"StartTransaction(0)", "Commit(0)"}, {"ExecSQL('begin', 0)", "ExecSQL('commit', 0)"}};
        for (const char* section : kSections) {
            for (const auto& way : ways) {
                SCOPED_TRACE(std::string(section) + " " + way.begin);
                check(run(section, QString::fromLatin1(script).arg(way.begin, way.commit)));
            }
        }
    }

    QString ids() {
        QString out;
        PgServer::instance().psql(db, "select coalesce(string_agg(id::text, ',' order by id), '') from t", &out);
        return out.trimmed();
    }

    const QString db = QStringLiteral("run_end");
    QTemporaryDir dir;
};

TEST_F(PgRunEnd, ALostTransactionFailsTheRunHoweverTheScriptHandledIt) {
    // The session ends itself inside the transaction; the script catches
    // every failure after it, its commit's too.
    const char* const script = R"(uses SQL, LOG;
begin
  ExecSQL('drop table if exists t', 0);
  ExecSQL('create table t (id integer)', 0);
  %1;
  ExecSQL('insert into t values (1)', 0);
  try ExecSQL('select pg_terminate_backend(pg_backend_pid())', 0); except WriteLog('lost'); end;
  try ExecSQL('insert into t values (2)', 0); except WriteLog('refused: ' + GetLastErrorParam); end;
  try %2; except WriteLog('commit refused: ' + GetLastErrorParam); end;
end.
)";
    inEveryTransaction(script, [&](const RunnerRun& r) {
        EXPECT_EQ(r.status, 1) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("commit refused"))) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("Соединение DEFAULT потеряно: его транзакция не подтверждена")))
            << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QStringLiteral("без ошибок"))) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains(QStringLiteral("установлено заново"))) << r.output.toStdString();
        EXPECT_EQ(ids(), "");
    });
}

// A COMMIT the server refuses (here for a deferred key) is told with the
// server's SQLSTATE, which the script can test in GetErText; the connection
// is back in autocommit, so the next statement is stored, and the run ends
// without a transaction to roll back.
TEST_F(PgRunEnd, ARefusedCommitIsToldWithItsCodeAndTheRunGoesOn) {
    const char* const script = R"(uses SQL, LOG;
begin
  ExecSQL('drop table if exists t', 0);
  ExecSQL('create table t (id integer unique deferrable initially deferred)', 0);
  %1;
  ExecSQL('insert into t values (1)', 0);
  ExecSQL('insert into t values (1)', 0);
  try %2; except if Pos('(23505)', GetErText) > 0 then WriteLog('refused: 23505'); end;
  ExecSQL('insert into t values (5)', 0);
end.
)";
    inEveryTransaction(script, [&](const RunnerRun& r) {
        EXPECT_EQ(r.status, 0) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("refused: 23505"))) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains(QStringLiteral("без ошибок"))) << r.output.toStdString();
        EXPECT_EQ(ids(), "5");
    });
}

TEST_F(PgRunEnd, FailedStatementsKeepTheHintAndTheCodeAndNoValue) {
    const char* const script = R"(uses SQL, SQLDATASET, LOG;
var w: integer;
begin
  ExecSQL('drop table if exists s', 0);
  ExecSQL('create table s (id integer primary key, pw varchar(20), n integer not null)', 0);
  w := CREATESQL(0, oUniQuery, '');
  SetSQLText(w, 'insert into s (id, pw, n) values (:ID, :PW, :N)');
  SetParamAs(w, 'ID', '7', vAsInteger);
  SetParam(w, 'PW', 'topsecret42');
  SetParamToNull(w, 'N');
  try Execute(w); except WriteLog('refused: ' + GetLastErrorParam); end;
  SetSQLText(w, 'select * from s where id = :ID');
  SetParam(w, 'ID', 'hunter2');
  try Open(w); except WriteLog('refused: ' + GetLastErrorParam); end;
  try ExecSQL('select no_such_function(1)', 0); except WriteLog('refused: ' + GetLastErrorParam); end;
  ExecSQL('do $$ begin raise warning ''careful'' using detail = ''topsecret42 again''; end $$', 0);
  FreeSQL(w);
end.
)";
    for (const char* section : kSections) {
        SCOPED_TRACE(section);
        const RunnerRun r = run(section, QString::fromLatin1(script));
        EXPECT_EQ(r.status, 0) << r.output.toStdString();
        for (const char* shown : {"(23502)", "(22P02)", "(42883)", "HINT:  No function matches"})
            EXPECT_TRUE(r.output.contains(QLatin1String(shown))) << shown << "\n" << r.output.toStdString();
        for (const char* hidden : {"topsecret42", "hunter2", "DETAIL", "Failing row"})
            EXPECT_FALSE(r.output.contains(QLatin1String(hidden))) << hidden << "\n" << r.output.toStdString();
    }
}

// An Open whose rows stop part way (the server failed the statement at a
// row; it ended the session in the middle of a large result) fails the run
// with the server's reason, on every kind of connection, also through ODBC
// reading a cursor's rows a few at a time.
TEST_F(PgRunEnd, AnOpenCutShortFailsTheRun) {
    const char* const script = R"(uses SQL, SQLDATASET, LOG;
var q: integer;
begin
  q := CREATESQL(0, oUniQuery, '');
  SetSQLText(q, '%1');
  Open(q);
  WriteLog('open ok ' + IntToStr(RecordCount(q)));
end.
)";
    const struct {
        const char* rows;
        const char* reason;
    } cuts[] = {
        {"select g, 10 / (g - 400) as x from generate_series(1, 1000) g", "division by zero"},
        {"select g, case when g = 50000 then pg_terminate_backend(pg_backend_pid()) end as x "
         "from generate_series(1, 100000) g",
         "Соединение с сервером потеряно"},
    };
    for (const char* section : {"PGDOA", "PGDBX", "PGODBC", "PGODBCCURSOR"}) {
        for (const auto& cut : cuts) {
            SCOPED_TRACE(std::string(section) + " " + cut.rows);
            const RunnerRun r = run(section, QString::fromLatin1(script).arg(QLatin1String(cut.rows)));
            EXPECT_EQ(r.status, 1) << r.output.toStdString();
            EXPECT_TRUE(r.output.contains(QString::fromUtf8(cut.reason))) << r.output.toStdString();
            EXPECT_FALSE(r.output.contains(QStringLiteral("open ok"))) << r.output.toStdString();
            EXPECT_FALSE(r.output.contains(QStringLiteral("без ошибок"))) << r.output.toStdString();
        }
    }
}

} // namespace pgrunend
