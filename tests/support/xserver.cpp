/*
 * Starts and stops a private Xvfb display and, when asked, an openbox window manager on it. start
 * launches the server and reads the display number it prints. It then polls with short Xlib
 * connections until the display answers, and does the same for the manager's check window. Each
 * wait gives up early if its process exits. The destructor finishes the manager and then the
 * server, so neither process outlives the object.
 */
#include "support/xserver.h"
#include "support/deadline.h"

#include <QElapsedTimer>

#include <X11/Xlib.h>

namespace tamsel::test {

namespace {

// Opening a connection and closing it at once tests only that the server accepts clients.
bool Displayable(const QString& name) {
    Display* d = XOpenDisplay(name.toLocal8Bit().constData());
    if (!d)
        return false;
    XCloseDisplay(d);
    return true;
}

// A manager following the desktop conventions publishes its check window.
bool ManagerRuns(const QString& name) {
    Display* d = XOpenDisplay(name.toLocal8Bit().constData());
    if (!d)
        return false;
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads one item of the check property from the root window. The property exists only once a
    // manager has set it, so type 0 or no item means no manager runs yet.
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data) == Success &&
                       type != 0 && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return found;
}

// Waits for done() while process runs (its state is refreshed by waiting on it).
template <class Check> bool WaitUntil(Check done, QProcess& process, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done())
            return true;
        // waitForFinished(20) both paces the loop and refreshes the process state. A process that
        // has exited makes the wait fail at once instead of at the deadline.
        if (process.state() == QProcess::NotRunning || process.waitForFinished(20))
            return false;
    }
    // One last check after the deadline, so a condition met during the final wait still counts.
    return done();
}

void Finish(std::unique_ptr<QProcess>& p) {
    if (!p)
        return;
    if (p->state() != QProcess::NotRunning) {
        p->terminate();
        // terminate sends a request the process may ignore; kill follows after three seconds, so a
        // stuck process cannot hold up the end of the test.
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    p.reset();
}

} // namespace

XServer::~XServer() { stop(); }

void XServer::stop() {
    Finish(manager_);
    Finish(server_);
}

bool XServer::start(bool withWindowManager) {
    // Xvfb picks a free display number itself and writes it to its output;
    // -noreset keeps it from resetting (and refusing connections for a
    // moment) whenever its last client leaves.
    server_ = std::make_unique<QProcess>();
    server_->setProcessChannelMode(QProcess::SeparateChannels);
    server_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                           QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server_->waitForStarted(kDeadlineMs)) {
        error_ = QStringLiteral("Xvfb cannot start: ") + server_->errorString();
        return false;
    }
    QByteArray number;
    const bool announced = WaitUntil(
        [&] {
            // The output may arrive in pieces, so it is collected until the line break that ends
            // the number.
            server_->waitForReadyRead(50);
            number += server_->readAllStandardOutput();
            return number.contains('\n');
        },
        *server_, kDeadlineMs);
    if (!announced) {
        error_ = QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(server_->readAllStandardError());
        return false;
    }
    // For example, the output "91\n" gives the display ":91".
    display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    if (!WaitUntil([&] { return Displayable(display_); }, *server_, kDeadlineMs)) {
        error_ = QStringLiteral("Xvfb does not answer on ") + display_;
        return false;
    }
    if (withWindowManager) {
        manager_ = std::make_unique<QProcess>();
        manager_->setProcessEnvironment(environment());
        manager_->setProcessChannelMode(QProcess::MergedChannels);
        manager_->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!manager_->waitForStarted(kDeadlineMs) ||
            !WaitUntil([&] { return ManagerRuns(display_); }, *manager_, kDeadlineMs)) {
            // Gives the manager half a second for its last output to arrive before it goes into
            // the message.
            manager_->waitForReadyRead(500);
            error_ = QStringLiteral("openbox did not come up on ") + display_ + QStringLiteral(" (exit %1): ")
                         .arg(manager_->state() == QProcess::NotRunning ? manager_->exitCode() : -1) +
                     QString::fromLocal8Bit(manager_->readAll());
            return false;
        }
    }
    return true;
}

QProcessEnvironment XServer::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

} // namespace tamsel::test
