/*
 * Answers, from the X server through Qt's X11 native interface, whether a window's origin and size
 * match Qt's idea of them and whether the window holds the keyboard focus. Off X, both functions
 * return true, so a caller polling them does not wait forever.
 */
#include "serverplace.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xlib.h>

bool AsTheServerHasIt(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return true;
    Display* display = x11->display();
    const Window id = Window(window->winId());
    Window root = 0, child = 0;
    int x = 0, y = 0, atX = 0, atY = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // The calls short-circuit, so if either X call fails, the function returns false and nothing
    // is compared.
    return XGetGeometry(display, id, &root, &atX, &atY, &width, &height, &border, &depth) &&
           XTranslateCoordinates(display, id, root, 0, 0, &x, &y, &child) &&
           window->mapToGlobal(QPoint(0, 0)) == QPoint(x, y) && window->size() == QSize(int(width), int(height));
}

bool HasTheServersFocus(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return true;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x11->display(), &focus, &revert);
    return focus == Window(window->winId());
}
