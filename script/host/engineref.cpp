#include "script/host/engineref.h"

namespace tamsel::host {

void TEngineRef::Reset(engine::TScriptEngine* engine) {
    if (engine == engine_)
        return;
    if (engine_)
        engine_->UnregisterCleanup(this);
    engine_ = engine;
    if (engine_)
        engine_->RegisterCleanup(&TEngineRef::Release, this);
}

void TEngineRef::Release(void*, void* self) {
    // The engine removes the clean-up before it calls it.
    static_cast<TEngineRef*>(self)->engine_ = nullptr;
}

} // namespace tamsel::host
