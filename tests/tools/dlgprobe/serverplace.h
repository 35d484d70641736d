// Where the X server has a window, against where Qt has it.
#pragma once

class QWidget;

// The window's place and size on the X server are those Qt has for it (a
// window manager may still be placing or sizing a window after it shows);
// true off X.
bool AsTheServerHasIt(QWidget* window);

// The X server's keyboard focus is on the window: keys pressed now reach it.
bool HasTheServersFocus(QWidget* window);
