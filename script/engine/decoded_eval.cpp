// Decoded expressions, designators and calls (decoded.h): each computed as
// the walker computes the same tokens (expressions.cpp, calls.cpp).
#include "script/engine/decoded_run.h"
#include "script/engine/decoded_micro.h"
#include "script/engine/decoded_steps.h"
#include "script/engine/memory.h"

namespace tamsel::engine {

// An unboxed value put into a value of its own type.
TScriptVariant* DecodedRun::Boxed(TTypeRec* type, quint8 hold, const dops::TSlot& sl, const QString* text) {
    TScriptVariant* v = CreateVariant(type);
    PutUnboxed(v, hold, sl, text);
    return v;
}

void DecodedRun::PutUnboxed(TScriptVariant* v, quint8 hold, const dops::TSlot& sl, const QString* text) {
    switch (hold) {
    case dhInt:
        if (v->type->kind == btBoolean) v->b = sl.u != 0;
        else v->u = sl.u;
        break;
    case dhReal: SetVarReal(v, dops::RealOf(v->type->kind, sl)); break;
    case dhText:
        v->str = *text;
        AccountText(v);
        break;
    default: break;
    }
}

void DecodedRun::Release(TDecodedSlots& s) {
    for (quint32 b = s.boxed; b; b &= b - 1) DestroyVariant(s.slot[__builtin_ctz(b)].v);
    s.boxed = 0;
}

// ---- designators

bool DecodedRun::Desig(TScriptEngine& e, const TDecodedDesig& d, TDecodedFrame& f, TScriptVariant*& out, bool& isRef,
                       bool propertyTarget, TScriptVariant** lent) {
    out = nullptr;
    if (StackAt(e, d.at)) return false;
    TScriptVariant* v = nullptr;
    isRef = true;
    switch (d.start) {
    case TDecodedDesig::dsLocal: v = (*f.locals)[size_t(d.index)].value; break;
    case TDecodedDesig::dsGlobal: v = d.global; break;
    case TDecodedDesig::dsWithField: {
        TScriptVariant* w = WithEntry(f, d.index);
        if (w->inst->destroyed) {
            e.parser_.SetIndex(d.at);
            e.SetError(erClassFreed);
            return false;
        }
        v = w->inst->fields[size_t(d.fieldSlot)].value;
        break;
    }
    case TDecodedDesig::dsWithRecord: v = WithEntry(f, d.index)->list->at(d.fieldSlot); break;
    case TDecodedDesig::dsWithEntry: v = WithEntry(f, d.index); break;
    case TDecodedDesig::dsCall: {
        TInstance* inst = nullptr;
        if (!CallInstance(e, *d.call, f, d.at, inst)) return false;
        TScriptVariant* number = nullptr;
        v = Call(e, *d.call, f, inst, lent && d.steps.empty() ? &number : nullptr);
        if (e.error_.code) {
            DestroyVariant(v);
            return false;
        }
        if (number) {
            *lent = out = number;
            return true;
        }
        isRef = false;
        if (!v) return true;
        break;
    }
    }
    if (d.element && !e.error_.code) {
        // The index (a plain variable or literal, or two with an operator)
        // computed as Eval computes it, the element and its field as the
        // steps below reach them; anything else (another value than an
        // array, an index out of range, an element of another type) is left
        // to the steps, which give its error or go on as the walker.
        const TScriptVariant* a = FollowVarRef(v);
        if (a && a->kind() == btArray) {
            qint32 index;
            if (!ElementIndex(e, d, f, index)) return false;
            if (index >= 0 && index < a->list->size()) {
                TScriptVariant* el = a->list->at(index);
                if (d.steps.size() == 1) {
                    out = el;
                    return true;
                }
                const TScriptVariant* r = FollowVarRef(el);
                if (r && r->type == d.steps[1].on) {
                    out = r->list->at(d.steps[1].slot);
                    return true;
                }
            }
        }
    }
    auto fail = [&]() {
        if (!isRef) DestroyVariant(v);
        return false;
    };
    // A value of another type than the one built for (an element of an array
    // assigned from another kind of array): the walker goes on from this step.
    auto walkerSteps = [&](const TDecodedDesig::Step& from) {
        e.parser_.SetIndex(from.at - 1);
        const quint8 r = e.DesignatorSteps(*f.with, f.locals, v, isRef, dmAny, d.ownSelf && &from == d.steps.data());
        if (r == drFail) return false;
        out = v;
        return true;
    };
    for (const TDecodedDesig::Step& st : d.steps) {
        TScriptVariant* fv = FollowVarRef(v);
        switch (st.kind) {
        case TDecodedDesig::Step::stIndex: {
            if (!isRef || !fv || fv->kind() != btArray) {
                e.parser_.SetIndex(st.at);
                e.SetError(erTypeMismatch);
                return fail();
            }
            qint32 index = 0;
            if (st.plainIndex && !e.error_.code) {
                // It runs no code: nothing to keep.
                if (StackAt(e, st.index->start) || !PlainIndex(e, *st.index, f, index)) return fail();
            } else {
                // The index may run code that frees the array: it is kept for the
                // rest of the statement, as the walker keeps it.
                const bool pin = st.index->runsCode;
                if (pin) PinValue(fv);
                Value idx;
                bool ok;
                {
                    const HeldMeanwhile held(kValueBytes); // the walker's LONGINT value of the index
                    ok = Eval(e, *st.index, f, idx);
                }
                if (ok) {
                    if (idx.hold == dhInt && IsIntegerKind(idx.type->kind)) {
                        index = dops::IntOf(idx.type->kind, idx.slot.u);
                    } else {
                        // Stored into the walker's LONGINT value of the index.
                        TScriptVariant frame;
                        InitFrameValue(&frame, e.baseTypes_[btLongInt]);
                        ok = Store(e, &frame, idx, st.index->end);
                        index = GetVarInteger(&frame);
                        ReleaseFrameValue(&frame);
                    }
                }
                if (pin) e.UnpinKeeping(fv);
                if (!ok) return fail();
            }
            if (index < 0 || index >= fv->list->size()) {
                e.parser_.SetIndex(st.close);
                e.SetError(erOutOfRange);
                return fail();
            }
            v = fv->list->at(index);
            break;
        }
        case TDecodedDesig::Step::stRecordField:
            if (!fv || fv->type != st.on) return walkerSteps(st);
            if (isRef) {
                v = fv->list->at(st.slot);
            } else {
                TScriptVariant* c = e.CopyValue(fv->list->at(st.slot));
                if (!c) return fail();
                DestroyVariant(v);
                v = c;
            }
            break;
        case TDecodedDesig::Step::stField:
        case TDecodedDesig::Step::stMethod:
        case TDecodedDesig::Step::stProperty: {
            if (!fv || fv->type != st.on) {
                if (d.start != TDecodedDesig::dsWithEntry) return walkerSteps(st);
                // A WITH entry of another type than built for: the walker reads the whole designator.
                e.parser_.SetIndex(d.at);
                const quint8 r = e.ReadDesignator(*f.with, f.locals, out, dmAny);
                isRef = r == drReference;
                return r != drFail;
            }
            if (!fv->inst || fv->inst->destroyed) {
                e.parser_.SetIndex(st.at);
                e.SetError(fv->inst ? erClassFreed : erClassNotCreated);
                return fail();
            }
            TInstance* inst = fv->inst;
            if (st.kind == TDecodedDesig::Step::stProperty) {
                // The property's slot follows the fields of the instance's class.
                const size_t place = size_t(inst->cls->cls->totalFields() + st.slot);
                if (place >= inst->fields.size()) return walkerSteps(st);
                // A temporary may be the instance's only reference: it stays
                // until the expression or statement that uses the property ends.
                if (!isRef) e.pending_.push_back(v);
                isRef = true;
                return Property(e, st, f, inst, inst->fields[place].value, propertyTarget, lent, out, isRef);
            }
            if (st.kind == TDecodedDesig::Step::stField) {
                // A temporary may be the instance's only reference: it stays
                // until the expression or statement that reads the slot ends.
                if (!isRef) e.pending_.push_back(v);
                v = inst->fields[size_t(st.slot)].value;
                isRef = true;
                break;
            }
            // The last call may lend its number, as a getter does.
            TScriptVariant* number = nullptr;
            TScriptVariant* result = Call(e, *st.call, f, inst, lent && &st == &d.steps.back() ? &number : nullptr);
            if (e.error_.code) {
                DestroyVariant(result);
                return fail();
            }
            if (!isRef) DestroyVariant(v);
            if (number) {
                *lent = out = number;
                isRef = true;
                return true;
            }
            v = result;
            isRef = false;
            if (!v) return true;
            break;
        }
        }
    }
    out = v;
    return true;
}

// ---- expressions

namespace {

// The static type and hold a slot has before step k (what the last step
// writing it left).
void slotStateBefore(const TDecodedExpr& x, size_t k, quint8 slot, TTypeRec*& type, quint8& hold) {
    type = nullptr;
    hold = dhBox;
    for (size_t i = 0; i < k; ++i)
        if (x.program[i].slot == slot) {
            if (x.program[i].code != TDecodedOp::opBox) type = x.program[i].type;
            hold = x.program[i].hold;
        }
}

} // namespace

// A fused right operand (TDecodedOp::fused) read into its slot.
void DecodedRun::ReadFused(const TDecodedOp& op, const TDecodedFrame& f, dops::TSlot& r) {
    dsteps::ReadPlain(op.fused, op.rk, op, f, r);
}

// Every step from k on is computed on values of their own: the slots that
// hold unboxed values are put into values of their own types first.
void DecodedRun::GoGeneric(TScriptEngine& e, const TDecodedExpr& x, size_t k, TDecodedSlots& s) {
    const quint32 live = x.live[k] & ~s.boxed;
    for (quint32 b = live; b; b &= b - 1) {
        const quint8 slot = quint8(__builtin_ctz(b));
        TTypeRec* type;
        quint8 hold;
        slotStateBefore(x, k, slot, type, hold);
        if (hold == dhVar) {
            s.slot[slot].v = BoxContent(e, s, slot, type);
            s.boxed |= 1u << slot;
            continue;
        }
        if (hold == dhBox || !type) continue;
        s.slot[slot].v = Boxed(type, hold, s.slot[slot], s.text ? &s.text[slot] : nullptr);
        s.boxed |= 1u << slot;
    }
    s.generic = true;
}

// The walker reads every operand into a value of its own, charged to the
// memory account with its text, before the operators apply, and frees each
// right operand as its operator applies; so its checks count them all. An
// unboxed slot is on no account: before step k, this is what the walker's
// values of the live unboxed slots and of the operands read only where
// their step applies (fused) hold.
qint64 DecodedRun::UnboxedItemBytes(const TDecodedExpr& x, size_t k, const TDecodedSlots& s) {
    qint64 bytes = 0;
    for (quint32 b = x.live[k] & ~s.boxed; b; b &= b - 1)
        bytes += kValueBytes + (s.text ? 2 * qint64(s.text[__builtin_ctz(b)].size()) : 0);
    for (size_t j = k; j < x.program.size(); ++j)
        if (x.program[j].fused != TDecodedOp::kNotFused) bytes += kValueBytes;
    return bytes;
}

// One step on values of their own, as the walker's items go through
// ApplyOperator, NegateValue and NotValue.
bool DecodedRun::GenericStep(TScriptEngine& e, const TDecodedOp& op, TDecodedSlots& s) {
    dops::TSlot& l = s.slot[op.slot];
    switch (op.code) {
    case TDecodedOp::opBox: return true;
    case TDecodedOp::opNegInt: case TDecodedOp::opNegReal: case TDecodedOp::opNegComp:
    case TDecodedOp::opNotInt: case TDecodedOp::opNotBool: case TDecodedOp::opSignBox: {
        const bool negate = op.code == TDecodedOp::opSignBox ? op.op == tkMinus
                                                             : op.code <= TDecodedOp::opNegComp;
        if (!(negate ? NegateValue(l.v) : NotValue(l.v))) {
            e.parser_.SetIndex(op.at);
            e.SetError(erTypeMismatch);
            return false;
        }
        return true;
    }
    case TDecodedOp::opExtended: {
        // A BOOLEAN (a comparison under the "/") stays as it is, as the
        // walker's untyped target takes it (TakeSlashValue).
        if (TScriptEngine::SlashPartKeeps(l.v)) return true;
        TScriptVariant* x = CreateVariant(e.baseTypes_[btExtended]);
        e.parser_.SetIndex(op.at);
        const bool ok = e.ApplyOperator(x, l.v, 0);
        DestroyVariant(l.v);
        l.v = x;
        return ok;
    }
    default: break;
    }
    // An operator.
    e.parser_.SetIndex(op.at);
    const bool ok = e.ApplyOperator(l.v, s.slot[op.right].v, op.op);
    DestroyVariant(s.slot[op.right].v);
    s.boxed &= ~(1u << op.right);
    return ok;
}

// A load's value: a variable (ref) or a temporary it owns (temp); false
// with the error set when reading it fails.
bool DecodedRun::Read(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f, TScriptVariant*& ref,
                      TScriptVariant*& temp) {
    ref = temp = nullptr;
    switch (op.code) {
    case TDecodedOp::opLocInt: case TDecodedOp::opLocBool: case TDecodedOp::opLocDouble: case TDecodedOp::opLocReal:
    case TDecodedOp::opLocal:
        ref = (*f.locals)[size_t(op.index)].value;
        return true;
    case TDecodedOp::opGloInt: case TDecodedOp::opGloBool: case TDecodedOp::opGloDouble: case TDecodedOp::opGloReal:
    case TDecodedOp::opGlobal:
        ref = op.global;
        return true;
    case TDecodedOp::opWithField: {
        TScriptVariant* w = WithEntry(f, op.index);
        if (w->inst->destroyed) {
            e.parser_.SetIndex(op.from);
            e.SetError(erClassFreed);
            return false;
        }
        ref = w->inst->fields[size_t(op.fieldSlot)].value;
        return true;
    }
    case TDecodedOp::opWithRecord: ref = WithEntry(f, op.index)->list->at(op.fieldSlot); return true;
    case TDecodedOp::opDesig: {
        bool isRef = true;
        TScriptVariant* d = nullptr;
        TScriptVariant* lent = nullptr;
        if (!Desig(e, *op.desig, f, d, isRef, false, op.desig->property || op.desig->temporary ? &lent : nullptr) || !d) {
            if (!e.error_.code) e.SetError(erTypeMismatch);
            return false;
        }
        if (op.desig->property && !lent && FollowVarRef(d)->kind() == btPropRef) {
            // A property slot the steps could not read (the walker's steps
            // went on from a value of another type): read as the walker reads it.
            e.parser_.SetIndex(op.desig->end);
            TScriptVariant* value = e.ReadProperty(FollowVarRef(d));
            if (!isRef) DestroyVariant(d);
            if (!value) {
                if (!e.error_.code) e.SetError(erTypeMismatch);
                return false;
            }
            d = value;
            isRef = false;
        }
        (isRef ? ref : temp) = d;
        return true;
    }
    case TDecodedOp::opCall: return ReadCall(e, op, f, ref, temp);
    default: return false;
    }
}

TScriptVariant* DecodedRun::TakeValue(Value& v) {
    if (v.hold != dhBox) return Boxed(v.type, v.hold, v.slot, &v.text);
    TScriptVariant* own = v.slot.v;
    v.slot.v = nullptr;
    return own;
}

// What was read, as a value of its own: a variable copied, a property read.
TScriptVariant* DecodedRun::Own(TScriptEngine& e, TScriptVariant* ref, TScriptVariant* temp) {
    if (ref) {
        TScriptVariant* v = e.CopyValue(ref);
        if (!v && !e.error_.code) e.SetError(erTypeMismatch);
        return v;
    }
    if (temp->kind() != btPropRef) return temp;
    TScriptVariant* val = e.ReadProperty(temp);
    DestroyVariant(temp);
    return val;
}

bool DecodedRun::Program(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TDecodedSlots& s, size_t from,
                         size_t to) {
    for (size_t k = from; k < to; ++k) {
        const TDecodedOp& op = x.program[k];
        dops::TSlot& l = s.slot[op.slot];
        if (op.code <= TDecodedOp::opCall) {
            // A load.
            if (op.code == TDecodedOp::opLiteral) {
                if (s.generic) {
                    TScriptVariant* v = CreateVariant(op.type);
                    if (op.hold == dhInt) StoreInteger(v, op.bits);
                    else if (op.hold == dhReal) SetVarReal(v, op.real);
                    else {
                        v->str = op.text;
                        AccountText(v);
                    }
                    l.v = v;
                    s.boxed |= 1u << op.slot;
                } else if (op.hold == dhInt) {
                    l.u = op.bits;
                } else if (op.hold == dhReal) {
                    dops::PutReal(op.lk, l, op.real);
                } else {
                    s.text[op.slot] = op.text;
                }
                continue;
            }
            // A call runs code that checks the account: the walker's values
            // of the operands read before it are on it meanwhile.
            const bool runsCode =
                op.code == TDecodedOp::opCall || (op.code == TDecodedOp::opDesig && op.desig->runsCode);
            const HeldMeanwhile held(runsCode && !s.generic ? UnboxedItemBytes(x, k, s) : 0);
            if (op.builtin && !s.generic) {
                if (!Builtin(e, op, f, l, s.text ? &s.text[op.slot] : nullptr)) {
                    Release(s);
                    return false;
                }
                continue;
            }
            TScriptVariant* ref;
            TScriptVariant* temp;
            if (!Read(e, op, f, ref, temp)) {
                Release(s);
                return false;
            }
            TScriptVariant* v = FollowVarRef(ref ? ref : temp);
            if (op.hold == dhVar) {
                if (!s.generic && v->kind() == btVariant && LoadContent(v->ref, op.slot, s)) {
                    s.fresh |= 1u << op.slot;
                    if (temp) DestroyVariant(temp);
                    continue;
                }
            } else if (!s.generic && op.hold != dhBox && !(op.check && v->type != op.type)) {
                // A call's text is taken from its result, which goes now.
                if (op.hold == dhText) s.text[op.slot] = v == temp ? std::move(temp->str) : v->str;
                else dsteps::LoadNumber(op, v, l);
                if (temp) DestroyVariant(temp);
                continue;
            }
            // Another type than the static one: this value and the rest go generic.
            if (!s.generic && op.hold != dhBox) GoGeneric(e, x, k, s);
            l.v = Own(e, ref, temp);
            if (!l.v) {
                Release(s);
                return false;
            }
            s.boxed |= 1u << op.slot;
            continue;
        }
        if (op.code == TDecodedOp::opBox) {
            if (!s.generic) {
                l.v = op.op == dhVar ? BoxContent(e, s, op.slot, op.type)
                                     : Boxed(op.type, op.op, l, s.text ? &s.text[op.slot] : nullptr);
                s.boxed |= 1u << op.slot;
            }
            continue;
        }
        if (s.generic || op.code == TDecodedOp::opApply || op.code == TDecodedOp::opSignBox ||
            (op.code == TDecodedOp::opExtended && op.hold == dhBox)) {
            if (op.fused != TDecodedOp::kNotFused) {
                // The fused operand as a value of its own.
                TScriptVariant* v;
                if (op.fused <= TDecodedOp::opLocReal) {
                    v = e.CopyValue((*f.locals)[size_t(op.index)].value);
                } else if (op.fused <= TDecodedOp::opGloReal) {
                    v = e.CopyValue(op.global);
                } else {
                    v = CreateVariant(e.baseTypes_[op.rk]);
                    if (IsRealKind(op.rk)) SetVarReal(v, op.real);
                    else StoreInteger(v, op.bits);
                }
                s.slot[op.right].v = v;
                s.boxed |= 1u << op.right;
            }
            if (!GenericStep(e, op, s)) {
                Release(s);
                return false;
            }
            continue;
        }
        if (op.code == TDecodedOp::opVariant) {
            const int r = VariantStep(e, op, s, x, k);
            if (r > 0) continue;
            if (r < 0) {
                // ApplyOperator's rules for the kinds met: this step and the rest generic.
                GoGeneric(e, x, k, s);
                if (GenericStep(e, op, s)) continue;
            }
            Release(s);
            return false;
        }
        if (op.fused != TDecodedOp::kNotFused) dsteps::ReadPlain(op.fused, op.rk, op, f, s.slot[op.right]);
        switch (dsteps::NumberStep(op, s.slot)) {
        case dsteps::srDone: continue;
        case dsteps::srDivideByZero:
            e.parser_.SetIndex(op.at);
            e.SetError(erDivideByZero);
            Release(s);
            return false;
        default: break;
        }
        if (!TextStep(e, op.code, op.rk, op.op, op.at, op.slot, op.right, s, x, k)) {
            Release(s);
            return false;
        }
    }
    return true;
}

bool DecodedRun::TextStep(TScriptEngine& e, quint8 code, quint16 rk, quint8 op, qint32 at, quint8 left, quint8 right,
                          TDecodedSlots& s, const TDecodedExpr& x, size_t k) {
    dops::TSlot& l = s.slot[left];
    switch (code) {
    case TDecodedOp::opCharCompare:
        if (rk == btChar) {
            l.u = dops::Compare<quint32>(op, l.u, s.slot[right].u);
        } else {
            const QString& r = s.text[right];
            if (r.size() != 1) {
                e.parser_.SetIndex(at);
                e.SetError(erTypeMismatch);
                return false;
            }
            l.u = dops::Compare<quint32>(op, l.u, r[0].unicode());
        }
        return true;
    case TDecodedOp::opTextCompare: {
        const int c = rk == btChar ? QString::compare(s.text[left], QString(QChar(char16_t(s.slot[right].u))),
                                                      Qt::CaseSensitive)
                                   : QString::compare(s.text[left], s.text[right], Qt::CaseSensitive);
        s.text[left] = QString();
        l.u = dops::Compare<int>(op, c, 0);
        return true;
    }
    case TDecodedOp::opCharAdd:
    case TDecodedOp::opTextAdd: {
        const qint64 have = code == TDecodedOp::opCharAdd ? 1 : s.text[left].size();
        const qint64 add = rk == btChar ? 1 : s.text[right].size();
        e.parser_.SetIndex(at);
        if (!e.TextFits(have, add, UnboxedItemBytes(x, k, s))) return false;
        if (code == TDecodedOp::opCharAdd) s.text[left] = QString(QChar(char16_t(l.u)));
        if (rk == btChar) s.text[left] += QChar(char16_t(s.slot[right].u));
        else s.text[left] += s.text[right];
        return true;
    }
    default: return true;
    }
}


// What ArrayLength does for an argument PlainVariable reaches and that
// passes its checks, read here; anything else by Builtin. Apart from Micro,
// so that Micro's other steps keep their registers.
bool DecodedRun::ArrayLengthInto(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f, dops::TSlot& out) {
    const TDecodedCall& c = *op.call;
    TScriptVariant* d = PlainVariable(e, *c.args[0].ref, f);
    const TScriptVariant* a = d ? FollowVarRef(d) : nullptr;
    if (a && a->kind() == btArray && !((d->flags | a->flags) & 1) &&
        AcceptsVarArgument(c.proc->sig.params.constData()[0].type, a->type, e.varRefType_) &&
        uintptr_t(__builtin_frame_address(0)) >= e.stackLimit_ && !memory::WouldExceed(2 * kValueBytes)) {
        e.parser_.SetIndex(c.after);
        out.u = quint32(qint32(a->list->size()));
        return true;
    }
    return Builtin(e, op, f, out, nullptr);
}

// A numeric expression (TDecodedExpr::numeric): the same program, on
// unboxed numbers and Booleans only. Where a value read has another type
// than the static one, Program computes the rest on values of their own
// and the value comes back as one (nrBoxed).
// The micro-ops of a numeric expression, run with threaded dispatch: each
// handler ends with the jump to the next one's.
int DecodedRun::Micro(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, dops::TSlot& out,
                      TScriptVariant* into) {
    static void* const handlers[] = {&&LocInt, &&LocBool, &&LocDouble, &&LocReal, &&GloInt, &&GloBool, &&GloDouble,
                                     &&GloReal, &&LitInt, &&LitDouble, &&LitReal, &&Read, &&LAdd, &&LSub, &&LMul,
                                     &&DAdd, &&DSub, &&DMul, &&LAddL, &&LAddG, &&LAddC, &&LSubL, &&LSubG,
                                     &&LSubC, &&LMulL, &&LMulG, &&LMulC, &&DAddL, &&DAddG, &&DAddC, &&DSubL,
                                                                          &&DSubG, &&DSubC, &&DMulL, &&DMulG, &&DMulC, &&LGtR, &&LGtL, &&LGtG, &&LGtC,
                                     &&LLtR, &&LLtL, &&LLtG, &&LLtC, &&LEqR, &&LEqL, &&LEqG, &&LEqC, &&LNeR, &&LNeL,
                                     &&LNeG, &&LNeC, &&LGeR, &&LGeL, &&LGeG, &&LGeC, &&LLeR, &&LLeL, &&LLeG, &&LLeC,
                                     &&DGtR, &&DGtL, &&DGtG, &&DGtC, &&DLtR, &&DLtL, &&DLtG, &&DLtC, &&DEqR, &&DEqL,
                                     &&DEqG, &&DEqC, &&DNeR, &&DNeL, &&DNeG, &&DNeC, &&DGeR, &&DGeL, &&DGeG, &&DGeC,
                                     &&DLeR, &&DLeL, &&DLeG, &&DLeC, &&BAnd, &&BOr, &&LDiv, &&LMod, &&LDivC, &&LModC, &&DDivC, &&DExt,
                                     &&Fn, &&Step, &&ArrLen, &&End};
    static_assert(sizeof(handlers) / sizeof(handlers[0]) == dmEnd + 1);
    dops::TSlot r[TDecodedExpr::kMaxSlots];
    const TDecodedMicroOp* m = x.micro.data();
#define TAMSEL_NEXT goto* handlers[(++m)->code]
    goto* handlers[m->code];
LocInt:
    r[m->slot].u = (*f.locals)[size_t(m->index)].value->u;
    TAMSEL_NEXT;
LocBool:
    r[m->slot].u = (*f.locals)[size_t(m->index)].value->b;
    TAMSEL_NEXT;
LocDouble:
    r[m->slot].d = (*f.locals)[size_t(m->index)].value->d;
    TAMSEL_NEXT;
LocReal:
    r[m->slot].x = dsteps::RealOfValue(m->kind, (*f.locals)[size_t(m->index)].value);
    TAMSEL_NEXT;
GloInt:
    r[m->slot].u = m->global->u;
    TAMSEL_NEXT;
GloBool:
    r[m->slot].u = m->global->b;
    TAMSEL_NEXT;
GloDouble:
    r[m->slot].d = m->global->d;
    TAMSEL_NEXT;
GloReal:
    r[m->slot].x = dsteps::RealOfValue(m->kind, m->global);
    TAMSEL_NEXT;
LitInt:
    r[m->slot].u = m->bits;
    TAMSEL_NEXT;
LitDouble:
    r[m->slot].d = m->dbl;
    TAMSEL_NEXT;
LitReal:
    dops::PutReal(m->kind, r[m->slot], m->real);
    TAMSEL_NEXT;
LAdd:
    r[m->slot].u += r[m->right].u;
    TAMSEL_NEXT;
LSub:
    r[m->slot].u -= r[m->right].u;
    TAMSEL_NEXT;
LMul:
    r[m->slot].u *= r[m->right].u;
    TAMSEL_NEXT;
DAdd:
    r[m->slot].d = double((long double)r[m->slot].d + (long double)r[m->right].d);
    TAMSEL_NEXT;
DSub:
    r[m->slot].d = double((long double)r[m->slot].d - (long double)r[m->right].d);
    TAMSEL_NEXT;
DMul:
    r[m->slot].d = double((long double)r[m->slot].d * (long double)r[m->right].d);
    TAMSEL_NEXT;
    // The right operand read by the operator: a local's value, a global's, a literal.
#define TAMSEL_LOCAL (*f.locals)[size_t(m->index)].value
#define TAMSEL_LONG(name, op) \
    name##L : r[m->slot].u op TAMSEL_LOCAL->u; \
    TAMSEL_NEXT; \
    name##G : r[m->slot].u op m->global->u; \
    TAMSEL_NEXT; \
    name##C : r[m->slot].u op m->bits; \
    TAMSEL_NEXT;
#define TAMSEL_DOUBLE(name, op) \
    name##L : r[m->slot].d = double((long double)r[m->slot].d op(long double) TAMSEL_LOCAL->d); \
    TAMSEL_NEXT; \
    name##G : r[m->slot].d = double((long double)r[m->slot].d op(long double) m->global->d); \
    TAMSEL_NEXT; \
    name##C : r[m->slot].d = double((long double)r[m->slot].d op m->real); \
    TAMSEL_NEXT;
    TAMSEL_LONG(LAdd, +=)
    TAMSEL_LONG(LSub, -=)
    TAMSEL_LONG(LMul, *=)
    TAMSEL_DOUBLE(DAdd, +)
    TAMSEL_DOUBLE(DSub, -)
    TAMSEL_DOUBLE(DMul, *)
#define TAMSEL_COMPARE(name, T, field, literal, op) \
    name##R : r[m->slot].u = T(r[m->slot].field) op T(r[m->right].field); \
    TAMSEL_NEXT; \
    name##L : r[m->slot].u = T(r[m->slot].field) op T(TAMSEL_LOCAL->field); \
    TAMSEL_NEXT; \
    name##G : r[m->slot].u = T(r[m->slot].field) op T(m->global->field); \
    TAMSEL_NEXT; \
    name##C : r[m->slot].u = T(r[m->slot].field) op literal; \
    TAMSEL_NEXT;
#define TAMSEL_COMPARES(t, T, field, literal) \
    TAMSEL_COMPARE(t##Gt, T, field, literal, >) \
    TAMSEL_COMPARE(t##Lt, T, field, literal, <) \
    TAMSEL_COMPARE(t##Eq, T, field, literal, ==) \
    TAMSEL_COMPARE(t##Ne, T, field, literal, !=) \
    TAMSEL_COMPARE(t##Ge, T, field, literal, >=) \
    TAMSEL_COMPARE(t##Le, T, field, literal, <=)
    TAMSEL_COMPARES(L, qint32, u, qint32(m->bits))
    TAMSEL_COMPARES(D, double, d, m->real)
#undef TAMSEL_COMPARES
#undef TAMSEL_COMPARE
#undef TAMSEL_DOUBLE
#undef TAMSEL_LONG
#undef TAMSEL_LOCAL
BAnd:
    r[m->slot].u = r[m->slot].u != 0 && r[m->right].u != 0;
    TAMSEL_NEXT;
BOr:
    r[m->slot].u = r[m->slot].u != 0 || r[m->right].u != 0;
    TAMSEL_NEXT;
LDiv:
LMod:
    if (!dsteps::LongDivMod(r[m->slot].u, r[m->right].u, m->code == dmLDiv)) {
        e.parser_.SetIndex(m->op->at);
        e.SetError(erDivideByZero);
        return nrFailed;
    }
    TAMSEL_NEXT;
    // By a literal other than 0 and -1: nothing overflows in 32 bits.
LDivC:
    r[m->slot].u = quint32(qint32(r[m->slot].u) / qint32(m->bits));
    TAMSEL_NEXT;
LModC:
    r[m->slot].u = quint32(qint32(r[m->slot].u) % qint32(m->bits));
    TAMSEL_NEXT;
DDivC:
    r[m->slot].d = double((long double)r[m->slot].d / m->real);
    TAMSEL_NEXT;
DExt:
    r[m->slot].x = (long double)r[m->slot].d;
    TAMSEL_NEXT;
Fn:
    if (!m->fn(r[m->slot], r[m->right])) {
        e.parser_.SetIndex(m->op->at);
        e.SetError(erDivideByZero);
        return nrFailed;
    }
    TAMSEL_NEXT;
Step:
    if (dsteps::NumberStep(*m->op, r) != dsteps::srDone) {
        e.parser_.SetIndex(m->op->at);
        e.SetError(erDivideByZero);
        return nrFailed;
    }
    TAMSEL_NEXT;
ArrLen:
    if (!ArrayLengthInto(e, *m->op, f, r[m->op->slot])) return nrFailed;
    TAMSEL_NEXT;
Read: {
    const TDecodedOp& op = *m->op;
    if (op.builtin) {
        if (!Builtin(e, op, f, r[op.slot], nullptr)) return nrFailed;
        TAMSEL_NEXT;
    }
    if (op.code == TDecodedOp::opCall) {
        const int called = CallNumber(e, op, f, r[op.slot]);
        if (called == cnDone) TAMSEL_NEXT;
        if (called == cnFailed) return nrFailed;
    }
    TScriptVariant* ref = nullptr;
    TScriptVariant* temp = nullptr;
    if (!(op.code == TDecodedOp::opCall ? ReadCall(e, op, f, ref, temp) : Read(e, op, f, ref, temp))) return nrFailed;
    TScriptVariant* v = FollowVarRef(ref ? ref : temp);
    if (!op.check || v->type == op.type) {
        dsteps::LoadNumber(op, v, r[op.slot]);
        if (temp) DestroyVariant(temp);
        TAMSEL_NEXT;
    }
    // Another type: the rest on values of their own.
    TDecodedSlots s;
    for (quint8 i = 0; i < x.slotCount; ++i) s.slot[i] = r[i];
    GoGeneric(e, x, m->k, s);
    s.slot[op.slot].v = Own(e, ref, temp);
    if (!s.slot[op.slot].v) {
        Release(s);
        return nrFailed;
    }
    s.boxed |= 1u << op.slot;
    if (!Program(e, x, f, s, m->k + 1, x.program.size())) return nrFailed;
    out.v = s.slot[0].v;
    s.boxed &= ~1u;
    Release(s);
    return nrBoxed;
}
End:
#undef TAMSEL_NEXT
    if (into && Put(into, x, r[0])) return nrStored;
    if (x.hold == dhInt) out.u = r[0].u;
    else if (dops::InDouble(x.type->kind)) out.d = r[0].d;
    else out.x = r[0].x;
    return nrUnboxed;
}

// The walker's EvaluateExpression into a value of the type it would have:
// where a decoded expression is not run (an error set before it, a target
// of another type than it was built for).
bool DecodedRun::WalkerInto(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target) {
    e.parser_.SetIndex(x.start);
    return e.EvaluateExpression(*f.with, f.locals, x.terminator, target);
}

bool DecodedRun::Eval(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, Value& out) {
    if (e.error_.code) {
        // The walker reads the operands and then fails.
        TScriptVariant* slot = CreateVariant(x.targetType ? x.targetType : e.varRefType_);
        WalkerInto(e, x, f, slot);
        DestroyVariant(slot);
        return false;
    }
    out.type = x.type;
    if (x.shape == TDecodedExpr::shVariant) {
        const int r = VariantShape(e, x, f, out);
        if (r >= 0) return r == 1;
        out.type = x.type;
    }
    if (x.numeric) {
        switch (Number(e, x, f, out.slot)) {
        case nrFailed: return false;
        case nrBoxed: out.hold = dhBox; return true;
        default: out.hold = x.hold; return true;
        }
    }
    if (StackAt(e, x.start)) return false;
    TScriptEngine::PendingScope pending(e);
    TDecodedSlots s;
    TDecodedTexts texts(x, s);
    if (!Program(e, x, f, s, 0, x.program.size())) return false;
    TakeResult(e, x, s, out);
    return true;
}

void DecodedRun::TakeResult(TScriptEngine& e, const TDecodedExpr& x, TDecodedSlots& s, Value& out) {
    out.type = x.type;
    if (s.boxed & 1u) {
        out.hold = dhBox;
        out.slot.v = s.slot[0].v;
        s.boxed &= ~1u;
    } else if (x.hold == dhVar && (!s.rt[0] || ((s.fresh & 1u) && !TypedTarget(x)))) {
        // An empty Variant, or a Variant for an untyped target: the Variant itself.
        out.hold = dhBox;
        out.slot.v = BoxContent(e, s, 0, x.type);
    } else if (x.hold == dhVar) {
        // A typed target takes a Variant's content as ApplyOperator opens it for it.
        out.type = s.rt[0];
        out.hold = HoldOfKind(out.type->kind);
        out.slot = s.slot[0];
        if (out.hold == dhText) out.text = std::move(s.text[0]);
    } else {
        out.hold = x.hold;
        out.slot = s.slot[0];
        if (x.hold == dhText) out.text = std::move(s.text[0]);
    }
    Release(s);
}

// A number or Boolean stored into a value of the kind its target has, as
// ApplyOperator's assignment stores it; false for the pairs it does not take.
static inline bool storeNumber(TScriptVariant* t, quint16 tk, quint8 hold, TTypeRec* type, const dops::TSlot& v) {
    const quint16 vk = type->kind;
    if (hold == dhReal) {
        if (dops::InDouble(tk) && dops::InDouble(vk)) {
            t->d = v.d;
            return true;
        }
        const long double r = dops::RealOf(vk, v);
        switch (tk) {
        case btReal: case btDouble: t->d = double(r); return true;
        case btSingle: t->f = float(r); return true;
        case btExtended: t->x = r; return true;
        case btComp: t->c = RoundHalfEven(r); return true;
        default: return false;
        }
    }
    if (IsIntegerKind(vk)) {
        if (tk == btLongInt) {
            t->u = quint32(dops::IntOf(vk, v.u));
            return true;
        }
        if (IsIntegerKind(tk)) {
            t->u = dops::Mask(tk, quint32(dops::IntOf(vk, v.u)));
            return true;
        }
        if (IsRealKind(tk)) {
            SetVarReal(t, dops::RealOfInt(vk, v.u));
            return true;
        }
        return false;
    }
    if (tk == btBoolean && vk == btBoolean) {
        t->b = v.u != 0;
        return true;
    }
    if ((tk == btChar && vk == btChar) || (tk == btEnum && t->type == type)) {
        t->u = v.u;
        return true;
    }
    return false;
}

bool DecodedRun::StoreNumberOf(TScriptVariant* t, const TDecodedExpr& x, const dops::TSlot& v) {
    return storeNumber(t, t->kind(), x.hold, x.type, v);
}

bool DecodedRun::Store(TScriptEngine& e, TScriptVariant* t, Value& v, qint32 at) {
    if ((v.hold == dhInt || v.hold == dhReal) && storeNumber(t, t->kind(), v.hold, v.type, v.slot)) return true;
    if (v.hold == dhText && t->kind() == btString) {
        t->str = std::move(v.text);
        AccountText(t);
        e.parser_.SetIndex(at);
        // The walker checks with the value it stores still held: a value and its text.
        return !e.OutOfMemory(kValueBytes + 2 * qint64(t->str.size()));
    }
    if (v.hold != dhBox && t->kind() == btVariant) return StoreIntoVariant(e, t, v, at);
    TScriptVariant* own = TakeValue(v);
    e.parser_.SetIndex(at);
    const bool ok = e.ApplyOperator(t, own, 0);
    DestroyVariant(own);
    return ok;
}

bool DecodedRun::StoreResult(TScriptEngine& e, TScriptVariant* target, const TDecodedExpr& x, int result,
                             const dops::TSlot& v) {
    Value value;
    value.type = x.type;
    value.hold = result == nrBoxed ? quint8(dhBox) : x.hold;
    value.slot = v;
    return Store(e, target, value, x.end);
}

namespace {

// The text a plain text load reads (TDecodedExpr::shText): the variable's own, not a copy.
const QString& plainText(const TDecodedOp& op, const TDecodedFrame& f) {
    switch (op.code) {
    case TDecodedOp::opLocal: return FollowVarRef((*f.locals)[size_t(op.index)].value)->str;
    case TDecodedOp::opGlobal: return FollowVarRef(op.global)->str;
    default: return op.text;
    }
}

} // namespace

// What Eval and Store do with the text, without the copy between them.
bool DecodedRun::PlainTextInto(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target) {
    if (StackAt(e, x.start)) return false;
    const QString& text = plainText(x.program[0], f);
    // The walker's copy of the text (a value and its text) is held until the store's check has run.
    const HeldMeanwhile held(kValueBytes + 2 * qint64(text.size()));
    target->str = text;
    AccountText(target);
    e.parser_.SetIndex(x.end);
    return !e.OutOfMemory() && e.error_.code == 0;
}

bool DecodedRun::EvalIntoOf(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target) {
    target = FollowVarRef(target);
    if (e.error_.code || !target || !x.targetType || target->type != x.targetType) return WalkerInto(e, x, f, target);
    if (x.shape == TDecodedExpr::shText && target->kind() == btString) return PlainTextInto(e, x, f, target);
    if (x.recordCopy) return CopyRecord(e, x, f, target);
    Value v;
    if (!Eval(e, x, f, v)) return false;
    return Store(e, target, v, x.end) && e.error_.code == 0;
}

bool DecodedRun::BoxedCondition(TScriptEngine& e, const TDecodedExpr& x, dops::TSlot& v, bool& result) {
    TScriptVariant c;
    InitFrameValue(&c, e.baseTypes_[btBoolean]);
    e.parser_.SetIndex(x.end);
    const bool ok = e.ApplyOperator(&c, v.v, 0);
    DestroyVariant(v.v);
    result = c.b;
    ReleaseFrameValue(&c);
    return ok;
}

bool DecodedRun::ConditionOf(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, bool& result) {
    if (x.shape == TDecodedExpr::shTextCompare && !e.error_.code) {
        if (StackAt(e, x.start)) return false;
        const TDecodedOp& op = x.program[2];
        const int c = QString::compare(plainText(x.program[0], f), plainText(x.program[1], f), Qt::CaseSensitive);
        result = dops::Compare<int>(op.op, c, 0);
        return true;
    }
    TScriptVariant c;
    InitFrameValue(&c, e.baseTypes_[btBoolean]);
    bool ok;
    if (e.error_.code) {
        ok = WalkerInto(e, x, f, &c);
    } else {
        Value v;
        ok = Eval(e, x, f, v) && Store(e, &c, v, x.end);
    }
    result = c.b;
    ReleaseFrameValue(&c);
    return ok;
}

} // namespace tamsel::engine
