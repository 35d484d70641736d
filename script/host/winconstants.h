// The WM_* constants of the WIN unit.
#pragma once

#include "script/engine/engine.h"

namespace tamsel::host {

void RegisterWindowMessageConstants(engine::TScriptEngine* engine);

} // namespace tamsel::host
