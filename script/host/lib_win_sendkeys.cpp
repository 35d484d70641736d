// The key sender of the WIN unit.
#include "data/registry.h"
#include "platform/os/xwindows.h"
#include "script/host/lib_win.h"

#include <QStringList>

namespace tamsel::host {

namespace {

// True when what occurs within the first Length(what) + 1 characters of text.
bool OccursNearStart(const QString& text, const QString& what) {
    return !what.isEmpty() && text.left(what.size() + 1).contains(what);
}

QString PropertyName(const QString& name) { return name.trimmed().toUpper(); }

[[noreturn]] void RaiseUnknownProperty(const QString& name) {
    throw data::EDataError(QStringLiteral("Свойство объекта не найдено: ") + name);
}

} // namespace

TxSendKeys& TxSendKeys::Instance() {
    static TxSendKeys keys;
    return keys;
}

void TxSendKeys::SendKeys(const QString& keys) {
    if (keys.isEmpty() || WindowHandle == 0)
        return;
    os::TypeText(os::TWindowId(quint32(WindowHandle)), keys);
}

void TxSendKeys::GetWindowHandle(const QString& caption) {
    os::TWindowId found = 0;
    if (!caption.isEmpty()) {
        for (os::TWindowId w : os::TopLevelWindows()) {
            if (!OccursNearStart(os::WindowText(w), caption))
                continue;
            if (!IsChildWindow) {
                found = w;
            } else {
                for (os::TWindowId child : os::ChildWindows(w))
                    if (OccursNearStart(os::WindowText(child), ChildWindowText)) {
                        found = child;
                        break;
                    }
            }
            break;
        }
    }
    WindowHandle = qint32(found);
}

void TxSendKeys::SetProp(const QString& name, const QVariant& value) {
    const QString n = PropertyName(name);
    if (n == QLatin1String("WINDOWHANDLE"))
        WindowHandle = value.toInt();
    else if (n == QLatin1String("ISCHILDWINDOW"))
        IsChildWindow = value.toBool();
    else if (n == QLatin1String("CHILDWINDOWTEXT"))
        ChildWindowText = value.toString();
    else
        RaiseUnknownProperty(n);
}

QVariant TxSendKeys::GetProp(const QString& name) const {
    const QString n = PropertyName(name);
    if (n == QLatin1String("WINDOWHANDLE"))
        return QVariant(WindowHandle);
    if (n == QLatin1String("ISCHILDWINDOW"))
        return QVariant(IsChildWindow);
    if (n == QLatin1String("CHILDWINDOWTEXT"))
        return QVariant(ChildWindowText);
    RaiseUnknownProperty(n);
}

QString SendKeysHelpText() {
    static const QStringList lines = {
        QStringLiteral("SendKeys - посылка нажатий клавиш приложениям Windows"),
        QStringLiteral("-------Свойства-----------------------------------"),
        QStringLiteral("WindowHandle:HWND - указатель на окно в которое будут посылаться нажатия клавиш"),
        QStringLiteral("IsChildWindow:boolean - является ли окно WindowHandle дочерним"),
        QStringLiteral("ChildWindowText:boolean - заголовок окна"),
        QStringLiteral("-------Методы-----------------------------------"),
        QStringLiteral("procedure WIN_SENDKEYSSEND(keys:string); - посылает окну WindowHandle клавиши keys"),
        QStringLiteral("procedure WIN_SENDKEYSGETWND(WinCaption:string); - ищет окно с заголовком WinCaption и "
                       "присваивает  WindowHandle значение указателя на него"),
    };
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace tamsel::host
