// ApplyOperator: every two-operand operator and every assignment between two
// script values. The left operand receives the result in place; the right
// operand is never changed. Integer arithmetic wraps in unsigned types, so
// no script can reach undefined behaviour in C++.
#include "script/engine/array_length.h"
#include "script/engine/decoded_ops.h"
#include "script/engine/engine.h"
#include "script/engine/rtl_outcome.h"

#include <cmath>
#include <utility>

namespace tamsel::engine {

namespace {

enum Op { opAssign = 0, opSub, opAdd, opMul, opDivide, opDiv, opMod, opAnd, opOr, opXor, opShl, opShr,
          opGreater, opLess, opEqual, opNotEqual, opGreaterEqual, opLessEqual, opIs, opAs };

// An integer value widened to 64 bits with its own signedness.
qint64 wideInt(TScriptVariant* v) {
    // A Cardinal's raw payload is widened without a sign, so a large Cardinal keeps its positive
    // value in 64 bits instead of reading as negative. Every other integer kind goes through
    // GetVarInteger.
    return v->kind() == btCardinal ? qint64(v->u) : qint64(GetVarInteger(v));
}

// Maps an operator code to one comparison. Any code other than the five listed falls to <=, so
// callers pass only the six comparison codes. NotEqual is written as !(a == b), so T needs only ==
// and the orderings.
template <typename T> bool compareWith(int op, const T& a, const T& b) {
    switch (op) {
    case opGreater: return a > b;
    case opLess: return a < b;
    case opEqual: return a == b;
    case opNotEqual: return !(a == b);
    case opGreaterEqual: return a >= b;
    default: return a <= b;
    }
}

// A Char keeps its code in u. Turning it into a one-character string lets Char and String operands
// compare and concatenate alike.
QString textOf(TScriptVariant* v) {
    return v->kind() == btChar ? QString(QChar(char16_t(v->u))) : v->str;
}

} // namespace

// A result longer than rtl::kMaxTextLength is refused with erOutOfMemory. Otherwise the added
// characters are charged at two bytes each, on top of held. For example, appending 10 characters
// to 5 checks 15 against the limit and then OutOfMemory(20 + held).
bool TScriptEngine::TextFits(qint64 have, qint64 add, qint64 held) {
    if (have + add > rtl::kMaxTextLength) {
        SetError(erOutOfMemory);
        return false;
    }
    return !OutOfMemory(2 * add + held);
}

// Returns a new value that the caller must destroy, as ApplyOperator does with DestroyVariant. A
// failed copy answers nil. A property reference is read through ReadProperty, and a var reference
// is copied from its target.
TScriptVariant* TScriptEngine::CopyValue(TScriptVariant* v) {
    if (!v) return nullptr;
    if (v->kind() == btPropRef) return ReadProperty(v);
    if (v->kind() == btVarRef && v->ref) return CopyValue(FollowVarRef(v));
    const quint16 k = v->kind();
    // Scalar and string kinds are copied by payload, without CreateVariant and a full assignment.
    // A copied string is charged to the text account at once.
    if (IsNumberKind(k) || k == btChar || k == btBoolean || k == btEnum || k == btString) {
        TScriptVariant* c = new TScriptVariant();
        c->type = v->type;
        CopyPayload(c, v);
        if (k == btString) {
            c->str = v->str;
            AccountText(c);
        }
        return c;
    }
    TScriptVariant* c = CreateVariant(v->type);
    if (!ApplyOperator(c, v, opAssign)) {
        DestroyVariant(c);
        return nullptr;
    }
    // The copy starts with no flags, whatever the source carried.
    c->flags = 0;
    return c;
}

// Both operands are first followed through var references. The result is written into l, and most
// failures set an error code before answering false.
bool TScriptEngine::ApplyOperator(TScriptVariant* l, TScriptVariant* r, int op) {
    l = FollowVarRef(l);
    r = FollowVarRef(r);
    if (!l || !r || !l->type || !r->type) {
        SetError(erTypeMismatch);
        return false;
    }
    quint16 lk = l->kind(), rk = r->kind();
    if (lk == btLongInt && rk == btLongInt) {
        // The most common pair, computed without the general rules below
        // (which give the same results for it).
        const quint32 a = l->u, b = r->u;
        // A result of -1 means no comparison was made. Operators such as div, mod, shl or and then
        // fall through to the general rules. The arithmetic above wraps in 32 bits: MaxInt + 1
        // stores the bit pattern of MinInt.
        int result = -1;
        switch (op) {
        case opAssign: l->u = b; return true;
        case opSub: l->u = a - b; return true;
        case opAdd: l->u = a + b; return true;
        case opMul: l->u = a * b; return true;
        case opGreater: result = qint32(a) > qint32(b); break;
        case opLess: result = qint32(a) < qint32(b); break;
        case opEqual: result = a == b; break;
        case opNotEqual: result = a != b; break;
        case opGreaterEqual: result = qint32(a) >= qint32(b); break;
        case opLessEqual: result = qint32(a) <= qint32(b); break;
        default: break;
        }
        if (result >= 0) {
            l->type = baseTypes_[btBoolean];
            l->x = 0;
            l->b = result != 0;
            return true;
        }
    }
    // An untyped slot takes an empty Variant as it is (it becomes nil), so that
    // Assigned and GetType can answer for it.
    if (rk == btVariant && lk != btVariant && !(op == opAssign && lk == btVarRef)) {
        // A Variant with nothing boxed cannot serve as a right operand here.
        if (!r->ref) {
            SetError(erVariantNil);
            return false;
        }
        // From here on, r is the boxed value, so the checks below see its real kind.
        r = FollowVarRef(r->ref);
        rk = r->kind();
    }
    // Records must share the very same type object. Other kinds may differ only in the pairs
    // listed next.
    if (lk == btRecord) {
        if (r->type != l->type) {
            SetError(erTypeMismatch);
            return false;
        }
    } else if (lk != rk) {
        // These are the only mixes allowed: number with number, text with text, and anything into
        // an untyped slot or a Variant. A class may meet a class reference for is or as. Nil may
        // meet a class, class reference or procedure type for :=, = and <>.
        bool ok = (IsNumberKind(lk) && IsNumberKind(rk)) || (IsTextKind(lk) && IsTextKind(rk)) ||
                  lk == btVarRef || lk == btVariant ||
                  (lk == btClass && rk == btClassRef && (op == opIs || op == opAs)) ||
                  ((op == opAssign || op == opEqual || op == opNotEqual) && rk == btNil &&
                   (lk == btClass || lk == btClassRef || lk == btProcType));
        if (!ok) {
            SetError(erTypeMismatch);
            return false;
        }
    }

    // Assignment is chosen by the left kind. Each case either returns or breaks to the type
    // mismatch at the end of the switch.
    if (op == opAssign) {
        switch (lk) {
        // Only an integer right side is taken. StoreInteger cuts the 32 bits to the left's width:
        // 300 stored into a Byte keeps its low 8 bits, 44.
        case btByte: case btShortInt: case btWord: case btSmallInt: case btCardinal: case btLongInt:
            if (!IsIntegerKind(rk)) break;
            StoreInteger(l, quint32(GetVarInteger(r)));
            return true;
        // A Char takes a Char or a string of exactly one character. An empty or longer string is a
        // type mismatch.
        case btChar: {
            if (rk == btChar) { l->u = r->u; return true; }
            if (r->str.size() != 1) break;
            l->u = r->str[0].unicode();
            return true;
        }
        // The text account is recharged after the new string is stored, and the memory limit is
        // checked afterwards.
        case btString:
            if (rk == btChar) l->str = QString(QChar(char16_t(r->u)));
            else l->str = r->str;
            AccountText(l);
            return !OutOfMemory();
        // Every real kind converts through GetVarReal. Comp rounds half to even, so 2.5 gives 2
        // and 3.5 gives 4.
        case btReal: case btDouble: l->d = double(GetVarReal(r)); return true;
        case btSingle: l->f = float(GetVarReal(r)); return true;
        case btExtended: l->x = GetVarReal(r); return true;
        case btComp: l->c = RoundHalfEven(GetVarReal(r)); return true;
        case btBoolean: l->b = r->b; return true;
        case btVarRef: {
            // An untyped slot takes the right's type and a copy of its contents.
            if (rk == btVariant) {
                ChangeVariantType(l, r->type);
                if (r->ref) {
                    l->ref = CopyValue(r->ref);
                    if (!l->ref) return false;
                } else {
                    ChangeVariantType(l, baseTypes_[btNil]);
                }
                return true;
            }
            // A property is read into a temporary, assigned from there, and the temporary is
            // destroyed either way.
            if (rk == btPropRef) {
                TScriptVariant* val = ReadProperty(r);
                if (!val) return false;
                bool ok = ApplyOperator(l, val, opAssign);
                DestroyVariant(val);
                return ok;
            }
            if (IsNumberKind(rk) || rk == btChar || rk == btBoolean || rk == btEnum) {
                l->type = r->type; // an untyped slot owns no payload
                CopyPayload(l, r);
                return true;
            }
            // The slot's flags survive the change of type.
            quint8 keep = l->flags;
            ChangeVariantType(l, r->type);
            l->flags = keep;
            if (rk == btVarRef) return true; // an untyped slot copied from another
            // After retyping, this call sees the right's kind on the left and makes the actual
            // copy, for example of a string or an array.
            return ApplyOperator(l, r, opAssign);
        }
        case btArray: {
            if (rk != btArray) break;
            // Copying an array onto itself changes nothing.
            if (l == r) return true;
            // Copying nests as deep as the arrays do (through Variants that
            // hold arrays): the stack is checked at every level.
            if (StackExhausted() || OutOfMemory(r->list->size() * kValueBytes)) return false;
            // The whole copy is built before l is touched. A failing element therefore leaves l's
            // old elements in place, and the copies made so far are destroyed.
            QList<TScriptVariant*> fresh;
            fresh.reserve(r->list->size());
            for (TScriptVariant* e : *r->list) {
                TScriptVariant* n = CreateVariant(e->type);
                if (!ApplyOperator(n, e, opAssign)) {
                    DestroyVariant(n);
                    for (TScriptVariant* f : fresh) DestroyVariant(f);
                    SetError(erTypeMismatch);
                    return false;
                }
                fresh.append(n);
            }
            // An old element still referred to (a var parameter, a WITH entry)
            // lives on as an orphan until that reference goes.
            const QList<TScriptVariant*> old = std::exchange(*l->list, fresh);
            for (TScriptVariant* e : old) DestroyVariant(e);
            AccountArraySpare(l); // the old list's spare slots went with it
            return true;
        }
        // Fields are assigned pairwise by position; the same type was required above. A failure
        // part way leaves the earlier fields already overwritten.
        case btRecord:
            if (l == r) return true;
            for (qsizetype i = 0; i < l->list->size() && i < r->list->size(); ++i)
                if (!ApplyOperator(l->list->at(i), r->list->at(i), opAssign)) {
                    SetError(erTypeMismatch);
                    return false;
                }
            return true;
        // Nil, or a class value with no instance, clears the slot. Otherwise the instance's class
        // must be related to the left's declared class.
        case btClass:
            if (rk == btNil || !r->inst) { SetInstance(l, nullptr); return true; }
            if (rk != btClass || !IsRelatedClass(l->type, r->inst->cls, false)) break;
            SetInstance(l, r->inst);
            return true;
        case btResource: l->rp[0] = r->rp[0]; l->rp[1] = r->rp[1]; return true;
        // The left's declared class is taken from l->type->ext. A nil right or a nil class
        // reference clears the slot.
        case btClassRef:
            if (rk == btNil || !r->cref) { l->cref = nullptr; return true; }
            if (!IsRelatedClass(l->type->ext, r->cref, true)) break;
            l->cref = r->cref;
            return true;
        case btProcType: {
            if (rk == btNil) { SetProcValue(l, {nullptr, nullptr}); return true; }
            if (r->type == l->type) { SetProcValue(l, r->pv); return true; }
            if (r->type->proc || !l->type->proc || !r->pv.proc) break; // another declared procedure type
            // A method value needs an "of object" type and a plain routine a plain type. The
            // parameter text must match the type's signature text exactly.
            bool isMethod = r->pv.proc->classType != nullptr;
            if (isMethod != l->type->proc->ofObject || r->pv.proc->paramText != l->type->proc->sig.text) break;
            SetProcValue(l, r->pv);
            return true;
        }
        case btNil: l->rp[0] = r->rp[0]; return true;
        // A host object copies its two pointers only between values of the identical type.
        case btHostObject:
            if (r->type != l->type) break;
            l->rp[0] = r->rp[0];
            l->rp[1] = r->rp[1];
            return true;
        case btVariant: {
            // Boxing copies through CopyValue, which can recurse through nested arrays and
            // Variants, so the stack is checked first.
            if (StackExhausted()) return false;
            TScriptVariant* inner = nullptr;
            if (rk == btNil) {
            } else if (rk == btVariant) {
                if (r->ref) {
                    inner = CopyValue(r->ref);
                    if (!inner) return false;
                }
            } else {
                inner = CopyValue(r);
                if (!inner) return false;
            }
            // Here r is l's own box. Destroying it would free the right operand the caller still
            // holds, so the box stays and the new copy is dropped.
            if (l->ref == r) { DestroyVariant(inner); return true; }
            // l owns its box: the old boxed value is destroyed before the new one takes its place.
            DestroyVariant(l->ref);
            l->ref = inner;
            return true;
        }
        case btEnum:
            if (r->type != l->type) break;
            l->u = r->u;
            return true;
        default: break;
        }
        SetError(erTypeMismatch);
        return false;
    }

    // Comparisons of Variants follow their own rules.
    if (lk == btVariant && op >= opGreater && op <= opLessEqual) {
        bool result;
        // Only = and <> are defined for a Variant. Ordering operators fail below: erVariantNil
        // when a side is empty, otherwise a type mismatch.
        if (op == opEqual || op == opNotEqual) {
            if (rk == btVariant) {
                // When both sides are boxed, a copy of the left's value is compared with the
                // right's, and that copy holds the Boolean answer. l's own box is not used for the
                // result.
                if (l->ref && r->ref) {
                    TScriptVariant* c = CopyValue(l->ref);
                    if (!c) return false;
                    bool ok = ApplyOperator(c, r->ref, op);
                    result = ok && c->b;
                    DestroyVariant(c);
                    if (!ok) return false;
                } else {
                    // When at least one side is empty, they are equal only if both are empty. An
                    // empty Variant is not equal to one holding 0.
                    result = (l->ref == nullptr) == (r->ref == nullptr);
                    if (op == opNotEqual) result = !result;
                }
            } else if (rk == btNil) {
                result = l->ref == nullptr;
                if (op == opNotEqual) result = !result;
            } else {
                // Compared with a plain value, an empty left is an error rather than False.
                if (!l->ref) {
                    SetError(erVariantNil);
                    return false;
                }
                TScriptVariant* c = CopyValue(l->ref);
                if (!c) return false;
                bool ok = ApplyOperator(c, r, op);
                result = ok && c->b;
                DestroyVariant(c);
                if (!ok) return false;
            }
        } else {
            if (!l->ref || (rk == btVariant && !r->ref)) SetError(erVariantNil);
            else SetError(erTypeMismatch);
            return false;
        }
        // l stops being a Variant and becomes a Boolean holding the answer.
        ChangeVariantType(l, baseTypes_[btBoolean]);
        l->b = result;
        return true;
    }

    // Other operators work on a Variant's boxed value.
    if (lk == btVariant) {
        // Arithmetic on an empty Variant is refused rather than treating it as 0.
        if (!l->ref) {
            SetError(erVariantNil);
            return false;
        }
        TScriptVariant* inner = l->ref;
        // The box is detached so that l no longer refers to it while being retyped. It is
        // destroyed once its value has been copied into l. A Variant holding Integer 2, plus 3,
        // leaves l as Integer 5, no longer a Variant.
        l->ref = nullptr;
        ChangeVariantType(l, inner->type);
        bool ok = ApplyOperator(l, inner, opAssign);
        DestroyVariant(inner);
        if (!ok) return false;
        return ApplyOperator(l, r, op);
    }

    switch (op) {
    case opSub: case opAdd: case opMul: case opDivide: {
        // A zero divisor is refused before the operand kinds are looked at;
        // a value that is no number counts as 0.
        if (op == opDivide && GetVarReal(r) == 0) {
            SetError(erDivideByZero);
            return false;
        }
        // For integer kinds, + - * stay in the left's integer kind.
        if (IsIntegerKind(lk)) {
            if (IsIntegerKind(rk) && op != opDivide) {
                quint32 a = l->u, b = quint32(GetVarInteger(r));
                // ShortInt and SmallInt are read sign-extended through GetVarInteger. Other kinds
                // use the raw payload, and the 32-bit arithmetic wraps.
                if (lk == btShortInt || lk == btSmallInt) a = quint32(GetVarInteger(l));
                quint32 res = op == opSub ? a - b : op == opAdd ? a + b : a * b;
                StoreInteger(l, res);
                return true;
            }
            // A real right side, or the / operator, turns l into an Extended: 7 / 2 gives 3.5 even
            // between two integers.
            if (!IsNumberKind(rk)) break;
            long double a = GetVarReal(l), b = GetVarReal(r);
            long double res = op == opSub ? a - b : op == opAdd ? a + b : op == opMul ? a * b : a / b;
            ChangeVariantType(l, baseTypes_[btExtended]);
            l->x = res;
            return true;
        }
        // A real left keeps its own real kind; SetVarReal stores the long double result into it.
        if (IsRealKind(lk)) {
            if (!IsNumberKind(rk)) break;
            long double a = GetVarReal(l), b = GetVarReal(r);
            long double res = op == opSub ? a - b : op == opAdd ? a + b : op == opMul ? a * b : a / b;
            SetVarReal(l, res);
            return true;
        }
        // Char plus text becomes a String. Its current length of one character is passed to
        // TextFits.
        if (lk == btChar && op == opAdd && IsTextKind(rk)) {
            if (!TextFits(1, rk == btChar ? 1 : r->str.size())) return false;
            QString s = QString(QChar(char16_t(l->u))) + textOf(r);
            ChangeVariantType(l, baseTypes_[btString]);
            l->str = s;
            AccountText(l);
            return true;
        }
        // The length limit is checked before appending, so a refused append leaves l unchanged.
        if (lk == btString && op == opAdd && IsTextKind(rk)) {
            if (!TextFits(l->str.size(), rk == btChar ? 1 : r->str.size())) return false;
            if (rk == btChar) l->str += QChar(char16_t(r->u));
            else l->str += r->str;
            AccountText(l);
            return true;
        }
        break;
    }
    case opDiv: case opMod: {
        if (!IsIntegerKind(rk) || !IsIntegerKind(lk)) break;
        // A zero divisor is tested after it is read in the left's width.
        qint64 b = dops::InWidthOf(lk, GetVarInteger(r));
        if (b == 0) {
            SetError(erDivideByZero);
            return false;
        }
        // C++ division truncates toward zero, so -7 div 2 gives -3 and -7 mod 2 gives -1.
        qint64 a = wideInt(l);
        // 64-bit arithmetic holds every 32-bit quotient, MinInt div -1 included;
        // storing cuts it back to the left's width (MinInt div -1 gives MinInt).
        qint64 res = op == opDiv ? a / b : a % b;
        StoreInteger(l, quint32(quint64(res)));
        return true;
    }
    // Integers combine bit by bit on the raw payload. Booleans combine logically, with xor as
    // inequality. Both operands are already evaluated, so nothing short-circuits here.
    case opAnd: case opOr: case opXor:
        if (IsIntegerKind(lk)) {
            if (!IsIntegerKind(rk)) break;
            quint32 b = quint32(GetVarInteger(r));
            StoreInteger(l, op == opAnd ? (l->u & b) : op == opOr ? (l->u | b) : (l->u ^ b));
            return true;
        }
        if (lk == btBoolean && rk == btBoolean) {
            l->b = op == opAnd ? (l->b && r->b) : op == opOr ? (l->b || r->b) : (l->b != r->b);
            return true;
        }
        break;
    case opShl: case opShr: {
        if (!IsIntegerKind(lk) || !IsIntegerKind(rk)) break;
        // Only the low five bits of the count are used, so shl 33 shifts by 1.
        quint32 count = quint32(GetVarInteger(r)) & 31u;
        if (op == opShl) {
            StoreInteger(l, l->u << count);
        } else if (lk == btShortInt || lk == btSmallInt) {
            StoreInteger(l, quint32(GetVarInteger(l)) >> count);
        } else {
            StoreInteger(l, l->u >> count);
        }
        return true;
    }
    case opGreater: case opLess: case opEqual: case opNotEqual: case opGreaterEqual: case opLessEqual: {
        bool result;
        if (IsIntegerKind(lk)) {
            // An integer meets a real in long double. Two integers meet in 64 bits, each with its
            // own signedness.
            if (IsRealKind(rk)) result = compareWith<long double>(op, GetVarReal(l), GetVarReal(r));
            else if (IsIntegerKind(rk)) result = compareWith<qint64>(op, wideInt(l), wideInt(r));
            else break;
        } else if (lk == btChar) {
            // A Char compares by code with a Char or a one-character string; any other string is a
            // type mismatch.
            if (rk == btChar) result = compareWith<quint32>(op, l->u, r->u);
            else if (r->str.size() == 1) result = compareWith<quint32>(op, l->u, r->str[0].unicode());
            else break;
        } else if (lk == btString) {
            // The right side may be a Char. The comparison is by UTF-16 code, case-sensitive, so
            // "B" is less than "a".
            int c = QString::compare(l->str, textOf(r), Qt::CaseSensitive);
            result = compareWith<int>(op, c, 0);
        } else if (IsRealKind(lk)) {
            if (!IsNumberKind(rk)) break;
            result = compareWith<long double>(op, GetVarReal(l), GetVarReal(r));
        } else if (lk == btBoolean) {
            // False orders before True.
            result = compareWith<int>(op, l->b ? 1 : 0, r->b ? 1 : 0);
        } else if (lk == btClass || lk == btClassRef || lk == btProcType || lk == btNil) {
            // Reference kinds allow only = and <>. Against nil they are equal when empty, and two
            // nils are always equal.
            if (op != opEqual && op != opNotEqual) break;
            bool same;
            if (rk == btNil) {
                same = lk == btClass ? !l->inst : lk == btClassRef ? !l->cref
                       : lk == btProcType ? !l->pv.proc : true;
            } else if (lk == btClass) same = l->inst == r->inst;
            else if (lk == btClassRef) same = l->cref == r->cref;
            else if (lk == btProcType) same = l->pv.proc == r->pv.proc && l->pv.inst == r->pv.inst;
            else same = true;
            result = op == opEqual ? same : !same;
        } else if (lk == btEnum) {
            // Enumerations compare by ordinal, and only within the same type.
            if (r->type != l->type) break;
            result = compareWith<quint32>(op, l->u, r->u);
        } else {
            break;
        }
        ChangeVariantType(l, baseTypes_[btBoolean]);
        l->b = result;
        return true;
    }
    case opIs: case opAs: {
        // Both operators need a class value on the left and a class reference on the right.
        if (lk != btClass || rk != btClassRef) break;
        if (op == opIs) {
            // True only for an instance of the class itself or of a descendant.
            bool result = r->cref && l->inst && IsRelatedClass(r->cref, l->inst->cls, false);
            ChangeVariantType(l, baseTypes_[btBoolean]);
            l->b = result;
            return true;
        }
        // For as: a nil class reference is a type mismatch, a missing instance gives
        // erClassNotCreated, and an unrelated class is a type mismatch. On success l is retyped in
        // place and keeps its instance.
        if (!r->cref) break;
        if (!l->inst) {
            SetError(erClassNotCreated);
            return false;
        }
        if (!IsRelatedClass(r->cref, l->inst->cls, false)) break;
        l->type = r->cref;
        return true;
    }
    default: break;
    }
    // Every break in the switches above ends here, as does an operator code with no case.
    SetError(erTypeMismatch);
    return false;
}

} // namespace tamsel::engine
