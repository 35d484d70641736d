#include "support/widgets/keys.h"

#include <QApplication>
#include <QTest>

namespace tamsel::test {

void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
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

} // namespace tamsel::test
