// Whole records stored from a variable (TDecodedExpr::recordCopy): t := a[i],
// a[j] := t, a record passed by value.
//
// The walker copies the record into a value of its own (every field made
// anew, each text shared with the variable's, CopyValue) and then assigns
// that copy to the target field by field (ApplyOperator), freeing it after.
// Here the fields go straight from the variable into the target's, each as
// ApplyOperator assigns it, texts shared as single texts are: nothing is
// made or freed. Nothing runs between, so no one can tell, but for the
// memory account: the copy the walker holds meanwhile is charged as it
// charges it (its values at once, its texts one by one), and every check
// the walker makes on the account (after each text of the copy, after each
// text of the target) is made here at the same point, with the parser where
// the walker's is then. An account that passes the budget therefore stops
// the run at the same field, with the target changed as far as the
// walker's assignment had come.
#include "script/engine/decoded_run.h"

namespace tamsel::engine {

qint32 PlainRecordValues(const TTypeRec* type) {
    if (!type || type->kind != btRecord || !type->rec) return 0;
    qint32 values = 1;
    for (const TRecordField& field : type->rec->fields) {
        const TTypeRec* t = ResolveAlias(field.type);
        if (!t) return 0;
        if (t->kind == btRecord) {
            const qint32 inner = PlainRecordValues(t);
            if (!inner) return 0;
            values += inner;
        } else if (IsPlainKind(t->kind)) {
            values += 1;
        } else {
            return 0;
        }
    }
    return values;
}

namespace {

// The walker's copy of the record's texts, charged one by one in the order
// its assignment stores them, each followed by the account's check: false
// at the first check that fails.
bool chargeCopiedTexts(const TScriptVariant* from, qint64& held) {
    for (const TScriptVariant* field : *from->list) {
        const quint16 k = field->kind();
        if (k == btRecord) {
            if (!chargeCopiedTexts(field, held)) return false;
        } else if (k == btString) {
            const qint64 bytes = 2 * qint64(field->str.size());
            memory::Charge(bytes);
            held += bytes;
            if (memory::Exceeded()) return false;
        }
    }
    return true;
}

// ApplyOperator's assignment of each field of `from` to the same field of
// `to` (both of the same plain record type, perhaps the same record), with
// its check of the account after each text; false at the first check that
// fails, the fields before it and that text stored.
bool assignFields(TScriptVariant* to, const TScriptVariant* from) {
    const qsizetype n = to->list->size();
    for (qsizetype i = 0; i < n; ++i) {
        TScriptVariant* l = to->list->at(i);
        TScriptVariant* r = from->list->at(i);
        switch (l->kind()) {
        case btByte: case btShortInt: case btWord: case btSmallInt: case btCardinal: case btLongInt:
            StoreInteger(l, quint32(GetVarInteger(r)));
            break;
        case btChar: case btEnum: l->u = r->u; break;
        case btString:
            l->str = r->str;
            AccountText(l);
            if (memory::Exceeded()) return false;
            break;
        case btReal: case btDouble: l->d = double(GetVarReal(r)); break;
        case btSingle: l->f = float(GetVarReal(r)); break;
        case btExtended: l->x = GetVarReal(r); break;
        case btComp: l->c = RoundHalfEven(GetVarReal(r)); break;
        case btBoolean: l->b = r->b; break;
        case btRecord:
            if (!assignFields(l, r)) return false;
            break;
        default: break;
        }
    }
    return true;
}

} // namespace

bool DecodedRun::CopyRecord(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target) {
    if (StackAt(e, x.start)) return false;
    TScriptEngine::PendingScope pending(e);
    const TDecodedOp& op = x.program[0];
    TScriptVariant* ref;
    TScriptVariant* temp;
    if (!Read(e, op, f, ref, temp)) return false;
    const TScriptVariant* from = FollowVarRef(ref ? ref : temp);
    if (temp || !from || from->type != x.type) {
        // Not a variable of the record type built for: as the program reads
        // and stores any other value.
        Value v;
        v.type = x.type;
        v.slot.v = Own(e, ref, temp);
        if (!v.slot.v) return false;
        return Store(e, target, v, x.end) && e.error_.code == 0;
    }
    // The walker reads the record (and copies it) with the operand behind it.
    e.parser_.SetIndex(x.end);
    qint64 held = qint64(x.recordValues) * kValueBytes;
    memory::Charge(held);
    struct Uncharge {
        const qint64& bytes;
        ~Uncharge() { memory::Charge(-bytes); }
    } uncharge{held};
    if (!chargeCopiedTexts(from, held) || !assignFields(target, from)) {
        e.SetError(erOutOfMemory);
        return false;
    }
    return true;
}

} // namespace tamsel::engine
