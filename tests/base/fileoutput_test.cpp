// Files written whole: a regular file is replaced only by a finished write,
// a device or a fifo is written as it is and never replaced, and every
// failure says why in the user's language.
#include "base/fileoutput.h"
#include "support/devicefiles.h"
#include "support/filesizelimit.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamsel::base {
namespace {

using test::fullDevice;
using test::isCharDevice;
using test::isFifo;

const QString kNoSpace = QStringLiteral("На диске не осталось места");
const QString kTooLarge = QStringLiteral("Файл слишком велик");

// What the folder holds, hidden files too.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(FileOutput, ADeviceThatTakesNothingFailsAndStaysADevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString full = fullDevice(dir.path());
    const QString link = dir.filePath("link-to-full");
    ASSERT_TRUE(QFile::link(full, link));
    for (const QString& target : {full, link}) {
        SCOPED_TRACE(target.toStdString());
        TFileOutput out(target);
        ASSERT_TRUE(out.open()) << out.errorString().toStdString();
        out.device().write("important data\n");
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.errorString(), kNoSpace);

        QString reason;
        EXPECT_FALSE(WriteWholeFile(target, "important data\n", &reason));
        EXPECT_EQ(reason, kNoSpace);
        EXPECT_TRUE(isCharDevice(full));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(isCharDevice(QStringLiteral("/dev/full")));
    // No temporary file is left beside the device.
    QStringList expected{"link-to-full"};
    if (full.startsWith(dir.path()))
        expected.prepend("full");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), expected);
}

TEST(FileOutput, AFifoGetsTheBytesAndStaysAFifo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The test holds the reading end, so opening the writing end does not wait.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    QString reason;
    EXPECT_TRUE(WriteWholeFile(fifo, "through the pipe", &reason)) << reason.toStdString();
    char buffer[64] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(QByteArray(buffer, int(std::max<ssize_t>(n, 0))), "through the pipe");
    EXPECT_TRUE(isFifo(fifo));
}

TEST(FileOutput, ARegularFileIsReplacedOnlyByAFinishedWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a.txt");
    ASSERT_TRUE(test::writeFile(file, "old"));
    {
        TFileOutput out(file);
        ASSERT_TRUE(out.open());
        out.device().write("half");
        // Not committed: dropped.
    }
    EXPECT_EQ(test::readFile(file), "old");
    {
        TFileOutput out(file);
        ASSERT_TRUE(out.open());
        out.device().write("cancelled");
        out.cancel();
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(test::readFile(file), "old");
    QString reason;
    EXPECT_TRUE(WriteWholeFile(file, "new", &reason)) << reason.toStdString();
    EXPECT_EQ(test::readFile(file), "new");
    const QString created = dir.filePath("b.txt");
    EXPECT_TRUE(WriteWholeFile(created, "", &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(created).isFile());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "b.txt"}));
}

