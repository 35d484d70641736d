// The windows while a database statement runs (platform/sqldb/statementwait.h).
//
// Every kKeepAliveMs of a long statement the windows get what they need to
// repaint: the pending window messages are processed, except timers and
// socket notifiers, and input only where it stops the statement. The stop
// keys (Ctrl+F2, Ctrl+Break) stop it in every window; the actions marked
// as stop actions (the windows' "stop" commands) keep their shortcuts,
// tool buttons and menu items, and stop what they stop. All other input
// is dropped and a window cannot be closed from the window manager: what
// runs now must not start work that uses the connection whose statement
// waits, nor take a window away from under it.
#pragma once

class QAction;

namespace tamsel::data {

// Installs the keep-alive in the database layer (the main data module does
// at its creation). Without a widget application, statements keep nothing
// alive.
void KeepWindowsAliveDuringStatements();

// The action stays usable while a statement runs.
void MarkStopAction(QAction* action);

} // namespace tamsel::data
