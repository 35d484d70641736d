#include "data/breakkey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>

namespace tamsel::data {

namespace {

// The X keysym of Break (XK_Break of keysymdef.h).
constexpr quint32 kBreakKeysym = 0xff6b;

bool IsUnnamedBreak(const QKeyEvent& key) { return key.key() == 0 && key.nativeVirtualKey() == kBreakKeysym; }

class TBreakAsPause : public QObject {
public:
    explicit TBreakAsPause(QApplication* app) : QObject(app) { app->installEventFilter(this); }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // The press reaches its window first, then the window's focus widget:
        // the widget gets the named key. A press sent by the program (not
        // spontaneous) has its window's shortcuts tried first, as a press
        // from the window system has.
        if (event->type() != QEvent::KeyPress || !receiver->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsUnnamedBreak(*key))
            return false;
        QKeyEvent pause(QEvent::KeyPress, Qt::Key_Pause, key->modifiers(), key->nativeScanCode(),
                        key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                        key->count());
        QCoreApplication::sendEvent(receiver, &pause);
        key->setAccepted(pause.isAccepted());
        return true;
    }
};

} // namespace

bool IsPauseKey(const QKeyEvent& key) { return key.key() == Qt::Key_Pause || IsUnnamedBreak(key); }

void SeeBreakAsPause() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    // The filter goes with the application.
    static QPointer<TBreakAsPause> installed;
    if (!installed)
        installed = new TBreakAsPause(app);
}

} // namespace tamsel::data
