#include "platform/os/xdisplay.h"

#include <cstdlib>

#include <X11/Xlib.h>

namespace tamsel::os {

bool XDisplayReachable() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    Display* display = XOpenDisplay(name);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace tamsel::os
