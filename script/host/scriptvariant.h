// Script values as Variants and back, in the QVariant form the data layer
// works with (the host converts at the boundary, so data/ needs no engine): the engine's conversions (TScriptEngine::ScriptValueToVariant
// and VariantToScriptValue) joined with the QVariant adapters of TVariant.
#pragma once

#include <QVariant>

namespace tamsel::engine {
class TScriptEngine;
struct TScriptVariant;
}

namespace tamsel::host {

// The value as a QVariant: nil and an empty VARIANT box give a null
// QVariant. A value without Variant form gives an invalid QVariant (a null
// one when an array element failed) and sets *ok false.
QVariant ScriptValueAsVariant(engine::TScriptEngine* engine, engine::TScriptVariant* value, bool* ok = nullptr);
// Retypes the value to the Variant's type and stores it; an invalid or null
// QVariant gives nil. False for a QVariant without script form.
bool VariantAsScriptValue(engine::TScriptEngine* engine, const QVariant& variant, engine::TScriptVariant* value);

} // namespace tamsel::host
