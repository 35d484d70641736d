// Files written whole: a regular file is replaced only by a finished write,
// a device or a fifo is written as it is and never replaced, and every
// failure says why in the user's language.
#include "base/fileoutput.h"
#include "support/devicefiles.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsel::base {
namespace {

using test::fullDevice;
using test::isCharDevice;
using test::isFifo;

const QString kNoSpace = QStringLiteral("На диске не осталось места");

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

} // namespace
} // namespace tamsel::base
