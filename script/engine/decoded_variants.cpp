// Variants in decoded expressions (TDecodedHold dhVar).
//
// A Variant read as an operand is held as its content (a number, a
// character, a Boolean or a text) with its type noted beside the slot
// (TDecodedSlots::rt), or as no content for an empty Variant. ApplyOperator
// opens a Variant operand and computes with its content, so an operator
// meeting such a slot computes what the content's kinds choose
// (dsteps::TypedCode), exactly as a typed step on them; the result is the
// typed value ApplyOperator leaves. Where the Variant's own rules differ
// from its content's, the slot still counts as the Variant (fresh) and
// ApplyOperator itself computes the step: an empty Variant, a Variant
// compared by order (">", "<", ">=", "<=" with the Variant on the left),
// signs; and an expression whose value is a fresh Variant stored into an
// untyped target stores the Variant. "=" and "<>" with NIL are told by
// whether the Variant is empty.
#include "script/engine/decoded_run.h"

#include <cstring>

namespace tamsel::engine {

TScriptVariant* DecodedRun::BoxContent(TScriptEngine& e, TDecodedSlots& s, quint8 slot, TTypeRec* variant) {
    TTypeRec* type = s.rt[slot];
    TScriptVariant* content = type ? Boxed(type, HoldOfKind(type->kind), s.slot[slot], &s.text[slot]) : nullptr;
    if (!(s.fresh & (1u << slot))) return content;
    TScriptVariant* v = CreateVariant(variant && variant->kind == btVariant ? variant : e.baseTypes_[btVariant]);
    v->ref = content;
    return v;
}

bool DecodedRun::StoreIntoVariant(TScriptEngine& e, TScriptVariant* t, Value& v, qint32 at) {
    // ApplyOperator checks the stack before a Variant takes a copy.
    e.parser_.SetIndex(at);
    if (e.StackExhausted()) return false;
    TScriptVariant* in = t->ref;
    if (!in || in->type != v.type || in->pins || in->orphan) {
        TScriptVariant* copy = Boxed(v.type, v.hold, v.slot, &v.text);
        DestroyVariant(t->ref);
        t->ref = copy;
        return true;
    }
    // Nothing else sees the content: it becomes the copy the walker makes.
    in->rp[0] = in->rp[1] = nullptr;
    PutUnboxed(in, v.hold, v.slot, &v.text);
    return true;
}

// The sources an operand of such an expression is read from, chosen when
// the tree is built (TDecodedExpr::variantForm): a literal, a plain
// variable, a Variant variable, a Variant element of an array variable.
enum TOperandSource { osLiteral, osPlain, osVariable, osElement };

// A value that may be a reference (a VAR parameter, a unit's variable, an
// untyped element): what it refers to.
static inline __attribute__((always_inline)) const TScriptVariant* followed(const TScriptVariant* v) {
    return v && v->type && v->type->kind == btVarRef ? FollowVarRef(const_cast<TScriptVariant*>(v)) : v;
}

// 1 read, 0 failed (the error set), -1 for the program (nothing changed).
template <int Source>
static inline __attribute__((always_inline)) int readOperand(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f,
                                                             TVariantOperand& o) {
    if constexpr (Source == osLiteral) {
        o.type = op.type;
        if (op.hold == dhText) o.text = &op.text;
        else std::memcpy(&o.v, op.literal, sizeof o.v);
        return 1;
    } else if constexpr (Source == osPlain) {
        o.type = op.type;
        dsteps::ReadPlain(op.code, op.lk, op, f, o.v);
        return 1;
    } else {
        const TScriptVariant* v;
        if constexpr (Source == osVariable) {
            v = followed(op.code == TDecodedOp::opLocal ? (*f.locals)[size_t(op.index)].value : op.global);
        } else {
            // An element of an array variable, by an index of one or two plain
            // operands: as Desig reaches it (TDecodedDesig::element).
            const TDecodedDesig& d = *op.desig;
            if (DecodedRun::StackAt(e, d.at)) return 0;
            const TScriptVariant* a =
                followed(d.start == TDecodedDesig::dsLocal ? (*f.locals)[size_t(d.index)].value : d.global);
            if (!a || a->kind() != btArray) return -1;
            qint32 index;
            if (!DecodedRun::ElementIndex(e, d, f, index)) return 0;
            if (index < 0 || index >= a->list->size()) return -1;
            v = followed(a->list->at(index));
        }
        if (!v || v->kind() != btVariant) return -1;
        o.fresh = true;
        const TScriptVariant* in = v->ref;
        if (!in) return 1; // empty
        const quint16 k = in->kind();
        if (IsIntegerKind(k) || k == btChar) o.v.u = in->u;
        else if (dops::InDouble(k)) o.v.d = in->d;
        else if (k == btString) o.text = &in->str;
        else if (k == btBoolean) o.v.u = in->b;
        else if (IsRealKind(k)) o.v.x = dsteps::RealOfValue(k, in);
        else return -1;
        o.type = in->type;
        return 1;
    }
}

// The texts compared as TextStep compares them: false for a character
// compared with a text of another length than one.
static inline bool compareTexts(quint8 code, quint8 op, const TVariantOperand& a, const TVariantOperand& b,
                                quint32& result) {
    const bool rightChar = b.type->kind == btChar;
    if (code == TDecodedOp::opCharCompare) {
        if (b.text->size() != 1) return false;
        result = dops::Compare<quint32>(op, a.v.u, (*b.text)[0].unicode());
        return true;
    }
    const int c = rightChar ? QString::compare(*a.text, QString(QChar(char16_t(b.v.u))), Qt::CaseSensitive)
                            : QString::compare(*a.text, *b.text, Qt::CaseSensitive);
    result = dops::Compare<int>(op, c, 0);
    return true;
}

inline __attribute__((always_inline)) int DecodedRun::VariantPair(TScriptEngine& e, const TDecodedOp& op,
                                                                  TVariantOperand& a, const TVariantOperand& b,
                                                                  quint8& hold) {
    if (b.type && b.type->kind == btNil) {
        // "=" or "<>" of a Variant with NIL: whether it is empty.
        if (!a.fresh) return -1;
        a.v.u = (a.type == nullptr) == (op.op == 14);
        a.type = op.type;
        hold = dhInt;
        return 1;
    }
    const TDecodedOp::Met* met = VariantChoice(e, op, a.type, b.type, a.fresh);
    if (!met) return -1;
    switch (VariantCompute(e, op, *met, a.type->kind, b.type->kind, a.v, b.v)) {
    case dsteps::srDone: break;
    case dsteps::srDivideByZero: return 0;
    default:
        // Texts: compared here; added by the program.
        if (met->code != TDecodedOp::opTextCompare && met->code != TDecodedOp::opCharCompare) return -1;
        if (!compareTexts(met->code, op.op, a, b, a.v.u)) {
            e.parser_.SetIndex(op.at);
            e.SetError(erTypeMismatch);
            return 0;
        }
        break;
    }
    a.type = met->result;
    hold = op.hold == dhInt ? quint8(dhInt) : HoldOfKind(met->result->kind);
    return 1;
}

namespace {

// VariantShape and VariantCondition for the sources of its operands (B
// unused for a Variant alone).
template <int A, int B> struct TVariantForm {
    // The value in a (a Variant alone: its content) held as `hold`.
    static inline __attribute__((always_inline)) int Compute(TScriptEngine& e, const TDecodedExpr& x,
                                                             TDecodedFrame& f, TVariantOperand& a, quint8& hold) {
        if (DecodedRun::StackAt(e, x.start)) return 0;
        const TDecodedOp* p = x.program.data();
        int r = readOperand<A>(e, p[0], f, a);
        if (r <= 0) return r;
        if (x.program.size() == 1) {
            // A Variant alone: its content, for a typed target.
            if (!a.type || !DecodedRun::TypedTarget(x)) return -1;
            hold = DecodedRun::HoldOfKind(a.type->kind);
            return 1;
        }
        TVariantOperand b;
        if ((r = readOperand<B>(e, p[1], f, b)) <= 0) return r;
        return DecodedRun::VariantPair(e, p[2], a, b, hold);
    }
    static int Run(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, DecodedRun::Value& out) {
        TVariantOperand a;
        quint8 hold;
        const int r = Compute(e, x, f, a, hold);
        if (r > 0) Take(a, hold, out);
        return r;
    }
    static void Take(const TVariantOperand& a, quint8 hold, DecodedRun::Value& out) {
        out.type = a.type;
        out.hold = hold;
        if (hold == dhText) out.text = *a.text;
        else out.slot = a.v;
    }
    static int Assign(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* t) {
        TVariantOperand a;
        quint8 hold;
        const int r = Compute(e, x, f, a, hold);
        if (r <= 0) return r;
        if (a.type == t->type) {
            switch (a.type->kind) {
            case btLongInt: t->u = a.v.u; return 1;
            case btBoolean: t->b = a.v.u != 0; return 1;
            case btReal: case btDouble: t->d = a.v.d; return 1;
            default: break;
            }
        }
        DecodedRun::Value v;
        Take(a, hold, v);
        return DecodedRun::Store(e, t, v, x.end) && !e.Error().code ? 1 : 0;
    }
    // DecodedRun::If and DecodedRun::Assign for such statements.
    static bool IfStatement(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
        if (DecodedRun::Line(e, s.at)) return false;
        bool cond;
        const int r = e.Error().code ? -1 : Truth(e, *s.expr, f, cond);
        if (r == 0) return false;
        if (r < 0 && !DecodedRun::Condition(e, *s.expr, f, cond)) return false;
        return DecodedRun::IfBranches(e, s, f, cond);
    }
    static bool AssignStatement(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
        if (DecodedRun::Line(e, s.at)) return false;
        if (!e.Error().code) {
            TScriptVariant* t = nullptr;
            const int found = DecodedRun::VariantTarget(e, s, f, t);
            if (found == 0) return false;
            if (found > 0) {
                const int r = Assign(e, *s.expr, f, t);
                if (r >= 0) return r == 1;
            }
        }
        return DecodedRun::AssignChecked(e, s, f);
    }
    // A condition: -1 for anything but a Boolean too.
    static int Truth(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, bool& result) {
        TVariantOperand a;
        quint8 hold;
        const int r = Compute(e, x, f, a, hold);
        if (r <= 0) return r;
        if (hold != dhInt || a.type->kind != btBoolean) return -1;
        result = a.v.u != 0;
        return 1;
    }
};

} // namespace

#define TAMSEL_FORMS(F, A) \
    &TVariantForm<A, osLiteral>::F, &TVariantForm<A, osPlain>::F, &TVariantForm<A, osVariable>::F, \
        &TVariantForm<A, osElement>::F
#define TAMSEL_ALL_FORMS(F) \
    { TAMSEL_FORMS(F, osLiteral), TAMSEL_FORMS(F, osPlain), TAMSEL_FORMS(F, osVariable), TAMSEL_FORMS(F, osElement) }

int DecodedRun::VariantShape(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, Value& out) {
    static const decltype(&TVariantForm<0, 0>::Run) forms[] = TAMSEL_ALL_FORMS(Run);
    return forms[x.variantForm](e, x, f, out);
}

int DecodedRun::VariantAssign(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* t) {
    static const decltype(&TVariantForm<0, 0>::Assign) forms[] = TAMSEL_ALL_FORMS(Assign);
    return forms[x.variantForm](e, x, f, t);
}

TDecodedStmtFn VariantStatement(const TDecodedStmt& s) {
    static const TDecodedStmtFn ifs[] = TAMSEL_ALL_FORMS(IfStatement);
    static const TDecodedStmtFn assigns[] = TAMSEL_ALL_FORMS(AssignStatement);
    if (!s.expr || s.expr->shape != TDecodedExpr::shVariant) return nullptr;
    if (s.kind == TDecodedStmt::dsIf) return ifs[s.expr->variantForm];
    if (s.kind == TDecodedStmt::dsAssign && (s.plainVariant || s.elementVariant) && !s.target->property)
        return assigns[s.expr->variantForm];
    return nullptr;
}

bool DecodedRun::VariantCondition(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, bool& result) {
    static const decltype(&TVariantForm<0, 0>::Truth) forms[] = TAMSEL_ALL_FORMS(Truth);
    const int r = forms[x.variantForm](e, x, f, result);
    if (r >= 0) return r == 1;
    // Another value than a Boolean, or the program's rules: as ConditionOf reads any condition.
    return ConditionOf(e, x, f, result);
}
#undef TAMSEL_ALL_FORMS
#undef TAMSEL_FORMS

quint8 VariantOperandSource(const TDecodedOp& op) {
    if (op.code == TDecodedOp::opLiteral) return osLiteral;
    if (op.code == TDecodedOp::opDesig) return osElement;
    if (op.hold == dhVar) return osVariable;
    return osPlain;
}

} // namespace tamsel::engine
