/*
 * Drives the modal windows a test opens. ActOnModal is the shared step: it activates the window,
 * runs act, then closes any window act left open and records a failure. WhileModal queues a
 * zero-delay timer before start, so the timer fires inside the modal's own exec loop. WhenModal
 * instead polls every 10 ms for a new modal window. Its timers sit in a static list that
 * EndModalDrivers sweeps and reports at the end of a test.
 */
#include "support/widgets/modal.h"
#include "support/deadline.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace tamsel::test {

void ActOnModal(QWidget* modal, const std::function<void(QWidget*)>& act, bool mayStayOpen, Activation activation) {
    // A QPointer, because act may delete the window; a plain pointer would dangle in the check
    // below.
    QPointer<QWidget> window(modal);
    if (activation == Activation::Activate) {
        modal->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([modal] { return modal->isActiveWindow(); }, kDeadlineMs))
            << modal->objectName().toStdString();
    }
    act(modal);
    // A close that act asked for may still be queued.
    QCoreApplication::processEvents();
    if (window && window->isVisible()) {
        if (!mayStayOpen)
            ADD_FAILURE() << "the modal window " << window->objectName().toStdString() << " stayed open";
        window->close();
    }
}

bool WhileModal(const std::function<void()>& start, const std::function<void(QWidget*)>& act, bool mayStayOpen) {
    bool shown = false;
    // The timer fires once, from whichever event loop runs next. While start's exec is running,
    // that loop belongs to the modal, so activeModalWidget is the new window. When no modal is up
    // at that moment, shown stays false.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            ActOnModal(modal, act, mayStayOpen);
        }
    });
    start();
    QCoreApplication::processEvents();
    return shown;
}

namespace {

// The drivers of WhenModal still waiting for their window.
QList<QPointer<QTimer>>& PendingModalDrivers() {
    static QList<QPointer<QTimer>> drivers;
    return drivers;
}

// A driver of the next modal window that shows (and that wanted accepts).
void StartModalDriver(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> act, Activation activation) {
    // The modal that is already up when the driver starts is passed by. A driver started from
    // inside act therefore waits for the next window and never acts on its own.
    QWidget* before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    PendingModalDrivers().append(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, before, wanted, act, activation] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible() || (wanted && !wanted(modal)))
            return;
        timer->stop();
        // deleteLater rather than delete, since this timer is still emitting the timeout that runs
        // this code.
        timer->deleteLater();
        PendingModalDrivers().removeAll(timer);
        ActOnModal(modal, act, false, activation);
    });
    timer->start(10);
}

} // namespace

void WhenModal(std::function<void(QWidget*)> act, Activation activation) {
    StartModalDriver({}, std::move(act), activation);
}

void WhenModalWindow(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> act) {
    StartModalDriver(std::move(wanted), std::move(act), Activation::Activate);
}

void EndModalDrivers() {
    for (const QPointer<QTimer>& timer : PendingModalDrivers())
        if (timer) {
            ADD_FAILURE() << "no modal window showed";
            // Deleting the timer disconnects its lambda, so it can never act on a window in a
            // later test.
            delete timer.data();
        }
    PendingModalDrivers().clear();
}

bool BecomesActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, kDeadlineMs);
}

void AnswerWithEnter(QWidget* box) {
    if (box->windowHandle())
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    if (box->isVisible()) {
        ADD_FAILURE() << "Enter did not answer the box";
        if (auto* dialog = qobject_cast<QDialog*>(box))
            dialog->done(0);
        else
            box->close();
    }
}

} // namespace tamsel::test
