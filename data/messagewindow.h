// The message window "Сообщения": the scripts' output.
//
// Everything the program writes there goes through TMessageLog, the seam
// between writers (the script host, the LOG library, the tracer) and the
// screen. TViewWindowFm is the real window; TRecordingMessageLog keeps lines
// and calls for tests. The process-wide log is the one installed last with
// SetMessageLog (the window installs itself when created unless another log
// is installed). An unattended run gives the log a line echo, so each line
// also goes to a stream.
//
// Warnings for the user (a file that others can read, settings that could not
// be written) stay until the user has cleared the window: the clearing at the
// start of a script run (the login's MX_AFTERCONNECT follows right on the
// connection's warning) and a script's ClearLog leave them at the top of the
// text; only the window's own "Очистить текст" drops them.
#pragma once

#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QPlainTextEdit;

namespace tamsel::data {

class TMessageLog {
public:
    virtual ~TMessageLog() = default;
    virtual void AddLine(const QString& line) = 0;
    // Adds the line as a warning that outlasts ClearText.
    void AddWarning(const QString& line);
    // Empties the text but for the warnings, which it puts back (without
    // handing them to an echo again).
    virtual void ClearText() = 0;
    // What the user's own clearing does: the warnings go, then ClearText.
    void ClearAll();
    virtual QString Text() const = 0;
    // Locks the controls a user may not touch during a run, then shows.
    virtual void ShowLocked() = 0;
    virtual void HideLog() = 0;
    // Window of the screen's size divided by scale, centred; a scale below 1
    // is refused with std::invalid_argument.
    virtual void SizeToScreen(int scale) = 0;
    virtual void SetSizeCentered(int width, int height) = 0;
    virtual void SetControlsEnabled(bool enabled) = 0;

protected:
    // The warnings ClearText puts back, oldest first.
    const QStringList& Warnings() const { return warnings_; }

private:
    QStringList warnings_;
};

// The process-wide log; null when none is installed.
TMessageLog* MessageLog();
// Installs log (not owned) and returns the previous one.
TMessageLog* SetMessageLog(TMessageLog* log);

// Throws std::invalid_argument for a scale below 1.
void CheckScreenScale(int scale);
// The screen's size divided by scale, each side rounded; checks the scale.
QSize ScaledScreenSize(int scale);

// Keeps lines and calls without any window: tests, and runs without a
// screen, which hand each line on through Echo (to standard output, say).
class TRecordingMessageLog : public TMessageLog {
public:
    void AddLine(const QString& line) override {
        Lines << line;
        if (Echo) Echo(line);
    }
    void ClearText() override {
        Lines = Warnings();
        ++Clears;
    }
    QString Text() const override { return Lines.join(QLatin1Char('\n')); }
    void ShowLocked() override { Shown = true; Locked = true; }
    void HideLog() override { Shown = false; }
    void SizeToScreen(int scale) override;
    void SetSizeCentered(int width, int height) override { Width = width; Height = height; }
    void SetControlsEnabled(bool enabled) override { Locked = !enabled; }

    std::function<void(const QString&)> Echo;
    QStringList Lines;
    int Clears = 0;
    bool Shown = false, Locked = false;
    int Width = 0, Height = 0;
};

class TViewWindowFm : public QMainWindow, public TMessageLog {
    Q_OBJECT
public:
    explicit TViewWindowFm(QWidget* parent = nullptr);
    ~TViewWindowFm() override;

    void AddLine(const QString& line) override;
    void ClearText() override;
    QString Text() const override;
    void ShowLocked() override;
    void HideLog() override;
    void SizeToScreen(int scale) override;
    void SetSizeCentered(int width, int height) override;
    void SetControlsEnabled(bool enabled) override;

    // Every added line is also handed to echo (unattended runs, scriptrun).
    void SetLineEcho(std::function<void(const QString&)> echo) { LineEcho = std::move(echo); }

    QPlainTextEdit* Memo;
    QAction *EditCut1, *EditCopy1, *EditPaste1, *EditSelectAll1, *EditUndo1, *EditDelete1,
        *Clear, *ShowOnTop, *ShowMainWindow, *ExitA;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::function<void(const QString&)> LineEcho;
};

// The message window created at start-up; null before and after.
TViewWindowFm* ViewWindowFm();

} // namespace tamsel::data
