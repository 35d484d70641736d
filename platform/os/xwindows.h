// Other programs' windows on the X display, and keystrokes typed into them.
//
// Windows are named by their X window ids (29 bits, so they fit the 32-bit
// handles that scripts keep). The top-level windows are the ones a window
// manager lists in _NET_CLIENT_LIST_STACKING (topmost first), followed by
// the children of the root window (or the clients inside their frames) that
// it does not list, such as windows hidden by withdrawing them; without a
// window manager only the second part exists. Titles are _NET_WM_NAME, or
// WM_NAME where that is missing. Activation goes through _NET_ACTIVE_WINDOW
// when a window manager runs, else through a raise and a focus change.
//
// With no display every routine answers 0, false or an empty text. A window
// that no longer exists is never an error: the routine answers as for no
// window.
//
// Keys are typed with the XTest extension into the window that has the
// keyboard focus, so typing first activates the target and waits until it
// has the focus. Each character is typed exactly: Shift, or the third-level
// key, is held around keys that need it, and a character that no key of the
// current layout produces is typed through a spare key code mapped to it for
// the purpose (spare key codes stay mapped while the connection lives and are
// released when it closes).
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <stdexcept>

namespace tamsel::os {

using TWindowId = quint32;

// Relations of RelatedWindow, the values scripts know as GW_*.
enum TWindowRelation : int { wrFirst = 0, wrLast = 1, wrNext = 2, wrPrevious = 3, wrOwner = 4, wrChild = 5 };

// Show commands, the values scripts know as SW_*.
enum TShowCommand : int {
    scHide = 0, scShowNormal = 1, scShowMinimized = 2, scShowMaximized = 3, scShowNoActivate = 4, scShow = 5,
    scMinimize = 6, scShowMinNoActive = 7, scShowNA = 8, scRestore = 9, scShowDefault = 10
};

// A request that cannot be carried out on this display (raised by TypeText).
class EWindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool HasDisplay();

QList<TWindowId> TopLevelWindows();
// Every window below parent, depth first, topmost first at each level.
QList<TWindowId> ChildWindows(TWindowId parent);
// The first top-level window whose class (WM_CLASS name or class) and title
// equal the given ones, ignoring case; an empty text matches anything.
TWindowId FindTopLevelWindow(const QString& className, const QString& title);
// The window in the relation to w; 0 when there is none.
TWindowId RelatedWindow(TWindowId w, int relation);

bool WindowExists(TWindowId w);
QString WindowText(TWindowId w);
bool SetWindowText(TWindowId w, const QString& text);
// Shown: mapped, or minimised (iconic).
bool IsWindowShown(TWindowId w);
// Carries out the show command and waits (about a second at most) for the
// window manager to follow; answers whether the window was shown before.
bool ShowWindow(TWindowId w, int command);
// Raises w and gives it the focus; true when the window exists.
bool ActivateWindow(TWindowId w);
TWindowId ActiveWindow();
// The window holding the keyboard focus; 0 for none.
TWindowId KeyboardFocusWindow();
// Moves the keyboard focus to w; false when the server refuses (w not shown).
bool SetInputFocus(TWindowId w);
// Asks w to close as its close button would.
bool CloseWindow(TWindowId w);
// Minimise, maximise or restore w (the window-menu commands).
bool MinimizeWindow(TWindowId w);
bool MaximizeWindow(TWindowId w);
bool RestoreWindow(TWindowId w);

// Activates target and types text into it. False, with nothing typed, when
// there is no display or the target cannot take the focus; raises
// EWindowError when a character can be neither found nor mapped to a key.
bool TypeText(TWindowId target, const QString& text);
// Presses (down) or releases the key of a virtual-key code (VK_RETURN,
// letters, digits, F1, arrows, ...) in target; false when the code has no
// key here or the target cannot take the focus.
bool SendVirtualKey(TWindowId target, int virtualKey, bool down);

} // namespace tamsel::os
