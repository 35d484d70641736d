// Typing through XTest.
//
// A character becomes a key symbol (Latin-1 characters are their own
// symbols, control characters the keys Return, Tab, BackSpace and Escape,
// everything else the Unicode symbol 0x01000000 + code point). The symbol is
// looked up in the server's key map, in the group the keyboard is in: found
// at the first level the key is pressed alone, at the second with Shift held,
// at the third or fourth (group 1) with the third-level key held (and
// Shift). Caps Lock inverts Shift for letters. A symbol that no key produces
// is mapped to a spare key code (one without symbols) for all groups and
// levels; the mapping stays until the connection closes, so a client that
// reads the changed map late still sees it, and a later character with the
// same symbol reuses the key. Only when every spare key code is in use is one
// of them remapped, after a pause that lets the clients read what was typed
// with it.
#include <QHash>
#include <QList>
#include <QThread>

#include "platform/os/xwindows.h"
#include "platform/os/xkeyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tamsel::os {

using namespace x11;

namespace {

struct TScratchKeys {
    Display* display = nullptr;
    bool scanned = false;
    QList<KeyCode> spare;              // key codes without symbols when first looked at
    QHash<KeySym, KeyCode> assigned;   // symbol -> spare key code mapped to it
    QList<KeyCode> order;              // assigned key codes, oldest first
};

TScratchKeys& Scratch() {
    static TScratchKeys s;
    return s;
}

// The server's key map, read once per call.
struct TKeyMap {
    int minCode = 0, maxCode = 0, perCode = 0;
    QList<KeySym> syms; // perCode symbols for each code from minCode

    void read(Display* d) {
        XDisplayKeycodes(d, &minCode, &maxCode);
        KeySym* map = XGetKeyboardMapping(d, KeyCode(minCode), maxCode - minCode + 1, &perCode);
        syms.clear();
        if (map) {
            for (int i = 0; i < (maxCode - minCode + 1) * perCode; ++i)
                syms << map[i];
            XFree(map);
        }
    }
    KeySym at(int code, int index) const {
        if (index >= perCode || code < minCode || code > maxCode)
            return NoSymbol;
        return syms[(code - minCode) * perCode + index];
    }
    void set(int code, KeySym sym) {
        for (int i = 0; i < perCode; ++i)
            syms[(code - minCode) * perCode + i] = sym;
    }
};

struct TKeyPress {
    KeyCode code = 0;
    bool shift = false;
    bool level3 = false;
};

KeySym SymbolOf(char32_t c) {
    switch (c) {
    case '\r':
    case '\n': return XK_Return;
    case '\t': return XK_Tab;
    case '\b': return XK_BackSpace;
    case 0x1B: return XK_Escape;
    default: break;
    }
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF))
        return KeySym(c);
    return KeySym(0x01000000 | c);
}

bool IsCased(KeySym sym) {
    KeySym lower = 0, upper = 0;
    XConvertCase(sym, &lower, &upper);
    return lower != upper;
}

// Finds a key of the current layout that produces sym.
bool FindKey(Display* d, const TKeyMap& map, KeySym sym, TKeyPress& out) {
    XkbStateRec state{};
    XkbGetState(d, XkbUseCoreKbd, &state);
    const bool capsLock = state.locked_mods & LockMask;
    // Core map columns: group 1 levels 1-2, group 2 levels 1-2, group 1 levels 3-4.
    const int base = state.group == 0 ? 0 : state.group == 1 ? 2 : -1;
    const KeyCode level3Key = XKeysymToKeycode(d, XK_ISO_Level3_Shift);
    for (int code = map.minCode; code <= map.maxCode; ++code) {
        if (base >= 0) {
            const KeySym first = map.at(code, base);
            KeySym second = map.at(code, base + 1);
            if (second == NoSymbol && IsCased(first)) {
                KeySym lower = 0;
                XConvertCase(first, &lower, &second);
            }
            if (first == sym || second == sym) {
                out = {KeyCode(code), second == sym && first != sym, false};
                if (capsLock && IsCased(first))
                    out.shift = !out.shift;
                return true;
            }
        }
        if (base == 0 && level3Key && (map.at(code, 4) == sym || map.at(code, 5) == sym)) {
            out = {KeyCode(code), map.at(code, 5) == sym && map.at(code, 4) != sym, true};
            return true;
        }
    }
    return false;
}

// Maps sym to a spare key code; 0 when the server has none.
KeyCode MapSpareKey(Display* d, TKeyMap& map, KeySym sym) {
    TScratchKeys& s = Scratch();
    if (s.display != d) {
        s = TScratchKeys{};
        s.display = d;
    }
    if (const auto it = s.assigned.constFind(sym); it != s.assigned.constEnd())
        return *it;
    if (!s.scanned) {
        s.scanned = true;
        for (int code = map.minCode; code <= map.maxCode; ++code) {
            bool empty = true;
            for (int i = 0; i < map.perCode && empty; ++i)
                empty = map.at(code, i) == NoSymbol;
            if (empty)
                s.spare << KeyCode(code);
        }
    }
    KeyCode code = 0;
    for (KeyCode c : s.spare)
        if (!s.order.contains(c)) {
            code = c;
            break;
        }
    if (!code) {
        if (s.order.isEmpty())
            return 0;
        // Every spare key is taken: reuse the oldest once the clients had
        // time to read what it typed.
        code = s.order.takeFirst();
        s.assigned.remove(s.assigned.key(code));
        XSync(d, False);
        QThread::msleep(50);
    }
    QList<KeySym> syms(map.perCode, sym);
    XChangeKeyboardMapping(d, code, map.perCode, syms.data(), 1);
    XSync(d, False);
    map.set(code, sym);
    s.assigned.insert(sym, code);
    s.order << code;
    return code;
}

