// The script class TScriptStringList: a list of texts owned by the engine.
//
// The private field DATA of an instance holds its list. The same list is
// registered as a clean-up resource of the engine, so a list the script
// never destroys is freed by the reset after the run, and the registration
// is the proof that DATA holds a live list: a method finding none answers
// 0x8001 "class is not created".
#pragma once

#include "script/engine/values.h"

namespace tamsel::engine {

TTypeRec* RegisterStringListClass(TScriptEngine* engine);
quint16 StringListClassDispatcher(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                                  TScriptVariant* result);

} // namespace tamsel::engine
