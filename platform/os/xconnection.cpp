/*
 * Keeps one process-wide Xlib connection to the display named by $DISPLAY, opened on first use by
 * Connection and reopened when $DISPLAY changes. The handlers it installs turn each protocol error
 * into a count and a broken connection into a lost flag, instead of ending the program. ErrorTrap
 * brackets a run of requests with XSync and compares the count. The other helpers read window
 * properties through such a trap, detect a desktop window manager and send client messages to the
 * root window.
 */
#include <QThread>
#include <cstdlib>

#include "platform/os/xconnection.h"
#include "platform/os/xkeyboard.h"

namespace tamsel::os::x11 {

namespace {

unsigned long& ErrorCount() {
    // Never reset; each trap compares it with the value it saw when it began.
    static unsigned long count = 0;
    return count;
}

// Every error the server reports lands here instead of ending the program.
int RecordError(Display*, XErrorEvent*) {
    ++ErrorCount();
    return 0;
}

struct TDisplayState {
    Display* display = nullptr;
    QByteArray name;   // the $DISPLAY it was opened for
    // Set once opening has been attempted, so an empty $DISPLAY or a failed open is not retried
    // until $DISPLAY changes.
    bool tried = false;
    bool lost = false; // the server went away: the connection is given up

    ~TDisplayState() { close(); }

    void close() {
        if (display && !lost) {
            ReleaseScratchKeys(display);
            XCloseDisplay(display);
        }
        // A lost connection cannot be closed safely; it is left behind.
        display = nullptr;
        lost = false;
        tried = false;
    }
};

TDisplayState& State() {
    static TDisplayState state;
    return state;
}

// Called when the connection breaks: quietly, and instead of exit().
int ConnectionBroken(Display*) {
    State().lost = true;
    return 0;
}
void ConnectionLost(Display*, void*) { State().lost = true; }

} // namespace

Display* Connection() {
    TDisplayState& s = State();
    const QByteArray wanted = qgetenv("DISPLAY");
    if (s.tried && wanted != s.name)
        s.close();
    if (!s.tried) {
        s.tried = true;
        s.name = wanted;
        if (!wanted.isEmpty()) {
            XSetErrorHandler(RecordError);
            XSetIOErrorHandler(ConnectionBroken);
            s.display = XOpenDisplay(wanted.constData());
            // When an I/O error handler returns, Xlib calls the display's exit handler, which by
            // default ends the program; ConnectionLost takes its place.
            if (s.display)
                XSetIOErrorExitHandler(s.display, ConnectionLost, nullptr);
        }
    }
    // Once lost, the connection answers nullptr until $DISPLAY changes, because tried stays set.
    return s.lost ? nullptr : s.display;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    // Syncing first lets errors from earlier requests reach the count before the baseline is
    // taken, so they are not charged to this trap.
    if (display_)
        XSync(display_, False);
    errorsBefore_ = ErrorCount();
}

bool ErrorTrap::failed() {
    if (!display_ || State().lost)
        return true;
    // XSync waits for the server to answer every request sent so far, so their errors are counted
    // by now.
    XSync(display_, False);
    return State().lost || ErrorCount() != errorsBefore_;
}

Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

QList<unsigned long> Property::longs() const {
    QList<unsigned long> out;
    if (format != 32)
        return out;
    const auto* items = reinterpret_cast<const unsigned long*>(data.constData());
    for (unsigned long i = 0; i < count; ++i)
        out << items[i];
    return out;
}

Property ReadProperty(Display* d, Window w, Atom property) {
    Property p;
    if (!d || !w)
        return p;
    ErrorTrap trap(d);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    // The length is in 32-bit units, up to 4 MiB, and the property is kept; a returned type of 0
    // means it does not exist.
    const int status = XGetWindowProperty(d, w, property, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                                          &count, &after, &bytes);
    if (status == Success && !trap.failed() && type != 0 && bytes) {
        // Xlib hands 32-bit items out as longs.
        const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
        p.type = type;
        p.format = format;
        p.count = count;
        p.data = QByteArray(reinterpret_cast<const char*>(bytes), int(count) * itemSize);
    }
    if (bytes)
        XFree(bytes);
    return p;
}

unsigned long ReadCardinal(Display* d, Window w, Atom property, unsigned long fallback) {
    const QList<unsigned long> items = ReadProperty(d, w, property).longs();
    return items.isEmpty() ? fallback : items.first();
}

bool HasDesktopWindowManager(Display* d) {
    const Window root = DefaultRootWindow(d);
    const Atom check = AtomOf(d, "_NET_SUPPORTING_WM_CHECK");
    const Window w = ReadCardinal(d, root, check, 0);
    // The check window names itself; a stale one left by a dead manager does not exist.
    return w && ReadCardinal(d, w, check, 0) == w;
}

void SendRootMessage(Display* d, Window w, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    // It is sent to the root with the substructure masks so that the window manager, which selects
    // redirection there, receives it; the request is only queued here.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

void SleepBriefly() { QThread::msleep(10); }

} // namespace tamsel::os::x11
