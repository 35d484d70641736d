// The programs run under a limit on the size of the files they write
// (`ulimit -f`), the signal the system sends for a write past it (SIGXFSZ)
// left as the system sets it: a script's save past the limit fails naming the
// file, with "Файл слишком велик"; a whole-file save keeps the old file byte
// for byte and leaves no temporary file; the program ends as a run with an
// error ends, never killed by the signal (status 153, no word).
#include "platform/ini/inifile.h"
#include "support/programrun.h"
#include "support/testfiles.h"
#include "workbench/login/loginfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using namespace tamsel;

namespace {

// The most a file may hold: more than the database and the settings files
// the programs write, less than the scripts below write.
constexpr int kLimit = 1 << 20;

// Runs the program under the limit (prlimit) on the offscreen platform.
test::ProgramRun RunLimited(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    return test::RunProgram(QStringLiteral("prlimit"),
                            QStringList{QStringLiteral("--fsize=%1").arg(kLimit), program} + arguments, input);
}

// What a script writes, each more than the limit: an ini object saved whole
// (through a temporary file) and a text file area (written in place).
struct TWriter {
    const char* what;
    const char* script; // %1: the file
    bool keepsOld;
};
const TWriter kWriters[] = {
    {"IniUpdateFile",
     "uses INIFILES;\nvar h, i: integer;\nbegin\n  h := IniCreate('', '%1', False, False);\n"
     "  try\n    for i := 1 to 20000 do\n      IniWriteString(h, 'Новое', 'k' + IntToStr(i), StringOfChar('ж', 50));\n"
     "    IniUpdateFile(h);\n  finally\n    IniFree(h);\n  end;\nend.\n",
     true},
    {"FileWriteLn",
     "uses FILEWORK;\nvar f, i: integer;\nbegin\n  f := FileCreateArea('', True);\n  try\n    FileAssign(f, '%1');\n"
     "    FileRewrite(f);\n    for i := 1 to 20000 do\n      FileWriteLn(f, StringOfChar('ж', 50));\n"
     "    FileClose(f);\n  finally\n    FileFreeArea(f);\n  end;\nend.\n",
     false},
};

const QByteArray kOld = "[Старое]\nk=v\n";

// The folder holds the file alone, with the old content where the writer
// keeps it.
void ExpectOnlyTheOldFile(const QString& folder, const QString& file, bool keepsOld) {
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(file).fileName()});
    if (keepsOld) {
        EXPECT_EQ(test::readFile(file), kOld);
    }
}

QString TooLarge(const QString& file) {
    return QStringLiteral("Не удалось записать файл %1: Файл слишком велик").arg(file);
}

QString Built(const QString& relative) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(relative);
}

// The unattended run of the workbench: tamsel <code> <user> - <script> TRUE.
TEST(FileSizeLimit, TheUnattendedRunSaysTheFileIsTooLargeAndEndsWithAnError) {
    ASSERT_EQ(std::signal(SIGXFSZ, SIG_DFL), SIG_DFL) << "the test itself must not ignore the signal";
    const QString program = Built(QStringLiteral("../workbench/tamsel"));
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    test::LoginWorld world;
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    ASSERT_TRUE(QFile::copy(program, world.programFile));
    QFile::setPermissions(world.programFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    for (const TWriter& w : kWriters) {
        SCOPED_TRACE(w.what);
        const QString file = out.filePath(QStringLiteral("%1.txt").arg(QString::fromLatin1(w.what)));
        ASSERT_TRUE(test::writeFile(file, kOld));
        ASSERT_TRUE(world.AddScript(QString::fromLatin1(w.what), QString::fromUtf8(w.script).arg(file)))
            << world.error.toStdString();
        const auto r = RunLimited(world.programFile, {"MAIN=DBX", "admin", "-", w.what, "TRUE"}, "admin-pw\n");
        ASSERT_TRUE(r.finished) << r.errors.toStdString();
        EXPECT_FALSE(r.killed) << "killed by signal " << r.exitCode;
        EXPECT_EQ(r.exitCode, 1) << r.errors.toStdString();
        EXPECT_TRUE(r.errors.contains(TooLarge(file))) << r.errors.toStdString();
        EXPECT_FALSE(r.errors.contains(QStringLiteral("без ошибок"))) << r.errors.toStdString();
        ExpectOnlyTheOldFile(out.path(), file, w.keepsOld);
        QFile::remove(file);
    }
}

// The script runner running a script file through the host.
TEST(FileSizeLimit, TheScriptRunnerSaysTheFileIsTooLargeAndEndsWithAnError) {
    ASSERT_EQ(std::signal(SIGXFSZ, SIG_DFL), SIG_DFL) << "the test itself must not ignore the signal";
    const QString runner = Built(QStringLiteral("tools/scriptrun/scriptrun"));
    ASSERT_TRUE(QFile::exists(runner)) << runner.toStdString();
    test::LoginWorld world;
    ASSERT_TRUE(world.BuildSqlite()) << world.error.toStdString();
    QTemporaryDir out, scripts;
    ASSERT_TRUE(out.isValid() && scripts.isValid());
    for (const TWriter& w : kWriters) {
        SCOPED_TRACE(w.what);
        const QString file = out.filePath(QStringLiteral("%1.txt").arg(QString::fromLatin1(w.what)));
        ASSERT_TRUE(test::writeFile(file, kOld));
        const QString script = scripts.filePath(QStringLiteral("%1.pas").arg(QString::fromLatin1(w.what)));
        ASSERT_TRUE(test::writeTextFile(script, QString::fromUtf8(w.script).arg(file)));
        const auto r = RunLimited(runner, {QStringLiteral("--local-ini"), world.localIni(), script});
        ASSERT_TRUE(r.finished) << r.errors.toStdString();
        EXPECT_FALSE(r.killed) << "killed by signal " << r.exitCode;
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.errors.toStdString();
        EXPECT_TRUE((r.out + r.errors).contains(TooLarge(file))) << r.out.toStdString() << r.errors.toStdString();
        ExpectOnlyTheOldFile(out.path(), file, w.keepsOld);
        QFile::remove(file);
    }
}

} // namespace
