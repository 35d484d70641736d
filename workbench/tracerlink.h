// What the script editor needs of the tracer window.
//
// The tracer installs these calls when its window is created and clears
// them when it goes; while Exists is not installed (or answers false) there
// is no tracer window: the editor runs scripts on the host directly and its
// step action stays off.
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
    // Loads the stored script of that name and shows the tracer, focused.
    std::function<void(const QString& scriptName)> LoadAndShow;
};
TTracerLink& TracerLink();

// True when a tracer window exists.
bool TracerExists();

} // namespace tamsel::workbench
