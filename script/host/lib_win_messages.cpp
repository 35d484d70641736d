// Window messages that scripts may post or send.
//
// A window message's parameters are plain integers to the script, but many
// messages make the receiver read them as addresses in its own memory. Only
// the messages of the table below are delivered, each carried out with what
// the X display offers; every other message (all those that carry addresses
// among them, such as WM_SETTEXT, WM_GETTEXT or WM_COPYDATA) is refused with
// an error. The README lists the same table.
#include "data/registry.h"
#include "platform/os/xwindows.h"
#include "script/host/lib_win.h"

namespace tamsel::host {

namespace {

enum : qint32 {
    kNull = 0x0000,
    kGetTextLength = 0x000E,
    kClose = 0x0010,
    kKeyDown = 0x0100,
    kKeyUp = 0x0101,
    kChar = 0x0102,
    kSysKeyDown = 0x0104,
    kSysKeyUp = 0x0105,
    kSysCommand = 0x0112,
};
enum : qint32 { kScMinimize = 0xF020, kScMaximize = 0xF030, kScClose = 0xF060, kScRestore = 0xF120 };

[[noreturn]] void Refuse(const QString& what) {
    throw data::EDataError(what + QStringLiteral(" cannot be posted or sent: only WM_NULL, WM_CLOSE, "
                                                 "WM_GETTEXTLENGTH, WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, "
                                                 "WM_SYSKEYUP, WM_CHAR and WM_SYSCOMMAND with SC_CLOSE, "
                                                 "SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE are delivered"));
}

QString Hex(qint32 value) { return QStringLiteral("$%1").arg(quint32(value), 4, 16, QLatin1Char('0')).toUpper(); }

} // namespace

qint32 DeliverWindowMessage(qint32 handle, qint32 message, qint32 wParam, qint32, bool post) {
    const os::TWindowId w = os::TWindowId(quint32(handle));
    bool delivered = false;
    qint32 answer = 0;
    switch (message) {
    case kNull:
        delivered = os::WindowExists(w);
        break;
    case kGetTextLength:
        delivered = os::WindowExists(w);
        answer = qint32(os::WindowText(w).size());
        break;
    case kClose:
        delivered = os::CloseWindow(w);
        break;
    case kKeyDown:
    case kSysKeyDown:
        delivered = os::SendVirtualKey(w, wParam, true);
        break;
    case kKeyUp:
    case kSysKeyUp:
        delivered = os::SendVirtualKey(w, wParam, false);
        break;
    case kChar: {
        const char32_t c = char32_t(quint32(wParam));
        delivered = os::WindowExists(w) && os::TypeText(w, QString::fromUcs4(&c, 1));
        break;
    }
    case kSysCommand:
        switch (wParam & 0xFFF0) {
        case kScClose: delivered = os::CloseWindow(w); break;
        case kScMinimize: delivered = os::MinimizeWindow(w); break;
        case kScMaximize: delivered = os::MaximizeWindow(w); break;
        case kScRestore: delivered = os::RestoreWindow(w); break;
        default: Refuse(QStringLiteral("WM_SYSCOMMAND ") + Hex(wParam));
        }
        break;
    default:
        Refuse(QStringLiteral("The window message ") + Hex(message));
    }
    if (post)
        return delivered ? 1 : 0;
    return delivered ? answer : 0;
}

} // namespace tamsel::host
