#include "platform/os/xwindows.h"

#include <QSet>

#include "platform/os/xconnection.h"
#include "platform/os/xkeyboard.h"

namespace tamsel::os {

using namespace x11;

namespace {

// ICCCM window states of WM_STATE.
constexpr unsigned long kWithdrawnState = 0, kIconicState = 3;
constexpr long kSourcePager = 2; // requests on the user's behalf, not an application's
constexpr long kStateRemove = 0, kStateAdd = 1;

bool HasProperty(Display* d, Window w, const char* name) { return ReadProperty(d, w, AtomOf(d, name)).exists(); }

unsigned long WmState(Display* d, Window w) {
    return ReadCardinal(d, w, AtomOf(d, "WM_STATE"), kWithdrawnState);
}

// The children of w, bottom of the stacking order first.
QList<Window> QueryChildren(Display* d, Window w, Window* parent = nullptr) {
    QList<Window> out;
    ErrorTrap trap(d);
    Window root = 0, par = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, w, &root, &par, &children, &count) && !trap.failed()) {
        for (unsigned int i = 0; i < count; ++i)
            out << children[i];
        if (parent)
            *parent = par;
    }
    if (children)
        XFree(children);
    return out;
}

// The application window inside a window manager's frame: the first
// descendant carrying WM_STATE; 0 when there is none.
Window ClientInside(Display* d, Window frame) {
    QList<Window> level = QueryChildren(d, frame);
    while (!level.isEmpty()) {
        QList<Window> next;
        for (Window w : level) {
            if (HasProperty(d, w, "WM_STATE"))
                return w;
            next << QueryChildren(d, w);
        }
        level = next;
    }
    return 0;
}

bool Exists(Display* d, Window w) {
    if (!w)
        return false;
    ErrorTrap trap(d);
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && !trap.failed();
}

int MapState(Display* d, Window w) {
    ErrorTrap trap(d);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || trap.failed())
        return IsUnmapped;
    return a.map_state;
}

// The display, when it is open and window w exists on it.
Display* DisplayWith(TWindowId w) {
    Display* d = Connection();
    return d && Exists(d, w) ? d : nullptr;
}

bool Shown(Display* d, Window w) { return MapState(d, w) != IsUnmapped || WmState(d, w) == kIconicState; }

// True when w is window or lies inside it.
bool IsInside(Display* d, Window w, Window window) {
    const Window root = DefaultRootWindow(d);
    for (int depth = 0; w && w != root && depth < 64; ++depth) {
        if (w == window)
            return true;
        Window parent = 0;
        QueryChildren(d, w, &parent);
        w = parent;
    }
    return false;
}

Window Focus(Display* d) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    return focus == PointerRoot ? 0 : focus;
}

void SetInitialState(Display* d, Window w, int state) {
    XWMHints* old = XGetWMHints(d, w);
    XWMHints hints = old ? *old : XWMHints{};
    if (old)
        XFree(old);
    hints.flags |= StateHint;
    hints.initial_state = state;
    XSetWMHints(d, w, &hints);
}

// Maps a hidden window in its normal state (an iconic one is brought back
// by mapping it again) and waits until it shows.
void MapNormal(Display* d, Window w) {
    if (!Shown(d, w))
        SetInitialState(d, w, NormalState);
    XMapWindow(d, w);
    WaitFor(d, [&] { return MapState(d, w) == IsViewable; });
}

void ChangeMaximized(Display* d, Window w, long action) {
    if (!HasDesktopWindowManager(d))
        return;
    SendRootMessage(d, w, AtomOf(d, "_NET_WM_STATE"), action, long(AtomOf(d, "_NET_WM_STATE_MAXIMIZED_VERT")),
                    long(AtomOf(d, "_NET_WM_STATE_MAXIMIZED_HORZ")), kSourcePager);
    XFlush(d);
}

void Activate(Display* d, Window w) {
    if (HasDesktopWindowManager(d)) {
        const Window current = ReadCardinal(d, DefaultRootWindow(d), AtomOf(d, "_NET_ACTIVE_WINDOW"), 0);
        SendRootMessage(d, w, AtomOf(d, "_NET_ACTIVE_WINDOW"), kSourcePager, CurrentTime, long(current));
        XFlush(d);
        return;
    }
    ErrorTrap trap(d);
    XRaiseWindow(d, w);
    if (MapState(d, w) == IsViewable)
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
    trap.failed();
}

void Minimize(Display* d, Window w) {
    if (!Shown(d, w)) {
        SetInitialState(d, w, IconicState);
        XMapWindow(d, w);
    } else {
        XIconifyWindow(d, w, DefaultScreen(d));
    }
    if (HasDesktopWindowManager(d))
        WaitFor(d, [&] { return WmState(d, w) == kIconicState; });
}

} // namespace

bool HasDisplay() { return Connection() != nullptr; }

