// The throwaway PostgreSQL servers go with the test program that started
// them, however it ends: at its normal end, and when it is killed with
// SIGKILL as CTest ends a program at its time limit (the program and every
// process it started that is still its descendant), its process group with
// it. Nothing of a server is left: no server process, no cluster folder.
#include "support/deadline.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QMultiHash>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

struct Held {
    QString folder;
    pid_t pid = 0;
};

// A process that has not ended (a zombie has).
bool Running(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) != "Z";
}

// The process and every process it started that is still its descendant.
QList<pid_t> WithDescendants(pid_t root) {
    QMultiHash<pid_t, pid_t> children;
    for (const QFileInfo& proc : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(proc.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(pid_t(fields[1].toInt()), pid_t(proc.fileName().toInt()));
    }
    QList<pid_t> all{root};
    for (qsizetype i = 0; i < all.size(); ++i)
        all += children.values(all[i]);
    return all;
}

// Every process whose working folder lies in the folder (a server's
// processes work in its data folder).
QStringList WorkingIn(const QString& folder) {
    QStringList found;
    for (const QFileInfo& proc : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        proc.fileName().toInt(&number);
        if (!number)
            continue;
        const QString cwd = QFileInfo(proc.filePath() + QStringLiteral("/cwd")).symLinkTarget();
        if (cwd == folder || cwd.startsWith(folder + QLatin1Char('/')))
            found << proc.fileName();
    }
    return found;
}

} // namespace

TEST(PgServerWatchdog, ServersGoWithTheirTestProgramHoweverItEnds) {
    const QString hold = QCoreApplication::applicationDirPath() + QStringLiteral("/tools/pgserverhold/pgserverhold");
    ASSERT_TRUE(QFileInfo(hold).isExecutable()) << hold.toStdString();
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "killed with SIGKILL" : "ended normally");
        QProcess program;
        // A group of its own, so that the whole group can be killed.
        program.setChildProcessModifier([] { ::setpgid(0, 0); });
        program.start(hold, {});
        ASSERT_TRUE(program.waitForStarted(tamsel::test::kDeadlineMs));
        std::vector<Held> servers;
        QString said;
        QElapsedTimer clock;
        clock.start();
        while (!said.contains(QLatin1String("READY\n")) && clock.elapsed() < tamsel::test::kDeadlineMs &&
               program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            said += QString::fromLocal8Bit(program.readAllStandardOutput());
        }
        ASSERT_TRUE(said.contains(QLatin1String("READY\n")))
            << said.toStdString() << program.readAllStandardError().toStdString();
        for (const QString& line : said.split(QLatin1Char('\n'))) {
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.size() == 3 && words[0] == QLatin1String("SERVER"))
                servers.push_back({words[1], pid_t(words[2].toInt())});
        }
        ASSERT_EQ(servers.size(), 2u) << said.toStdString();
        for (const Held& s : servers) {
            EXPECT_TRUE(QFileInfo::exists(s.folder + QStringLiteral("/data/PG_VERSION"))) << s.folder.toStdString();
            EXPECT_TRUE(s.pid > 0 && Running(s.pid)) << s.pid;
        }

        if (killed) {
            // As CTest does: the program stopped, then its descendants and
            // it killed; its process group besides.
            const pid_t pid = pid_t(program.processId());
            ::kill(pid, SIGSTOP);
            for (const pid_t each : WithDescendants(pid))
                ::kill(each, SIGKILL);
            ::kill(-pid, SIGKILL);
            ASSERT_TRUE(program.waitForFinished(tamsel::test::kDeadlineMs));
            EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
        } else {
            program.closeWriteChannel();
            ASSERT_TRUE(program.waitForFinished(tamsel::test::kDeadlineMs));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.exitCode(), 0);
        }
        // A normal end has stopped everything by its end; after a kill the
        // watchdogs do it a moment later.
        clock.restart();
        auto left = [&] {
            QStringList what;
            for (const Held& s : servers) {
                if (Running(s.pid))
                    what << QStringLiteral("server %1").arg(s.pid);
                if (QFileInfo::exists(s.folder))
                    what << s.folder;
                for (const QString& pid : WorkingIn(s.folder))
                    what << QStringLiteral("process %1 in %2").arg(pid, s.folder);
            }
            return what;
        };
        while (killed && !left().isEmpty() && clock.elapsed() < tamsel::test::kDeadlineMs)
            QThread::msleep(100);
        const QStringList remaining = left();
        EXPECT_TRUE(remaining.isEmpty()) << remaining.join(QStringLiteral(", ")).toStdString();
    }
}
