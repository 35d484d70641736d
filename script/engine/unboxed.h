// Arithmetic on unboxed values: expressions noted as LONGINT and BOOLEAN
// arithmetic over names and literals (TExprCache::fast) are computed here
// without making a value, and their result stored straight into the target.
// Everything here is small and inlined where the statements and calls use
// it; anything it does not compute exactly as the full path would, it
// declines (returns false) having changed nothing.
#pragma once

#include "script/engine/engine.h"

namespace tamsel::engine {

// ApplyOperator on two unboxed values, for the pairs and operators it
// computes without side effects and without an error; false for anything else.
inline __attribute__((always_inline)) bool applyFast(quint16& lk, quint32& l, quint16 rk, quint32 r, quint8 op) {
    if (lk != rk) return false;
    const quint32 a = l, b = r;
    if (lk == btLongInt) {
        bool result;
        switch (op) {
        case 1: l = a - b; return true;
        case 2: l = a + b; return true;
        case 3: l = a * b; return true;
        case 5:
        case 6:
            if (b == 0) return false; // divide by zero: the full path reports it
            // As in 64 bits cut to 32: x div -1 is -x (the lowest value stays), x mod -1 is 0.
            if (b == 0xFFFFFFFFu) l = op == 5 ? 0u - a : 0u;
            else l = quint32(op == 5 ? qint32(a) / qint32(b) : qint32(a) % qint32(b));
            return true;
        case 7: l = a & b; return true;
        case 8: l = a | b; return true;
        case 9: l = a ^ b; return true;
        case 10: l = a << (b & 31u); return true;
        case 11: l = a >> (b & 31u); return true;
        case 12: result = qint32(a) > qint32(b); break;
        case 13: result = qint32(a) < qint32(b); break;
        case 14: result = a == b; break;
        case 15: result = a != b; break;
        case 16: result = qint32(a) >= qint32(b); break;
        case 17: result = qint32(a) <= qint32(b); break;
        default: return false;
        }
        lk = btBoolean;
        l = result;
        return true;
    }
    // BOOLEAN with BOOLEAN: the logical operators, and comparisons with False before True.
    switch (op) {
    case 7: l = a & b; return true;
    case 8: l = a | b; return true;
    case 9: l = a ^ b; return true;
    case 12: l = a > b; return true;
    case 13: l = a < b; return true;
    case 14: l = a == b; return true;
    case 15: l = a != b; return true;
    case 16: l = a >= b; return true;
    case 17: l = a <= b; return true;
    default: return false;
    }
}

// The value of a name found through its note, unboxed: false when the note
// does not hold or the value is not a LONGINT or BOOLEAN.
inline bool TScriptEngine::FastName(const TNameCache* name, qint32 at, TWithList& with, TVarList* locals, quint16& k,
                                    quint32& v) {
    TScriptVariant* ref = CachedNameReference(name, at, with, locals);
    if (!ref) return false;
    if (ref->kind() == btVarRef) ref = FollowVarRef(ref);
    k = ref->kind();
    if (k == btLongInt) v = ref->u;
    else if (k == btBoolean) v = ref->b;
    else return false;
    return true;
}

// A name or a literal without signs, unboxed.
inline bool TScriptEngine::FastPlain(const TCachedOperand& d, TWithList& with, TVarList* locals, quint16& k,
                                     quint32& v) {
    if (d.kind != okInteger) return FastName(d.name, d.body, with, locals, k, v);
    k = btLongInt;
    v = quint32(d.integer);
    return true;
}

// Integer literals take a 16-bit, a CARDINAL or a SHORTINT target's type:
// an expression with literals stored there is not computed unboxed.
inline bool literalsTakeTargetType(const TExprCache& c, quint16 targetKind) {
    return c.literals &&
           (targetKind == btShortInt || targetKind == btWord || targetKind == btSmallInt || targetKind == btCardinal);
}

// Evaluates a fast expression (TExprCache::fast) on unboxed values; false,
// having changed nothing, when it meets what only the full path computes.
// Expressions of one or two plain operands are done here, with a small
// frame; the others in FastEvaluateList.
inline bool TScriptEngine::FastEvaluate(const TExprCache& c, TWithList& with, TVarList* locals, quint16 targetKind,
                                 quint16& kind, quint32& bits, int depth) {
    if (literalsTakeTargetType(c, targetKind)) return false;
    if (c.shape == TExprCache::fsOne) return FastPlain(c.operands[0], with, locals, kind, bits);
    if (c.shape == TExprCache::fsTwo) {
        quint16 rk;
        quint32 r;
        return FastPlain(c.operands[0], with, locals, kind, bits) && FastPlain(c.operands[1], with, locals, rk, r) &&
               applyFast(kind, bits, rk, r, c.steps[0].op);
    }
    return FastEvaluateList(c, with, locals, kind, bits, depth);
}

// ApplyOperator's assignment of an unboxed value to a target of the kinds
// it handles here; false (the target unchanged) for the others.
inline bool TScriptEngine::StoreFast(TScriptVariant* target, quint16 kind, quint32 bits) {
    const quint16 k = target->kind();
    if (kind == btBoolean) {
        if (k != btBoolean) return false;
        target->b = bits != 0;
        return true;
    }
    switch (k) {
    case btLongInt: target->u = bits; return true;
    case btByte: case btShortInt: case btWord: case btSmallInt: case btCardinal: StoreInteger(target, bits); return true;
    case btReal: case btDouble: target->d = double((long double)qint32(bits)); return true;
    case btSingle: target->f = float((long double)qint32(bits)); return true;
    case btExtended: target->x = qint32(bits); return true;
    case btComp: target->c = qint32(bits); return true;
    default: return false;
    }
}

// A fast expression computed and stored into target, the parser moved to
// its end; false, having changed nothing, where the full path must do it.
inline __attribute__((always_inline)) bool TScriptEngine::AssignFast(const TExprCache& c, TWithList& with,
                                                                    TVarList* locals, TScriptVariant* target) {
    quint16 kind;
    quint32 bits;
    if (!FastEvaluate(c, with, locals, target->kind(), kind, bits, 0) || !StoreFast(target, kind, bits)) return false;
    parser_.SetIndex(c.end);
    return true;
}

} // namespace tamsel::engine
