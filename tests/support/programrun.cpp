/*
 * Runs a program to its end with a controlled environment and its standard input fed from a byte
 * array, then reports how it ended and what it wrote. A prepare hook set by the caller runs after
 * the environment is set and before start, so it can override both.
 */
#include "support/programrun.h"

namespace tamsel::test {

ProgramRun RunProgram(const QString& program, const QStringList& arguments, const QByteArray& input,
                      const std::function<void(QProcess&)>& prepare) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("TAMSEL_PASSWORD"));
    process.setProcessEnvironment(env);
    if (prepare)
        prepare(process);
    process.start(program, arguments);
    ProgramRun r;
    // A program that never starts returns the defaults: finished false, killed false, exitCode -1,
    // no output.
    if (!process.waitForStarted(10000))
        return r;
    process.write(input);
    // Closing standard input gives the program end of file, so one that reads until then can
    // finish.
    process.closeWriteChannel();
    r.finished = process.waitForFinished(120000);
    if (!r.finished) {
        process.kill();
        // A killed program then ends as a crash, so killed below is true.
        process.waitForFinished(5000);
    }
    r.killed = process.exitStatus() == QProcess::CrashExit;
    r.exitCode = process.exitCode();
    // With both channels sent elsewhere there is nothing to read.
    if (process.openMode() & QIODevice::ReadOnly) {
        r.out = QString::fromUtf8(process.readAllStandardOutput());
        r.errors = QString::fromUtf8(process.readAllStandardError());
    }
    return r;
}

} // namespace tamsel::test
