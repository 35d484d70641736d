// The progress of a cube build, as the build drives it.
//
// The build reports rows through Step and learns from it whether the user
// cancelled. TCubeProgress keeps the counters of the progress dialog (step
// size, rows since the last display update, running total, message
// pumping every 100 rows) and runs the build as its job, keeping the
// failure's message; its display hooks do nothing, so a build without
// windows behaves exactly like one inside the dialog, only unseen. The
// dialog of the program's windows derives from it and is installed as the
// factory (the engine itself has no windows).
//
// The wait cursor is a second hook of the same kind: the engine brackets
// its long operations with TCubeWaitCursor, which does nothing until the
// window layer installs a handler.
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace tamsel::olap {

class TCubeProgress {
public:
    explicit TCubeProgress(bool useProgressBar);
    virtual ~TCubeProgress();

    // Runs the job: any exception is caught and its message kept in
    // ErrorText() (Failed() tells that one was caught). The dialog shows
    // itself modally and starts the job once it is on screen; this base
    // runs it at once.
    virtual void Execute(const std::function<void()>& job);

    virtual void SetCaption(const QString& text) { caption_ = text; }
    QString Caption() const { return caption_; }
    void SetProgressFormat(const QString& format) { progressFormat_ = format; }
    bool UseProgressBar() const { return useProgressBar_; }

    // The expected number of rows (bar mode): the step becomes 5 % of the
    // rows above 10000, 10 % above 100, else 1.
    void SetMax(int n);
    // Rows per display update; the text mode's running total restarts.
    void SetStep(int s);
    // One row done: updates the display every StepSize rows and processes
    // pending messages every 100 rows. -1 when the user cancelled, else 0.
    int Step();
    // The user's cancel request (the dialog's Cancel button).
    void Cancel();

    bool Cancelled() const { return cancelled_; }
    bool Failed() const { return failed_; }
    const QString& ErrorText() const { return errorText_; }
    int StepSize() const { return stepSize_; }
    double Total() const { return total_; }
    // The text the text mode shows for the running total.
    QString ProgressText() const;

    // "%.Nn" in a format: the number with N decimals (2 for a bare "%n") in
    // StrExt's ffNumber form, thousands grouped in the system's settings.
    static QString FormatCount(const QString& format, double value);

protected:
    // Display hooks of the dialog.
    virtual void ShowWindow() {}
    virtual void BarMaxChanged(int max) { (void)max; }
    virtual void BarStep(int step) { (void)step; }
    virtual void TextChanged(const QString& text) { (void)text; }
    virtual void ProcessMessages() {}

    bool executing_ = false;
    bool finished_ = false;

private:
    void UpdateProgress();

    bool useProgressBar_;
    bool cancelled_ = false;
    bool failed_ = false;
    QString errorText_;
    QString caption_;
    QString progressFormat_;
    int stepSize_ = 0;
    int counter_ = 0;
    double total_ = 0;
    int max_ = 0;
    int barMax_ = 100;
    int messageCounter_ = 0;
};

// The dialog factory installed by the window layer; without one a build
// runs with the invisible base.
using TCubeProgressFactory = std::function<std::unique_ptr<TCubeProgress>(bool useProgressBar)>;
void SetCubeProgressFactory(TCubeProgressFactory factory);
std::unique_ptr<TCubeProgress> CreateCubeProgress(bool useProgressBar);

using TWaitCursorHandler = std::function<void(bool on)>;
void SetWaitCursorHandler(TWaitCursorHandler handler);

class TCubeWaitCursor {
public:
    TCubeWaitCursor();
    ~TCubeWaitCursor();
    TCubeWaitCursor(const TCubeWaitCursor&) = delete;
    TCubeWaitCursor& operator=(const TCubeWaitCursor&) = delete;
};

}  // namespace tamsel::olap
