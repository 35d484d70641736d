// The WIN unit: other windows of the desktop (find, read and set their
// titles, show, activate, focus), the few window messages that have a
// meaning here (lib_win_messages.cpp), the key sender that types into a
// chosen window, and bringing the program's own main window to the front.
// The windows are those of the X display (platform/os/xwindows.h); without a
// display every routine answers 0, False or an empty text.
#pragma once

#include "script/host/libsupport.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace tamsel::host {

void RegisterWinUnit(TScriptEngine* engine);
quint16 DispatchWin(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                    TScriptVariant* result);

// The main window's handle for the WIN constant TamselWnd (installed by the main window).
extern std::function<qint32()> MainWindowHandle;

// Makes the program's main window visible, active and frontmost.
void ActivateApplication();

// The key sender: the window that receives keystrokes, found by caption or
// set directly. One instance serves every script; its properties keep their
// values between runs.
class TxSendKeys {
public:
    static TxSendKeys& Instance();

    qint32 WindowHandle = 0;
    bool IsChildWindow = false;
    QString ChildWindowText;

    // Types keys into WindowHandle (nothing for 0 or a window that cannot
    // take the focus); raises when a character cannot be typed at all.
    void SendKeys(const QString& keys);
    // WindowHandle := the first top-level window whose title holds caption
    // within its first Length(caption) + 1 characters, or with IsChildWindow
    // the first window inside it whose title holds ChildWindowText there;
    // 0 when none (always for an empty caption).
    void GetWindowHandle(const QString& caption);

    // Properties by name (trimmed, any case); unknown names raise
    // "Свойство объекта не найдено: NAME".
    void SetProp(const QString& name, const QVariant& value);
    QVariant GetProp(const QString& name) const;
};

// The eight lines of the key sender's help, each followed by CR LF.
QString SendKeysHelpText();

// Posts (post) or sends a window message of the supported table to w. The
// answer: for a post 1 when it was delivered, else 0; for a send the
// window's answer. Raises for messages outside the table (those that carry
// addresses among them).
qint32 DeliverWindowMessage(qint32 w, qint32 message, qint32 wParam, qint32 lParam, bool post);

} // namespace tamsel::host
