#include "workbench/workbenchapplication.h"

#include "base/exceptionwhat.h"
#include "base/memoryreserve.h"
#include "base/utf8out.h"
#include "data/messagebox.h"

#include <QStringList>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

namespace tamsel::workbench {

namespace {

constexpr char kUnknownFailure[] = "неизвестная ошибка";

// Boxes of failures shown one after the other with no action of the user
// between them, past which failures go to standard error.
constexpr int kBoxesInARow = 3;

// The failures of events told in boxes; touched on the user-interface
// thread only.
struct TFailureBoxes {
    QStringList waiting;    // not told yet, each text once, in the order they came
    bool showing = false;   // a box of such failures is on the screen
    bool posted = false;    // a show waits for the event loop
    int painting = 0;       // paint events being delivered, one inside the other
    int inARow = 0;         // boxes shown since the user last acted
    bool userActed = false; // a key, a click, a close or a drop since the last box
};

TFailureBoxes& boxes() {
    static TFailureBoxes b;
    return b;
}

struct TPainting {
    TPainting() { ++boxes().painting; }
    ~TPainting() { --boxes().painting; }
};

bool IsUserAction(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Close:
    case QEvent::Drop: return true;
    default: return false;
    }
}

// A failure's line on standard error, made without storage (memory may be
// what ran out).
void writeLine(const QString& text) noexcept { base::TUtf8Out(stderr).Put("Ошибка: ").Put(text).Put("\n"); }

// The program cannot go on: the failure's message on standard error, and
// the end, without running any more of the program.
[[noreturn]] void endWith(const QString& text) noexcept {
    writeLine(text);
    std::_Exit(1);
}

[[noreturn]] void endWith(const std::exception_ptr& failure) noexcept {
    {
        base::TUtf8Out line(stderr);
        line.Put("Ошибка: ");
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            line.Put("out of memory");
        } catch (const std::exception& e) {
            line.Put(e.what());
        } catch (...) {
            line.Put(kUnknownFailure);
        }
        line.Put("\n");
    }
    std::_Exit(1);
}

QString failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return base::ExceptionWhat(e);
    } catch (...) {
        return QString::fromUtf8(kUnknownFailure);
    }
}

// Shows the failures waiting in one box, then those that came while it was
// shown in the next. Past kBoxesInARow boxes since the user last acted, the
// failures keep coming faster than anyone can act on them: they are written
// to standard error instead, until the user acts again.
void showWaiting() noexcept {
    TFailureBoxes& b = boxes();
    b.posted = false;
    if (b.showing)
        return; // the box on the screen takes them in turn
    QString text;
    try {
        while (!b.waiting.isEmpty()) {
            text = b.waiting.join(QChar(13));
            b.waiting.clear();
            b.inARow = b.userActed ? 1 : b.inARow + 1;
            b.userActed = false;
            if (b.inARow > kBoxesInARow) {
                writeLine(text);
                continue;
            }
            b.showing = true;
            data::ShowError(text);
            b.showing = false;
        }
    } catch (...) {
        // The box could not be shown.
        if (text.isEmpty())
            endWith(std::current_exception());
        endWith(text);
    }
}

// A failure on the user-interface thread: its box now, or once the event
// loop runs again (after a paint, or after the box shown now).
void tell(const QString& text, bool now) {
    TFailureBoxes& b = boxes();
    if (!b.waiting.contains(text))
        b.waiting << text;
    if (b.showing)
        return;
    if (now) {
        showWaiting();
        return;
    }
    if (!b.posted) {
        b.posted = true;
        QMetaObject::invokeMethod(qApp, [] { showWaiting(); }, Qt::QueuedConnection);
    }
}

} // namespace

TWorkbenchApplication::TWorkbenchApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TWorkbenchApplication::notify(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    const bool paint = type == QEvent::Paint || type == QEvent::UpdateRequest;
    // What the user does in the program's windows; a box of failures takes
    // the input itself while it is shown.
    if (IsUserAction(type) && QThread::currentThread() == thread() && !boxes().showing)
        boxes().userActed = true;
    try {
        if (paint) {
            TPainting painting;
            return QApplication::notify(receiver, event);
        }
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Not handled: a close that failed leaves the window open.
        event->ignore();
        // A box takes memory: where the memory no longer holds the reserve
        // (base/memoryreserve.h) once the failed work has freed its storage,
        // the box cannot be shown and the program cannot go on.
        if (!base::RestoreMemoryReserve())
            endWith(failure);
        try {
            const QString text = failureText(failure);
            if (QThread::currentThread() == thread())
                tell(text, !paint && boxes().painting == 0);
            else // a box belongs to the user-interface thread
                QMetaObject::invokeMethod(this, [text] { tell(text, false); }, Qt::QueuedConnection);
        } catch (...) {
            endWith(failure);
        }
        return false;
    }
}

} // namespace tamsel::workbench
