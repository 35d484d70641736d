// What the engine's own library dispatchers share: reading an argument
// through its reference, and turning a failed run-time library outcome into
// the code the dispatcher answers (a free-text error carries its text).
#pragma once

#include "script/engine/engine.h"
#include "script/engine/rtl_outcome.h"

namespace tamsel::engine {

inline TScriptVariant* ArgValue(TVarList* params, int i) { return FollowVarRef(GetVarListValue(params, i)); }

template <typename T> quint16 OutcomeCode(TScriptEngine* engine, const rtl::Outcome<T>& o) {
    if (o.error == rtl::kErrFreeText) engine->SetErrorText(o.error, o.errorText);
    return o.error;
}

} // namespace tamsel::engine
