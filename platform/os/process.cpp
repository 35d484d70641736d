#include "platform/os/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <memory>

namespace tamsel::os {

namespace {

// "scheme:..." with a scheme of two or more letters (one letter would be a
// drive), as in http://host, mailto:name or file:///path.
bool IsAddress(const QString& name) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(name).hasMatch();
}

QString BaseFolder(const QString& directory) {
    return directory.trimmed().isEmpty() ? QDir::currentPath() : directory.trimmed();
}

} // namespace

TTarget ResolveTarget(const QString& fileName, const QString& directory) {
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return {TTargetKind::NotFound, {}};
    if (IsAddress(name))
        return {TTargetKind::Document, name};
    QString path = QDir(BaseFolder(directory)).absoluteFilePath(name);
    if (!name.contains(QLatin1Char('/')) && !QFileInfo::exists(path)) {
        const QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            return {TTargetKind::NotFound, path};
        path = found;
    }
    const QFileInfo info(path);
    if (!info.exists())
        return {info.dir().exists() ? TTargetKind::NotFound : TTargetKind::PathNotFound, path};
    if (info.isFile() && info.isExecutable())
        return {TTargetKind::Program, info.absoluteFilePath()};
    if (!info.isReadable())
        return {TTargetKind::AccessDenied, info.absoluteFilePath()};
    return {TTargetKind::Document, info.absoluteFilePath()};
}

namespace {

// The program ignores SIGXFSZ so that a write past the file-size limit fails
// with a reason instead of killing it; the programs it starts get the
// system's default back, as if started from a shell.
void PrepareChild(QProcess& p) {
    p.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
}

} // namespace

QString DesktopOpener() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

bool StartDetached(const QString& program, const QStringList& arguments, const QString& directory) {
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setWorkingDirectory(BaseFolder(directory));
    p.setStandardInputFile(QProcess::nullDevice());
    // A detached start does not run the child modifier: the default is put
    // back for the moment of the start (nothing else writes files meanwhile,
    // everything runs on this thread).
    const auto previous = std::signal(SIGXFSZ, SIG_DFL);
    const bool started = p.startDetached();
    std::signal(SIGXFSZ, previous);
    return started;
}

int RunAndWait(const QString& program, const QStringList& arguments, const QString& directory) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(program);
    p->setArguments(arguments);
    p->setWorkingDirectory(BaseFolder(directory));
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    PrepareChild(*p);
    QEventLoop loop;
    QObject::connect(p.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(p.get(), &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    p->start();
    if (!p->waitForStarted(-1))
        return -1;
    // The loop sleeps until the process ends (or the program quits: then
    // every running loop is told to exit).
    if (p->state() != QProcess::NotRunning)
        loop.exec();
    if (p->state() != QProcess::NotRunning) {
        // The program is quitting while the other one runs: leave that one
        // running; destroying its QProcess would kill it.
        p.release()->setParent(nullptr);
        return 259;
    }
    if (p->exitStatus() == QProcess::CrashExit)
        return 128 + p->exitCode();
    return p->exitCode();
}

QStringList SplitParameters(const QString& parameters) {
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        const QChar c = parameters[i];
        if (quoted) {
            if (c != QLatin1Char('"'))
                word += c;
            else if (i + 1 < parameters.size() && parameters[i + 1] == QLatin1Char('"'))
                word += parameters[++i];
            else
                quoted = false;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            if (c == QLatin1Char('"'))
                quoted = true;
            else
                word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

} // namespace tamsel::os
