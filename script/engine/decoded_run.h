// Running decoded bodies (decoded.h): the statements, expressions,
// designators and calls of the tree, each as the walker runs its tokens.
#pragma once

#include "script/engine/decoded.h"
#include "script/engine/decoded_ops.h"
#include "script/engine/decoded_steps.h"
#include "script/engine/engine.h"

namespace tamsel::engine {

// The slots of one expression's run.
struct TDecodedSlots {
    dops::TSlot slot[TDecodedExpr::kMaxSlots];
    QString* text = nullptr; // a text per slot, when the expression has texts
    quint32 boxed = 0;       // slots holding values of their own
    bool generic = false;    // every step from here on works on values of their own
};

// The texts of an expression's slots, made only for expressions that have texts.
class TDecodedTexts {
public:
    TDecodedTexts(const TDecodedExpr& x, TDecodedSlots& s) {
        if (!x.texts) return;
        auto* p = reinterpret_cast<QString*>(raw_);
        for (n_ = 0; n_ < x.slotCount; ++n_) new (p + n_) QString();
        s.text = p;
    }
    ~TDecodedTexts() {
        auto* p = reinterpret_cast<QString*>(raw_);
        for (quint8 i = 0; i < n_; ++i) p[i].~QString();
    }
    TDecodedTexts(const TDecodedTexts&) = delete;
    TDecodedTexts& operator=(const TDecodedTexts&) = delete;

private:
    alignas(QString) unsigned char raw_[TDecodedExpr::kMaxSlots * sizeof(QString)];
    quint8 n_ = 0;
};

struct DecodedRun {
    // ---- statements (decoded_run.cpp)
    // A branch: a block, or a statement with a level of nesting of its own.
    static bool Branch(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    // A statement inside a block or a REPEAT body.
    static bool Statement(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    // Statement, with a number stored into a variable of the kind chosen
    // when the tree was built (TDecodedStmt::store) done here: nothing runs
    // between reading the variable and storing into it but the expression,
    // and no code at all for a shaped one. Anything else out of line, so
    // that the loops running statements stay small.
    static inline __attribute__((always_inline)) bool Run(TScriptEngine& e, const TDecodedStmt& s,
                                                          TDecodedFrame& f) {
        if (!s.store) return s.plainText                     ? AssignText(e, s, f)
                             : s.kind == TDecodedStmt::dsIf ? If(e, s, f)
                                                            : Statement(e, s, f);
        if (Line(e, s.at)) return false;
        TScriptVariant* t = StoreTarget(e, s, f);
        if (!t) return AssignPlain(e, s, f);
        if (StackAt(e, s.target->at)) return false;
        // The expression's stack check is this one: the same frame, the same limit.
        return NumberInto(e, *s.expr, f, t, true);
    }
    // The variable a plain assignment stores into itself: of the expression's
    // target type (so no reference), not read-only, with no error pending;
    // nil where the general rules run.
    static inline __attribute__((always_inline)) TScriptVariant* StoreTarget(TScriptEngine& e, const TDecodedStmt& s,
                                                                             TDecodedFrame& f) {
        TScriptVariant* t = PlainTarget(*s.target, f);
        return t && t->type == s.expr->targetType && !(t->flags & 1) && !e.error_.code ? t : nullptr;
    }
    // A plain text assignment (TDecodedStmt::plainText): the text stored
    // here when the target is a STRING variable that takes it, as the
    // general rules store it; the others by them.
    static bool AssignText(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    // A plain text expression (TDecodedExpr::shText) into a STRING variable
    // of its target type, as Eval and Store compute and store it.
    static bool PlainTextInto(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target);
    // An assignment after its line check: a plain number one (TDecodedStmt::plainNumber)
    // stored here when its target is of the expression's target type, the
    // others by AssignChecked.
    static bool AssignPlain(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    // The variable of a plain number assignment's target (TDecodedStmt::plainNumber):
    // nil for a field of a freed instance, whose error AssignChecked gives.
    static inline __attribute__((always_inline)) TScriptVariant* PlainTarget(const TDecodedDesig& d,
                                                                             TDecodedFrame& f) {
        if (d.start == TDecodedDesig::dsLocal) return (*f.locals)[size_t(d.index)].value;
        if (d.start == TDecodedDesig::dsGlobal) return d.global;
        if (d.start == TDecodedDesig::dsWithRecord) return WithEntry(f, d.index)->list->at(d.fieldSlot);
        TInstance* inst = WithEntry(f, d.index)->inst;
        return inst->destroyed ? nullptr : inst->fields[size_t(d.fieldSlot)].value;
    }
    static bool AssignChecked(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool Statements(TScriptEngine& e, const std::vector<const TDecodedStmt*>& list, TDecodedFrame& f, int blockKind);
    // Statements, inlined where a branch runs its block.
    static inline __attribute__((always_inline)) bool BlockStatements(TScriptEngine& e,
                                                                      const std::vector<const TDecodedStmt*>& list,
                                                                      TDecodedFrame& f, int blockKind) {
        for (const TDecodedStmt* st : list) {
            if (!Run(e, *st, f)) return false;
            if (e.jump_) return true;
            if (st->kind == TDecodedStmt::dsWalker && e.parser_.Index() != st->end)
                return TScriptEngine::ContinueBlock(e, *f.with, f.locals, blockKind);
        }
        return true;
    }
    static bool Skip(TScriptEngine& e, const TDecodedSkip& skip);
    static bool Assign(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool Call(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool If(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool For(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool While(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool Repeat(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool Case(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool With(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool Walker(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f, int blockKind);
    static inline __attribute__((always_inline)) bool Line(TScriptEngine& e, qint32 at) {
        if (!e.OnLine || !e.LineHookIsDue()) return false;
        e.parser_.SetIndex(at);
        return e.CallLineHook();
    }
    // StatementRunner::enter at a token, with the level left when the scope ends.
    static inline __attribute__((always_inline)) bool Enter(TScriptEngine& e, qint32 at) {
        if (uintptr_t(__builtin_frame_address(0)) < e.stackLimit_ || e.NestingDepth >= e.MaxNesting) {
            e.parser_.SetIndex(at);
            if (e.StackExhausted()) return false;
            if (e.NestingDepth >= e.MaxNesting) {
                e.SetError(erOutOfMemory);
                return false;
            }
        }
        ++e.NestingDepth;
        return true;
    }
    // The C++ stack guard with the parser at a token, as the walker checks it there.
    static inline __attribute__((always_inline)) bool StackAt(TScriptEngine& e, qint32 at) {
        if (uintptr_t(__builtin_frame_address(0)) >= e.stackLimit_) return false;
        e.parser_.SetIndex(at);
        return e.StackExhausted();
    }

    // ---- expressions, designators and calls (decoded_eval.cpp)
    // The result of an expression: unboxed as its hold says, or a value of its own.
    struct Value {
        quint8 hold = dhBox;
        TTypeRec* type = nullptr;
        dops::TSlot slot;
        QString text;
        Value() { slot.v = nullptr; }
        ~Value() {
            if (hold == dhBox) DestroyVariant(slot.v);
        }
        Value(const Value&) = delete;
        Value& operator=(const Value&) = delete;
    };
    // EvaluateExpression(with, locals, terminator, target): a numeric
    // expression into a target of the type it was built for here, the
    // others by EvalIntoOf.
    static bool EvalInto(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target) {
        if (x.numeric && !e.error_.code) {
            TScriptVariant* t = target->kind() == btVarRef ? FollowVarRef(target) : target;
            if (t->type == x.targetType) return NumberInto(e, x, f, t);
        }
        return EvalIntoOf(e, x, f, target);
    }
    static bool EvalIntoOf(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target);
    // A numeric expression computed into t, a variable of its target type
    // (no reference): its commonest stores (TDecodedExpr::into) made where
    // the value is computed, the others by StoreNumber and StoreResult.
    static inline __attribute__((always_inline)) bool NumberInto(TScriptEngine& e, const TDecodedExpr& x,
                                                                 TDecodedFrame& f, TScriptVariant* t,
                                                                 bool stackChecked = false) {
        dops::TSlot v;
        const int r = stackChecked ? NumberHere(e, x, f, v, t) : Number(e, x, f, v, t);
        if (r == nrStored || (r == nrUnboxed && StoreNumber(t, x, v))) return true;
        return r != nrFailed && StoreResult(e, t, x, r, v);
    }
    // A numeric expression's result that StoreNumber does not store.
    static bool StoreResult(TScriptEngine& e, TScriptVariant* target, const TDecodedExpr& x, int result,
                            const dops::TSlot& v);
    // The expression's value (an untyped target's, or one stored by the caller).
    static bool Eval(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, Value& out);
    // ReadCondition: a Boolean expression's truth. A numeric one is
    // computed here; the others by ConditionOf.
    static bool Condition(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, bool& result) {
        if (x.longCompare && !e.error_.code) {
            // What Number computes for the pair, compared here.
            if (StackAt(e, x.start)) return false;
            const TDecodedOp* p = x.program.data();
            dops::TSlot a, b;
            dsteps::ReadPlain(p[0].code, p[0].lk, p[0], f, a);
            dsteps::ReadPlain(p[1].fused, p[1].rk, p[1], f, b);
            result = dops::Compare<qint32>(p[1].op, qint32(a.u), qint32(b.u));
            return true;
        }
        if (x.doubleCompare && !e.error_.code) {
            // The same for reals, compared in extended precision as the step compares them.
            if (StackAt(e, x.start)) return false;
            const TDecodedOp* p = x.program.data();
            dops::TSlot a;
            dsteps::ReadPlain(p[0].code, p[0].lk, p[0], f, a);
            long double b = x.compareLiteral;
            if (p[1].fused != TDecodedOp::opLiteral) {
                dops::TSlot r;
                dsteps::ReadPlain(p[1].fused, p[1].rk, p[1], f, r);
                b = (long double)r.d;
            }
            result = dops::Compare<long double>(p[1].op, (long double)a.d, b);
            return true;
        }
        if (x.numeric && x.type->kind == btBoolean && !e.error_.code) {
            dops::TSlot v;
            switch (Number(e, x, f, v)) {
            case nrFailed: return false;
            case nrUnboxed: result = v.u != 0; return true;
            default: return BoxedCondition(e, x, v, result);
            }
        }
        return ConditionOf(e, x, f, result);
    }
    static bool ConditionOf(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, bool& result);
    // A numeric condition whose value came back as a value of its own (nrBoxed).
    static bool BoxedCondition(TScriptEngine& e, const TDecodedExpr& x, dops::TSlot& v, bool& result);
    static bool Store(TScriptEngine& e, TScriptVariant* target, Value& v, qint32 at);
    // A numeric expression's unboxed value stored as ApplyOperator stores it;
    // false for a target kind it does not take (Store then does it).
    // The target is a variable of x.targetType.
    static bool StoreNumber(TScriptVariant* target, const TDecodedExpr& x, const dops::TSlot& v) {
        return Put(target, x, v) || StoreNumberOf(target, x, v);
    }
    // The store chosen when the tree was built (TDecodedExpr::into) into a
    // variable of x.targetType; false for the others.
    static inline __attribute__((always_inline)) bool Put(TScriptVariant* t, const TDecodedExpr& x,
                                                          const dops::TSlot& v) {
        switch (x.into) {
        case TDecodedExpr::inBits: t->u = v.u; return true;
        case TDecodedExpr::inDouble: t->d = v.d; return true;
        case TDecodedExpr::inBool: t->b = v.u != 0; return true;
        case TDecodedExpr::inExtended: t->d = double(v.x); return true;
        case TDecodedExpr::inLong: t->d = double(qint32(v.u)); return true;
        default: return false;
        }
    }
    static bool StoreNumberOf(TScriptVariant* target, const TDecodedExpr& x, const dops::TSlot& v);
    // ReadDesignator: a reference to a variable (isRef) or a temporary (nil
    // after a procedure); false on failure.
    static bool Desig(TScriptEngine& e, const TDecodedDesig& d, TDecodedFrame& f, TScriptVariant*& out, bool& isRef);
    // CallWithArguments, with the instance for methods; nil on failure or for
    // procedures (decoded_call.cpp). With `lent`, a function whose result is
    // a number kept in the callee's frame returns nil and puts a copy of it
    // in *lent (TDecodedFramePool::returned): it must be read before anything
    // else runs.
    static inline TScriptVariant* Call(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                       TScriptVariant** lent = nullptr) {
        TProcedure* proc = c.proc;
        if (c.resolve && inst && !(proc = Resolve(e, c, inst))) return nullptr;
        // CallProcedureDesignator has stepped past the name.
        if (StackAt(e, c.open)) return nullptr;
        if (const TDecodedProc* dp = FramedCallee(e, c, proc, inst)) return CallOnFrame(e, c, f, inst, proc, *dp, lent);
        return CallOnList(e, c, f, inst, proc);
    }
    // A virtual method found for the instance's class; nil, with the error
    // set, when it has none.
    static TProcedure* Resolve(TScriptEngine& e, const TDecodedCall& c, TInstance* inst);
    // The decoded body a call runs on a frame, or nil for the list path: the
    // callee was decoded when this call last ran it, and still holds.
    static const TDecodedProc* FramedCallee(const TScriptEngine& e, const TDecodedCall& c, const TProcedure* proc,
                                            const TInstance* inst) {
        const TDecodedProc* dp = c.resolve ? c.lastCallee : c.callee;
        if (!dp || dp->proc != proc || dp->epoch != e.namesEpoch_ || dp->provisional) return nullptr;
        // Methods have SELF first in their list, the others nothing.
        if ((proc->classType != nullptr) != (inst != nullptr)) return nullptr;
        return dp;
    }
    // A call of a decoded body from decoded code, on a frame of the callee's
    // pool (TDecodedFramePool); the others on a list of their own. Each
    // part apart, so that a recursion holds no more of the C++ stack per
    // call than the part it is in.
    static TScriptVariant* CallOnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                       TProcedure* proc, const TDecodedProc& dp, TScriptVariant** lent);
    static __attribute__((noinline)) TScriptVariant* CallOnList(TScriptEngine& e, const TDecodedCall& c,
                                                                TDecodedFrame& f, TInstance* inst, TProcedure* proc);
    static __attribute__((noinline)) bool FillArguments(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f,
                                                        TInstance* inst, TProcedure* proc, TVarList& list);
    // A called body (a dsBlock) run as Branch runs it.
    static bool Body(TScriptEngine& e, const TDecodedStmt& body, TDecodedFrame& f);
    static TScriptVariant* RunOnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                      TProcedure* proc, const TDecodedProc& dp, TVarList& list, quint32 generation,
                                      TScriptVariant** lent);
    // The stores of c's value arguments into frames of dp (TDecodedCall::Store),
    // the first of them at entry `at`.
    static void FindStores(const TDecodedCall& c, const TDecodedProc& dp, size_t at);
    static __attribute__((noinline)) TScriptVariant* CallFromTokens(TScriptEngine& e, TInstance* inst,
                                                                    TProcedure* proc, TVarList& frame, size_t passed);
    // A frame of dp's pool for a call, its kept values back in use and the
    // others made; NewFrame: a new one.
    static TVarList* TakeFrame(const TDecodedProc& dp);
    static TVarList* NewFrame(const TDecodedProc& dp);
    // An argument passed: a value parameter's value computed into `entry`, a
    // new reference to the variable of a VAR or CONST one put there.
    static bool PassArgument(TScriptEngine& e, const TDecodedCall::Arg& a, const TParamDef& def, TDecodedFrame& f,
                             TScriptVariant*& entry);
    // The instance a WITH entry holds (or the record), followed through references.
    static TScriptVariant* WithEntry(TDecodedFrame& f, qint32 entry) { return FollowVarRef((*f.with)[entry]); }
    // Runs the program's steps from `from` up to `to`; false, with the
    // slots' values freed, when one fails.
    static bool Program(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TDecodedSlots& s, size_t from,
                        size_t to);
    static void Release(TDecodedSlots& s);
    static void ReadFused(const TDecodedOp& op, const TDecodedFrame& f, dops::TSlot& r);
    static bool Read(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f, TScriptVariant*& ref,
                     TScriptVariant*& temp);
    // The instance of a method called on a WITH entry (nil for the other
    // calls); false, with the error at token `at`, for a freed one.
    static bool CallInstance(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, qint32 at, TInstance*& inst) {
        if (c.self != TDecodedCall::csWith) return true;
        inst = WithEntry(f, c.withEntry)->inst;
        if (!inst->destroyed) return true;
        e.parser_.SetIndex(at);
        e.SetError(erClassFreed);
        return false;
    }
    // A call that set an error or gave no value (neither its own value temp
    // nor a lent number): temp freed, and the error a type mismatch when the
    // call set none.
    static inline __attribute__((always_inline)) bool CallFailed(TScriptEngine& e, TScriptVariant*& temp,
                                                                 const TScriptVariant* lent) {
        if (!e.error_.code && (temp || lent)) [[likely]]
            return false;
        DestroyVariant(temp);
        temp = nullptr;
        if (!e.error_.code) e.SetError(erTypeMismatch);
        return true;
    }
    // Read of a call's result (opCall): a number the callee's frame keeps
    // comes back in ref (Call's `lent`), anything else in temp.
    static __attribute__((noinline)) bool ReadCall(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f,
                                                   TScriptVariant*& ref, TScriptVariant*& temp);
    // A call's number read into a slot, as ReadCall and LoadNumber read it,
    // for a function called on no instance whose body runs on a frame and
    // whose static type needs no check: cnDone, cnFailed (the error set), or
    // cnOther for the general read (nothing run).
    enum CallNumberResult { cnOther, cnDone, cnFailed };
    static inline __attribute__((always_inline)) int CallNumber(TScriptEngine& e, const TDecodedOp& op,
                                                                TDecodedFrame& f, dops::TSlot& out) {
        const TDecodedCall& c = *op.call;
        if (c.self != TDecodedCall::csNone || op.check) return cnOther;
        const TDecodedProc* dp = FramedCallee(e, c, c.proc, nullptr);
        if (!dp) return cnOther;
        if (StackAt(e, c.open)) return cnFailed;
        TScriptVariant* lent = nullptr;
        TScriptVariant* temp = CallOnFrame(e, c, f, nullptr, c.proc, *dp, &lent);
        if (CallFailed(e, temp, lent)) return cnFailed;
        if (lent) {
            dsteps::LoadNumber(op, lent, out);
            return cnDone;
        }
        dsteps::LoadNumber(op, FollowVarRef(temp), out);
        DestroyVariant(temp);
        return cnDone;
    }
    // A builtin load (TDecodedOp::builtin) into its slot, or its text (decoded_builtins.cpp).
    static bool Builtin(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f, dops::TSlot& out, QString* text);
    static TScriptVariant* Own(TScriptEngine& e, TScriptVariant* ref, TScriptVariant* temp);
    // nrStored: put into the variable given (Put).
    enum NumberResult { nrFailed, nrUnboxed, nrBoxed, nrStored };
    // A numeric expression's value (TDecodedExpr::numeric): the shaped ones
    // here, the others by Micro. With `into`, a variable of the target type,
    // the value goes there when Put takes it.
    static inline __attribute__((always_inline)) int Number(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f,
                                                            dops::TSlot& out, TScriptVariant* into = nullptr) {
        if (StackAt(e, x.start)) return nrFailed;
        return NumberHere(e, x, f, out, into);
    }
    // Number after its stack check, made by the caller in the same frame.
    static inline __attribute__((always_inline)) int NumberHere(TScriptEngine& e, const TDecodedExpr& x,
                                                                TDecodedFrame& f, dops::TSlot& out,
                                                                TScriptVariant* into) {
        if (x.shape == TDecodedExpr::shProgram) return Micro(e, x, f, out, into);
        const TDecodedOp* p = x.program.data();
        if (x.shape == TDecodedExpr::shLoad) {
            dsteps::ReadPlain(p[0].code, p[0].lk, p[0], f, out);
            return into && Put(into, x, out) ? nrStored : nrUnboxed;
        }
        dops::TSlot pair[2];
        dsteps::ReadPlain(p[0].code, p[0].lk, p[0], f, pair[0]);
        dsteps::ReadPlain(p[1].fused, p[1].rk, p[1], f, pair[1]);
        if (dsteps::NumberStep(p[1], pair) != dsteps::srDone) {
            e.parser_.SetIndex(p[1].at);
            e.SetError(erDivideByZero);
            return nrFailed;
        }
        if (into && Put(into, x, pair[0])) return nrStored;
        if (x.hold == dhInt) out.u = pair[0].u;
        else if (dops::InDouble(x.type->kind)) out.d = pair[0].d;
        else out.x = pair[0].x;
        return nrUnboxed;
    }
    static int Micro(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, dops::TSlot& out,
                     TScriptVariant* into);
    // Every step from k on works on values of their own.
    static void GoGeneric(const TDecodedExpr& x, size_t k, TDecodedSlots& s);
    // What the walker's operands hold on the memory account before step k
    // that the unboxed slots do not (see decoded_eval.cpp).
    static qint64 UnboxedItemBytes(const TDecodedExpr& x, size_t k, const TDecodedSlots& s);
    static bool GenericStep(TScriptEngine& e, const TDecodedOp& op, TDecodedSlots& s);
    static bool WalkerInto(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target);
    static int AppendInPlace(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target);
    // What SkipBranch does: skDone, skStopped at a line check, or skFailed.
    enum SkipResult { skFailed, skDone, skStopped };
    // Without line checks or nested blocks only the stack check remains.
    static int SkipBranch(TScriptEngine& e, const TDecodedSkip& skip) {
        if (StackAt(e, skip.at)) return skFailed;
        if (!e.OnLine || skip.blocks.empty()) return skDone;
        return SkipBlocks(e, skip);
    }
    static int SkipBlocks(TScriptEngine& e, const TDecodedSkip& skip);
    static bool CaseSkip(TScriptEngine& e, const TDecodedSkip& skip, bool beforeEnd);
};

} // namespace tamsel::engine
