/*
 * Keeps at most one progress window in a QPointer shared by the free functions and the destructor.
 * Creating the window registers a hook that lets message boxes hide it; freeing or destroying it
 * removes the hook. The window shows either a QProgressBar advanced by Step, or a runner frame
 * that a 50 ms timer moves back and forth over a track frame with the bar's geometry. Showing,
 * stepping and hiding call processEvents, so other code can run meanwhile, and TimerTick and
 * HideProgress use a QPointer to check that the window still exists afterwards.
 */
#include "data/progresswindow.h"

#include "data/languagesettings.h"
#include "data/messagebox.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace tamsel::data {

namespace {
// Becomes null on its own if the window is deleted some other way.
QPointer<TProgressFm> currentProgress;

void processPendingEvents() { QCoreApplication::processEvents(); }

QFrame* filledFrame(QWidget* parent, const QColor& colour) {
    auto* frame = new QFrame(parent);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, colour);
    frame->setPalette(palette);
    return frame;
}
} // namespace

TProgressFm* ProgressFm() { return currentProgress.data(); }

// Error boxes hide the progress window first, through this hook.
static void hideShownProgress() {
    if (currentProgress && currentProgress->isVisible()) currentProgress->HideProgress();
}

TProgressFm* EnsureProgressFm() {
    if (!currentProgress) {
        currentProgress = new TProgressFm();
        SetProgressHideHook(hideShownProgress);
    }
    return currentProgress.data();
}

void FreeProgressFm() {
    if (!currentProgress) return;
    TProgressFm* window = currentProgress.data();
    // The pointer is cleared and the hook removed before hiding, so ProgressFm() is already null
    // during the events HideProgress processes.
    currentProgress.clear();
    SetProgressHideHook({});
    window->HideProgress();
    window->deleteLater();
}

// Layout: the caption label at the top left, the bar below it, the window
// just large enough for both; track and runner lie over the bar's area.
TProgressFm::TProgressFm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProgressFm"));
    setWindowTitle(QStringLiteral("SQL"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    Shape = new QFrame(this);
    Shape->setFrameShape(QFrame::Box);
    ProgressLb = new QLabel(this);
    ProgressLb->setObjectName(QStringLiteral("ProgressLb"));
    Bar = new TMxProgressBar(this);
    Bar->setRange(0, 100);
    Bar->setTextVisible(false);
    // The track takes the button colour; the runner takes the configured progress colour, or the
    // highlight colour when that is invalid.
    Track = filledFrame(this, palette().color(QPalette::Button));
    const QColor runnerColour = LanguageSettings().ProgressColor;
    Runner = filledFrame(this, runnerColour.isValid() ? runnerColour
                                                      : palette().color(QPalette::Highlight));
    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TProgressFm::TimerTick);

    const int labelLeft = 4, labelTop = 4;
    const int labelHeight = ProgressLb->fontMetrics().height();
    // With a 16-pixel font line, the bar top is 2*4+16 = 24 and the window height is 12+24+4 = 40;
    // the runner is 40-4 = 36 wide, inset 2 pixels.
    const int barTop = 2 * labelTop + labelHeight, barHeight = 12, barWidth = 400;
    ProgressLb->setGeometry(labelLeft, labelTop, 400, labelHeight);
    Bar->setGeometry(labelLeft, barTop, barWidth, barHeight);
    Track->setGeometry(Bar->geometry());
    Runner->setGeometry(labelLeft + 2, barTop + 2, qRound(barWidth / 10.0) - 4, barHeight - 4);
    setFixedSize(408, barHeight + barTop + labelTop);
    Shape->setGeometry(rect());
    Track->hide();
    Runner->hide();

    // Centred on the primary screen's full geometry; without a screen, it stays where it was
    // created.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TProgressFm::~TProgressFm() {
    // Only when this is the current window; FreeProgressFm has already cleared it before deleting.
    if (currentProgress == this) {
        currentProgress.clear();
        SetProgressHideHook({});
    }
}

void TProgressFm::ShowProgress(const QString& text) {
    Running = false;
    SetCaption(text);
    Bar->setValue(0);
    processPendingEvents();
    Bar->show();
    Track->hide();
    Runner->hide();
    Timer1->stop();
    show();
}

void TProgressFm::ShowProgressTime(const QString& text) {
    Running = true;
    // The runner starts at the bar's left inset; Direction keeps its value from the last run.
    Runner->move(Bar->x() + 2, Runner->y());
    SetCaption(text);
    Bar->setValue(0);
    Bar->hide();
    Track->show();
    Runner->show();
    Runner->raise();
    show();
    Timer1->start();
}

// Bar mode: a step past the maximum starts the bar again from 0.
void TProgressFm::Step(int delta) {
    if (Running) {
        MoveRunner();
    } else {
        // With max 100, value 95 and delta 10: 105 > 100, so the value resets to 0 and becomes 10.
        // qint64 avoids int overflow, and the clamp stops negative deltas at the minimum.
        if (Bar->value() + qint64(delta) > Bar->maximum()) Bar->setValue(0);
        const qint64 next = qint64(Bar->value()) + delta;
        Bar->setValue(int(std::clamp<qint64>(next, Bar->minimum(), Bar->maximum())));
    }
    processPendingEvents();
}

// One runner width per step, turning round before either end of the bar.
void TProgressFm::MoveRunner() {
    const int w = Runner->width();
    const int ahead = Runner->x() + w * Direction;
    // With the bar at x 4, width 400 and a 36-wide runner, the runner turns when its next left
    // would pass 4+400-36-2 = 366 or drop below 6.
    if (ahead > Bar->x() + Bar->width() - w - 2)
        Direction = -1;
    else if (ahead < Bar->x() + 2)
        Direction = 1;
    Runner->move(Runner->x() + w * Direction, Runner->y());
}

void TProgressFm::TimerTick() {
    QPointer<TProgressFm> self(this);
    // Stopping the timer during Step and processEvents keeps ticks from nesting.
    Timer1->stop();
    Step(1);
    processPendingEvents();
    if (!self) return;
    // Restarts only in running mode while the window is visible, so a HideProgress during the tick
    // ends the cycle.
    if (Running && isVisible()) Timer1->start();
    if (OnTick) OnTick();
}

void TProgressFm::SetCaption(const QString& text) { ProgressLb->setText(text); }

QString TProgressFm::Caption() const { return ProgressLb->text(); }

void TProgressFm::HideProgress() {
    QPointer<TProgressFm> self(this);
    processPendingEvents();
    // processEvents may have deleted the window.
    if (!self) return;
    hide();
    close();
    // Clearing the callback and the mode leaves the window ready for either Show method to start
    // afresh.
    OnTick = nullptr;
    Timer1->stop();
    Running = false;
}

int TProgressFm::Max() const { return Bar->maximum(); }

void TProgressFm::SetMax(int max) { Bar->setMaximum(max); }

int TProgressFm::Position() const { return Bar->value(); }

} // namespace tamsel::data
