// The programs whose output is lost: standard output (or, for the
// workbench's unattended run, standard error with the run's log) sent to a
// file under a limit on the size of files (`ulimit -f`, SIGXFSZ ignored as
// the programs ignore it) or to a device that is always full. The run must
// not end as a success: it ends with 1 and, where standard error still
// works, says that standard output could not be written and why.
#include "support/filesizelimit.h"
#include "support/programrun.h"
#include "support/testfiles.h"
#include "workbench/login/loginfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tamsel;

namespace {

// The limit of the issue's `ulimit -f 8`.
constexpr rlim_t kLogLimit = 8192;

QString BuiltFile(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}

// A program run: its arguments, what it reads, and which of its streams
// carries the output that gets lost.
struct TProgram {
    QString name; // as the program calls itself in its messages
    QString file;
    QStringList arguments;
    QByteArray input;
    bool outputOnStderr = false;
};

// Where the lost stream goes.
enum class TSink { FileUnderLimit, FullDevice, NullDevice };

struct TSinkRun {
    test::ProgramRun run; // its standard error is a pipe, which no limit bounds
    QByteArray sunk;      // what the file under the limit got
};

TSinkRun RunWithSink(const TProgram& p, TSink sink, const QString& folder, rlim_t limit) {
    const QString kept = QDir(folder).filePath(QStringLiteral("kept.txt"));
    QFile::remove(kept);
    const QString target = sink == TSink::FileUnderLimit ? kept
                           : sink == TSink::FullDevice   ? QStringLiteral("/dev/full")
                                                         : QStringLiteral("/dev/null");
    TSinkRun r;
    r.run = test::RunProgram(p.file, p.arguments, p.input, [&](QProcess& process) {
        if (p.outputOnStderr) {
            process.setStandardOutputFile(QProcess::nullDevice());
            process.setStandardErrorFile(target);
        } else {
            process.setStandardOutputFile(target);
        }
        test::LimitFileSizeOf(process, limit);
    });
    r.sunk = test::readFile(kept);
    return r;
}

// Each program writes far more than the limit lets a file hold; with the
// output going nowhere it succeeds under the same limit, so the limit alone
// does not fail it. The lost output ends it with 1 and, where standard error
// works, the reason.
void ExpectLostOutputFails(const TProgram& p, const QString& folder, rlim_t limit) {
    SCOPED_TRACE(p.name.toStdString());
    const test::ProgramRun fine = RunWithSink(p, TSink::NullDevice, folder, limit).run;
    ASSERT_TRUE(fine.finished);
    ASSERT_EQ(fine.exitCode, 0) << fine.errors.toStdString();

    const struct {
        TSink sink;
        const char* reason;
    } sinks[] = {{TSink::FileUnderLimit, "Файл слишком велик"}, {TSink::FullDevice, "На диске не осталось места"}};
    for (const auto& s : sinks) {
        SCOPED_TRACE(s.reason);
        const TSinkRun lost = RunWithSink(p, s.sink, folder, limit);
        const test::ProgramRun& r = lost.run;
        ASSERT_TRUE(r.finished) << r.errors.toStdString();
        EXPECT_FALSE(r.killed) << "killed by signal " << r.exitCode;
        EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
        if (s.sink == TSink::FileUnderLimit) {
            EXPECT_EQ(quint64(lost.sunk.size()), quint64(limit));
        }
        if (!p.outputOnStderr) {
            EXPECT_TRUE(r.errors.contains(QStringLiteral("%1: не удалось записать стандартный вывод: %2")
                                              .arg(p.name, QString::fromUtf8(s.reason))))
                << r.errors.toStdString();
        }
    }
}

// A script that writes 300 lines of 80 bytes to the log.
const char* const kLongLog = "uses LOG;\nvar i: integer;\nbegin\n  for i := 1 to 300 do\n"
                             "    WriteLog(IntToStr(i) + ': ' + StringOfChar('ж', 36));\nend.\n";

class LostOutput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        script = folder.filePath(QStringLiteral("long.pas"));
        ASSERT_TRUE(test::writeTextFile(script, QString::fromUtf8(kLongLog)));
    }
    QTemporaryDir folder;
    QString script;
};

TEST_F(LostOutput, TheScriptRunnerEndsWithAnErrorAndSaysWhy) {
    const QString runner = BuiltFile(QStringLiteral("tools/scriptrun/scriptrun"));
    ASSERT_TRUE(QFile::exists(runner)) << runner.toStdString();
    ExpectLostOutputFails({QStringLiteral("scriptrun"), runner, {script}, {}}, folder.path(), kLogLimit);

    // Through the script host, whose log lines go to standard output too.
    test::LoginWorld world;
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    const QStringList hostRun{QStringLiteral("--local-ini"), world.localIni(), script};
    ExpectLostOutputFails({QStringLiteral("scriptrun"), runner, hostRun, {}}, folder.path(), kLogLimit);
}

// The unattended command line prints the message window's lines on
// standard error: that is the output lost there, and nothing can be told.
TEST_F(LostOutput, TheUnattendedRunEndsWithAnError) {
    const QString program = BuiltFile(QStringLiteral("../workbench/tamsel"));
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    test::LoginWorld world;
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    ASSERT_TRUE(QFile::copy(program, world.programFile));
    QFile::setPermissions(world.programFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(world.AddScript(QStringLiteral("LONGLOG"), QString::fromUtf8(kLongLog))) << world.error.toStdString();
    TProgram run{QStringLiteral("tamsel"), world.programFile,
                 {QStringLiteral("MAIN=DBX"), QStringLiteral("admin"), QStringLiteral("-"), QStringLiteral("LONGLOG"),
                  QStringLiteral("TRUE")},
                 "admin-pw\n"};
    run.outputOnStderr = true;
    ExpectLostOutputFails(run, folder.path(), kLogLimit);
}

// The ciphered password is the tool's whole output: under `ulimit -f 0`
// nothing of it reaches the file.
TEST_F(LostOutput, TheCipherToolEndsWithAnErrorAndSaysWhy) {
    const QString tool = BuiltFile(QStringLiteral("../tools/ciphertool/ciphertool"));
    ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();
    const QString key = folder.filePath(QStringLiteral("tool.key"));
    QProcess newKey;
    newKey.start(tool, {QStringLiteral("newkey"), key});
    ASSERT_TRUE(newKey.waitForFinished(10000));
    ASSERT_EQ(newKey.exitCode(), 0);
    ExpectLostOutputFails({QStringLiteral("ciphertool"), tool, {QStringLiteral("encrypt"), key}, "Пароль\n"},
                          folder.path(), 0);
}

} // namespace
