/*
 * Sends key events to real widgets as a keyboard does. Text goes key by key, each key carrying its
 * own character. Named keys are sent only after the target's window is made active and the widget
 * focused, so the shortcuts of that window see them.
 */
#include "support/widgets/keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace tamsel::test {

void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        // A newline is sent as the Return key, not as a character, so line edits and dialogs take
        // it as Enter.
        if (c == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

void PressKey(QWidget* widget, QKeyCombination key) {
    QApplication::setActiveWindow(widget->window());
    widget->setFocus();
    QTest::keyClick(widget, key.key(), key.keyboardModifiers());
}

void PressCtrlBreakAsX(QWidget* widget) {
    QApplication::setActiveWindow(widget->window());
    widget->setFocus();
    // The events go to the window's QWindow handle when there is one, which is where the window
    // system delivers keys; without a handle the widget gets them directly.
    QObject* window = widget->window()->windowHandle();
    if (!window)
        window = widget;
    // The keysym XK_Break, the key code of Pause on a PC keyboard, the
    // server's ControlMask.
    const quint32 breakKeysym = 0xff6b, pauseKeyCode = 0x7f, controlMask = 0x4;
    for (QEvent::Type type : {QEvent::ShortcutOverride, QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, 0, Qt::ControlModifier, pauseKeyCode, breakKeysym, controlMask, QString());
        // Marked spontaneous so that Qt handles them like events from the window system, not like
        // synthetic ones.
        QSpontaneKeyEvent::setSpontaneous(&key);
        QApplication::instance()->notify(window, &key);
    }
}

} // namespace tamsel::test
