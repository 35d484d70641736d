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

#include "script/host/hostfixture.h"

#include <QApplication>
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

// Runs act on the next modal window that shows (one other than the window
// modal now), once it is active. act may itself open further modal windows.
// A window that never shows fails the test after five seconds; one that act
// leaves open is closed, so no test can hang on it.
inline void WhenModal(std::function<void(QWidget*)> act) {
    QWidget* before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, before, act, polls] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible()) {
            if (++*polls > 500) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "no modal window showed";
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        modal->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(modal, 2000));
        act(modal);
        if (modal->isVisible()) {
            ADD_FAILURE() << "the modal window " << modal->objectName().toStdString() << " stayed open";
            modal->close();
        }
    });
    timer->start(10);
}

// Types text into a widget key by key, each key carrying its character (any
// alphabet), as a keyboard does.
inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

class PickerTest : public ::testing::Test, public HostFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUpHost(HostDb::SQLite));
        CreateClients(*this);
    }
    void TearDown() override { tearDownHost(); }
};

} // namespace tamsel::test