QList<TWindowId> TopLevelWindows() {
    Display* d = Connection();
    if (!d)
        return {};
    const Window root = DefaultRootWindow(d);
    QList<TWindowId> out;
    QSet<TWindowId> seen;
    auto add = [&](Window w) {
        if (w && !seen.contains(TWindowId(w))) {
            seen.insert(TWindowId(w));
            out << TWindowId(w);
        }
    };
    if (HasDesktopWindowManager(d)) {
        QList<unsigned long> clients = ReadProperty(d, root, AtomOf(d, "_NET_CLIENT_LIST_STACKING")).longs();
        if (clients.isEmpty())
            clients = ReadProperty(d, root, AtomOf(d, "_NET_CLIENT_LIST")).longs();
        for (auto it = clients.crbegin(); it != clients.crend(); ++it)
            add(*it);
    }
    const QList<Window> children = QueryChildren(d, root);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        const Window w = *it;
        if (HasProperty(d, w, "WM_STATE"))
            add(w);
        else if (const Window client = ClientInside(d, w))
            add(client);
        else if (HasProperty(d, w, "WM_NAME") || HasProperty(d, w, "_NET_WM_NAME") || HasProperty(d, w, "WM_CLASS"))
            add(w);
    }
    return out;
}

QList<TWindowId> ChildWindows(TWindowId parent) {
    Display* d = Connection();
    QList<TWindowId> out;
    if (!d || !parent)
        return out;
    const QList<Window> children = QueryChildren(d, parent);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        out << TWindowId(*it);
        out << ChildWindows(TWindowId(*it));
    }
    return out;
}

TWindowId FindTopLevelWindow(const QString& className, const QString& title) {
    Display* d = Connection();
    if (!d)
        return 0;
    for (TWindowId w : TopLevelWindows()) {
        if (!className.isEmpty()) {
            XClassHint hint{};
            ErrorTrap trap(d);
            const bool got = XGetClassHint(d, w, &hint) && !trap.failed();
            const QString name = got ? QString::fromLocal8Bit(hint.res_name) : QString();
            const QString cls = got ? QString::fromLocal8Bit(hint.res_class) : QString();
            if (hint.res_name)
                XFree(hint.res_name);
            if (hint.res_class)
                XFree(hint.res_class);
            if (className.compare(name, Qt::CaseInsensitive) != 0 && className.compare(cls, Qt::CaseInsensitive) != 0)
                continue;
        }
        if (!title.isEmpty() && title.compare(WindowText(w), Qt::CaseInsensitive) != 0)
            continue;
        return w;
    }
    return 0;
}

TWindowId RelatedWindow(TWindowId w, int relation) {
    Display* d = DisplayWith(w);
    if (!d)
        return 0;
    if (relation == wrChild) {
        const QList<Window> children = QueryChildren(d, w);
        return children.isEmpty() ? 0 : TWindowId(children.last());
    }
    if (relation == wrOwner) {
        Window owner = 0;
        ErrorTrap trap(d);
        if (!XGetTransientForHint(d, w, &owner) || trap.failed())
            return 0;
        return TWindowId(owner);
    }
    if (relation < wrFirst || relation > wrPrevious)
        return 0;
    // Siblings, topmost first: the top-level list for a top-level window,
    // the parent's children otherwise.
    QList<TWindowId> siblings = TopLevelWindows();
    if (!siblings.contains(w)) {
        Window parent = 0;
        QueryChildren(d, w, &parent);
        siblings.clear();
        const QList<Window> children = parent ? QueryChildren(d, parent) : QList<Window>();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            siblings << TWindowId(*it);
    }
    const qsizetype at = siblings.indexOf(w);
    if (at < 0)
        return 0;
    switch (relation) {
    case wrFirst: return siblings.first();
    case wrLast: return siblings.last();
    case wrNext: return at + 1 < siblings.size() ? siblings[at + 1] : 0;
    default: return at > 0 ? siblings[at - 1] : 0;
    }
}

bool WindowExists(TWindowId w) { return DisplayWith(w) != nullptr; }

QString WindowText(TWindowId w) {
    Display* d = Connection();
    if (!d || !w)
        return {};
    const Property net = ReadProperty(d, w, AtomOf(d, "_NET_WM_NAME"));
    if (net.exists() && net.format == 8)
        return QString::fromUtf8(net.data);
    const Property p = ReadProperty(d, w, XA_WM_NAME);
    if (!p.exists() || p.format != 8)
        return {};
    if (p.type == XA_STRING)
        return QString::fromLatin1(p.data);
    if (p.type == AtomOf(d, "UTF8_STRING"))
        return QString::fromUtf8(p.data);
    // Compound text: let Xlib convert it.
    XTextProperty tp{};
    tp.value = reinterpret_cast<unsigned char*>(const_cast<char*>(p.data.constData()));
    tp.encoding = p.type;
    tp.format = 8;
    tp.nitems = static_cast<unsigned long>(p.data.size());
    char** list = nullptr;
    int count = 0;
    QString text;
    if (Xutf8TextPropertyToTextList(d, &tp, &list, &count) >= Success && list && count > 0)
        text = QString::fromUtf8(list[0]);
    else
        text = QString::fromLatin1(p.data);
    if (list)
        XFreeStringList(list);
    return text;
}

