/*
 * Binds routines of native code to scripts through one binder held in a global, set by
 * SetNativeRoutineBinder. The binder parses a declaration text, and ParseNativeDeclaration maps
 * its type names onto engine types and a TParamSig. RegisterNativeRoutine adds a procedure with
 * NativeRoutineCaller as its caller, storing the address and the convention (in extra). A script
 * call then reaches the binder's CallRoutine. Without a binder, nothing parses and no call
 * succeeds.
 */
#include "script/engine/native_binding.h"

#include "script/engine/engine.h"

namespace tamsel::engine {

namespace {

TNativeRoutineBinder* g_binder = nullptr;

const QString kCouldNotCall = QStringLiteral("Could not call function");

} // namespace

void SetNativeRoutineBinder(TNativeRoutineBinder* binder) { g_binder = binder; }
TNativeRoutineBinder* NativeRoutineBinder() { return g_binder; }

bool TScriptEngine::ParseNativeDeclaration(const QString& declaration, quint8 defaultConvention, QString& name,
                                           quint8& convention, TParamSig& sig) {
    TNativeDeclaration decl;
    // With no binder, or a declaration it cannot parse, the routine fails before any output is
    // written.
    if (!g_binder || !g_binder->ParseDeclaration(this, declaration, defaultConvention, decl)) return false;
    // A declared type: a pseudo-type as its untyped "!" type, else the engine's type.
    auto typeOf = [&](const QString& typeName) -> TTypeRec* {
        if (typeName == QLatin1String("PCHAR") || typeName == QLatin1String("LONGBOOL") ||
            typeName == QLatin1String("WORDBOOL")) {
            const QString marked = QLatin1Char('!') + typeName;
            TTypeRec* t = FindType(marked);
            // Made on first use and found by FindType on later uses.
            return t ? t : DeclareVarRefType(this, marked);
        }
        // An unknown type name gives null, which fails the whole parse.
        return ResolveAlias(FindType(FastUpperCase(typeName)));
    };
    TParamSig out;
    if (decl.isFunction && !(out.result = typeOf(decl.resultTypeName))) return false;
    for (const TNativeDeclaration::Param& p : decl.params) {
        TTypeRec* t = typeOf(p.typeName);
        if (!t) return false;
        const QString pname = FastUpperCase(p.name);
        // A by-reference parameter is marked '!', a by-value one 0.
        out.params.append({KeptName(pname), MakeHash(pname), p.byRef ? '!' : char(0), t});
    }
    out.rebuildText();
    name = FastUpperCase(decl.name);
    convention = decl.convention;
    // The outputs are written only on success, so a failed parse leaves name, convention and sig
    // unchanged.
    sig = out;
    return true;
}

bool TScriptEngine::RegisterNativeRoutine(const QString& declaration, void* address) {
    QString name;
    quint8 convention = 0;
    TParamSig sig;
    if (!address || !ParseNativeDeclaration(declaration, 0, name, convention, sig) || name.isEmpty()) return false;
    TProcedure* proc = AddNativeProcedure(name, NativeRoutineCaller, address, nullptr, sig);
    proc->extra = convention;
    return true;
}

bool TScriptEngine::CallNativeRoutine(TProcedure* proc, TScriptVariant* result, TVarList* params) {
    // A procedure with no user pointer fails without reaching the binder.
    return g_binder && proc && proc->user && g_binder->CallRoutine(this, proc, params, result);
}

quint16 NativeRoutineCaller(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    if (engine->CallNativeRoutine(proc, result, params)) return 0;
    // Any failure becomes the custom error "Could not call function"; 0 means success.
    engine->SetErrorText(erCustom, kCouldNotCall);
    return erCustom;
}

} // namespace tamsel::engine
