// The progress window: bar mode with restart past the maximum, the bouncing
// runner of running mode, its layout, and freeing between script runs.
#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/progresswindow.h"
#include "support/deadline.h"
#include "windowtestsupport.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTimer>

using namespace tamsel::data;
using tamsel::test::WindowHooksFixture;

namespace {

class ProgressWindowTest : public WindowHooksFixture {
protected:
    // The progress window is shared and reached through EnsureProgressFm, so it is freed after
    // every test and the next test starts from a fresh one.
    void TearDown() override {
        FreeProgressFm();
        WindowHooksFixture::TearDown();
    }
};

TEST_F(ProgressWindowTest, BarModeStepsAndRestartsPastMaximum) {
    TProgressFm* p = EnsureProgressFm();
    p->ShowProgress(QStringLiteral("Загрузка"));
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(p->Caption(), QStringLiteral("Загрузка"));
    EXPECT_FALSE(p->Bar->isHidden());
    EXPECT_TRUE(p->Runner->isHidden());
    // Bar mode leaves the timer stopped; only running mode animates.
    EXPECT_FALSE(p->Timer1->isActive());

    EXPECT_EQ(p->Max(), 100);
    // Three steps of 30 reach 90, still within the default maximum of 100.
    for (int i = 0; i < 3; ++i) p->Step(30);
    EXPECT_EQ(p->Position(), 90);
    p->Step(30); // 120 > 100: starts from 0 again
    EXPECT_EQ(p->Position(), 30);
    p->SetMax(10);
    p->Step(25); // a step larger than the whole bar stops at its end
    EXPECT_EQ(p->Position(), 10);

    p->SetCaption(QStringLiteral("x"));
    EXPECT_EQ(p->Caption(), QStringLiteral("x"));
    p->HideProgress();
    EXPECT_FALSE(p->isVisible());
}

TEST_F(ProgressWindowTest, LayoutOfBarTrackAndRunner) {
    TProgressFm* p = EnsureProgressFm();
    EXPECT_EQ(p->width(), 408);
    EXPECT_EQ(p->Bar->width(), 400);
    EXPECT_EQ(p->Bar->height(), 12);
    EXPECT_EQ(p->Runner->width(), 36);
    EXPECT_EQ(p->Runner->height(), 8);
    // The track lies exactly under the bar, so the runner moves over the same area that the bar
    // fills.
    EXPECT_EQ(p->Track->geometry(), p->Bar->geometry());
    // The window height is the bar's bottom edge plus a bottom margin equal to the label's top
    // offset.
    EXPECT_EQ(p->height(), p->Bar->y() + 12 + p->ProgressLb->y());
    EXPECT_TRUE(p->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(p->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(ProgressWindowTest, RunnerBouncesBetweenTheEnds) {
    TProgressFm* p = EnsureProgressFm();
    p->ShowProgressTime(QStringLiteral("Ждите"));
    // Stopping the timer leaves only the manual Step calls to move the runner, so the sequence is
    // exact.
    p->Timer1->stop(); // step by hand
    EXPECT_TRUE(p->RunningMode());
    EXPECT_TRUE(p->Bar->isHidden());
    // Runner offsets are measured from 2 pixels inside the bar's left edge.
    const int left = p->Bar->x() + 2;
    EXPECT_EQ(p->Runner->x(), left);
    QList<int> seen;
    for (int i = 0; i < 24; ++i) {
        p->Step(1);
        seen << p->Runner->x() - left;
    }
    // The runner moves its own width (36) on each step. It goes out 10 steps to 360, which with
    // its width reaches 396 of the bar's 400, then back 10 steps to 0, then out again.
    const QList<int> expected = {36, 72, 108, 144, 180, 216, 252, 288, 324, 360,
                                 324, 288, 252, 216, 180, 144, 108, 72, 36, 0, 36, 72, 108, 144};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(p->Position(), 0); // the bar does not move in running mode
}

TEST_F(ProgressWindowTest, TimerMovesTheRunner) {
    TProgressFm* p = EnsureProgressFm();
    int ticks = 0;
    p->ShowProgressTime(QStringLiteral("Ждите"));
    // OnTick is set after ShowProgressTime and still fires, so the timer reads it on each tick.
    p->OnTick = [&ticks] { ++ticks; };
    EXPECT_TRUE(p->Timer1->isActive());
    EXPECT_EQ(p->Timer1->interval(), 50);
    const int start = p->Runner->x();
    QElapsedTimer clock;
    clock.start();
    // The wait is bounded by the deadline so a timer that never fires fails the test instead of
    // hanging it.
    while (ticks < 2 && clock.elapsed() < tamsel::test::kDeadlineMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(ticks, 2);
    EXPECT_NE(p->Runner->x(), start);
    // HideProgress stops the timer and clears OnTick, so no later tick calls the test's lambda.
    p->HideProgress();
    EXPECT_FALSE(p->Timer1->isActive());
    EXPECT_FALSE(p->OnTick);
}

TEST_F(ProgressWindowTest, ErrorBoxesHideTheShownWindow) {
    tamsel::data::RecordingMessageBoxUi boxes;
    tamsel::data::ScopedMessageBoxUi scoped{boxes};
    TProgressFm* p = EnsureProgressFm();
    p->ShowProgressTime(QStringLiteral("Ждите"));
    // An error box hides a shown progress window and stops its timer, so the window does not sit
    // above the error.
    ShowError(QStringLiteral("Ошибка"));
    EXPECT_FALSE(p->isVisible());
    EXPECT_FALSE(p->Timer1->isActive());
    FreeProgressFm();
    // With the window freed, ShowError must still work; both boxes reach the recording UI.
    EXPECT_NO_THROW(ShowError(QStringLiteral("no window any more")));
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(ProgressWindowTest, RunnerTakesTheLanguageFileColour) {
    // The colour is read when the window is created, so it is set before EnsureProgressFm and
    // reset afterwards so later tests get the default.
    LanguageSettings().ProgressColor = QColor(Qt::red);
    TProgressFm* p = EnsureProgressFm();
    EXPECT_EQ(p->Runner->palette().color(QPalette::Window), QColor(Qt::red));
    ResetLanguageSettings();
}

TEST_F(ProgressWindowTest, FreedWindowIsGoneUntilCreatedAgain) {
    QPointer<TProgressFm> first = EnsureProgressFm();
    // EnsureProgressFm returns the existing window instead of creating a second one.
    EXPECT_EQ(EnsureProgressFm(), first.data());
    first->ShowProgress(QStringLiteral("a"));
    // FreeProgressFm clears the global at once but defers the deletion, so the QPointer only turns
    // null after the deferred deletes run.
    FreeProgressFm();
    EXPECT_EQ(ProgressFm(), nullptr);
    tamsel::test::runDeferredDeletes();
    EXPECT_TRUE(first.isNull());
    TProgressFm* second = EnsureProgressFm();
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(ProgressFm(), second);
}

} // namespace