void Press(Display* d, KeyCode code, bool down) {
    XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
}

void Stroke(Display* d, const TKeyPress& k) {
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    const KeyCode level3 = XKeysymToKeycode(d, XK_ISO_Level3_Shift);
    if (k.level3)
        Press(d, level3, true);
    if (k.shift)
        Press(d, shift, true);
    Press(d, k.code, true);
    Press(d, k.code, false);
    if (k.shift)
        Press(d, shift, false);
    if (k.level3)
        Press(d, level3, false);
    XFlush(d);
}

bool HasXTest(Display* d) {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(d, &event, &error, &major, &minor);
}

// The X symbol of a Windows virtual-key code; NoSymbol when there is none.
KeySym VirtualKeySymbol(int vk) {
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= 0x60 && vk <= 0x69)
        return XK_KP_0 + (vk - 0x60);
    if (vk >= 0x70 && vk <= 0x87)
        return XK_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0C: return XK_Clear;
    case 0x0D: return XK_Return;
    case 0x10: return XK_Shift_L;
    case 0x11: return XK_Control_L;
    case 0x12: return XK_Alt_L;
    case 0x13: return XK_Pause;
    case 0x14: return XK_Caps_Lock;
    case 0x1B: return XK_Escape;
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x2C: return XK_Print;
    case 0x2D: return XK_Insert;
    case 0x2E: return XK_Delete;
    case 0x5B: return XK_Super_L;
    case 0x5C: return XK_Super_R;
    case 0x5D: return XK_Menu;
    case 0x6A: return XK_KP_Multiply;
    case 0x6B: return XK_KP_Add;
    case 0x6D: return XK_KP_Subtract;
    case 0x6E: return XK_KP_Decimal;
    case 0x6F: return XK_KP_Divide;
    case 0x90: return XK_Num_Lock;
    case 0x91: return XK_Scroll_Lock;
    case 0xA0: return XK_Shift_L;
    case 0xA1: return XK_Shift_R;
    case 0xA2: return XK_Control_L;
    case 0xA3: return XK_Control_R;
    case 0xA4: return XK_Alt_L;
    case 0xA5: return XK_Alt_R;
    default: return NoSymbol;
    }
}

} // namespace

bool TypeText(TWindowId target, const QString& text) {
    Display* d = Connection();
    if (!d || !target)
        return false;
    if (!HasXTest(d))
        throw EWindowError("The X display offers no XTest extension for typing");
    if (text.isEmpty())
        return true;
    if (!TakeFocusForTyping(d, target))
        return false;
    TKeyMap map;
    map.read(d);
    const QList<uint> chars = text.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == '\r' && i + 1 < chars.size() && chars[i + 1] == '\n')
            continue; // a CR LF line end is one Return
        const KeySym sym = SymbolOf(c);
        TKeyPress key;
        if (!FindKey(d, map, sym, key)) {
            key = {MapSpareKey(d, map, sym), false, false};
            if (!key.code)
                throw EWindowError(QStringLiteral("No key can type the character \"%1\" (U+%2)")
                                       .arg(QString::fromUcs4(&c, 1))
                                       .arg(uint(c), 4, 16, QLatin1Char('0'))
                                       .toStdString());
        }
        Stroke(d, key);
    }
    XSync(d, False);
    return true;
}

bool SendVirtualKey(TWindowId target, int virtualKey, bool down) {
    Display* d = Connection();
    const KeySym sym = VirtualKeySymbol(virtualKey);
    if (!d || !target || sym == NoSymbol || !HasXTest(d) || !TakeFocusForTyping(d, target))
        return false;
    KeyCode code = XKeysymToKeycode(d, sym);
    if (!code) {
        TKeyMap map;
        map.read(d);
        code = MapSpareKey(d, map, sym);
    }
    if (!code)
        return false;
    Press(d, code, down);
    XSync(d, False);
    return true;
}

namespace x11 {

void ReleaseScratchKeys(Display* d) {
    TScratchKeys& s = Scratch();
    if (s.display == d && !s.order.isEmpty()) {
        int minCode = 0, maxCode = 0, perCode = 0;
        XDisplayKeycodes(d, &minCode, &maxCode);
        KeySym* probe = XGetKeyboardMapping(d, KeyCode(minCode), 1, &perCode);
        if (probe)
            XFree(probe);
        QList<KeySym> none(qMax(perCode, 1), NoSymbol);
        for (KeyCode code : s.order)
            XChangeKeyboardMapping(d, code, qMax(perCode, 1), none.data(), 1);
        XSync(d, False);
    }
    if (s.display == d)
        s = TScratchKeys{};
}

} // namespace x11

} // namespace tamsel::os
