// Programs started by the program: what they inherit of its own settings.
#include "base/filesizesignal.h"
#include "platform/os/process.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Whether the status text of /proc/<pid>/status lists SIGXFSZ as ignored.
bool IgnoresFileSizeSignal(const QByteArray& status) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGXFSZ - 1)) & 1;
    ADD_FAILURE() << "no SigIgn line";
    return true;
}

QByteArray WaitForFile(const QString& path) {
    for (int i = 0; i < 500 && !(QFile::exists(path) && QFile(path).size() > 0); ++i)
        QThread::msleep(10);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The program ignores SIGXFSZ so that writes past `ulimit -f` fail with a
// reason; a program it starts must still be ended by the signal as usual.
TEST(OsProcess, StartedProgramsGetTheDefaultFileSizeSignalBack) {
    tamsel::base::IgnoreFileSizeSignal();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString waited = dir.filePath("waited"), detached = dir.filePath("detached");
    const QString script = QStringLiteral("cat /proc/self/status > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"");
    EXPECT_EQ(tamsel::os::RunAndWait("/bin/sh", {"-c", script, waited}, dir.path()), 0);
    ASSERT_TRUE(tamsel::os::StartDetached("/bin/sh", {"-c", script, detached}, dir.path()));
    EXPECT_FALSE(IgnoresFileSizeSignal(WaitForFile(waited)));
    EXPECT_FALSE(IgnoresFileSizeSignal(WaitForFile(detached)));
    std::signal(SIGXFSZ, SIG_DFL);
}
