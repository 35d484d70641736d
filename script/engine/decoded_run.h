// Running decoded bodies (decoded.h): the statements, expressions,
// designators and calls of the tree, each as the walker runs its tokens.
#pragma once

#include "script/engine/decoded.h"
#include "script/engine/decoded_ops.h"
#include "script/engine/decoded_steps.h"
#include "script/engine/engine.h"

namespace tamsel::engine {

struct TStdArgs;

// An operand of an expression of the shape shVariant, as read: its value
// unboxed (a text by reference: nothing runs until it is used), its type (nil
// for an empty Variant), and whether it is a Variant's content.
struct TVariantOperand {
    dops::TSlot v;
    TTypeRec* type = nullptr;
    const QString* text = nullptr;
    bool fresh = false;
};

// The slots of one expression's run.
struct TDecodedSlots {
    dops::TSlot slot[TDecodedExpr::kMaxSlots];
    QString* text = nullptr; // a text per slot, when the expression has texts
    quint32 boxed = 0;       // slots holding values of their own
    bool generic = false;    // every step from here on works on values of their own
    // Slots held as dhVar: the type of what each holds (nil: an empty
    // Variant), and those that hold a Variant's content as it was read
    // (fresh), to which the Variant's own rules still apply.
    TTypeRec* rt[TDecodedExpr::kMaxSlots];
    quint32 fresh = 0;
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

// Bytes on the memory account for the lifetime of the scope: what the
// walker holds there and a decoded expression does not.
class HeldMeanwhile {
public:
    explicit HeldMeanwhile(qint64 bytes) : bytes_(bytes) { memory::Charge(bytes_); }
    ~HeldMeanwhile() { memory::Charge(-bytes_); }
    HeldMeanwhile(const HeldMeanwhile&) = delete;
    HeldMeanwhile& operator=(const HeldMeanwhile&) = delete;

private:
    qint64 bytes_;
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
        if (!s.store) return s.direct                        ? s.direct(e, s, f)
                             : s.plainText                  ? AssignText(e, s, f)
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
    // The target of an assignment, as ExecAssignOrCall reads it: 1 with the
    // variable (ref) and what it refers to (target), 0 failed (the error
    // set), 2 for a temporary (a call's result, freed: nothing to assign).
    // propertyTarget: a property is given as its slot (Desig).
    static int AssignTarget(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f, bool propertyTarget,
                            TScriptVariant*& ref, TScriptVariant*& target);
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
    // The rest of an IF once its condition is known (Chosen, inlined into If).
    static bool IfBranches(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f, bool cond);
    static bool Chosen(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f, bool cond);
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
        if (x.shape == TDecodedExpr::shVariant && !e.error_.code) return VariantCondition(e, x, f, result);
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
    // after a procedure); false on failure. A designator that ends at a
    // property gives the property's value, or with propertyTarget the
    // instance's property slot as the walker gives it (a reference); with
    // `lent`, a getter may lend its number (see Call), given as a reference.
    static bool Desig(TScriptEngine& e, const TDecodedDesig& d, TDecodedFrame& f, TScriptVariant*& out, bool& isRef,
                      bool propertyTarget = false, TScriptVariant** lent = nullptr);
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
    // CallOnFrame of a setter: `given` is the value of its parameter after
    // SELF, computed already; c has no arguments of its own.
    static TScriptVariant* SetterOnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                         TProcedure* proc, const TDecodedProc& dp, Value& given);
    static __attribute__((noinline)) TScriptVariant* CallOnList(TScriptEngine& e, const TDecodedCall& c,
                                                                TDecodedFrame& f, TInstance* inst, TProcedure* proc);
    static __attribute__((noinline)) bool FillArguments(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f,
                                                        TInstance* inst, TProcedure* proc, TVarList& list);
    // A called body (a dsBlock) run as Branch runs it.
    static bool Body(TScriptEngine& e, const TDecodedStmt& body, TDecodedFrame& f);
    // Given: a setter's call (SetterOnFrame), made apart so that other
    // calls test nothing for it.
    template <bool Given>
    static TScriptVariant* OnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                   TProcedure* proc, const TDecodedProc& dp, TScriptVariant** lent, Value* given);
    template <bool Given>
    static TScriptVariant* RunOnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                      TProcedure* proc, const TDecodedProc& dp, TVarList& list, quint32 generation,
                                      TScriptVariant** lent, Value* given);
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
    // The variable a VAR or CONST argument designates, checked as passing it
    // checks it; false with the error set. A variable reached without
    // running anything (PlainVariable) is checked here, the others by
    // VarArgumentOf.
    static inline __attribute__((always_inline)) bool VarArgument(TScriptEngine& e, const TDecodedCall::Arg& a,
                                                                  const TParamDef& def, TDecodedFrame& f,
                                                                  TScriptVariant*& d) {
        d = PlainVariable(e, *a.ref, f);
        if (!d) return VarArgumentOf(e, a, def, f, d);
        if (StackAt(e, a.ref->at)) return false;
        const TScriptVariant* fv = FollowVarRef(d);
        if ((d->flags & 1) || !fv || (fv->flags & 1) || !AcceptsVarArgument(def.type, fv->type, e.varRefType_))
            return CheckVarArgument(e, a, def, d);
        return true;
    }
    static bool VarArgumentOf(TScriptEngine& e, const TDecodedCall::Arg& a, const TParamDef& def, TDecodedFrame& f,
                              TScriptVariant*& d);
    // The checks of a VAR or CONST argument's variable d: false with the error set.
    static bool CheckVarArgument(TScriptEngine& e, const TDecodedCall::Arg& a, const TParamDef& def,
                                 TScriptVariant* d);
    // The variable a designator names without running anything: a variable
    // of the frame or a global, or an element of one indexed by a variable
    // or literal (TDecodedDesig::indexFrom) that lies in the array, as Desig
    // reaches them; nil for any other designator, which Desig reads.
    static inline __attribute__((always_inline)) TScriptVariant* PlainVariable(const TScriptEngine& e,
                                                                               const TDecodedDesig& d,
                                                                               TDecodedFrame& f) {
        TScriptVariant* v;
        if (d.start == TDecodedDesig::dsLocal) v = (*f.locals)[size_t(d.index)].value;
        else if (d.start == TDecodedDesig::dsGlobal) v = d.global;
        else return nullptr;
        if (d.steps.empty()) return v;
        if (!d.element || d.steps.size() != 1 || !d.indexFrom || e.error_.code) return nullptr;
        const TScriptVariant* array = FollowVarRef(v);
        if (!array || array->kind() != btArray) return nullptr;
        const qint32 index = qint32(IndexBase(d, f) + d.indexOffset);
        return index >= 0 && index < array->list->size() ? array->list->at(index) : nullptr;
    }
    // A call with onValues set, on values of its own (decoded_builtins.cpp):
    // what CallOnList answers.
    static TScriptVariant* StdOnValues(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f);
    // GetArrayLength's value into a slot as a number (Builtin).
    static bool ArrayLength(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, dops::TSlot& out);
    // The same for Micro's dmArrLen (decoded_eval.cpp).
    static __attribute__((noinline)) bool ArrayLengthInto(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f,
                                                          dops::TSlot& out);
    // A call statement of SetArrayLength (SetLengthStatementFor).
    static bool SetLengthStatement(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    static bool LengthArgument(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TTypeRec* type,
                               qint32& length);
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
    // The instance of a method called on a WITH entry, or of INHERITED (nil
    // for the other calls); false, with the error at token `at`, for a freed
    // WITH entry. INHERITED calls for SELF's instance as it stands, as the
    // walker does.
    static bool CallInstance(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, qint32 at, TInstance*& inst) {
        if (c.self == TDecodedCall::csSelf) {
            const TScriptVariant* self = FollowVarRef((*f.locals)[0].value);
            inst = self && self->kind() == btClass ? self->inst : nullptr;
            return true;
        }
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
    // The index of an array element reached without the general steps
    // (TDecodedDesig::element): a variable or literal plus an offset, or
    // else as PlainIndex computes it; false with the error set.
    static inline __attribute__((always_inline)) bool ElementIndex(TScriptEngine& e, const TDecodedDesig& d,
                                                                   TDecodedFrame& f, qint32& index) {
        const TDecodedExpr& ix = *d.steps[0].index;
        if (StackAt(e, ix.start)) return false;
        if (d.indexFrom) {
            index = qint32(IndexBase(d, f) + d.indexOffset);
            return true;
        }
        return PlainIndex(e, ix, f, index);
    }
    // What an index of TDecodedDesig::indexFrom adds its offset to.
    static inline __attribute__((always_inline)) quint32 IndexBase(const TDecodedDesig& d, TDecodedFrame& f) {
        return d.indexFrom == 1 ? (*f.locals)[size_t(d.indexLocal)].value->u : d.indexFrom == 2 ? d.indexGlobal->u : 0u;
    }
    // An index that is a plain load, or two with an operator
    // (TDecodedDesig::Step::plainIndex), computed as Number computes it;
    // false with the error set.
    static inline __attribute__((always_inline)) bool PlainIndex(TScriptEngine& e, const TDecodedExpr& ix,
                                                                 TDecodedFrame& f, qint32& index) {
        const TDecodedOp* p = ix.program.data();
        dops::TSlot pair[2];
        dsteps::ReadPlain(p[0].code, p[0].lk, p[0], f, pair[0]);
        if (ix.shape == TDecodedExpr::shPair) {
            dsteps::ReadPlain(p[1].fused, p[1].rk, p[1], f, pair[1]);
            if (dsteps::NumberStep(p[1], pair) != dsteps::srDone) {
                e.parser_.SetIndex(p[1].at);
                e.SetError(erDivideByZero);
                return false;
            }
        }
        index = dops::IntOf(ix.type->kind, pair[0].u);
        return true;
    }
    // A builtin load (TDecodedOp::builtin) into its slot, or its text (decoded_builtins.cpp).
    static bool Builtin(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f, dops::TSlot& out, QString* text);
    // The values of a standard routine's call made on the C++ stack, and
    // the call's arguments put into them (VAR ones: their variables pinned).
    struct StdCallValues;
    static bool StdArguments(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, StdCallValues& v,
                             TStdArgs& args);
    static bool StdRun(TScriptEngine& e, TProcedure* proc, const TStdArgs& args, TScriptVariant* result);
    static TScriptVariant* Own(TScriptEngine& e, TScriptVariant* ref, TScriptVariant* temp);
    // An expression's value as a value of its own, taken out of v.
    static TScriptVariant* TakeValue(Value& v);
    // The value the program of x left in slot 0 (the slots released): a
    // Variant's content as a typed target takes it.
    static void TakeResult(TScriptEngine& e, const TDecodedExpr& x, TDecodedSlots& s, Value& out);

    // ---- properties (decoded_properties.cpp)
    // The last step of a designator, at a property of the instance whose
    // slot is given: the slot itself for a target (or where it holds
    // another property), else the property's value read as ReadProperty
    // reads it (a field's value by reference, a getter's result of its own,
    // or a number it lends).
    static bool Property(TScriptEngine& e, const TDecodedDesig::Step& st, TDecodedFrame& f, TInstance* inst,
                         TScriptVariant* slot, bool target, TScriptVariant** lent, TScriptVariant*& out, bool& isRef);
    // A property read through its getter (c) on the instance, as ReadProperty
    // reads the instance's property slot propRef: on the callee's frame
    // when its body is decoded, else by ReadProperty itself.
    static TScriptVariant* Getter(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                  TScriptVariant* propRef, TScriptVariant** lent);
    // An accessor called on a frame as CallScriptProcedure calls it: an
    // exception inside ends in the error state, and a parameter error is a
    // type mismatch.
    static TScriptVariant* AccessorOnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                           const TDecodedProc& dp, Value* given, TScriptVariant** lent);
    // The decoded body the accessor of c runs for the instance on a frame
    // (the override of its class for a virtual one), built when due; nil for
    // ReadProperty's or WriteProperty's way.
    static const TDecodedProc* AccessorBody(TScriptEngine& e, const TDecodedCall& c, TInstance* inst);
    // An assignment to a property (the target's last step is one).
    static bool AssignProperty(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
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
    static void GoGeneric(TScriptEngine& e, const TDecodedExpr& x, size_t k, TDecodedSlots& s);
    // What the walker's operands hold on the memory account before step k
    // that the unboxed slots do not (see decoded_eval.cpp).
    static qint64 UnboxedItemBytes(const TDecodedExpr& x, size_t k, const TDecodedSlots& s);
    static bool GenericStep(TScriptEngine& e, const TDecodedOp& op, TDecodedSlots& s);
    // Whether the expression is read for a target of a type (not for an
    // untyped value, which takes a Variant as the Variant it is).
    static bool TypedTarget(const TDecodedExpr& x) { return x.targetType && x.targetType->kind != btVarRef; }
    // An unboxed value put into a value of its own type.
    static TScriptVariant* Boxed(TTypeRec* type, quint8 hold, const dops::TSlot& sl, const QString* text);
    // The same into a value of that type made already, its payload zero.
    static void PutUnboxed(TScriptVariant* v, quint8 hold, const dops::TSlot& sl, const QString* text);
    // How a value of kind k is held unboxed (a Variant's content: a number,
    // a character, a Boolean or a text).
    static quint8 HoldOfKind(quint16 k) {
        if (k == btString) return dhText;
        return IsRealKind(k) ? quint8(dhReal) : quint8(dhInt);
    }
    // ---- Variants' contents (dhVar, decoded_variants.cpp)
    // A Variant's content read into a slot: false for one held otherwise
    // than as a number, character, Boolean or text (read as a value of its own).
    static inline __attribute__((always_inline)) bool LoadContent(const TScriptVariant* in, quint8 slot,
                                                                  TDecodedSlots& s) {
        if (!in) {
            s.rt[slot] = nullptr;
            return true;
        }
        const quint16 k = in->kind();
        dops::TSlot& l = s.slot[slot];
        if (IsIntegerKind(k) || k == btChar) l.u = in->u;
        else if (dops::InDouble(k)) l.d = in->d;
        else if (k == btString) s.text[slot] = in->str;
        else if (k == btBoolean) l.u = in->b;
        else if (IsRealKind(k)) l.x = dsteps::RealOfValue(k, in);
        else return false;
        s.rt[slot] = in->type;
        return true;
    }
    // A slot held as dhVar put into a value of its own: a fresh one into a
    // Variant of type `variant` holding its content, as the walker copies the Variant.
    static TScriptVariant* BoxContent(TScriptEngine& e, TDecodedSlots& s, quint8 slot, TTypeRec* variant);
    // The step an opVariant takes for operands of types lt and rt (the left
    // one still the Variant read when lfresh), chosen as a typed step is
    // (dsteps::TypedCode) and kept for the same types again; nil where
    // ApplyOperator's rules apply: an empty Variant, a Variant compared by
    // order, kinds no step takes.
    static inline __attribute__((always_inline)) const TDecodedOp::Met*
    VariantChoice(TScriptEngine& e, const TDecodedOp& op, TTypeRec* lt, TTypeRec* rt, bool lfresh) {
        if (!lt || !rt || (lfresh && op.op >= 12 && op.op != 14 && op.op != 15)) return nullptr;
        TDecodedOp::Met& met = op.met;
        if (met.left != lt || met.right != rt) {
            met.code = dsteps::TypedCode(op.op, lt, rt, e.baseTypes_, met.result);
            met.fn = met.code == TDecodedOp::opApply ? nullptr
                                                     : dsteps::StepFunction(met.code, lt->kind, rt->kind, op.op);
            met.left = lt;
            met.right = rt;
        }
        return met.code == TDecodedOp::opApply ? nullptr : &met;
    }
    // The step chosen computed on numbers and Booleans of kinds lk and rk:
    // srDone, srOther for texts, srDivideByZero with the error set.
    static inline __attribute__((always_inline)) int VariantCompute(TScriptEngine& e, const TDecodedOp& op,
                                                                    const TDecodedOp::Met& met, quint16 lk,
                                                                    quint16 rk, dops::TSlot& l, const dops::TSlot& r) {
        const int result = met.fn ? (met.fn(l, r) ? dsteps::srDone : dsteps::srDivideByZero)
                                  : dsteps::OperatorStep(met.code, lk, rk, op.op, l, r);
        if (result == dsteps::srDivideByZero) {
            e.parser_.SetIndex(op.at);
            e.SetError(erDivideByZero);
        }
        return result;
    }
    // An opVariant step on the kinds its operands hold now: 1 done, 0
    // failed (the error set), -1 for ApplyOperator's rules (nothing changed).
    static inline __attribute__((always_inline)) int VariantStep(TScriptEngine& e, const TDecodedOp& op,
                                                                 TDecodedSlots& s, const TDecodedExpr& x, size_t k) {
        const quint32 lbit = 1u << op.slot, rbit = 1u << op.right;
        TTypeRec* lt = op.dyn & 1 ? s.rt[op.slot] : op.ltype;
        TTypeRec* rt = op.dyn & 2 ? s.rt[op.right] : op.rtype;
        const bool lfresh = (op.dyn & 1) && (s.fresh & lbit);
        if (rt && rt->kind == btNil) {
            // "=" or "<>" of a Variant with NIL: whether it is empty.
            if (!lfresh) return -1;
            s.slot[op.slot].u = (lt == nullptr) == (op.op == 14);
            s.fresh &= ~lbit;
            return 1;
        }
        const TDecodedOp::Met* met = VariantChoice(e, op, lt, rt, lfresh);
        if (!met) return -1;
        switch (VariantCompute(e, op, *met, lt->kind, rt->kind, s.slot[op.slot], s.slot[op.right])) {
        case dsteps::srDone: break;
        case dsteps::srDivideByZero: return 0;
        default:
            if (!TextStep(e, met->code, rt->kind, op.op, op.at, op.slot, op.right, s, x, k)) return 0;
            break;
        }
        s.fresh &= ~(lbit | rbit);
        s.rt[op.slot] = met->result;
        return 1;
    }
    // The steps on texts (and a character with a text); false with the error
    // set. x and k (the step's place) say what the walker would hold meanwhile.
    static bool TextStep(TScriptEngine& e, quint8 code, quint16 rk, quint8 op, qint32 at,
                         quint8 left, quint8 right, TDecodedSlots& s, const TDecodedExpr& x, size_t k);
    // A value held unboxed stored into a Variant, as ApplyOperator boxes a
    // copy of it; its content overwritten in place when it is of the same
    // type and nothing else refers to it.
    static bool StoreIntoVariant(TScriptEngine& e, TScriptVariant* t, Value& v, qint32 at);
    // An expression of the shape shVariant computed without the program's
    // loop: 1 done (out set), 0 failed (the error set), -1 for the program
    // (nothing read that reading again could change), which also adds the
    // texts (with its checks of the memory account).
    static int VariantShape(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, Value& out);
    // Its operator on the two operands read (the result in a, held as `hold`).
    static inline __attribute__((always_inline)) int VariantPair(TScriptEngine& e, const TDecodedOp& op,
                                                                 TVariantOperand& a, const TVariantOperand& b,
                                                                 quint8& hold);
    // An assignment of an expression of that shape to t, a variable of its
    // target type: stored here when the value has t's type and is a LONGINT,
    // a Boolean, a REAL or a DOUBLE (as ApplyOperator stores these), else
    // by Store; -1 for the program.
    static int VariantAssign(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* t);
    // The target of such an assignment (TDecodedStmt::plainVariant or
    // elementVariant), found as Desig finds it: 1 with the variable, 0
    // failed (the error set), -1 for AssignChecked (read-only, another type,
    // an index out of range: nothing changed).
    static int VariantTarget(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f, TScriptVariant*& t);
    // ---- numbers assigned to array elements (decoded_elements.cpp)
    // An assignment ElementNumberStatementFor chose (TDecodedStmt::direct).
    static bool ElementAssign(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    // Its element reached and its value stored: 1 done, 0 failed (the error
    // set), -1 for AssignChecked (nothing changed).
    static int ElementNumber(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
    // ReadCondition of an expression of that shape (Condition).
    static bool VariantCondition(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, bool& result);
    static bool WalkerInto(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target);
    static int AppendInPlace(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target);
    // A whole record (TDecodedExpr::recordCopy) stored into a target of its
    // type (decoded_records.cpp).
    static bool CopyRecord(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target);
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
