// What the window routines and the key typing share inside this folder.
#pragma once

#include "platform/os/xconnection.h"

namespace tamsel::os::x11 {

// Gives the spare key codes mapped for typing back to the server (before a
// connection closes).
void ReleaseScratchKeys(Display* d);

// Activates w and waits until the keyboard focus is on w or inside it.
bool TakeFocusForTyping(Display* d, Window w);

} // namespace tamsel::os::x11