bool SetWindowText(TWindowId w, const QString& text) {
    Display* d = DisplayWith(w);
    if (!d)
        return false;
    ErrorTrap trap(d);
    const QByteArray utf8 = text.toUtf8();
    XChangeProperty(d, w, AtomOf(d, "_NET_WM_NAME"), AtomOf(d, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
    char* list[] = {const_cast<char*>(utf8.constData())};
    XTextProperty tp{};
    if (Xutf8TextListToTextProperty(d, list, 1, XStdICCTextStyle, &tp) >= Success) {
        XSetWMName(d, w, &tp);
        XFree(tp.value);
    }
    return !trap.failed();
}

bool IsWindowShown(TWindowId w) {
    Display* d = DisplayWith(w);
    return d && Shown(d, w);
}

bool ShowWindow(TWindowId w, int command) {
    Display* d = DisplayWith(w);
    if (!d)
        return false;
    const bool wasShown = Shown(d, w);
    ErrorTrap trap(d);
    switch (command) {
    case scHide:
        XWithdrawWindow(d, w, DefaultScreen(d));
        WaitFor(d, [&] { return !Shown(d, w); });
        break;
    case scShowMinimized:
    case scMinimize:
    case scShowMinNoActive:
        Minimize(d, w);
        break;
    case scShowMaximized:
        MapNormal(d, w);
        ChangeMaximized(d, w, kStateAdd);
        Activate(d, w);
        break;
    case scShowNormal:
    case scRestore:
    case scShowDefault:
        MapNormal(d, w);
        ChangeMaximized(d, w, kStateRemove);
        Activate(d, w);
        break;
    case scShow:
        MapNormal(d, w);
        Activate(d, w);
        break;
    case scShowNoActivate:
    case scShowNA:
        MapNormal(d, w);
        break;
    default:
        break;
    }
    trap.failed();
    return wasShown;
}

bool ActivateWindow(TWindowId w) {
    Display* d = DisplayWith(w);
    if (!d)
        return false;
    Activate(d, w);
    return true;
}

TWindowId ActiveWindow() {
    Display* d = Connection();
    if (!d)
        return 0;
    if (HasDesktopWindowManager(d))
        return TWindowId(ReadCardinal(d, DefaultRootWindow(d), AtomOf(d, "_NET_ACTIVE_WINDOW"), 0));
    return TWindowId(Focus(d));
}

TWindowId KeyboardFocusWindow() {
    Display* d = Connection();
    return d ? TWindowId(Focus(d)) : 0;
}

bool SetInputFocus(TWindowId w) {
    Display* d = DisplayWith(w);
    if (!d)
        return false;
    ErrorTrap trap(d);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    return !trap.failed();
}

bool CloseWindow(TWindowId w) {
    Display* d = DisplayWith(w);
    if (!d)
        return false;
    const Atom protocols = AtomOf(d, "WM_PROTOCOLS");
    const Atom deleteWindow = AtomOf(d, "WM_DELETE_WINDOW");
    if (ReadProperty(d, w, protocols).longs().contains(deleteWindow)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(deleteWindow);
        e.xclient.data.l[1] = CurrentTime;
        ErrorTrap trap(d);
        XSendEvent(d, w, False, NoEventMask, &e);
        return !trap.failed();
    }
    if (!HasDesktopWindowManager(d))
        return false;
    SendRootMessage(d, w, AtomOf(d, "_NET_CLOSE_WINDOW"), CurrentTime, kSourcePager);
    XSync(d, False);
    return true;
}

bool MinimizeWindow(TWindowId w) {
    Display* d = DisplayWith(w);
    if (!d)
        return false;
    Minimize(d, w);
    return true;
}

bool MaximizeWindow(TWindowId w) {
    Display* d = DisplayWith(w);
    if (!d || !HasDesktopWindowManager(d))
        return false;
    MapNormal(d, w);
    ChangeMaximized(d, w, kStateAdd);
    return true;
}

bool RestoreWindow(TWindowId w) {
    Display* d = DisplayWith(w);
    if (!d)
        return false;
    MapNormal(d, w);
    ChangeMaximized(d, w, kStateRemove);
    return true;
}

namespace x11 {

bool TakeFocusForTyping(Display* d, Window w) {
    if (!Exists(d, w))
        return false;
    auto focused = [&] { return IsInside(d, Focus(d), w); };
    if (focused())
        return true;
    Activate(d, w);
    if (WaitFor(d, focused))
        return true;
    // A window the manager does not activate (a child window, say) can
    // still take the focus directly while it shows.
    if (MapState(d, w) != IsViewable)
        return false;
    ErrorTrap trap(d);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    return !trap.failed() && WaitFor(d, focused);
}

} // namespace x11

} // namespace tamsel::os
