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
#include "script/engine/decoded_run.h"
#include "script/engine/stdlib.h"

namespace tamsel::engine {

namespace {

// Values of the call, released however it ends: only those made are built.
struct CallValues {
    alignas(TScriptVariant) unsigned char raw[5 * sizeof(TScriptVariant)]; // the arguments, then the result
    int made = 0;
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
    ~CallValues() {
        for (int i = 0; i < made; ++i) {
            auto* v = reinterpret_cast<TScriptVariant*>(raw + i * sizeof(TScriptVariant));
            // A number that holds nothing else is only taken off the account.
            if (v->type && IsPlainKind(v->type->kind) && v->type->kind != btString && v->str.isNull() &&
                !v->textCharge)
                memory::Charge(-kValueBytes);
            else
                ReleaseFrameValue(v);
            v->~TScriptVariant();
        }
    }
};

} // namespace

bool DecodedRun::Builtin(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f, dops::TSlot& out, QString* text) {
    const TDecodedCall& c = *op.call;
    TProcedure* proc = c.proc;
    if (StackAt(e, c.open)) return false;
    CallValues v;
    TStdArgs args;
    const TParamDef* defs = proc->sig.params.constData();
    for (size_t i = 0; i < c.args.size(); ++i) {
        TScriptVariant* a = v.Make(defs[i].type);
        args.values[args.count++] = a;
        if (!EvalInto(e, *c.args[i].value, f, a)) return false;
    }
    e.parser_.SetIndex(c.after);
    const int id = int(intptr_t(proc->user));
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
    e.callStack_.push_back(proc);
    quint16 code = erNotSupported;
    if (!e.Guarded([&] { code = StdRoutine(proc->owner, proc, args, result); })) code = e.error_.code;
    if (code == erStop) {
        if (e.error_.code == erStop) e.ClearError();
    } else if (code) {
        e.SetError(code);
    } else {
        e.OutOfMemory();
    }
    e.callStack_.pop_back();
    if (e.error_.code) return false;
    if (op.hold == dhText) *text = std::move(result->str); // its charge goes with the value
    else dsteps::LoadNumber(op, result, out);
    return true;
}

// Whether a load of a call's value can be a builtin one.
bool DecodedBuiltinLoad(const TDecodedCall& c, TTypeRec* type, quint8 hold) {
    return c.self == TDecodedCall::csNone && c.args.size() <= 4 && hold != dhBox && hold != dhVar && IsPureStdRoutine(c.proc) &&
           type && type == ResolveAlias(c.proc->sig.result);
}

} // namespace tamsel::engine
