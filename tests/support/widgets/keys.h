// Keys sent to real widgets as a keyboard sends them.
#pragma once

#include <QKeyCombination>
#include <QString>
#include <QWidget>

namespace tamsel::test {

// Types a text key by key: each key carries its character, whatever the
// alphabet (QTest::keyClicks knows Latin keys only); a line break is Enter.
void TypeText(QWidget* widget, const QString& text);

// A key the window's shortcuts see: the widget's window made active, the
// widget given the focus, the key pressed there.
void PressKey(QWidget* widget, QKeyCombination key);

} // namespace tamsel::test
