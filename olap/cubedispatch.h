// DispatchCube: the native dispatcher of the script unit CUBE, served by
// the cube data module.
#pragma once

#include "script/host/libsupport.h"

namespace tamsel::olap {

// Routes CUBEDESIGN, CUBEFIND, CUBEPREVIEW, CUBETITLEADD and CUBETITLECLEAR
// to TCubeDm; a name that matches none does nothing. An exception becomes
// the run-time error 32777 with its message.
quint16 DispatchCube(host::TScriptEngine* engine, void* hostContext, host::TProcedure* proc, host::TVarList* params,
                     host::TScriptVariant* result);

} // namespace tamsel::olap
