/*
 * Runs an external reader program and collects its standard output, turning a failed start or an
 * abnormal or non-zero exit into a problem text that names the program. xlrdDump runs a script
 * from the test source tree under python3 this way and parses its output as one JSON object.
 */
#include "xlsreaders.h"

#include "support/testfiles.h"

#include <QJsonDocument>
#include <QProcess>

namespace tamsel::test {

ReaderRun runReader(const QString& program, const QStringList& args, const QString& package) {
    QProcess p;
    p.start(program, args);
    ReaderRun run;
    // A process that has not started within ten seconds is reported as missing, together with the
    // package that provides it.
    if (!p.waitForStarted(10000)) {
        run.problem = program + " is missing (tools/setup installs " + package + ")";
        return run;
    }
    p.waitForFinished(120000);
    run.out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        run.problem = program + " failed: " + QString::fromUtf8(p.readAllStandardError());
    return run;
}

QJsonObject xlrdDump(const QString& script, const QString& file, QString& problem) {
    const ReaderRun run = runReader(QStringLiteral("/usr/bin/python3"),
                                    {sourceDir() + QStringLiteral("/tests/reports/xls/") + script, file},
                                    QStringLiteral("python3-xlrd"));
    problem = run.problem;
    if (!problem.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonObject dump = QJsonDocument::fromJson(run.out, &error).object();
    if (error.error != QJsonParseError::NoError)
        problem = QStringLiteral("not JSON: ") + error.errorString();
    return dump;
}

} // namespace tamsel::test
