// The progress window: a small borderless box that stays on top, with a
// caption line and either a progress bar (bar mode) or a block bouncing
// between the ends of the bar's track (running mode, one step every 50 ms).
//
// One instance at a time: the script host frees it after every run and the
// PROGRESS library creates it again when a script uses it, so callers ask
// ProgressFm() whether it exists. Showing and stepping process pending
// window messages so that the interface stays alive while a script works;
// freeing is deferred to the event loop so that no call still running inside
// the window is cut off.
#pragma once

#include <QProgressBar>
#include <QString>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QTimer;

namespace tamsel::data {

class TMxProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
};

class TProgressFm : public QWidget {
    Q_OBJECT
public:
    explicit TProgressFm(QWidget* parent = nullptr);
    ~TProgressFm() override;

    void ShowProgress(const QString& text);
    void ShowProgressTime(const QString& text);
    void Step(int delta);
    void SetCaption(const QString& text);
    QString Caption() const;
    void HideProgress();

    int Max() const;
    void SetMax(int max);
    int Position() const;
    bool RunningMode() const { return Running; }

    // Called after every running-mode tick when set.
    std::function<void()> OnTick;

    QFrame* Shape;
    QLabel* ProgressLb;
    TMxProgressBar* Bar;
    QFrame* Track;
    QFrame* Runner;
    QTimer* Timer1;

private:
    void MoveRunner();
    void TimerTick();

    bool Running = false;
    int Direction = 1;
};

// The current progress window, or null.
TProgressFm* ProgressFm();
// The current one, created first when there is none.
TProgressFm* EnsureProgressFm();
// Hides and frees the current one; ProgressFm() is null at once.
void FreeProgressFm();

} // namespace tamsel::data
