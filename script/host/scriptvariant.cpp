/*
 * Converts script values to QVariant and back by joining the engine's own conversions with
 * TVariant's QVariant adapters; without an engine, both directions report failure.
 */
#include "script/host/scriptvariant.h"

#include "script/engine/engine.h"
#include "script/engine/variant.h"

namespace tamsel::host {

QVariant ScriptValueAsVariant(engine::TScriptEngine* engine, engine::TScriptVariant* value, bool* ok) {
    engine::TVariant v;
    const bool converted = engine && engine->ScriptValueToVariant(value, v);
    // The caller's ok is optional, and the converted value is returned even when the conversion
    // failed.
    if (ok) *ok = converted;
    return engine::ToQVariant(v);
}

bool VariantAsScriptValue(engine::TScriptEngine* engine, const QVariant& variant, engine::TScriptVariant* value) {
    return engine && engine->VariantToScriptValue(engine::FromQVariant(variant), value);
}

} // namespace tamsel::host
