// The connection to the X display that the window and key routines share.
//
// Only the x*.cpp files of this folder include this header: it pulls in Xlib,
// whose macros (None, Bool, Status, KeyPress, ...) clash with Qt names, so it
// must come after every Qt header.
//
// The display is the one $DISPLAY names, opened on first use and opened
// again when $DISPLAY changes; with no $DISPLAY, or a server that cannot be
// reached, Connection() answers nullptr and every routine answers 0, False or
// empty. Errors the server reports about a request (a window that no longer
// exists, a focus change it refuses) never end the program: a process-wide
// error handler records them, and ErrorTrap tells the caller. When the
// server itself goes away the connection is marked lost and given up; the
// program goes on without a display.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tamsel::os::x11 {

// The open display, or nullptr.
Display* Connection();

// Counts the errors the server reports while it lives. failed() waits for
// the server to answer every request sent so far, then tells whether any of
// them was refused.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool failed();

private:
    Display* display_;
    unsigned long errorsBefore_;
};

Atom AtomOf(Display* d, const char* name);

// A property's items (8, 16 or 32 bits each, 32-bit ones as longs, as Xlib
// hands them out); empty when the window or property is missing.
struct Property {
    Atom type = 0;
    int format = 0;
    QByteArray data;
    unsigned long count = 0;
    bool exists() const { return type != 0; }
    // 32-bit items (windows, atoms, cardinals).
    QList<unsigned long> longs() const;
};
Property ReadProperty(Display* d, Window w, Atom property);
// The first 32-bit item of a property; fallback when it is missing.
unsigned long ReadCardinal(Display* d, Window w, Atom property, unsigned long fallback);

// True when a window manager that follows the desktop conventions runs (it
// publishes a live _NET_SUPPORTING_WM_CHECK window).
bool HasDesktopWindowManager(Display* d);

// Sends a 32-bit client message about window w to the root window, as the
// desktop conventions ask of requests to the window manager.
void SendRootMessage(Display* d, Window w, Atom type, long l0, long l1 = 0, long l2 = 0, long l3 = 0, long l4 = 0);

// Waits, sleeping between checks, until done() holds or about a second has
// passed; the answer is done()'s last value.
template <class Check> bool WaitFor(Display* d, Check done);
void SleepBriefly();

template <class Check> bool WaitFor(Display* d, Check done) {
    for (int i = 0; i < 100; ++i) {
        XSync(d, False);
        if (done())
            return true;
        SleepBriefly();
    }
    return done();
}

} // namespace tamsel::os::x11
