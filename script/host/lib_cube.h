// The CUBE unit: the cube templates of the program (find, design, preview)
// and the title lines of the next cube windows. The routines belong to the
// cube data module, which the script host cannot reach: the module installs
// its dispatcher here while it exists. Until then a call answers
// "CUBE.<ROUTINE> is not available yet".
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::host {

void RegisterCubeUnit(TScriptEngine* engine);

// Installs the dispatcher of the CUBE routines and returns the previous
// one; nullptr uninstalls.
NativeDispatcher SetCubeDispatcher(NativeDispatcher dispatcher);

} // namespace tamsel::host
