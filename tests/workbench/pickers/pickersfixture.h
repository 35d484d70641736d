// Shared set-up of the picker tests: the script host on a fresh SQLite
// database (tests/script/host/hostfixture.h) holding a table of clients with
// Cyrillic names, and a driver that acts on the next modal window.
//
//   CLIENTS (ID, NAME, CITY)
//     1  Иванов Иван       Москва
//     2  Иваненко Олег     Киев
//     3  Петров Пётр       Москва
//     4  Сидорова Анна     Тверь
//     5  О'Брайен Патрик   Дублин
//     -  Без кода          Москва      (ID is Null)
#pragma once

#include "support/typing.h"
#include "script/host/hostfixture.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

namespace tamsel::test {

inline void CreateClients(HostFixture& f) {
    f.exec("create table CLIENTS (ID integer, NAME varchar(60), CITY varchar(40))");
    const QList<QVariantList> rows = {{1, "Иванов Иван", "Москва"},     {2, "Иваненко Олег", "Киев"},
                                      {3, "Петров Пётр", "Москва"},     {4, "Сидорова Анна", "Тверь"},
                                      {5, "О'Брайен Патрик", "Дублин"}, {QVariant(), "Без кода", "Москва"}};
    for (const QVariantList& row : rows)
        f.exec("insert into CLIENTS (ID, NAME, CITY) values (?, ?, ?)", row);
}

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

class PickerTest : public ::testing::Test, public HostFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUpHost(HostDb::SQLite));
        CreateClients(*this);
    }
    void TearDown() override {
        EndModalDrivers();
        tearDownHost();
    }
};

} // namespace tamsel::test
