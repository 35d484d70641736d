// Properties in decoded code (decoded.h): obj.Prop read as a value and
// obj.Prop := value, each as the walker does it (ReadProperty and
// WriteProperty, calls.cpp), with the accessor methods of this engine's
// script run on their decoded frames instead of from their tokens.
//
// The walker calls an accessor through CallScriptProcedure: the call's list
// is SELF (and the setter's value), an exception inside it ends in the
// error state there, and a parameter error is reported as a type mismatch.
// The frames here hold the same list (decoded_call.cpp) and the same
// exceptions end the same way (AccessorOnFrame). A setter's value is
// computed as the walker computes it, for an untyped target, and handed to
// the setter only when it has the parameter's own type, so that no
// conversion stands between; the walker's untyped value, held while the
// setter runs, is charged to the memory account meanwhile. Everything
// else (a getter or setter not decoded yet, an error pending, a value of
// another type, a property written through its field) goes through
// ReadProperty and WriteProperty themselves. A virtual accessor runs as
// the instance's class overrides it, on the frames of the override.
#include "script/engine/decoded_run.h"

namespace tamsel::engine {

const TDecodedProc* DecodedRun::AccessorBody(TScriptEngine& e, const TDecodedCall& c, TInstance* inst) {
    if (e.error_.code) return nullptr;
    TProcedure* proc = c.resolve ? Resolve(e, c, inst) : c.proc;
    if (!proc) return nullptr;
    if (const TDecodedProc* dp = FramedCallee(e, c, proc, inst)) return dp;
    // Built on the schedule of calls (DecodedFor) while the walker runs the body and notes it.
    (c.resolve ? c.lastCallee : c.callee) = e.DecodedFor(proc);
    return FramedCallee(e, c, proc, inst);
}

TScriptVariant* DecodedRun::AccessorOnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f,
                                            TInstance* inst, const TDecodedProc& dp, Value* given,
                                            TScriptVariant** lent) {
    const size_t depth = e.callStack_.size();
    TVarList* const savedParams = e.currentParams_;
    TScriptVariant* const savedOpenArray = e.openArrayArg_;
    TScriptVariant* result = nullptr;
    if (!e.Guarded([&] {
            result = given ? SetterOnFrame(e, c, f, inst, dp.proc, dp, *given) : CallOnFrame(e, c, f, inst, dp.proc, dp, lent);
        })) {
        // The frames the exception skipped left these as they were.
        e.callStack_.resize(depth);
        e.currentParams_ = savedParams;
        e.openArrayArg_ = savedOpenArray;
        e.jump_ = 0;
        e.parser_.SetIndex(c.after);
        if (lent) *lent = nullptr;
    }
    if (e.error_.code == erParameter) e.error_.code = erTypeMismatch;
    if (e.error_.code) {
        DestroyVariant(result);
        if (lent) *lent = nullptr;
        return nullptr;
    }
    return result;
}

bool DecodedRun::Property(TScriptEngine& e, const TDecodedDesig::Step& st, TDecodedFrame& f, TInstance* inst,
                          TScriptVariant* slot, bool target, TScriptVariant** lent, TScriptVariant*& out, bool& isRef) {
    TPropRef* pr = slot->kind() == btPropRef ? slot->prop : nullptr;
    if (target || !pr || pr->def != st.prop) {
        // The slot itself, as the walker's designator gives it.
        out = slot;
        return true;
    }
    if (!st.call) {
        // Read through its field: what ReadProperty copies.
        out = pr->readField ? pr->readField : slot;
        return true;
    }
    TScriptVariant* lentNumber = nullptr;
    TScriptVariant* result = Getter(e, *st.call, f, inst, slot, lent ? &lentNumber : nullptr);
    if (e.error_.code) {
        DestroyVariant(result);
        out = nullptr;
        return false;
    }
    if (lentNumber) {
        *lent = lentNumber;
        out = lentNumber;
        return true;
    }
    isRef = false;
    out = result;
    return result != nullptr;
}

TScriptVariant* DecodedRun::Getter(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                   TScriptVariant* propRef, TScriptVariant** lent) {
    if (const TDecodedProc* dp = AccessorBody(e, c, inst)) return AccessorOnFrame(e, c, f, inst, *dp, nullptr, lent);
    // The walker reads it with the parser after the property's name.
    e.parser_.SetIndex(c.after);
    return e.ReadProperty(propRef);
}

bool DecodedRun::AssignProperty(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    const TDecodedExpr& x = *s.expr;
    TScriptEngine::PendingScope pending(e);
    TScriptVariant* ref = nullptr;
    TScriptVariant* target = nullptr;
    const int found = AssignTarget(e, s, f, true, ref, target);
    if (found != 1) return found == 2;
    // The walker keeps the target (for a property: its instance) while the value is computed.
    TPin pin(target);
    if (!target || target->kind() != btPropRef) return WalkerInto(e, x, f, ref); // no property after all
    Value v;
    if (!Eval(e, x, f, v)) return false;
    e.parser_.SetIndex(x.end);
    TPropRef* pr = target->prop;
    TInstance* inst = pr ? pr->inst : nullptr;
    const TProcedure* setter = s.setter ? s.setter->proc : nullptr;
    const TDecodedProc* dp = nullptr;
    if (setter && v.hold != dhBox && (pr->flags & 10) == 10 && pr->def->writeProc == setter && inst &&
        !inst->destroyed && v.type == ResolveAlias(setter->sig.params[0].type))
        dp = AccessorBody(e, *s.setter, inst);
    if (!dp) {
        // The walker's way: the value put into an untyped value, which WriteProperty writes.
        TScriptVariant* own = TakeValue(v);
        TScriptVariant* slot = CreateVariant(e.varRefType_);
        bool ok = e.ApplyOperator(slot, own, 0) && e.error_.code == 0;
        DestroyVariant(own);
        ok = ok && e.WriteProperty(target, slot);
        DestroyVariant(slot);
        return ok;
    }
    // The walker's untyped value: a copy of the value, charged as long as
    // the setter runs; a text's copy is checked against the budget when
    // stored, with the value it was copied from held too.
    const qint64 held = kValueBytes + (v.hold == dhText ? 2 * qint64(v.text.size()) : 0);
    memory::Charge(2 * held);
    struct Uncharge {
        qint64 bytes;
        ~Uncharge() { memory::Charge(-bytes); }
    } uncharge{2 * held};
    if (v.hold == dhText && memory::Exceeded()) {
        e.SetError(erOutOfMemory);
        return false;
    }
    memory::Charge(-held);
    uncharge.bytes = held;
    AccessorOnFrame(e, *s.setter, f, inst, *dp, &v, nullptr);
    e.parser_.SetIndex(x.end);
    return e.error_.code == 0;
}

} // namespace tamsel::engine
