// Typing into real widgets as a keyboard does: each key carries its
// character, whatever the alphabet (QTest::keyClicks knows Latin keys only).
#pragma once

#include <QString>
#include <QTest>
#include <QWidget>

namespace tamsel::test {

inline void TypeText(QWidget* widget, const QString& text) {
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

} // namespace tamsel::test
