// Programs started by the program: what they inherit of its own settings.
#include "base/filesizesignal.h"
#include "platform/os/process.h"
#include "support/fakeopener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

namespace {

// A mask line ("SigIgn:", "SigBlk:") of the status text of /proc/<pid>/status.
quint64 SignalMask(const QByteArray& status, const QByteArray& field) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().toULongLong(nullptr, 16);
    ADD_FAILURE() << "no " << field.constData() << " line";
    return ~0ull;
}

QByteArray WaitForFile(const QString& path) {
    for (int i = 0; i < 500 && !(QFile::exists(path) && QFile(path).size() > 0); ++i)
        QThread::msleep(10);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// This program ignored and blocked signals for the time of a test as a
// program may find them: SIGXFSZ ignored by itself, SIGPIPE and SIGHUP by
// whoever started it (nohup, a parent that writes to pipes), SIGUSR1 blocked.
class IgnoredSignals {
public:
    IgnoredSignals() {
        tamsel::base::IgnoreFileSizeSignal();
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGHUP, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &blocked, &previousMask_);
    }
    ~IgnoredSignals() {
        for (int s : {SIGXFSZ, SIGPIPE, SIGHUP})
            std::signal(s, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
    }

private:
    sigset_t previousMask_;
};

} // namespace

// The program ignores SIGXFSZ so that writes past `ulimit -f` fail with a
// reason; a program it starts, waited for or not, must still be ended by the
// signals as a program started from a shell is: none ignored, none blocked.
TEST(OsProcess, StartedProgramsGetTheDefaultSignalActions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString waited = dir.filePath("waited"), detached = dir.filePath("detached");
    const QString script = QStringLiteral("cat /proc/self/status > \"$0.tmp\" && mv \"$0.tmp\" \"$0\"");
    {
        IgnoredSignals ignored;
        EXPECT_EQ(tamsel::os::RunAndWait("/bin/sh", {"-c", script, waited}, dir.path()), 0);
        ASSERT_TRUE(tamsel::os::StartDetached("/bin/sh", {"-c", script, detached}, dir.path()));
    }
    for (const QString& file : {waited, detached}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray status = WaitForFile(file);
        EXPECT_EQ(SignalMask(status, "SigIgn:"), 0u) << status.constData();
        EXPECT_EQ(SignalMask(status, "SigBlk:"), 0u) << status.constData();
    }
}

// A detached start runs the program in the folder with its arguments as
// they are, reading nothing; what cannot start answers false.
TEST(OsProcess, DetachedStartTakesFolderAndArgumentsAndSaysWhatCannotStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script =
        QStringLiteral("read line; { pwd; printf '[%s]' \"$@\" \"$line\"; } > seen.tmp && mv seen.tmp seen");
    ASSERT_TRUE(tamsel::os::StartDetached("sh", {"-c", script, "sh", "one", "two words;$HOME"}, dir.path()));
    EXPECT_EQ(WaitForFile(dir.filePath("seen")), dir.path().toUtf8() + "\n[one][two words;$HOME][]");

    EXPECT_FALSE(tamsel::os::StartDetached(dir.filePath("none"), {}, dir.path()));
    EXPECT_FALSE(tamsel::os::StartDetached("/bin/true", {}, dir.filePath("no-such-folder")));
    EXPECT_FALSE(tamsel::os::StartDetached("no-such-program-anywhere", {}, QString()));
}

namespace {

// Runs the event loop until done() (at most ten seconds).
bool ProcessEventsUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

} // namespace

// A document handed to the desktop's opener: the opener gets it as its one
// argument and runs on its own; what it could not do is told once it has
// ended (its exit status, the signal that ended it), and so is an opener
// that is not there or does not start; an opener that opened it tells
// nothing.
TEST(OsProcess, TheOpenerTellsWhyItCouldNotOpenADocument) {
    using TKind = tamsel::os::TOpenFailure::TKind;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString document = dir.filePath(QStringLiteral("счёт 1.xls"));
    ASSERT_TRUE(tamsel::test::writeTextFile(document, QStringLiteral("x")));
    struct Case {
        int status;
        bool fails;
        TKind kind;
        int code;
    } cases[] = {{0, false, TKind::Exit, 0},
                 {3, true, TKind::Exit, 3},
                 {4, true, TKind::Exit, 4},
                 {-9, true, TKind::Signal, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        tamsel::test::FakeOpener opener(c.status);
        std::vector<tamsel::os::TOpenFailure> failures;
        tamsel::os::OpenDocument(document, [&failures](const tamsel::os::TOpenFailure& f) { failures.push_back(f); });
        ASSERT_TRUE(ProcessEventsUntil([] { return tamsel::os::OpenersRunning() == 0; }));
        EXPECT_EQ(opener.Opened(), document + QLatin1Char('\n'));
        ASSERT_EQ(failures.size(), c.fails ? 1u : 0u);
        if (c.fails) {
            EXPECT_EQ(failures[0].Kind, c.kind);
            EXPECT_EQ(failures[0].Code, c.code);
        }
    }

    // No opener on the machine, and one that cannot start.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir bin;
    qputenv("PATH", QFile::encodeName(bin.path()));
    std::vector<tamsel::os::TOpenFailure> failures;
    auto note = [&failures](const tamsel::os::TOpenFailure& f) { failures.push_back(f); };
    tamsel::os::OpenDocument(document, note);
    const QString broken = bin.filePath(QStringLiteral("xdg-open"));
    ASSERT_TRUE(tamsel::test::writeTextFile(broken, QStringLiteral("#!/no/such/shell\n")));
    QFile::setPermissions(broken, QFile::ReadOwner | QFile::ExeOwner);
    tamsel::os::OpenDocument(document, note);
    qputenv("PATH", path);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].Kind, TKind::NoOpener);
    EXPECT_EQ(failures[1].Kind, TKind::NotStarted);
    EXPECT_EQ(tamsel::os::OpenersRunning(), 0);
}
