// Failures of model commands started from the grid's mouse, menus and
// panels: they are shown to the user, never thrown into the event loop.
// The program's windows may install their own way of showing them (the
// program's message box); by default a message box is shown, or, on a
// platform without windows (offscreen, minimal), the text goes to standard
// error.
#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace tamsel::olap {

using TGridErrorHandler = std::function<void(const QString& message)>;
// Null restores the default.
void SetGridErrorHandler(TGridErrorHandler handler);
void ShowGridError(const QString& message);

// Runs a model command from an event handler: a failure is shown, never
// thrown into the event loop.
template <class Body>
void GuardedCommand(Body body) {
    try {
        body();
    } catch (const std::exception& e) {
        ShowGridError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowGridError(QStringLiteral("Unknown error"));
    }
}

}  // namespace tamsel::olap
