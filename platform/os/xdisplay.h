// Whether the program has an X display to show its windows on.
//
// Free of Xlib's headers, so that any file may include it.
#pragma once

namespace tamsel::os {

// True when $DISPLAY names an X server that accepts a connection (opened
// and closed again at once); false without $DISPLAY or when the server
// cannot be reached.
bool XDisplayReachable();

} // namespace tamsel::os
