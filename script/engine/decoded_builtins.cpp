// Calls of the standard routines that only compute a value from their value
// arguments (IsPureStdRoutine: Copy, Pos, Length, Round, Sqrt, ...), read
// by a decoded expression straight into its slot (TDecodedOp::builtin).
//
// The general call path builds a list of named values, pushes the call,
// makes the result a value of its own and copies it into the slot. Here
// the arguments and the result are values on the C++ stack instead, and
// everything a script or host can see stays as the general path leaves
// it: the stack check at the "(", each argument computed into a value of
// its parameter's type by the same EvalInto, the parser at the token after
// the call while the routine runs (errors carry that position), the routine
// itself (StdRoutine, what the library's dispatcher runs), and the memory
// account's check after it with the arguments and the result held.
//
// GetArrayLength and SetArrayLength, which take their array as a VAR
// argument, run the same way, read as a value or called as a statement
// (TDecodedCall::onValues): the array is pinned as a reference to it would
// pin it, and the reference's record is charged while the routine runs.
#include "script/engine/decoded_run.h"
#include "script/engine/stdlib.h"

namespace tamsel::engine {

// Values of the call, released however it ends: only those made are built.
struct DecodedRun::StdCallValues {
    alignas(TScriptVariant) unsigned char raw[5 * sizeof(TScriptVariant)]; // the arguments, then the result
    int made = 0;
    // The variables of VAR and CONST arguments, pinned as a reference to
    // each would pin it; each reference's record is on the account.
    TScriptVariant* referred[4];
    int refs = 0;
    TScriptVariant* Make(TTypeRec* type) {
        auto* v = new (raw + made * sizeof(TScriptVariant)) TScriptVariant();
        ++made;
        TTypeRec* t = type && type->kind == btAlias ? ResolveAlias(type) : type;
        if (t && IsPlainKind(t->kind) && t->kind != btString) {
            // A number: nothing to make but the record, as InitFrameValue charges it.
            memory::Charge(kValueBytes);
            v->type = t;
        } else {
            InitFrameValue(v, type);
        }
        return v;
    }
    // What MakeReference does for the list path, without the reference.
    TScriptVariant* Refer(TScriptVariant* d) {
        TScriptVariant* target = FollowVarRef(d);
        memory::Charge(kValueBytes);
        if (target) PinValue(target);
        referred[refs++] = target;
        return target;
    }
    // Frees a value made by Make (or built as it builds one).
    static void Release(TScriptVariant* v) {
        // A number that holds nothing else is only taken off the account.
        if (v->type && IsPlainKind(v->type->kind) && v->type->kind != btString && v->str.isNull() && !v->textCharge)
            memory::Charge(-kValueBytes);
        else
            ReleaseFrameValue(v);
    }
    ~StdCallValues() {
        for (int i = 0; i < made; ++i) {
            auto* v = reinterpret_cast<TScriptVariant*>(raw + i * sizeof(TScriptVariant));
            Release(v);
            v->~TScriptVariant();
        }
        for (int i = 0; i < refs; ++i) {
            memory::Charge(-kValueBytes);
            if (referred[i]) UnpinValue(referred[i]);
        }
    }
};

bool DecodedRun::StdArguments(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, StdCallValues& v,
                              TStdArgs& args) {
    const TParamDef* defs = c.proc->sig.params.constData();
    for (size_t i = 0; i < c.args.size(); ++i) {
        const TDecodedCall::Arg& a = c.args[i];
        if (a.mode) {
            TScriptVariant* d = nullptr;
            if (!VarArgument(e, a, defs[i], f, d)) return false;
            args.values[args.count++] = v.Refer(d);
            continue;
        }
        TScriptVariant* value = v.Make(defs[i].type);
        args.values[args.count++] = value;
        if (!EvalInto(e, *a.value, f, value)) return false;
    }
    return true;
}

// The routine run as CallNative runs a dispatcher: false with the error set.
bool DecodedRun::StdRun(TScriptEngine& e, TProcedure* proc, const TStdArgs& args, TScriptVariant* result) {
    e.callStack_.push_back(proc);
    quint16 code = erNotSupported;
    if (!e.Guarded([&] { code = StdRoutine(proc->owner, proc, args, result); })) code = e.error_.code;
    const bool ok = e.SettleNativeCode(code);
    e.callStack_.pop_back();
    return ok;
}

bool DecodedRun::Builtin(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f, dops::TSlot& out, QString* text) {
    const TDecodedCall& c = *op.call;
    TProcedure* proc = c.proc;
    if (StackAt(e, c.open)) return false;
    const int id = int(intptr_t(proc->user));
    if (id == srGetArrayLength && op.hold == dhInt) return ArrayLength(e, c, f, out);
    StdCallValues v;
    TStdArgs args;
    if (!StdArguments(e, c, f, v, args)) return false;
    e.parser_.SetIndex(c.after);
    if ((id == srRound || id == srTrunc || id == srInt) && op.hold == dhInt) {
        // What StdRoutine computes, without a value for the result: its
        // error, or the account's check with the argument and the result held.
        const auto o = StdIntegralOf(id, GetVarReal(args.At(0)));
        if (!o.ok()) {
            e.SetError(o.error);
            return false;
        }
        memory::Charge(kValueBytes);
        const bool over = e.OutOfMemory();
        memory::Charge(-kValueBytes);
        if (over) return false;
        out.u = quint32(o.value);
        return true;
    }
    TScriptVariant* result = v.Make(proc->sig.result);
    if (!StdRun(e, proc, args, result)) return false;
    if (op.hold == dhText) *text = std::move(result->str); // its charge goes with the value
    else dsteps::LoadNumber(op, result, out);
    return true;
}

// GetArrayLength and SetArrayLength: the list path would make a reference
// to the array and values for the length and the result; here only the
// result is a value of its own (a function's, which the caller takes), and
// the account holds meanwhile what the list path's values would.
TScriptVariant* DecodedRun::StdOnValues(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f) {
    TProcedure* proc = c.proc;
    StdCallValues v;
    TStdArgs args;
    if (!StdArguments(e, c, f, v, args)) return nullptr;
    e.parser_.SetIndex(c.after);
    TScriptVariant* result = proc->sig.result ? CreateVariant(proc->sig.result) : nullptr;
    if (StdRun(e, proc, args, result)) return result;
    DestroyVariant(result);
    return nullptr;
}

// GetArrayLength read as a number: nothing runs between reading the array
// and its length, so it is neither pinned nor copied; the account is checked
// as if it held the reference and the result the list path would make.
bool DecodedRun::ArrayLength(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, dops::TSlot& out) {
    TScriptVariant* d = nullptr;
    if (!VarArgument(e, c.args[0], c.proc->sig.params[0], f, d)) return false;
    const TScriptVariant* a = FollowVarRef(d);
    e.parser_.SetIndex(c.after);
    if (e.OutOfMemory(2 * kValueBytes)) return false;
    out.u = quint32(a->kind() == btArray ? qint32(a->list->size()) : 0);
    return true;
}

// A statement that is a call of SetArrayLength (TDecodedStmt::direct): the
// checks Call and the designator of the call make, then the routine on the
// call's own values, without the call's temporary.
bool DecodedRun::SetLengthStatement(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    if (Line(e, s.at)) return false;
    TScriptEngine::PendingScope pending(e);
    if (StackAt(e, s.target->at)) return false;
    const TDecodedCall& c = *s.target->call;
    if (StackAt(e, c.open)) return false;
    const TParamDef* defs = c.proc->sig.params.constData();
    TScriptVariant* d = nullptr;
    if (!VarArgument(e, c.args[0], defs[0], f, d)) return false;
    // As StdArguments passes them: the array pinned as its reference would
    // pin it (computing the length may run code that frees it), the
    // reference and the LONGINT length on the account.
    TScriptVariant* array = FollowVarRef(d);
    PinValue(array);
    memory::Charge(2 * kValueBytes);
    qint32 length = 0;
    bool ok = LengthArgument(e, *c.args[1].value, f, defs[1].type, length);
    if (ok) {
        e.parser_.SetIndex(c.after);
        quint16 code = erNotSupported;
        if (!e.Guarded([&] { code = SetArrayLengthOf(&e, array, length); })) code = e.error_.code;
        // What SettleNativeCode settles, its commonest answer here.
        ok = code == 0 && !memory::Exceeded() ? true : e.SettleNativeCode(code);
    }
    memory::Charge(-2 * kValueBytes);
    UnpinValue(array);
    return ok;
}

// The LONGINT value EvalInto would compute into a value of the call's own
// (charged already): a number read straight where the expression stores
// its bits into such a value.
bool DecodedRun::LengthArgument(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TTypeRec* type,
                                qint32& length) {
    int r = nrFailed;
    dops::TSlot v;
    if (x.numeric && x.targetType == type && x.into == TDecodedExpr::inBits && !e.error_.code) {
        r = Number(e, x, f, v);
        if (r == nrFailed) return false;
        if (r == nrUnboxed) {
            length = qint32(v.u);
            return true;
        }
    }
    // Anything else through the value itself, as EvalInto or StoreResult store it.
    TScriptVariant t;
    t.type = type;
    const bool ok = r == nrBoxed ? StoreResult(e, &t, x, r, v) : EvalInto(e, x, f, &t);
    length = GetVarInteger(&t);
    memory::Charge(kValueBytes); // Release takes the value's charge off
    StdCallValues::Release(&t);
    return ok;
}

TDecodedStmtFn SetLengthStatementFor(const TDecodedStmt& s) {
    const TDecodedDesig* d = s.target;
    if (s.kind != TDecodedStmt::dsCall || !d || d->start != TDecodedDesig::dsCall || !d->steps.empty()) return nullptr;
    const TDecodedCall& c = *d->call;
    // The length a LONGINT, which holds nothing but its number.
    return c.onValues && intptr_t(c.proc->user) == srSetArrayLength && c.args.size() == 2 && c.args[0].mode &&
                   !c.args[1].mode && c.proc->sig.params.size() == 2 && c.proc->sig.params[1].type &&
                   c.proc->sig.params[1].type->kind == btLongInt
               ? &DecodedRun::SetLengthStatement
               : nullptr;
}

bool DecodedStdOnValues(const TDecodedCall& c) {
    if (c.self != TDecodedCall::csNone || c.args.size() > 4 || !c.proc || c.proc->dispatcher != StdLibraryDispatcher)
        return false;
    const intptr_t id = intptr_t(c.proc->user);
    return id == srGetArrayLength || id == srSetArrayLength;
}

bool ArrayLengthLoad(const TDecodedOp& op) {
    if (!op.builtin || op.hold != dhInt || op.code != TDecodedOp::opCall) return false;
    const TDecodedCall& c = *op.call;
    return c.onValues && intptr_t(c.proc->user) == srGetArrayLength && c.args.size() == 1 && c.args[0].mode &&
           c.args[0].ref && c.proc->paramCount() == 1;
}

// Whether a load of a call's value can be a builtin one.
bool DecodedBuiltinLoad(const TDecodedCall& c, TTypeRec* type, quint8 hold) {
    return c.self == TDecodedCall::csNone && c.args.size() <= 4 && hold != dhBox && hold != dhVar &&
           (IsPureStdRoutine(c.proc) || (c.onValues && c.proc->sig.result)) &&
           type && type == ResolveAlias(c.proc->sig.result);
}

} // namespace tamsel::engine
