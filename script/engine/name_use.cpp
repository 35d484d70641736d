// Names being declared: what a name is already used for, and the
// "duplicate identifier" error that names both the name and the declaration
// it clashes with.
#include "script/engine/engine.h"

namespace tamsel::engine {

// Checks in a fixed order and returns the first match: SELF, then units (only when includeUnits is
// set), procedures, globals (only when includeGlobals is set), types, and last the given list. So
// a name that is both a procedure and a type reports nuProcedure. The hash must be MakeHash of the
// name, because the indexes are keyed by it.
TScriptEngine::NameUse TScriptEngine::NameUseOf(bool includeGlobals, bool includeUnits, const TVarList* list,
                                                const QString& name, quint32 hash) const {
    if (name == SelfName()) return nuSelf;
    if (includeUnits)
        for (int i = 0; i < uses_.Count(); ++i)
            if (uses_.GetItem(i) == name) return nuUnit;
    if (procIndex_.contains(name, hash)) return nuProcedure;
    if (includeGlobals && globalIndex_.contains(name, hash)) return nuGlobal;
    if (typeIndex_.contains(name, hash)) return nuType;
    // A null list skips this check.
    if (list && FindVariable(*list, name, hash) >= 0) return nuListEntry;
    return nuFree;
}

bool TScriptEngine::RefuseDuplicate(const QString& name, const QString& clash) {
    // With no clash text the error reads just the name, for example "X". Otherwise it reads "X
    // (global variable X)".
    SetErrorText(erDuplicateIdentifier, clash.isEmpty() ? name : name + QLatin1String(" (") + clash + QLatin1Char(')'));
    return false;
}

// Always returns false, so a declaring routine can return its result directly.
bool TScriptEngine::RefuseNameInUse(NameUse use, const QString& name) {
    QString clash;
    switch (use) {
    case nuUnit: clash = QLatin1String("unit "); break;
    case nuProcedure: {
        const TProcedure* proc = GetProcedure(FindProcedure(name));
        // A procedure that cannot be found reads as "procedure ".
        clash = proc && proc->sig.result ? QLatin1String("function ") : QLatin1String("procedure ");
        break;
    }
    case nuGlobal: {
        // No token hash is at hand here, so the name is hashed again.
        const int gi = FindGlobal(name, MakeHash(name));
        const TScriptVariant* g = gi >= 0 ? globals_[size_t(gi)].value : nullptr;
        clash = g && g->readOnly() ? QLatin1String("constant ") : QLatin1String("global variable ");
        break;
    }
    case nuType: clash = QLatin1String("type "); break;
    case nuSelf:
    case nuListEntry:
    // These uses have no declaration to name, so the error names only the name.
    case nuFree: return RefuseDuplicate(name, QString());
    }
    return RefuseDuplicate(name, clash + name);
}

// cls must not be null for any name other than SELF.
bool TScriptEngine::RefuseMemberName(TTypeRec* cls, const QString& name) {
    // SELF is every method's own.
    return RefuseDuplicate(name, name == SelfName() ? QString() : cls->name + QLatin1Char('.') + name);
}

} // namespace tamsel::engine
