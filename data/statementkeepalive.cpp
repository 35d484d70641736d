#include "data/statementkeepalive.h"

#include "data/breakkey.h"
#include "platform/sqldb/statementwait.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QThread>
#include <QToolButton>
#include <QWindow>

namespace tamsel::data {

namespace {

const char kStopActionProperty[] = "tamselStopAction";

bool IsStopAction(const QAction* action) {
    return action && action->isEnabled() && action->property(kStopActionProperty).toBool();
}

// Ctrl+F2 and Ctrl+Break (Ctrl with the Pause key, also as the window
// system delivers it: this filter sees a key before it is named).
bool IsStopKey(const QKeyEvent& e) {
    const Qt::KeyboardModifiers mods = e.modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::ControlModifier && (e.key() == Qt::Key_F2 || IsPauseKey(e));
}

// A click that can only stop: a tool button of a stop action, a menu item
// of one, a click that opens or closes a menu.
bool ClickStops(QObject* receiver, const QMouseEvent& e) {
    if (qobject_cast<QWindow*>(receiver))
        return true; // passed on to the widget under the pointer, judged there
    if (auto* button = qobject_cast<QToolButton*>(receiver))
        return IsStopAction(button->defaultAction());
    if (auto* menu = qobject_cast<QMenu*>(receiver)) {
        QAction* item = menu->actionAt(e.position().toPoint());
        return !item || IsStopAction(item);
    }
    return qobject_cast<QMenuBar*>(receiver) != nullptr;
}

class TStopInputOnly : public QObject {
protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            // No widget takes a key for itself now; a key that is a stop
            // action's shortcut reaches that action (QEvent::Shortcut).
            if (IsStopKey(*static_cast<QKeyEvent*>(event)))
                sqldb::StopRunningStatements();
            return true;
        case QEvent::Shortcut:
            return !IsStopAction(qobject_cast<QAction*>(receiver));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return !ClickStops(receiver, *static_cast<QMouseEvent*>(event));
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
            return true;
        case QEvent::Close:
            if (!event->spontaneous())
                return false;
            event->ignore();
            return true;
        default:
            return false;
        }
    }
};

void KeepWindowsAlive() {
    // Only the user-interface thread has windows to keep alive.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return;
    struct TFiltered {
        QApplication* app;
        TStopInputOnly filter;
        explicit TFiltered(QApplication* a) : app(a) { app->installEventFilter(&filter); }
        ~TFiltered() { app->removeEventFilter(&filter); }
    } filtered(app);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
}

} // namespace

void KeepWindowsAliveDuringStatements() { sqldb::SetStatementKeepAlive(KeepWindowsAlive); }

void MarkStopAction(QAction* action) { action->setProperty(kStopActionProperty, true); }

} // namespace tamsel::data
