// A throwaway X display for tests that drive real windows.
//
// start() runs Xvfb on a display number it finds free (no TCP listening)
// and, when asked, the openbox window manager on it, and waits
// until both answer. Everything started is stopped when the object goes.
// Tests run with the offscreen Qt platform; programs they start on this
// display get environment() (DISPLAY set, the xcb platform).
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

namespace tamsel::test {

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False with error() set when the server or the manager did not come up.
    bool start(bool withWindowManager);
    const QString& error() const { return error_; }
    // ":N"
    const QString& display() const { return display_; }
    // This process's environment with DISPLAY and QT_QPA_PLATFORM=xcb.
    QProcessEnvironment environment() const;

private:
    void stop();

    std::unique_ptr<QProcess> server_;
    std::unique_ptr<QProcess> manager_;
    QString display_;
    QString error_;
};

} // namespace tamsel::test
