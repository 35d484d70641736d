/*
 * Adapts the engine's native-routine binder interface to the os native-call layer.
 * ParseDeclaration turns a declaration text into a TNativeDeclaration, resolving type names
 * through the engine's types. CallRoutine builds an os::NativeRoutine from the compiled procedure
 * record, converts each argument, makes the call, then copies var parameters and the result back.
 * crossingValue and storeBack do the per-value conversion in each direction, and declaredKind
 * picks the layout kind of a declared type.
 */
#include "script/host/nativeroutines.h"

#include "platform/os/nativecall.h"
#include "script/engine/engine.h"

namespace tamsel::host {

using namespace tamsel::engine;
using os::NativeKind;

namespace {

// The kind a declared type lays out as: a pseudo-type by its marked name,
// any other type by its base kind.
NativeKind declaredKind(TTypeRec* type) {
    // Aliases are followed first, so a type declared as another name for !PCHAR still maps to
    // PChar.
    type = ResolveAlias(type);
    if (!type) return NativeKind::None;
    if (type->name == QLatin1String("!PCHAR")) return NativeKind::PChar;
    if (type->name == QLatin1String("!LONGBOOL")) return NativeKind::LongBool;
    if (type->name == QLatin1String("!WORDBOOL")) return NativeKind::WordBool;
    // The cast takes the engine's base-kind number as the NativeKind value unchanged.
    return NativeKind(type->kind);
}

// A script value as it crosses; kinds that cannot cross keep their number,
// which the call layer refuses.
os::NativeValue crossingValue(TScriptVariant* v) {
    const quint16 kind = v->kind();
    switch (kind) {
    case btByte: case btShortInt: case btWord: case btSmallInt: case btLongInt:
        return os::NativeValue::ofInteger(NativeKind(kind), GetVarInteger(v));
    case btCardinal:
    // Cardinal and Char are read from the raw field u, not through GetVarInteger.
    case btChar: return os::NativeValue::ofInteger(NativeKind(kind), v->u);
    case btBoolean: return os::NativeValue::ofInteger(NativeKind::Boolean, v->b ? 1 : 0);
    case btString: return os::NativeValue::ofText(v->str);
    // A class value always crosses as a null object pointer.
    case btClass: return os::NativeValue::ofObject(nullptr);
    // The quint8 cast keeps only the low byte of the kind number.
    default: return os::NativeValue{NativeKind(quint8(kind)), 0, {}, nullptr};
    }
}

// Stores a value that came back from native code into a script value of a
// crossing kind; an untyped result value takes the type of what came back.
void storeBack(TScriptEngine* engine, const os::NativeValue& n, TScriptVariant* v) {
    if (v->kind() == btVarRef) {
        // An untyped result, still a var reference, is given a type only when native code returned
        // a string or a boolean; for any other kind nothing is stored.
        const quint16 kind = n.kind == NativeKind::String ? btString : n.kind == NativeKind::Boolean ? btBoolean : 0;
        if (!kind) return;
        ChangeVariantType(v, engine->BaseType(kind));
    }
    switch (v->kind()) {
    case btByte: case btShortInt: case btWord: case btSmallInt: case btCardinal: case btLongInt: case btChar:
        // Each integer kind is stored from the returned integer cut to 32 bits.
        StoreInteger(v, quint32(n.integer));
        break;
    case btBoolean: v->b = n.integer != 0; break;
    case btString: v->str = n.text; break;
    default: break;
    }
}

} // namespace

bool THostNativeBinder::ParseDeclaration(TScriptEngine* engine, const QString& declaration, quint8 defaultConvention,
                                         TNativeDeclaration& out) {
    const auto resolver = [engine](const QString& upperName) -> std::optional<int> {
        TTypeRec* t = ResolveAlias(engine->FindType(upperName));
        return t ? std::optional<int>(t->kind) : std::nullopt;
    };
    // Only the low two bits of the default convention select the convention; a resolver that
    // answers nullopt marks the type name as unknown.
    const auto sig = os::parseNativeDeclaration(declaration, os::CallConvention(defaultConvention & 3), resolver);
    if (!sig) return false;
    // out is reset only after a successful parse, so a failed parse leaves it untouched and a good
    // one keeps no parameter from an earlier use.
    out = TNativeDeclaration();
    out.name = sig->name;
    out.isFunction = sig->isFunction;
    out.resultTypeName = sig->resultTypeName;
    out.convention = quint8(sig->convention);
    for (const os::NativeParam& p : sig->params) out.params.append({p.name, p.byRef, p.typeName});
    return true;
}

bool THostNativeBinder::CallRoutine(TScriptEngine* engine, TProcedure* proc, TVarList* params,
                                    TScriptVariant* result) {
    const int count = proc->paramCount();
    // A wrong argument count refuses the call before anything is converted.
    if (VariableCount(params) != count) return false;
    os::NativeRoutine routine;
    // The native entry point is taken from the procedure's user pointer, and the convention from
    // the low two bits of extra.
    routine.function = reinterpret_cast<os::NativeFunction>(proc->user);
    routine.signature.name = proc->name;
    routine.signature.convention = os::CallConvention(proc->extra & 3);
    routine.signature.isFunction = proc->sig.result != nullptr;
    routine.signature.resultKind = declaredKind(proc->sig.result);
    // values is sized once and never resized, so the pointers collected in args stay valid through
    // the call.
    std::vector<os::NativeValue> values(static_cast<size_t>(count));
    QVector<os::NativeValue*> args;
    std::vector<TScriptVariant*> targets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const TParamDef& def = proc->sig.params[i];
        TScriptVariant* v = FollowVarRef(GetVarListValue(params, i));
        // An argument without a type refuses the whole call before any native code runs.
        if (!v || !v->type) return false;
        targets[size_t(i)] = v;
        values[size_t(i)] = crossingValue(v);
        // Parameter mode '!' marks a by-reference parameter, both here and in the write-back
        // below.
        routine.signature.params.append({def.name, def.mode == '!', QString(), declaredKind(def.type)});
        args.append(&values[size_t(i)]);
    }
    os::NativeValue back;
    // The result slot is passed only when the caller wants a result; a failed call returns false
    // before any var parameter is written back.
    if (!os::callNative(routine, args, result ? &back : nullptr)) return false;
    for (int i = 0; i < count; ++i)
        if (proc->sig.params[i].mode == '!') storeBack(engine, values[size_t(i)], targets[size_t(i)]);
    if (result && routine.signature.isFunction) storeBack(engine, back, FollowVarRef(result));
    return true;
}

void InstallNativeRoutineBinder() {
    // The function-local static lives for the rest of the process, so the pointer given to the
    // engine stays valid; a second call registers the same object again.
    static THostNativeBinder binder;
    SetNativeRoutineBinder(&binder);
}

} // namespace tamsel::host
