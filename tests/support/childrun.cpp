/*
 * Runs work in a forked child and collects its text through a pipe: the child writes what work
 * returned, or the exception it raised, and ends with _exit, while the parent reads with poll
 * until the child's end closes or the time runs out. A child still running then is killed; either
 * way it is reaped.
 */
#include "support/childrun.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <exception>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tamsel::test {

ChildRun RunInChild(const std::function<QString()>& work, int seconds) {
    ChildRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        run.output = QStringLiteral("pipe failed");
        return run;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        run.output = QStringLiteral("fork failed");
        return run;
    }
    if (child == 0) {
        close(pipeFds[0]);
        QByteArray out;
        try {
            out = work().toUtf8();
        } catch (const std::exception& e) {
            out = QByteArrayLiteral("exception: ") + e.what();
        } catch (...) {
            out = QByteArrayLiteral("exception");
        }
        // A write may take only part of the text, so it loops until all of it is written or the
        // pipe refuses.
        for (qsizetype done = 0; done < out.size();) {
            const ssize_t n = write(pipeFds[1], out.constData() + done, size_t(out.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        _exit(0);
    }
    close(pipeFds[1]);
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = qint64(seconds) * 1000;
    for (;;) {
        const qint64 left = limit - clock.elapsed();
        if (left <= 0)
            break;
        pollfd p{pipeFds[0], POLLIN, 0};
        // Nothing within the time left, or an interrupted poll: the loop works out what is left
        // again, so with seconds 2 it ends 2000 ms after the start.
        if (poll(&p, 1, int(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) {
            run.finished = true; // the child closed its end: it has returned
            break;
        }
        out.append(buffer, n);
    }
    close(pipeFds[0]);
    if (!run.finished)
        kill(child, SIGKILL);
    int status = 0;
    // Reaps the child, finished or killed, so that none is left a zombie.
    waitpid(child, &status, 0);
    run.output = QString::fromUtf8(out);
    return run;
}

} // namespace tamsel::test