TEST(FileOutput, RefusedNamesSayWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::writeFile(dir.filePath("plain.txt"), "x"));
    const struct {
        QString name;
        QString reason; // empty: any reason, as long as there is one
    } cases[] = {
        {dir.filePath("no/folder/x.txt"), QStringLiteral("Нет такого файла или папки")},
        {dir.path(), QStringLiteral("Это папка, а не файл")},
        {dir.filePath("plain.txt/x.txt"), QStringLiteral("Часть пути не является папкой")},
        {QString(), QStringLiteral("Нет такого файла или папки")},
        // The kernel's folders take no new files, whoever asks.
        {QStringLiteral("/sys/tamsel-refused.txt"), QStringLiteral("Отказано в доступе")},
        {QStringLiteral("/proc/self/status"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString reason;
        EXPECT_FALSE(WriteWholeFile(c.name, "data", &reason));
        if (c.reason.isEmpty())
            EXPECT_FALSE(reason.isEmpty());
        else
            EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(test::readFile(dir.filePath("plain.txt")), "x");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
}


// A write the system takes only in part (here a file-size limit, as a disk
// that fills up half way) fails with the system's reason, whatever the
// writes were cut into, and the old file stays whole.
TEST(FileOutput, AWriteCutShortFailsAndKeepsTheOldFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("kept.ini");
    const QByteArray old = "[old]\nkey=value\n";
    ASSERT_TRUE(test::writeFile(file, old));
    const QByteArray line(100, 'x');
    const struct {
        const char* how;
        int writes;     // of `line` each
        bool oneWrite;  // the whole content in one write
    } cases[] = {
        {"small writes", 2000, false},
        {"one large write", 2000, true},
        {"cut in the last buffer", 45, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QString reason;
        bool committed = true;
        {
            test::TFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.set());
            TFileOutput out(file);
            ASSERT_TRUE(out.open()) << out.errorString().toStdString();
            if (c.oneWrite)
                out.device().write(line.repeated(c.writes));
            else
                for (int i = 0; i < c.writes; ++i)
                    out.device().write(line);
            committed = out.commit();
            reason = out.errorString();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, kTooLarge);
        EXPECT_EQ(test::readFile(file), old);
        EXPECT_EQ(entriesOf(dir.path()), QStringList{"kept.ini"});
    }
    // A refused write answers -1, and so does every write after it.
    test::TFileSizeLimit limit(100);
    TFileOutput out(file);
    ASSERT_TRUE(out.open());
    EXPECT_EQ(out.device().write(QByteArray(70000, 'y')), -1);
    EXPECT_EQ(out.device().write("z"), -1);
    EXPECT_EQ(out.device().errorString(), kTooLarge);
}

TEST(FileOutput, ASavedFileKeepsItsPermissionsAndItsLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("private.txt");
    ASSERT_TRUE(test::writeFile(file, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(file, link));
    QString reason;
    ASSERT_TRUE(WriteWholeFile(link, "new", &reason)) << reason.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readFile(file), "new");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A new file is made as any new file is, under the user's umask.
    const mode_t mask = ::umask(022);
    const QString created = dir.filePath("created.txt");
    EXPECT_TRUE(WriteWholeFile(created, "x", &reason));
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(created).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The longest name a folder takes still gets its temporary file.
    const QString longest = dir.filePath(QString(NAME_MAX, QLatin1Char('n')));
    EXPECT_TRUE(WriteWholeFile(longest, "long", &reason)) << reason.toStdString();
    EXPECT_EQ(test::readFile(longest), "long");
    EXPECT_EQ(entriesOf(dir.path()).size(), 4);
}

// Runs `body` as a user that owns nothing here (the user nobody when the
// test runs as root, whom folder permissions do not stop); its exit status.
template <typename Body>
int runAsOtherUser(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// A file the user may write in a folder that takes no new files is written
// in place; a save cut short there is refused before the old content is
// touched.
TEST(FileOutput, AWritableFileInAFolderThatTakesNoFilesIsWrittenInPlace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString file = QDir(folder).filePath("shared.txt");
    const QByteArray old(3000, 'o');
    ASSERT_TRUE(test::writeFile(file, old));
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

    EXPECT_EQ(runAsOtherUser([&] {
                  QString reason;
                  if (WriteWholeFile(QDir(folder).filePath("new.txt"), "x", &reason))
                      return 1; // the folder took a new file
                  if (reason != QStringLiteral("Отказано в доступе"))
                      return 2;
                  if (!WriteWholeFile(file, "short", &reason))
                      return 3;
                  if (test::readFile(file) != "short")
                      return 4;
                  {
                      test::TFileSizeLimit limit(4096);
                      if (WriteWholeFile(file, QByteArray(10000, 'n'), &reason) || reason != kTooLarge)
                          return 5;
                  }
                  return test::readFile(file) == "short" ? 0 : 6;
              }),
              0);
    EXPECT_EQ(entriesOf(folder), QStringList{"shared.txt"});
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

} // namespace
} // namespace tamsel::base
