/*
 * Helpers for test fixtures: locating the source tree and the demodb program, whole-file reads and
 * writes, and running demodb to build the demo database.
 */
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tamsel::test {

QString sourceDir() {
    QString dir = qEnvironmentVariable("TAMSEL_SOURCE_DIR");
    // Without the variable, relative fixture paths resolve from the working folder.
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

bool writeTextFile(const QString& path, const QString& text) {
    // A failed mkpath shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text.toUtf8()) >= 0;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Only a write of every byte counts as success.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be read gives the same empty result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString readTextFile(const QString& path) { return QString::fromUtf8(readFile(path)); }

QString demoBuilder() {
    const QString program = qEnvironmentVariable("TAMSEL_DEMODB");
    if (!program.isEmpty())
        return program;
    const QDir here(QCoreApplication::applicationDirPath());
    // The build tree's tools folder is tried first, then the test program's own folder; the first
    // executable found wins.
    for (const QString& rel : {QStringLiteral("../tools/demodb/demodb"), QStringLiteral("demodb")})
        if (QFileInfo(here.filePath(rel)).isExecutable())
            return here.filePath(rel);
    return QString();
}

QString buildDemoDatabase(const QString& outFolder, const QString& programFile) {
    const QString program = demoBuilder();
    if (program.isEmpty())
        return QStringLiteral("the demodb program is not built");
    QDir().mkpath(QFileInfo(programFile).absolutePath());
    QProcess p;
    p.start(program, {QStringLiteral("--program"), programFile, outFolder});
    // A run past 60 seconds is reported as not finishing, without its output.
    if (!p.waitForFinished(60000))
        return QStringLiteral("demodb did not finish");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("demodb failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString();
}

} // namespace tamsel::test
