#include "script/host/lib_win.h"

#include "platform/os/xwindows.h"
#include "script/host/hoststate.h"
#include "script/host/lib_runexternal.h"
#include "script/host/scriptvariant.h"
#include "script/host/winconstants.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tamsel::host {

using namespace tamsel::engine;

namespace {

constexpr const char* kWinDeclarations[] = {
    "function Win_SetActive(Wnd:HWnd):HWnd",
    "function Win_SetTop(Wnd:HWnd):boolean",
    "function Win_Find(ClassName:string;Title:string):HWnd",
    "function Win_FindNext(WND:Hwnd;Repation:integer):HWnd",
    "function Win_SetKeyFocus(Wnd:HWnd):Hwnd",
    "function Win_PostMess(Wnd:HWnd; Mess:integer;wParam:integer;lParam:integer):boolean",
    "function Win_SendMess(Wnd:HWnd; Mess:integer;wParam:integer;lParam:integer):integer",
    "function Win_GetText(Wnd:HWnd):string",
    "procedure Win_SetText(Wnd:HWnd;Text:string)",
    "function Win_Show(Wnd:Hwnd;Command:integer):boolean",
    "procedure AppSetActive",
    "procedure Win_SendKeysSetPropWND(w:HWND)",
    "function Win_SendKeysGetPropWND:HWND",
    "procedure Win_SendKeysSetProp(PropName:string;Value:variant)",
    "function Win_SendKeysGetProp(PropName:string):variant;",
    "procedure Win_SendKeysSend(Keys:string)",
    "procedure Win_SendKeysGetWND(WinCaption:string)",
    "function Win_SendKeysGetPropList:string",
};

// Script handles are 32-bit integers; X window ids are positive and fit.
os::TWindowId Wnd(qint32 handle) { return os::TWindowId(quint32(handle)); }
qint32 Handle(os::TWindowId w) { return qint32(w); }

} // namespace

std::function<qint32()> MainWindowHandle;

void RegisterWinUnit(TScriptEngine* engine) {
    RegisterShowCmdConstants(engine);
    DeclareIntegerTypes(engine, {"HWnd"});
    DeclareIntConstants(engine, {{"TamselWnd", MainWindowHandle ? MainWindowHandle() : 0}});
    DeclareIntConstants(engine, {{"GW_HWNDFIRST", os::wrFirst}, {"GW_HWNDLAST", os::wrLast},
                                 {"GW_HWNDNEXT", os::wrNext}, {"GW_HWNDPREV", os::wrPrevious},
                                 {"GW_OWNER", os::wrOwner}, {"GW_CHILD", os::wrChild}});
    RegisterWindowMessageConstants(engine);
    for (const char* d : kWinDeclarations)
        engine->RegisterNativeFunction(DispatchWin, NativeDeclaration(d), nullptr);
}

void ActivateApplication() {
    QWidget* w = MainWindowHandle ? QWidget::find(WId(quint32(MainWindowHandle()))) : nullptr;
    if (!w)
        return;
    // Fully on its screen first.
    if (QScreen* screen = w->screen()) {
        const QRect area = screen->availableGeometry();
        QRect frame = w->frameGeometry();
        frame.moveLeft(qBound(area.left(), frame.left(), qMax(area.left(), area.right() - frame.width() + 1)));
        frame.moveTop(qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() - frame.height() + 1)));
        if (frame.topLeft() != w->frameGeometry().topLeft())
            w->move(frame.topLeft());
    }
    ProcessPendingMessages();
    if (w->isMinimized())
        w->showNormal();
    w->show();
    ProcessPendingMessages();
    w->raise();
    w->activateWindow();
    ProcessPendingMessages();
    // Under X the window manager is asked as well, which is what actually
    // brings the window in front of other programs' windows.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        os::ActivateWindow(os::TWindowId(w->winId()));
    ProcessPendingMessages();
}

quint16 DispatchWin(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, true, [&]() -> quint16 {
        const QString n = CalledName(proc);
        auto wnd = [&](int i) { return Wnd(ArgInt(params, i)); };
        TxSendKeys& keys = TxSendKeys::Instance();
        if (n == QLatin1String("WIN_SETACTIVE")) {
            const os::TWindowId previous = os::ActiveWindow();
            os::ActivateWindow(wnd(0));
            SetResultInt(result, Handle(previous));
        } else if (n == QLatin1String("WIN_SETTOP")) {
            SetResultBool(result, os::ActivateWindow(wnd(0)));
        } else if (n == QLatin1String("WIN_FIND")) {
            SetResultInt(result, Handle(os::FindTopLevelWindow(ArgStr(params, 0), ArgStr(params, 1))));
        } else if (n == QLatin1String("WIN_FINDNEXT")) {
            SetResultInt(result, Handle(os::RelatedWindow(wnd(0), ArgInt(params, 1))));
        } else if (n == QLatin1String("WIN_SETKEYFOCUS")) {
            const os::TWindowId previous = os::KeyboardFocusWindow();
            os::SetInputFocus(wnd(0));
            SetResultInt(result, Handle(previous));
        } else if (n == QLatin1String("WIN_POSTMESS")) {
            SetResultBool(result, DeliverWindowMessage(ArgInt(params, 0), ArgInt(params, 1), ArgInt(params, 2),
                                                       ArgInt(params, 3), true) != 0);
        } else if (n == QLatin1String("WIN_SENDMESS")) {
            SetResultInt(result, DeliverWindowMessage(ArgInt(params, 0), ArgInt(params, 1), ArgInt(params, 2),
                                                      ArgInt(params, 3), false));
        } else if (n == QLatin1String("WIN_GETTEXT")) {
            SetResultStr(result, os::WindowText(wnd(0)));
        } else if (n == QLatin1String("WIN_SETTEXT")) {
            os::SetWindowText(wnd(0), ArgStr(params, 1));
        } else if (n == QLatin1String("WIN_SHOW")) {
            SetResultBool(result, os::ShowWindow(wnd(0), ArgInt(params, 1)));
        } else if (n == QLatin1String("APPSETACTIVE")) {
            ActivateApplication();
        } else if (n == QLatin1String("WIN_SENDKEYSSETPROPWND")) {
            keys.WindowHandle = ArgInt(params, 0);
        } else if (n == QLatin1String("WIN_SENDKEYSGETPROPWND")) {
            SetResultInt(result, keys.WindowHandle);
        } else if (n == QLatin1String("WIN_SENDKEYSSETPROP")) {
            keys.SetProp(ArgStr(params, 0), ScriptValueAsVariant(engine, Arg(params, 1)));
        } else if (n == QLatin1String("WIN_SENDKEYSGETPROP")) {
            if (result)
                VariantAsScriptValue(engine, keys.GetProp(ArgStr(params, 0)), FollowVarRef(result));
        } else if (n == QLatin1String("WIN_SENDKEYSSEND")) {
            keys.SendKeys(ArgStr(params, 0));
        } else if (n == QLatin1String("WIN_SENDKEYSGETWND")) {
            keys.GetWindowHandle(ArgStr(params, 0));
        } else if (n == QLatin1String("WIN_SENDKEYSGETPROPLIST")) {
            SetResultStr(result, SendKeysHelpText());
        }
        return 0;
    });
}

} // namespace tamsel::host
