// Drives the modal windows a test opens as a user would: the next modal
// window that shows is acted on once it is active, and a window that stays
// open or never shows fails the test instead of hanging it.
#pragma once

#include "support/typing.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace tamsel::test {

// The drivers of WhenModal still waiting for their window.
inline QList<QPointer<QTimer>>& PendingModalDrivers() {
    static QList<QPointer<QTimer>> drivers;
    return drivers;
}

// Runs act on the next modal window that shows (one other than the window
// modal now), once it is active. act may itself open further modal windows.
// A window that never shows fails the test (at the latest when the test
// ends, so no driver outlives its test); one that act leaves open is
// closed, so no test can hang on it.
inline void WhenModal(std::function<void(QWidget*)> act) {
    QWidget* before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    PendingModalDrivers().append(timer);
    QObject::connect(timer, &QTimer::timeout, [timer, before, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        PendingModalDrivers().removeAll(timer);
        // Active itself: a window's handle counts as active while the
        // window it belongs to still has the focus.
        modal->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([modal] { return modal->isActiveWindow(); }, 2000));
        act(modal);
        if (modal->isVisible()) {
            ADD_FAILURE() << "the modal window " << modal->objectName().toStdString() << " stayed open";
            modal->close();
        }
    });
    timer->start(10);
}

// Ends the drivers whose window never showed.
inline void EndModalDrivers() {
    for (const QPointer<QTimer>& timer : PendingModalDrivers())
        if (timer) {
            ADD_FAILURE() << "no modal window showed";
            delete timer.data();
        }
    PendingModalDrivers().clear();
}

} // namespace tamsel::test
