// The steps of decoded expressions on unboxed numbers and Booleans
// (decoded.h): reading plain values and applying the operators and signs,
// by ApplyOperator's rules (decoded_ops.h). Small and inlined where the
// expressions run.
#pragma once
#include <cstring>

#include "script/engine/decoded.h"
#include "script/engine/decoded_ops.h"
#include "script/engine/engine.h"

namespace tamsel::engine {

// What a decoded statement runs with: the call's list (nil in the main
// block) and the WITH entries in force.
struct TDecodedFrame {
    TVarList* locals = nullptr;
    TWithList* with = nullptr;
};

namespace dsteps {

TAMSEL_DOPS_INLINE long double RealOfValue(quint16 k, const TScriptVariant* v) {
    switch (k) {
    case btReal: case btDouble: return v->d;
    case btSingle: return v->f;
    case btComp: return (long double)v->c;
    default: return v->x;
    }
}

// A number's or a Boolean's value unboxed as the load holds it.
TAMSEL_DOPS_INLINE void LoadNumber(const TDecodedOp& op, const TScriptVariant* v, dops::TSlot& sl) {
    if (op.hold == dhInt) sl.u = op.lk == btBoolean ? quint32(v->b) : v->u;
    else if (dops::InDouble(op.lk)) sl.d = v->d;
    else sl.x = RealOfValue(op.lk, v);
}

// A plain load (a variable that is no reference, or a literal) of code
// `code` and kind k into a slot: a load's own (code, lk) or a fused right
// operand's (fused, rk).
TAMSEL_DOPS_INLINE void ReadPlain(quint8 code, quint16 k, const TDecodedOp& op, const TDecodedFrame& f,
                                  dops::TSlot& r) {
    switch (code) {
    case TDecodedOp::opLocInt: r.u = (*f.locals)[size_t(op.index)].value->u; break;
    case TDecodedOp::opLocBool: r.u = (*f.locals)[size_t(op.index)].value->b; break;
    case TDecodedOp::opLocDouble: r.d = (*f.locals)[size_t(op.index)].value->d; break;
    case TDecodedOp::opLocReal: r.x = RealOfValue(k, (*f.locals)[size_t(op.index)].value); break;
    case TDecodedOp::opGloInt: r.u = op.global->u; break;
    case TDecodedOp::opGloBool: r.u = op.global->b; break;
    case TDecodedOp::opGloDouble: r.d = op.global->d; break;
    case TDecodedOp::opGloReal: r.x = RealOfValue(k, op.global); break;
    default: std::memcpy(&r, op.literal, sizeof r); break;
    }
}

// The slot image of a number literal of kind k with op's bits and real
// (TDecodedOp::literal).
inline void MakeLiteral(quint16 k, TDecodedOp& op) {
    static_assert(sizeof(dops::TSlot) == sizeof(op.literal));
    dops::TSlot r;
    std::memset(&r, 0, sizeof r);
    if (IsIntegerKind(k) || k == btChar || k == btEnum || k == btBoolean) r.u = op.bits;
    else dops::PutReal(k, r, op.real);
    std::memcpy(op.literal, &r, sizeof r);
}

// The step results an error: the parser at its token, as ReduceItems has it.
enum StepResult { srDone, srDivideByZero, srTypeMismatch, srOther };

// An operator (ApplyOperator's code op) on unboxed numbers and Booleans of
// kinds lk and rk, computed by the step `code` into l; srOther for the
// codes it does not take.
TAMSEL_DOPS_INLINE int OperatorStep(quint8 code, quint16 lk, quint16 rk, quint8 op, dops::TSlot& l,
                                    const dops::TSlot& r) {
    switch (code) {
    case TDecodedOp::opIntArith:
        if (lk == btLongInt && rk == btLongInt) {
            const quint32 a = l.u, b = r.u;
            l.u = op == 1 ? a - b : op == 2 ? a + b : a * b;
        } else {
            l.u = dops::IntArith(lk, l.u, rk, r.u, op);
        }
        return srDone;
    case TDecodedOp::opIntDivMod: return dops::IntDivMod(lk, l.u, rk, r.u, op) ? srDone : srDivideByZero;
    case TDecodedOp::opIntLogic: l.u = dops::IntLogic(lk, l.u, rk, r.u, op); return srDone;
    case TDecodedOp::opIntShift: l.u = dops::IntShift(lk, l.u, rk, r.u, op); return srDone;
    case TDecodedOp::opIntCompare:
        if (lk == btLongInt && rk == btLongInt)
            l.u = dops::Compare<qint32>(op, qint32(l.u), qint32(r.u));
        else
            l.u = dops::Compare<qint64>(op, dops::WideOf(lk, l.u), dops::WideOf(rk, r.u));
        return srDone;
    case TDecodedOp::opIntReal: {
        // EXTENDED.
        const long double b = dops::RealOf(rk, r);
        if (op == 4 && b == 0) return srDivideByZero;
        l.x = dops::RealArith(dops::RealOfInt(lk, l.u), b, op);
        return srDone;
    }
    case TDecodedOp::opRealArith: {
        const long double b = dops::RealOf(rk, r);
        if (op == 4 && b == 0) return srDivideByZero;
        dops::PutReal(lk, l, dops::RealArith(dops::RealOf(lk, l), b, op));
        return srDone;
    }
    case TDecodedOp::opIntRealCompare:
        l.u = dops::Compare<long double>(op, dops::RealOfInt(lk, l.u), dops::RealOf(rk, r));
        return srDone;
    case TDecodedOp::opRealCompare:
        l.u = dops::Compare<long double>(op, dops::RealOf(lk, l), dops::RealOf(rk, r));
        return srDone;
    case TDecodedOp::opBoolLogic: l.u = dops::BoolLogic(l.u != 0, r.u != 0, op); return srDone;
    case TDecodedOp::opBoolCompare: l.u = dops::Compare<int>(op, l.u ? 1 : 0, r.u ? 1 : 0); return srDone;
    case TDecodedOp::opEnumCompare: l.u = dops::Compare<quint32>(op, l.u, r.u); return srDone;
    case TDecodedOp::opCharCompare:
        if (rk != btChar) return srOther; // with a text: computed by Program
        l.u = dops::Compare<quint32>(op, l.u, r.u);
        return srDone;
    default: return srOther;
    }
}

// An operator on unboxed numbers and Booleans (and the signs), as
// ApplyOperator computes it; srOther for the codes it does not take.
TAMSEL_DOPS_INLINE int NumberStep(const TDecodedOp& op, dops::TSlot* r) {
    dops::TSlot& l = r[op.slot];
    if (op.fn) return op.fn(l, r[op.right]) ? srDone : srDivideByZero;
    switch (op.code) {
    case TDecodedOp::opNegInt: l.u = dops::NegInt(op.lk, l.u); return srDone;
    case TDecodedOp::opNegReal:
        if (dops::InDouble(op.lk)) l.d = -l.d;
        else l.x = -l.x;
        return srDone;
    case TDecodedOp::opNegComp: l.x = dops::NegComp(l.x); return srDone;
    case TDecodedOp::opNotInt: l.u = dops::NotInt(op.lk, l.u); return srDone;
    case TDecodedOp::opNotBool: l.u = l.u ? 0u : 1u; return srDone;
    case TDecodedOp::opExtended: l.x = dops::RealOf(op.lk, l); return srDone;
    default: return OperatorStep(op.code, op.lk, op.rk, op.op, l, r[op.right]);
    }
}

// The step that computes an operator (ApplyOperator's code op) on two
// values held unboxed, of types l and r, and the type of its result, as
// ApplyOperator gives them; opApply where ApplyOperator itself must. Chosen
// when a decoded expression is built, and when it runs for a Variant's
// content (TDecodedOp::opVariant). base: the engine's base types.
inline TDecodedOp::Code TypedCode(quint8 op, TTypeRec* l, TTypeRec* r, TTypeRec* const* base, TTypeRec*& result) {
    const quint16 lk = l ? l->kind : 0, rk = r ? r->kind : 0;
    const bool li = IsIntegerKind(lk), lr = IsRealKind(lk), ri = IsIntegerKind(rk), rr = IsRealKind(rk);
    result = nullptr;
    switch (op) {
    case 1: case 2: case 3: case 4:
        if (li && ri && op != 4) { result = l; return TDecodedOp::opIntArith; }
        if (li && (ri || rr)) { result = base[btExtended]; return TDecodedOp::opIntReal; }
        if (lr && (ri || rr)) { result = l; return TDecodedOp::opRealArith; }
        if (lk == btChar && op == 2 && IsTextKind(rk)) { result = base[btString]; return TDecodedOp::opCharAdd; }
        if (lk == btString && op == 2 && IsTextKind(rk)) { result = base[btString]; return TDecodedOp::opTextAdd; }
        return TDecodedOp::opApply;
    case 5: case 6:
        if (li && ri) { result = l; return TDecodedOp::opIntDivMod; }
        return TDecodedOp::opApply;
    case 7: case 8: case 9:
        if (li && ri) { result = l; return TDecodedOp::opIntLogic; }
        if (lk == btBoolean && rk == btBoolean) { result = l; return TDecodedOp::opBoolLogic; }
        return TDecodedOp::opApply;
    case 10: case 11:
        if (li && ri) { result = l; return TDecodedOp::opIntShift; }
        return TDecodedOp::opApply;
    case 12: case 13: case 14: case 15: case 16: case 17: {
        TDecodedOp::Code code = TDecodedOp::opApply;
        if (li && rr) code = TDecodedOp::opIntRealCompare;
        else if (li && ri) code = TDecodedOp::opIntCompare;
        else if (lk == btChar && IsTextKind(rk)) code = TDecodedOp::opCharCompare;
        else if (lk == btString && IsTextKind(rk)) code = TDecodedOp::opTextCompare;
        else if (lr && (ri || rr)) code = TDecodedOp::opRealCompare;
        else if (lk == btBoolean && rk == btBoolean) code = TDecodedOp::opBoolCompare;
        else if (lk == btEnum && l == r) code = TDecodedOp::opEnumCompare;
        if (code != TDecodedOp::opApply) result = base[btBoolean];
        return code;
    }
    default: return TDecodedOp::opApply;
    }
}


// ---- operators specialised by kind, chosen when the tree is built
//
// The storage classes of their operands: LONGINT bits (I), a REAL's or
// DOUBLE's double (D), an EXTENDED's long double (X).
enum StorageClass { scI, scD, scX };

template <int C> TAMSEL_DOPS_INLINE long double RealIn(const dops::TSlot& s) {
    if constexpr (C == scI) return (long double)qint32(s.u);
    else if constexpr (C == scD) return (long double)s.d;
    else return s.x;
}

template <int Op> TAMSEL_DOPS_INLINE long double Arith(long double a, long double b) {
    if constexpr (Op == 1) return a - b;
    else if constexpr (Op == 2) return a + b;
    else if constexpr (Op == 3) return a * b;
    else return a / b;
}

// A real left (D or X) with a number: computed in extended precision and
// kept in the left's precision.
template <int L, int R, int Op> bool RealStep(dops::TSlot& l, const dops::TSlot& r) {
    const long double b = RealIn<R>(r);
    if constexpr (Op == 4)
        if (b == 0) return false;
    const long double res = Arith<Op>(RealIn<L>(l), b);
    if constexpr (L == scD) l.d = double(res);
    else l.x = res;
    return true;
}

// A LONGINT left with a real right, or "/": the result is EXTENDED.
template <int R, int Op> bool IntRealStep(dops::TSlot& l, const dops::TSlot& r) {
    const long double b = RealIn<R>(r);
    if constexpr (Op == 4)
        if (b == 0) return false;
    l.x = Arith<Op>((long double)qint32(l.u), b);
    return true;
}

template <int Op> bool LongStep(dops::TSlot& l, const dops::TSlot& r) {
    if constexpr (Op == 1) l.u = l.u - r.u;
    else if constexpr (Op == 2) l.u = l.u + r.u;
    else l.u = l.u * r.u;
    return true;
}

// DIV (div) or MOD of two LONGINTs' bits into the left's, as IntDivMod
// has them: the lowest LONGINT DIV -1 wraps (and MOD -1 is 0), which 32-bit
// division does not do; false for a zero divisor.
TAMSEL_DOPS_INLINE bool LongDivMod(quint32& l, quint32 r, bool div) {
    const qint32 b = qint32(r);
    if (b == 0) return false;
    if (b == -1) l = div ? 0u - l : 0u;
    else l = quint32(div ? qint32(l) / b : qint32(l) % b);
    return true;
}

template <int Op> bool LongDivModStep(dops::TSlot& l, const dops::TSlot& r) { return LongDivMod(l.u, r.u, Op == 5); }

template <int L, int R, int Op> bool CompareStep(dops::TSlot& l, const dops::TSlot& r) {
    if constexpr (L == scI && R == scI) l.u = dops::Compare<qint32>(Op, qint32(l.u), qint32(r.u));
    else l.u = dops::Compare<long double>(Op, RealIn<L>(l), RealIn<R>(r));
    return true;
}

inline int StorageOf(quint16 k) {
    if (k == btLongInt) return scI;
    if (dops::InDouble(k)) return scD;
    if (k == btExtended) return scX;
    return -1;
}

// The specialised operator for a step, or nil where the general one runs.
inline TDecodedStepFn StepFunction(quint8 code, quint16 lk, quint16 rk, quint8 op) {
    const int l = StorageOf(lk), r = StorageOf(rk);
    if (l < 0 || r < 0) return nullptr;
#define TAMSEL_OPS4(F, ...) \
    switch (op) { \
    case 1: return &F<__VA_ARGS__, 1>; \
    case 2: return &F<__VA_ARGS__, 2>; \
    case 3: return &F<__VA_ARGS__, 3>; \
    case 4: return &F<__VA_ARGS__, 4>; \
    default: return nullptr; \
    }
#define TAMSEL_OPS6(F, ...) \
    switch (op) { \
    case 12: return &F<__VA_ARGS__, 12>; \
    case 13: return &F<__VA_ARGS__, 13>; \
    case 14: return &F<__VA_ARGS__, 14>; \
    case 15: return &F<__VA_ARGS__, 15>; \
    case 16: return &F<__VA_ARGS__, 16>; \
    case 17: return &F<__VA_ARGS__, 17>; \
    default: return nullptr; \
    }
#define TAMSEL_BY_R(M, F, L) \
    switch (r) { \
    case scI: M(F, L, scI) \
    case scD: M(F, L, scD) \
    default: M(F, L, scX) \
    }
    switch (code) {
    case TDecodedOp::opIntArith:
        if (l != scI || r != scI) return nullptr;
        switch (op) {
        case 1: return &LongStep<1>;
        case 2: return &LongStep<2>;
        case 3: return &LongStep<3>;
        default: return nullptr;
        }
    case TDecodedOp::opIntDivMod:
        if (l != scI || r != scI) return nullptr;
        return op == 5 ? &LongDivModStep<5> : op == 6 ? &LongDivModStep<6> : nullptr;
    case TDecodedOp::opRealArith:
        if (l == scD) TAMSEL_BY_R(TAMSEL_OPS4, RealStep, scD)
        if (l == scX) TAMSEL_BY_R(TAMSEL_OPS4, RealStep, scX)
        return nullptr;
    case TDecodedOp::opIntReal:
        if (l != scI) return nullptr;
        switch (r) {
        case scI: TAMSEL_OPS4(IntRealStep, scI)
        case scD: TAMSEL_OPS4(IntRealStep, scD)
        default: TAMSEL_OPS4(IntRealStep, scX)
        }
    case TDecodedOp::opIntCompare:
    case TDecodedOp::opIntRealCompare:
    case TDecodedOp::opRealCompare:
        if (l == scI) TAMSEL_BY_R(TAMSEL_OPS6, CompareStep, scI)
        if (l == scD) TAMSEL_BY_R(TAMSEL_OPS6, CompareStep, scD)
        TAMSEL_BY_R(TAMSEL_OPS6, CompareStep, scX)
    default: return nullptr;
    }
#undef TAMSEL_BY_R
#undef TAMSEL_OPS6
#undef TAMSEL_OPS4
}

} // namespace dsteps

} // namespace tamsel::engine
