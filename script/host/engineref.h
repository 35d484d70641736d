// TEngineRef: a reference to a script engine that lets go of it by itself.
//
// Windows that call script procedures back later (the parameter dialog's
// change, close and button procedures) remember the engine that asked for
// them. That engine may be reset (its run ended, its script was recompiled)
// or destroyed (a unit's engine, a listener's) before the call comes. The
// reference registers a clean-up in the engine, which every reset and the
// destruction run, and the clean-up clears the reference; so Get() answers
// nullptr once the engine's run is over, and a caller that checks it never
// reaches a dead engine.
//
// Invariant: while Get() is not null, exactly one clean-up of this reference
// is registered in that engine.
#pragma once

#include "script/engine/engine.h"

namespace tamsel::host {

class TEngineRef {
public:
    TEngineRef() = default;
    ~TEngineRef() { Reset(nullptr); }
    TEngineRef(const TEngineRef&) = delete;
    TEngineRef& operator=(const TEngineRef&) = delete;

    // Refers to engine from now on (nullptr: to none).
    void Reset(engine::TScriptEngine* engine);
    engine::TScriptEngine* Get() const { return engine_; }

private:
    static void Release(void* hostContext, void* self);

    engine::TScriptEngine* engine_ = nullptr;
};

} // namespace tamsel::host
