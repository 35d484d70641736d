// ApplyOperator's rules (operators.cpp) for unboxed values, as decoded
// expressions compute them. Each function here gives, for the kinds it is
// written for, exactly what ApplyOperator leaves in its left value: the same
// width and signedness for integers, the same extended-precision arithmetic
// rounded to the left's precision for reals, the same text operations. The
// pairs and operators not written here go through ApplyOperator itself.
//
// Unboxed, a value of an integer kind, CHAR, BOOLEAN or an enumeration keeps
// the bits its value record keeps (u); a real keeps GetVarReal of its value
// record (its kind's precision, as a long double); a STRING its text.
#pragma once

#include "script/engine/values.h"

#include <cmath>

namespace tamsel::engine::dops {

#define TAMSEL_DOPS_INLINE inline __attribute__((always_inline))

// StoreInteger: the bits of an integer kind (or CHAR) cut to its width.
TAMSEL_DOPS_INLINE quint32 Mask(quint16 k, quint32 bits) {
    switch (k) {
    case btByte: case btShortInt: return bits & 0xFF;
    case btWord: case btSmallInt: case btChar: return bits & 0xFFFF;
    default: return bits;
    }
}

// GetVarInteger of an integer kind's bits.
TAMSEL_DOPS_INLINE qint32 IntOf(quint16 k, quint32 u) {
    switch (k) {
    case btByte: return qint32(u & 0xFF);
    case btShortInt: return qint8(quint8(u));
    case btWord: return qint32(u & 0xFFFF);
    case btSmallInt: return qint16(quint16(u));
    default: return qint32(u);
    }
}

// The integer widened with its own signedness (CARDINAL unsigned).
TAMSEL_DOPS_INLINE qint64 WideOf(quint16 k, quint32 u) { return k == btCardinal ? qint64(u) : qint64(IntOf(k, u)); }

// GetVarReal of an integer kind's bits.
TAMSEL_DOPS_INLINE long double RealOfInt(quint16 k, quint32 u) {
    return k == btCardinal ? (long double)u : (long double)IntOf(k, u);
}

// SetVarReal into a real kind, read back with GetVarReal.
TAMSEL_DOPS_INLINE long double Canon(quint16 k, long double r) {
    switch (k) {
    case btReal: case btDouble: return (long double)double(r);
    case btSingle: return (long double)float(r);
    case btComp: return (long double)RoundHalfEven(r);
    default: return r;
    }
}

// The right operand of DIV and MOD taken in the left's width and signedness.
TAMSEL_DOPS_INLINE qint64 InWidthOf(quint16 leftKind, qint32 value) {
    const quint32 u = quint32(value);
    switch (leftKind) {
    case btByte: return u & 0xFF;
    case btShortInt: return qint8(quint8(u));
    case btWord: return u & 0xFFFF;
    case btSmallInt: return qint16(quint16(u));
    case btCardinal: return u;
    default: return qint32(u);
    }
}

template <typename T> TAMSEL_DOPS_INLINE bool Compare(quint8 op, const T& a, const T& b) {
    switch (op) {
    case 12: return a > b;
    case 13: return a < b;
    case 14: return a == b;
    case 15: return !(a == b);
    case 16: return a >= b;
    default: return a <= b;
    }
}

// "-", "+" and "*" of two integers, in the left's width.
TAMSEL_DOPS_INLINE quint32 IntArith(quint16 lk, quint32 l, quint16 rk, quint32 r, quint8 op) {
    quint32 a = l;
    const quint32 b = quint32(IntOf(rk, r));
    if (lk == btShortInt || lk == btSmallInt) a = quint32(IntOf(lk, l));
    return Mask(lk, op == 1 ? a - b : op == 2 ? a + b : a * b);
}

// DIV and MOD of two integers; false for a zero divisor.
TAMSEL_DOPS_INLINE bool IntDivMod(quint16 lk, quint32& l, quint16 rk, quint32 r, quint8 op) {
    const qint64 b = InWidthOf(lk, IntOf(rk, r));
    if (b == 0) return false;
    const qint64 a = WideOf(lk, l);
    l = Mask(lk, quint32(quint64(op == 5 ? a / b : a % b)));
    return true;
}

TAMSEL_DOPS_INLINE quint32 IntLogic(quint16 lk, quint32 l, quint16 rk, quint32 r, quint8 op) {
    const quint32 b = quint32(IntOf(rk, r));
    return Mask(lk, op == 7 ? (l & b) : op == 8 ? (l | b) : (l ^ b));
}

TAMSEL_DOPS_INLINE quint32 IntShift(quint16 lk, quint32 l, quint16 rk, quint32 r, quint8 op) {
    const quint32 count = quint32(IntOf(rk, r)) & 31u;
    if (op == 10) return Mask(lk, l << count);
    if (lk == btShortInt || lk == btSmallInt) return Mask(lk, quint32(IntOf(lk, l)) >> count);
    return Mask(lk, l >> count);
}

// "-", "+", "*" and "/" in extended precision.
TAMSEL_DOPS_INLINE long double RealArith(long double a, long double b, quint8 op) {
    return op == 1 ? a - b : op == 2 ? a + b : op == 3 ? a * b : a / b;
}

TAMSEL_DOPS_INLINE bool BoolLogic(bool a, bool b, quint8 op) { return op == 7 ? (a && b) : op == 8 ? (a || b) : (a != b); }

// NegateValue and NotValue.
TAMSEL_DOPS_INLINE quint32 NegInt(quint16 k, quint32 u) { return Mask(k, 0u - u); }
TAMSEL_DOPS_INLINE quint32 NotInt(quint16 k, quint32 u) { return Mask(k, ~u); }
TAMSEL_DOPS_INLINE long double NegComp(long double x) { return (long double)qint64(0ULL - quint64(qint64(x))); }

// A slot of a decoded expression: its value unboxed, or a value of its own.
// Texts are kept beside the slots. A REAL or DOUBLE keeps its double (d),
// the other reals a long double rounded to their precision (x).
struct TSlot {
    union {
        quint32 u;
        double d;
        long double x;
        TScriptVariant* v;
    };
};

TAMSEL_DOPS_INLINE bool InDouble(quint16 k) { return k == btReal || k == btDouble; }

// GetVarReal of a slot holding a number of kind k.
TAMSEL_DOPS_INLINE long double RealOf(quint16 k, const TSlot& s) {
    return IsIntegerKind(k) ? RealOfInt(k, s.u) : InDouble(k) ? (long double)s.d : s.x;
}

// SetVarReal into a slot of real kind k.
TAMSEL_DOPS_INLINE void PutReal(quint16 k, TSlot& s, long double r) {
    if (InDouble(k)) s.d = double(r);
    else s.x = Canon(k, r);
}

} // namespace tamsel::engine::dops
