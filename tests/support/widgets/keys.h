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

// Ctrl+Break as an X server delivers it and Qt 6.4 hands it on: the Break
// keysym with Ctrl, key() 0 (Qt has no name for it). The widget's window is
// made active and the widget focused; the events go to the window as the
// window system sends them (shortcut override, press, release), and the
// window passes them to its focus widget.
void PressCtrlBreakAsX(QWidget* widget);

} // namespace tamsel::test
