// What the script editor, the main window and the logout need of the tracer
// window (workbench/tracerfm.h).
//
// The script tools install these calls at start-up (scripttools.h) and
// clear them at the end; while Exists is not installed (or answers false)
// there is no tracer window, and while LoadAndShow is not installed no
// tracer can be made: the editor's step action stays off.
#pragma once

#include <QString>
#include <functional>

namespace tamsel::workbench {

struct TTracerLink {
    // The tracer window exists.
    std::function<bool()> Exists;
    // It holds a loaded script, and that script's name.
    std::function<bool()> HasLoadedScript;
    std::function<QString()> ScriptName;
    // "No" to unloading: its loaded flag goes off (its run and step actions
    // with it); its text and line hook stay.
    std::function<void()> ClearLoaded;
    // Stops its run, unloads its script, empties its text and resets the
    // host engine's run-time state.
    std::function<void()> StopAndUnload;
    // Its own run is under way (its tracing flag).
    std::function<bool()> Tracing;
    // Its run executes on the host engine (it may be paused there).
    std::function<bool()> Running;
    // Loads the stored script of that name and shows the tracer, focused,
    // making the window when there is none.
    std::function<void(const QString& scriptName)> LoadAndShow;
    // Gives the host engine back (the logout, a menu item's run).
    std::function<void()> Unload;
    // Shows the tracer, making it when there is none; hides it.
    std::function<void()> Show;
    std::function<void()> Hide;
};
TTracerLink& TracerLink();

// True when a tracer window exists.
bool TracerExists();

} // namespace tamsel::workbench
