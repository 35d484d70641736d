// The workbench's application object: the one place every event of the
// program's windows is delivered through (a key, a click, a menu item, a
// button, a timer, a drop, a paint, a close, a queued call), in the main
// event loop and in every nested one (a modal dialog, a menu, a wait).
//
// An exception that an event's handler lets out (std::bad_alloc, when the
// memory ran out past the reserve, or any other) stops here and goes no
// further into Qt, whose own code is built without exceptions: an exception
// that crosses it leaves its state half changed (a dialog's event loop
// that is gone, a repaint that never ends), and the program would crash
// later. Instead it becomes the program's error box ("out of memory" for a
// failed allocation, the exception's text otherwise), and the program goes
// on with its next event.
//
// The box is shown at once, over whatever is open, except for a failure
// while a window paints (a modal box inside a paint is not possible) or on
// another thread: its box follows once the event loop runs again. Boxes of
// such failures do not stack: the failures that come while one is shown
// are told together in one box after it. Failures that keep coming faster
// than the user can act (a window that fails at every paint, a timer that
// fails every time) get three boxes in a row; the ones after those are
// written to standard error ("Ошибка: ...") until the user acts again (a
// key, a click, a close, a drop), and the program goes on. Where it cannot
// go on, because the box itself cannot be shown (the memory no longer
// holds the reserve that boxes are shown with, or the box fails), the
// program ends with status 1 and the failure's message on standard error
// ("Ошибка: out of memory").
#pragma once

#include <QApplication>

namespace tamsel::workbench {

class TWorkbenchApplication : public QApplication {
public:
    TWorkbenchApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tamsel::workbench
