#include "platform/os/process.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Run in a child between fork and exec, so async-signal-safe calls only:
// the child gets the signal actions of a program a shell starts. This
// program ignores SIGXFSZ (a write past the file-size limit then fails with a
// reason instead of ending it), and it may have been started with other
// signals ignored (SIGPIPE, SIGHUP under nohup, SIGINT in the background);
// an ignored signal stays ignored across exec, so each goes back to its
// default here (caught ones go back with exec itself). No signal stays blocked.
void RestoreDefaultSignals() noexcept {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_IGN)
            ::sigaction(number, &byDefault, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The child of a detached start tells why the program could not start
// through a pipe that exec closes: nothing comes through once it runs.
void ReportFailure(int writeEnd, int error) noexcept { (void)!::write(writeEnd, &error, sizeof error); }

bool ReportsStarted(int readEnd) {
    int error = 0;
    ssize_t n;
    do
        n = ::read(readEnd, &error, sizeof error);
    while (n < 0 && errno == EINTR);
    return n == 0;
}

} // namespace

QString DesktopOpener() { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }

namespace {

// The child of the desktop's opener: the signal actions of a shell's child,
// and a session of its own, as a detached start gives.
void PrepareOpener() noexcept {
    RestoreDefaultSignals();
    ::setsid();
}

int openersRunning = 0;

} // namespace

int OpenersRunning() { return openersRunning; }

void OpenDocument(const QString& target, std::function<void(const TOpenFailure&)> failed) {
    auto fail = [&failed](TOpenFailure::TKind kind, int code = 0) {
        if (failed)
            failed(TOpenFailure{kind, code});
    };
    const QString opener = DesktopOpener();
    if (opener.isEmpty())
        return fail(TOpenFailure::TKind::NoOpener);
    // The process is never destroyed while the opener runs (that would kill
    // it): it deletes itself once the opener has ended.
    auto* p = new QProcess;
    p->setProgram(opener);
    p->setArguments({target});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setChildProcessModifier(PrepareOpener);
    QObject::connect(p, &QProcess::finished, p, [p, failed](int code, QProcess::ExitStatus status) {
        p->deleteLater();
        --openersRunning;
        if (!failed)
            return;
        if (status == QProcess::CrashExit)
            failed(TOpenFailure{TOpenFailure::TKind::Signal, code});
        else if (code != 0)
            failed(TOpenFailure{TOpenFailure::TKind::Exit, code});
    });
    ++openersRunning;
    p->start();
    if (!p->waitForStarted(-1)) {
        --openersRunning;
        delete p;
        return fail(TOpenFailure::TKind::NotStarted);
    }
}

bool StartDetached(const QString& program, const QStringList& arguments, const QString& directory) {
    // Everything the child needs is made first: after the fork it may only
    // make async-signal-safe calls.
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(BaseFolder(directory));
    std::vector<QByteArray> words{file};
    for (const QString& a : arguments)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);

    // The program is started by a child that ends at once, in a session of
    // its own: nothing waits for it, and it outlives this program.
    const pid_t middle = ::fork();
    if (middle == 0) {
        ::setsid();
        const pid_t runner = ::_Fork();
        if (runner < 0)
            ReportFailure(report[1], errno);
        if (runner != 0)
            ::_exit(0);
        RestoreDefaultSignals();
        // Standard input reads nothing (a descriptor taken as 0 itself only
        // loses its close-on-exec mark).
        if (::chdir(folder.constData()) == 0 &&
            (nothing < 0 || (nothing == 0 ? ::fcntl(0, F_SETFD, 0) : ::dup2(nothing, 0)) >= 0))
            ::execve(file.constData(), argv.data(), environ);
        ReportFailure(report[1], errno);
        ::_exit(127);
    }
    ::close(report[1]);
    if (nothing >= 0)
        ::close(nothing);
    bool started = false;
    if (middle > 0) {
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
        started = ReportsStarted(report[0]);
    }
    ::close(report[0]);
    return started;
}

int RunAndWait(const QString& program, const QStringList& arguments, const QString& directory) {
    auto p = std::make_unique<QProcess>();
    p->setProgram(program);
    p->setArguments(arguments);
    p->setWorkingDirectory(BaseFolder(directory));
    p->setStandardInputFile(QProcess::nullDevice());
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setChildProcessModifier(RestoreDefaultSignals);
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
