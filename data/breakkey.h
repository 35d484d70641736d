// Ctrl+Break as the program's stop key.
//
// The program's stop keys are Ctrl+F2 and Ctrl+Break; Qt names Break (and
// the Pause key it shares with the keyboard) Qt::Key_Pause, and shortcuts
// say Ctrl+Pause. An X server (and xkb under Wayland) delivers Pause held
// with Ctrl as the Break keysym, which Qt 6.4 leaves unnamed: key() 0 and
// the keysym as the native virtual key. Such a key matches no shortcut and
// no key handler, so the program hands it on as Qt::Key_Pause itself.
#pragma once

class QKeyEvent;

namespace tamsel::data {

// The Pause key: named by Qt, or the Break keysym Qt left unnamed.
bool IsPauseKey(const QKeyEvent& key);

// From now on, for the widget application's life, a press of the unnamed
// Break keysym reaches the widgets (their windows' shortcuts first) as a
// press of Qt::Key_Pause with the same modifiers. Installing it again does
// nothing; without a widget application it does nothing.
void SeeBreakAsPause();

} // namespace tamsel::data
