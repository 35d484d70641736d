// Building decoded bodies (decoded.h) from the walker's notes: the token
// structure is read again as the walker reads it, and each name, member and
// expression is taken from what the walker found there.
#include "script/engine/decoded.h"

#include "script/engine/decoded_micro.h"
#include "script/engine/decoded_ops.h"
#include "script/engine/decoded_steps.h"
#include "script/engine/engine.h"

namespace tamsel::engine {

void TDecodedStore::Clear() {
    FreeFrames();
    ++generation_;
    entries_.clear();
    loops_.clear();
    loopBodies_.clear();
    exprs_.clear();
    desigs_.clear();
    procs_.clear();
    stmts_.clear();
    calls_.clear();
    held_.Note(0);
}

namespace {

template <class T> qint64 capacityBytes(const std::vector<T>& v) { return qint64(v.capacity() * sizeof(T)); }
qint64 skipBytes(const TDecodedSkip& s) { return capacityBytes(s.blocks); }

} // namespace

void TDecodedStore::ChargeBuilt(const Mark& since, qint64 more) {
    qint64 bytes = more;
    for (size_t i = since.exprs; i < exprs_.size(); ++i) {
        const TDecodedExpr& x = exprs_[i];
        bytes += capacityBytes(x.program) + capacityBytes(x.live) + capacityBytes(x.micro);
    }
    for (size_t i = since.desigs; i < desigs_.size(); ++i) bytes += capacityBytes(desigs_[i].steps);
    for (size_t i = since.calls; i < calls_.size(); ++i) bytes += capacityBytes(calls_[i].args);
    for (size_t i = since.stmts; i < stmts_.size(); ++i) {
        const TDecodedStmt& s = stmts_[i];
        bytes += capacityBytes(s.list) + skipBytes(s.thenSkip) + skipBytes(s.elseSkip) + skipBytes(s.caseElseSkip) +
                 capacityBytes(s.branches) + capacityBytes(s.labelTexts) + capacityBytes(s.labelBranches) +
                 capacityBytes(s.entries);
        for (const TDecodedStmt::Branch& b : s.branches)
            bytes += capacityBytes(b.labels) + capacityBytes(b.labelEnds) + skipBytes(b.skip);
        for (const std::vector<QString>& texts : s.labelTexts) bytes += capacityBytes(texts);
    }
    held_.Add(bytes);
}

namespace {

quint8 holdOf(const TTypeRec* t) {
    if (!t) return dhBox;
    if (IsIntegerKind(t->kind) || t->kind == btChar || t->kind == btBoolean || t->kind == btEnum) return dhInt;
    if (IsRealKind(t->kind)) return dhReal;
    if (t->kind == btString) return dhText;
    return dhBox;
}

} // namespace

// What a body is built for: the list of values it runs with (its layout is
// fixed by the procedure, or taken from the walker's list for a loop body),
// the WITH entries in force, and the procedure running it.
struct TDecodeScope {
    TProcedure* proc = nullptr;   // the procedure whose body it is (nil: the main block)
    qint32 frameSize = -1;        // entries of the call's list; -1: none (the main block)
    std::vector<QString> names;   // the names of the list's entries
    std::vector<TTypeRec*> types; // static types (nil: known only at run time)
    std::vector<bool> refs;       // entries that are references to the variable
    std::vector<TTypeRec*> with;  // the WITH entries' static types, in the list's order
    qint32 resultIndex = -1;
    bool provisional = false;     // a statement was left to the walker for want of notes
    bool needsWith = false;       // a walker statement or a WITH: the WITH list is used
    std::vector<std::pair<const TProcedure*, TDecodedProc*>>* building = nullptr;
};

// Reads the tokens of a body and the walker's notes on them into decoded
// statements. Every function answers nil for what it cannot decode; a
// statement answers a walker statement instead.
class TDecoder {
public:
    TDecoder(TScriptEngine& e, TDecodeScope& s) : e_(e), s_(s), p_(e.parser_) {}

    const TDecodedStmt* Block(qint32 at, qint32& end);
    const TDecodedStmt* Branch(qint32 at, qint32& end);
    const TDecodedStmt* Statement(qint32 at, qint32& end);
    // The statement list of a REPEAT from its first token up to its UNTIL.
    bool RepeatBody(qint32 at, TDecodedStmt* s);
    const TDecodedExpr* Expr(qint32 at, quint8 terminator, TTypeRec* target);
    const TDecodedDesig* Designator(qint32 at, quint8 mode);
    TDecodedSkip Skip(qint32 at) const;
    static qint32 PassBlockEnd(const TScriptParser& p, qint32 at);
    bool TooDeep() const { return uintptr_t(__builtin_frame_address(0)) < e_.stackLimit_ + 256 * 1024; }

private:
    struct Name {
        enum Kind : quint8 { nLocal, nGlobal, nWithField, nWithRecord, nCall, nWithProperty } kind = nLocal;
        qint32 index = 0;
        qint32 slot = 0;
        TScriptVariant* global = nullptr;
        TTypeRec* type = nullptr;
        const TDecodedCall* call = nullptr;
        const TPropertyDef* prop = nullptr; // nWithProperty (slot: its place, type: the entry's class)
    };
    bool DecodeName(qint32 at, Name& out);
    // A property as a designator's last step (st: its name's token and the
    // class it is of set), read through its getter or field; false where it
    // is not decoded.
    bool PropertyStep(TDecodedDesig* d, TDecodedDesig::Step& st, const TPropertyDef* prop, qint32 place);
    TDecodedCall* Call(qint32 nameAt, TProcedure* proc, TDecodedCall::Self self, qint32 withEntry, bool inside,
                       TTypeRec* lookup);
    // The property a member of class t was noted to be (its slot follows
    // the fields of the instance's class then), with its place among the
    // properties of t and its ancestors; nil when it is none.
    const TPropertyDef* Property(TTypeRec* t, const TTypeRec* instanceClass, qint32 slot, qint32 member,
                                 qint32& place) const;
    // An accessor that decoded code calls: a method of a script of this engine.
    bool ScriptAccessor(const TProcedure* proc) const {
        return proc && proc->kind == 0 && proc->owner == &e_ && proc->classType;
    }
    // Whether the body being built is a method's, its list starting with SELF.
    bool InMethodWithSelf() const {
        return s_.proc && s_.proc->classType && s_.frameSize >= 1 && s_.names[0] == TScriptEngine::SelfName();
    }
    const TDecodedCall* Inherited(qint32 at);
    const TDecodedStmt* Walker(qint32 at, bool branch, bool provisional);
    const TDecodedStmt* AssignOrCall(qint32 at, qint32& end);
    const TDecodedStmt* AssignProperty(TDecodedStmt* s, const TDecodedDesig* d);
    const TDecodedStmt* If(qint32 at, qint32& end);
    const TDecodedStmt* For(qint32 at, qint32& end);
    const TDecodedStmt* While(qint32 at, qint32& end);
    const TDecodedStmt* Repeat(qint32 at, qint32& end);
    const TDecodedStmt* Case(qint32 at, qint32& end);
    const TDecodedStmt* With(qint32 at, qint32& end);
    bool ConstantLabels(TDecodedStmt* s, TTypeRec* selector);
    // Appends the program of the expression noted at `at` (its value going
    // into slot `target`); the static type of its value in type.
    bool Program(TDecodedExpr& out, const TExprCache* c, TTypeRec* target, bool untyped, quint8 slot, quint8& next,
                 int depth);
    bool Operand(TDecodedExpr& out, const TCachedOperand& d, TTypeRec* target, bool untyped, quint8 slot,
                 quint8& next, int depth);
    void Box(TDecodedExpr& out, quint8 slot, TTypeRec* type, quint8 hold, qint32 at);
    // The load of the constant NIL that last wrote the slot turned into a
    // literal load; false when the slot's value is no such load.
    bool NilLiteral(TDecodedExpr& out, quint8 slot) const;
    // The static type a field slot of a class has; nil when the slot is no field.
    static TTypeRec* FieldType(TTypeRec* cls, qint32 slot);
    TTypeRec* Base(quint16 kind) const { return e_.baseTypes_[kind]; }

    TScriptEngine& e_;
    TDecodeScope& s_;
    const TScriptParser& p_;
};

bool TDecoder::PropertyStep(TDecodedDesig* d, TDecodedDesig::Step& st, const TPropertyDef* prop, qint32 place) {
    // The last step, read or assigned as a whole (the walker reads a copy of
    // it before any further step).
    const quint8 after = p_.KindAt(st.at + 1);
    if (!prop || !prop->type || after == tkPeriod || after == tkOpenBlock || after == tkCaret || after == tkOpenRound)
        return false;
    st.kind = TDecodedDesig::Step::stProperty;
    st.prop = prop;
    st.slot = place;
    if ((prop->flags & 5) == 5) {
        // Read through a method, called as ReadProperty calls it: a virtual
        // getter as the instance's class overrides it.
        if (!ScriptAccessor(prop->readProc) || prop->readProc->paramCount() != 0 || !prop->readProc->sig.result)
            return false;
        TDecodedCall* getter = Call(st.at, prop->readProc, TDecodedCall::csValue, 0, false, st.on);
        if (!getter) return false;
        getter->accessor = true;
        st.call = getter;
        d->runsCode = true;
    }
    d->steps.push_back(st);
    d->type = ResolveAlias(prop->type);
    d->property = true;
    return true;
}

const TPropertyDef* TDecoder::Property(TTypeRec* t, const TTypeRec* instanceClass, qint32 slot, qint32 member,
                                       qint32& place) const {
    const TTypeRec* ic = instanceClass;
    if (!ic || !ic->cls) return nullptr;
    place = slot - ic->cls->totalFields();
    if (place < 0) return nullptr;
    for (TTypeRec* c = t; c && c->cls; c = c->cls->ancestor) {
        const TScriptClassType* ct = c->cls.get();
        if (place >= ct->inheritedPropCount && place < ct->totalProps()) {
            const TPropertyDef* prop = ct->props[size_t(place - ct->inheritedPropCount)].get();
            return prop->name == p_.TextOf(member) ? prop : nullptr;
        }
    }
    return nullptr;
}

TTypeRec* TDecoder::FieldType(TTypeRec* cls, qint32 slot) {
    for (TTypeRec* c = cls; c && c->cls; c = c->cls->ancestor) {
        const TScriptClassType* ct = c->cls.get();
        if (slot >= ct->inheritedFieldCount && slot < ct->inheritedFieldCount + ct->fields.size())
            return ResolveAlias(ct->fields[slot - ct->inheritedFieldCount].type);
    }
    return nullptr;
}

// The pass the walker makes over a statement (SkipStatement), without its line checks.
TDecodedSkip TDecoder::Skip(qint32 at) const {
    TDecodedSkip skip;
    skip.at = at;
    quint8 k = p_.KindAt(at);
    auto isOpener = [](quint8 t) { return t == kwBegin || t == kwCase || t == kwRepeat || t == kwTry; };
    if (isOpener(k) || k == kwExcept || k == kwFinally) {
        skip.end = PassBlockEnd(p_, at);
        return skip;
    }
    int elses = 0;
    for (qint32 i = at;;) {
        k = p_.KindAt(i);
        switch (k) {
        case tkEnd: skip.end = -1; return skip;
        case tkSemicolon: case kwEnd: case kwUntil: skip.end = i; return skip;
        case kwElse:
            if (elses == 0) {
                skip.end = i;
                return skip;
            }
            --elses;
            ++i;
            break;
        case kwIf: ++elses; ++i; break;
        case kwBegin: case kwCase: case kwRepeat: case kwTry: {
            const qint32 after = PassBlockEnd(p_, i);
            if (after < 0) {
                skip.end = -1;
                return skip;
            }
            skip.blocks.push_back({i, after});
            i = after;
            break;
        }
        default: ++i; break;
        }
    }
}

// Where StatementRunner::passBlock leaves the parser after the block at
// `at`, or -1 when the text ends first.
qint32 TDecoder::PassBlockEnd(const TScriptParser& p, qint32 at) {
    const quint8 opener = p.KindAt(at);
    qint32 i = at + 1;
    for (int depth = 1;;) {
        const quint8 k = p.KindAt(i);
        if (k == tkEnd) return -1;
        if (k == kwBegin || k == kwCase || k == kwRepeat || k == kwTry) ++depth;
        else if ((k == kwEnd || k == kwUntil) && --depth == 0) {
            ++i;
            break;
        }
        ++i;
    }
    if (opener == kwRepeat)
        for (;; ++i) {
            const quint8 k = p.KindAt(i);
            if (k == tkEnd) return -1;
            if (k == tkSemicolon || k == kwElse || k == kwEnd || k == kwUntil) break;
        }
    return i;
}

const TDecodedStmt* TDecoder::Walker(qint32 at, bool branch, bool provisional) {
    TDecodedStmt* s = e_.decoded_.NewStmt();
    s->kind = TDecodedStmt::dsWalker;
    s->at = at;
    const TDecodedSkip skip = Skip(at);
    s->end = skip.end;
    s->down = branch; // run as a branch
    s->provisional = provisional;
    if (provisional) s_.provisional = true;
    s_.needsWith = true;
    return s;
}

// A branch of an IF, a loop's body, a CASE branch, a WITH's statement: what
// ExecuteStatements runs at `at`, with one level of nesting.
const TDecodedStmt* TDecoder::Branch(qint32 at, qint32& end) {
    if (TooDeep()) return nullptr;
    const quint8 k = p_.KindAt(at);
    if (k == kwBegin) return Block(at, end);
    TDecodedStmt* s = nullptr;
    switch (k) {
    case tkSemicolon: case kwEnd: case kwElse:
        s = e_.decoded_.NewStmt();
        s->kind = TDecodedStmt::dsEmpty;
        s->at = at;
        s->end = at;
        end = at;
        return s;
    case kwBreak: case kwContinue:
        s = e_.decoded_.NewStmt();
        s->kind = TDecodedStmt::dsJump;
        s->jump = k;
        s->at = at;
        s->end = at;
        end = at;
        return s;
    case kwUntil: case kwExcept: case kwFinally: case tkEnd: return nullptr;
    default: break;
    }
    const TDecodedStmt* st = Statement(at, end);
    if (!st) return nullptr;
    if (st->kind == TDecodedStmt::dsWalker) {
        // The walker runs the whole branch, its level and what follows it included.
        const TDecodedStmt* w = Walker(at, true, st->provisional);
        end = w->end;
        return end < 0 ? nullptr : w;
    }
    // What runSingle finds after its statement.
    switch (p_.KindAt(end)) {
    case kwUntil: case kwExcept: case kwFinally: case kwBreak: case kwContinue: case tkEnd: return nullptr;
    default: return st;
    }
}

const TDecodedStmt* TDecoder::Block(qint32 at, qint32& end) {
    if (p_.KindAt(at) != kwBegin || TooDeep()) return nullptr;
    TDecodedStmt* b = e_.decoded_.NewStmt();
    b->kind = TDecodedStmt::dsBlock;
    b->at = at;
    for (qint32 i = at + 1;;) {
        const quint8 k = p_.KindAt(i);
        switch (k) {
        case tkSemicolon: ++i; continue;
        case kwEnd:
            b->end = end = i + 1;
            return b;
        case kwBreak:
        case kwContinue: {
            TDecodedStmt* j = e_.decoded_.NewStmt();
            j->kind = TDecodedStmt::dsJump;
            j->jump = k;
            j->at = j->end = i;
            b->list.push_back(j);
            // The block ends at the jump; what follows is passed over only.
            b->end = end = PassBlockEnd(p_, at);
            return end < 0 ? nullptr : b;
        }
        case kwElse: case kwUntil: case kwExcept: case kwFinally: case tkEnd: return nullptr;
        default: break;
        }
        qint32 next = -1;
        const TDecodedStmt* s = Statement(i, next);
        if (!s || next <= i) return nullptr;
        b->list.push_back(s);
        i = next;
    }
}

const TDecodedStmt* TDecoder::Statement(qint32 at, qint32& end) {
    if (TooDeep()) return nullptr;
    const TDecodedStmt* s = nullptr;
    switch (p_.KindAt(at)) {
    case tkIdent:
    case kwInherited: s = AssignOrCall(at, end); break;
    case kwBegin: s = Block(at, end); break;
    case kwIf: s = If(at, end); break;
    case kwFor: s = For(at, end); break;
    case kwWhile: s = While(at, end); break;
    case kwRepeat: s = Repeat(at, end); break;
    case kwCase: s = Case(at, end); break;
    case kwWith: s = With(at, end); break;
    case kwExit: {
        TDecodedStmt* x = e_.decoded_.NewStmt();
        x->kind = TDecodedStmt::dsExit;
        x->at = at;
        x->end = end = at;
        return x;
    }
    case kwTry: break;
    default: break;
    }
    if (s) return s;
    // Not decoded: the walker runs it. A statement that the walker has not
    // run yet may be decoded once it has.
    const bool provisional = !e_.cache_.Find(at) || !e_.cache_.Find(at)->statement;
    const TDecodedStmt* w = Walker(at, false, provisional);
    end = w->end;
    return end < 0 ? nullptr : w;
}

// ---- names, designators, calls

bool TDecoder::DecodeName(qint32 at, Name& out) {
    const TTokenCache* tc = e_.cache_.Find(at);
    const TNameCache* c = tc ? tc->name : nullptr;
    if (!c || c->kind == nkNone || c->withCount != s_.with.size() || c->localsCount != s_.frameSize) return false;
    for (size_t i = 0; i < s_.with.size(); ++i)
        if (c->with[i].type != s_.with[i]) return false;
    switch (c->kind) {
    case nkLocal:
        // The walker's note holds for a list whose entry has the name written here.
        if (c->slot < 0 || c->slot >= s_.frameSize || s_.names[size_t(c->slot)] != p_.TextOf(at)) return false;
        out.kind = Name::nLocal;
        out.index = c->slot;
        out.type = s_.types[size_t(c->slot)];
        return true;
    case nkGlobal: {
        if (c->epoch != e_.namesEpoch_ || !c->global) return false;
        out.kind = Name::nGlobal;
        out.global = c->global;
        TScriptVariant* g = FollowVarRef(c->global);
        out.type = g && g->kind() != btVarRef ? g->type : nullptr;
        return true;
    }
    case nkWithField: {
        TTypeRec* cls = s_.with[size_t(c->entry)];
        if (!cls || cls->kind != btClass) return false;
        TTypeRec* t = FieldType(cls, c->slot);
        if (!t) {
            // A property of the entry's instance.
            out.prop = Property(cls, c->with[c->entry].instanceClass, c->slot, at, out.slot);
            if (!out.prop) return false;
            out.kind = Name::nWithProperty;
            out.index = c->entry;
            out.type = cls;
            return true;
        }
        out.kind = Name::nWithField;
        out.index = c->entry;
        out.slot = c->slot;
        out.type = t;
        return true;
    }
    case nkWithRecordField: {
        TTypeRec* rec = s_.with[size_t(c->entry)];
        if (!rec || rec->kind != btRecord || !rec->rec || c->slot >= rec->rec->fields.size()) return false;
        out.kind = Name::nWithRecord;
        out.index = c->entry;
        out.slot = c->slot;
        out.type = ResolveAlias(rec->rec->fields[c->slot].type);
        return true;
    }
    case nkProcedure: {
        if (c->epoch != e_.namesEpoch_) return false;
        TProcedure* proc = c->procedure;
        if (proc == s_.proc && proc->sig.result && p_.KindAt(at + 1) != tkOpenRound) {
            // The function's own name stands for its result.
            if (s_.resultIndex < 0) return false;
            out.kind = Name::nLocal;
            out.index = s_.resultIndex;
            out.type = s_.types[size_t(s_.resultIndex)];
            return true;
        }
        out.call = Call(at, proc, TDecodedCall::csNone, 0, false, nullptr);
        if (!out.call) return false;
        out.kind = Name::nCall;
        out.type = ResolveAlias(proc->sig.result);
        return true;
    }
    case nkWithMethod: {
        TProcedure* m = c->procedure;
        // The current method's own name may stand for its result: left to the walker.
        if (s_.proc && m->name == s_.proc->name) return false;
        TTypeRec* cls = s_.with[size_t(c->entry)];
        if (!cls || cls->kind != btClass) return false;
        out.call = Call(at, m, TDecodedCall::csWith, c->entry, true, cls);
        if (!out.call) return false;
        out.kind = Name::nCall;
        out.type = ResolveAlias(m->sig.result);
        return true;
    }
    default: return false;
    }
}

// A call whose name stands at nameAt, with its arguments as ReadArguments
// reads them. A method found by its name on an instance is found again for
// each instance's class when it is virtual.
TDecodedCall* TDecoder::Call(qint32 nameAt, TProcedure* proc, TDecodedCall::Self self, qint32 withEntry,
                             bool inside, TTypeRec* lookup) {
    if (!proc || TooDeep()) return nullptr;
    // Open arrays take a single value as a one-element array: left to the walker.
    for (const TParamDef& def : proc->sig.params)
        if (!def.mode && def.type && ResolveAlias(def.type)->kind == btArray) return nullptr;
    TDecodedCall* c = e_.decoded_.NewCall();
    c->proc = proc;
    c->self = self;
    c->withEntry = withEntry;
    c->inside = inside;
    c->lookup = lookup;
    c->nameAt = nameAt;
    if (self != TDecodedCall::csNone) {
        c->name = proc->name.mid(1);
        // INHERITED calls the very method it found.
        c->resolve = self != TDecodedCall::csSelf && (proc->flags & 0x30) != 0;
        c->lastClass = nullptr;
    }
    const qint32 open = nameAt + 1;
    c->open = open;
    const int n = proc->paramCount();
    if (n == 0) {
        if (p_.KindAt(open) == tkOpenRound) {
            if (p_.KindAt(open + 1) != tkCloseRound) return nullptr;
            c->after = open + 2;
        } else {
            c->after = open;
        }
        return c;
    }
    if (p_.KindAt(open) != tkOpenRound) return nullptr;
    qint32 at = open;
    for (int i = 0; i < n; ++i) {
        const TParamDef& def = proc->sig.params[i];
        TDecodedCall::Arg a;
        a.mode = def.mode;
        a.type = ResolveAlias(def.type);
        qint32 argEnd;
        if (def.mode) {
            const TDecodedDesig* d = Designator(at + 1, dmVariable);
            if (!d || d->temporary) return nullptr;
            a.ref = d;
            argEnd = d->end;
        } else {
            const TDecodedExpr* x = Expr(at + 1, tkCloseRound, a.type);
            if (!x) return nullptr;
            a.value = x;
            argEnd = x->end;
        }
        if (p_.KindAt(argEnd) != (i + 1 < n ? tkComma : tkCloseRound)) return nullptr;
        a.end = argEnd;
        c->args.push_back(a);
        at = argEnd;
    }
    c->after = at + 1;
    c->onValues = DecodedStdOnValues(*c);
    return c;
}

// INHERITED Name and its arguments, in a method whose list starts with
// SELF: the ancestor's method is found once, from the class the running
// method belongs to, and called on SELF's instance as the walker calls it.
// A bare INHERITED is left to the walker.
const TDecodedCall* TDecoder::Inherited(qint32 at) {
    if (!InMethodWithSelf() || p_.KindAt(at + 1) != tkIdent)
        return nullptr;
    TProcedure* ancestor = TScriptEngine::InheritedMethod(s_.proc->classType, p_.TextOf(at + 1));
    return ancestor ? Call(at + 1, ancestor, TDecodedCall::csSelf, 0, true, nullptr) : nullptr;
}

const TDecodedDesig* TDecoder::Designator(qint32 at, quint8 mode) {
    if (TooDeep()) return nullptr;
    Name name;
    if (p_.KindAt(at) == kwInherited) {
        if (mode != dmAny) return nullptr;
        name.call = Inherited(at);
        if (!name.call) return nullptr;
        name.kind = Name::nCall;
        name.type = ResolveAlias(name.call->proc->sig.result);
    } else if (p_.KindAt(at) != tkIdent || !DecodeName(at, name)) {
        return nullptr;
    }
    TDecodedDesig* d = e_.decoded_.NewDesig();
    d->at = at;
    d->type = name.type;
    qint32 i = at + 1;
    switch (name.kind) {
    case Name::nLocal: d->start = TDecodedDesig::dsLocal; d->index = name.index; break;
    case Name::nGlobal: d->start = TDecodedDesig::dsGlobal; d->global = name.global; break;
    case Name::nWithField: d->start = TDecodedDesig::dsWithField; d->index = name.index; d->fieldSlot = name.slot; break;
    case Name::nWithRecord: d->start = TDecodedDesig::dsWithRecord; d->index = name.index; d->fieldSlot = name.slot; break;
    case Name::nWithProperty: {
        if (mode == dmVariable) return nullptr;
        d->start = TDecodedDesig::dsWithEntry;
        d->index = name.index;
        TDecodedDesig::Step st;
        st.at = at;
        st.on = name.type;
        if (!PropertyStep(d, st, name.prop, name.slot)) return nullptr;
        d->end = at + 1;
        return d;
    }
    case Name::nCall:
        if (mode == dmVariable) return nullptr;
        d->start = TDecodedDesig::dsCall;
        d->call = name.call;
        d->temporary = true;
        d->runsCode = true;
        d->exact = name.call->proc->kind == 0;
        i = name.call->after;
        break;
    }
    for (;;) {
        const quint8 k = p_.KindAt(i);
        if (k == tkCaret) return nullptr;
        if (k != tkOpenBlock && k != tkPeriod) break;
        TTypeRec* t = d->type;
        if (!t) return nullptr;
        if (k == tkOpenBlock) {
            // An element of an array variable; a temporary array is a type mismatch.
            if (d->temporary || t->kind != btArray) return nullptr;
            for (qint32 at2 = i;;) {
                TDecodedDesig::Step st;
                st.kind = TDecodedDesig::Step::stIndex;
                st.at = at2;
                st.on = t;
                const TDecodedExpr* x = Expr(at2 + 1, tkCloseBlock, Base(btLongInt));
                if (!x || !x->type || !IsIntegerKind(x->type->kind)) return nullptr;
                st.index = x;
                st.plainIndex = (x->shape == TDecodedExpr::shLoad || x->shape == TDecodedExpr::shPair) &&
                                x->hold == dhInt;
                st.close = x->end;
                if (x->runsCode) d->runsCode = true;
                d->steps.push_back(st);
                d->exact = false;
                TTypeRec* elem = t->ext ? ResolveAlias(t->ext) : nullptr;
                d->type = elem;
                const quint8 after = p_.KindAt(x->end);
                if (after == tkComma) {
                    if (!elem || elem->kind != btArray) return nullptr;
                    t = elem;
                    at2 = x->end;
                    continue;
                }
                if (after != tkCloseBlock) return nullptr;
                i = x->end + 1;
                break;
            }
            continue;
        }
        // "."
        const qint32 member = i + 1;
        if (p_.KindAt(member) != tkIdent) return nullptr;
        const TTokenCache* tc = e_.cache_.Find(member);
        const TMemberCache* mc = tc ? tc->member : nullptr;
        if (!mc) return nullptr;
        TDecodedDesig::Step st;
        st.at = member;
        st.on = t;
        if (t->kind == btRecord) {
            if (mc->kind != mkRecordField || mc->type != t || !t->rec || mc->slot >= t->rec->fields.size())
                return nullptr;
            st.kind = TDecodedDesig::Step::stRecordField;
            st.slot = mc->slot;
            d->type = ResolveAlias(t->rec->fields[mc->slot].type);
            d->steps.push_back(st);
            i = member + 1;
            continue;
        }
        if (t->kind != btClass || mode == dmVariable) return nullptr;
        // The walker's note says how it looked the member up: SELF's own
        // members (the designator's first step) from inside.
        const bool ownSelf =
            d->steps.empty() && d->start == TDecodedDesig::dsLocal && d->index == 0 && InMethodWithSelf();
        if (mc->type != t || mc->inside != ownSelf) return nullptr;
        d->ownSelf = ownSelf;
        if (mc->kind == mkField) {
            TTypeRec* ft = FieldType(t, mc->slot);
            if (!ft) {
                qint32 place = 0;
                const TPropertyDef* prop = Property(t, mc->instanceClass, mc->slot, member, place);
                if (!PropertyStep(d, st, prop, place)) return nullptr;
                i = member + 1;
                break;
            }
            st.kind = TDecodedDesig::Step::stField;
            st.slot = mc->slot;
            d->type = ft;
            d->steps.push_back(st);
            i = member + 1;
            continue;
        }
        if (mc->kind != mkMethod || !mc->procedure) return nullptr;
        const TDecodedCall* call = Call(member, mc->procedure, TDecodedCall::csValue, 0, ownSelf, t);
        if (!call) return nullptr;
        st.kind = TDecodedDesig::Step::stMethod;
        st.call = call;
        d->steps.push_back(st);
        d->type = ResolveAlias(mc->procedure->sig.result);
        d->temporary = true;
        d->runsCode = true;
        if (mc->procedure->kind != 0) d->exact = false;
        i = call->after;
    }
    d->end = i;
    const auto& ds = d->steps;
    d->element = (d->start == TDecodedDesig::dsLocal || d->start == TDecodedDesig::dsGlobal) && !ds.empty() &&
                 ds.size() <= 2 && ds[0].kind == TDecodedDesig::Step::stIndex &&
                 (ds[0].index->shape == TDecodedExpr::shLoad || ds[0].index->shape == TDecodedExpr::shPair) &&
                 ds[0].index->hold == dhInt &&
                 (ds.size() == 1 || ds[1].kind == TDecodedDesig::Step::stRecordField);
    if (d->element) {
        const TDecodedExpr& ix = *ds[0].index;
        const TDecodedOp& load = ix.program[0];
        const bool pair = ix.shape == TDecodedExpr::shPair;
        const TDecodedOp* step = pair ? &ix.program[1] : nullptr;
        const bool offset = !pair || (step->code == TDecodedOp::opIntArith && step->fused == TDecodedOp::opLiteral &&
                                      step->lk == btLongInt && step->rk == btLongInt && (step->op == 1 || step->op == 2));
        if (offset && load.lk == btLongInt) {
            d->indexOffset = pair ? (step->op == 2 ? step->bits : 0u - step->bits) : 0u;
            if (load.code == TDecodedOp::opLocInt) {
                d->indexFrom = 1;
                d->indexLocal = load.index;
            } else if (load.code == TDecodedOp::opGloInt) {
                d->indexFrom = 2;
                d->indexGlobal = load.global;
            } else if (load.code == TDecodedOp::opLiteral) {
                d->indexFrom = 3;
                d->indexOffset += load.bits;
            }
        }
    }
    return d;
}

// ---- expressions

bool TDecoder::NilLiteral(TDecodedExpr& out, quint8 slot) const {
    for (size_t k = out.program.size(); k-- > 0;) {
        TDecodedOp& op = out.program[k];
        if (op.slot != slot) continue;
        const TScriptVariant* g = op.code == TDecodedOp::opGlobal ? op.global : nullptr;
        if (!g || g->kind() != btNil || !g->readOnly()) return false;
        // NIL holds nothing and never changes: read as a literal of its type.
        op.code = TDecodedOp::opLiteral;
        op.hold = dhInt;
        op.bits = 0;
        op.global = nullptr;
        return true;
    }
    return false;
}

void TDecoder::Box(TDecodedExpr& out, quint8 slot, TTypeRec* type, quint8 hold, qint32 at) {
    if (hold == dhBox) return;
    TDecodedOp b;
    b.code = TDecodedOp::opBox;
    b.slot = slot;
    b.op = hold; // how the value was held before
    b.hold = dhBox;
    b.type = type;
    b.lk = type ? type->kind : 0;
    b.at = at;
    out.program.push_back(b);
}

// The static type of slot values while building, by slot.
namespace {
struct SlotState {
    TTypeRec* type = nullptr;
    quint8 hold = dhBox;
};
} // namespace

bool TDecoder::Operand(TDecodedExpr& out, const TCachedOperand& d, TTypeRec* target, bool untyped, quint8 slot,
                       quint8& next, int depth) {
    const quint16 tk = untyped ? quint16(btVarRef) : (target ? target->kind : 0);
    TDecodedOp op;
    op.slot = slot;
    op.at = d.end;
    op.from = d.body;
    switch (d.kind) {
    case okInteger: {
        const bool typed = tk == btShortInt || tk == btWord || tk == btSmallInt || tk == btCardinal;
        op.code = TDecodedOp::opLiteral;
        op.type = typed ? target : Base(btLongInt);
        op.lk = op.type->kind;
        op.hold = dhInt;
        op.bits = dops::Mask(op.type->kind, quint32(d.integer));
        out.program.push_back(op);
        break;
    }
    case okReal:
        op.code = TDecodedOp::opLiteral;
        op.type = IsRealKind(tk) ? target : Base(btExtended);
        op.lk = op.type->kind;
        op.hold = dhReal;
        op.real = dops::Canon(op.type->kind, d.real);
        out.program.push_back(op);
        break;
    case okString:
        op.code = TDecodedOp::opLiteral;
        op.type = Base(btString);
        op.hold = dhText;
        op.text = d.text;
        out.texts = true;
        out.program.push_back(op);
        break;
    case okParenthesised: {
        const TTokenCache* tc = e_.cache_.Find(d.body + 1);
        const TExprCache* inner = tc ? tc->expr : nullptr;
        if (!inner || inner->terminator != tkCloseRound || inner->end != d.end - 1 || depth >= 24) return false;
        if (!Program(out, inner, nullptr, true, slot, next, depth + 1)) return false;
        op.type = out.program.back().type;
        op.hold = out.program.back().hold;
        break;
    }
    case okName:
    case okCall:
    case okGeneric: {
        const TDecodedDesig* ds = Designator(d.body, dmAny);
        if (!ds || ds->end != d.end) return false;
        if (ds->property && !(ds->steps.back().prop->flags & 1)) return false; // not readable: the walker's error
        if (ds->runsCode) out.runsCode = true;
        op.type = ds->type;
        // A procedure has no value to read.
        if (ds->start == TDecodedDesig::dsCall && ds->steps.empty() && !ds->call->proc->sig.result) return false;
        const quint16 k = op.type ? op.type->kind : 0;
        const int plain = IsIntegerKind(k) || k == btChar || k == btEnum ? 0
                          : k == btBoolean                              ? 1
                          : k == btReal || k == btDouble                ? 2
                          : IsRealKind(k)                               ? 3
                                                                        : -1;
        if (ds->steps.empty() && ds->start == TDecodedDesig::dsLocal) {
            op.code = TDecodedOp::opLocal;
            op.index = ds->index;
            if (plain >= 0 && !s_.refs[size_t(ds->index)]) op.code = TDecodedOp::Code(TDecodedOp::opLocInt + plain);
        } else if (ds->steps.empty() && ds->start == TDecodedDesig::dsGlobal) {
            op.code = TDecodedOp::opGlobal;
            op.global = ds->global;
            if (plain >= 0) {
                op.code = TDecodedOp::Code(TDecodedOp::opGloInt + plain);
                op.global = FollowVarRef(ds->global);
            }
        } else if (ds->steps.empty() && ds->start == TDecodedDesig::dsWithField) {
            op.code = TDecodedOp::opWithField;
            op.index = ds->index;
            op.fieldSlot = ds->fieldSlot;
        } else if (ds->steps.empty() && ds->start == TDecodedDesig::dsWithRecord) {
            op.code = TDecodedOp::opWithRecord;
            op.index = ds->index;
            op.fieldSlot = ds->fieldSlot;
        } else if (ds->steps.empty() && ds->start == TDecodedDesig::dsCall) {
            op.code = TDecodedOp::opCall;
            op.call = ds->call;
            op.check = !ds->exact;
        } else {
            op.code = TDecodedOp::opDesig;
            op.desig = ds;
            op.check = !ds->exact;
        }
        op.hold = holdOf(op.type);
        // A Variant's content is read as it is held, its kind known when read.
        if (op.type && op.type->kind == btVariant) op.hold = dhVar;
        op.builtin = op.code == TDecodedOp::opCall && DecodedBuiltinLoad(*op.call, op.type, op.hold);
        op.lk = op.type ? op.type->kind : 0;
        if (op.hold == dhText) out.texts = true;
        if (op.check && op.hold != dhBox) out.checks = true;
        out.program.push_back(op);
        break;
    }
    default: return false;
    }
    // The signs, in the order written, with the token after the operand current.
    for (int i = 0; i < d.prefixCount; ++i) {
        const quint8 sign = p_.KindAt(d.start + i);
        if (sign == tkPlus) continue;
        TDecodedOp s;
        s.slot = slot;
        s.at = d.end;
        s.type = op.type;
        s.hold = op.hold;
        s.lk = op.type ? op.type->kind : 0;
        const quint16 k = s.lk;
        if (op.hold == dhInt && IsIntegerKind(k)) s.code = sign == tkMinus ? TDecodedOp::opNegInt : TDecodedOp::opNotInt;
        else if (op.hold == dhInt && k == btBoolean && sign == kwNot) s.code = TDecodedOp::opNotBool;
        else if (op.hold == dhReal && sign == tkMinus) s.code = k == btComp ? TDecodedOp::opNegComp : TDecodedOp::opNegReal;
        else {
            Box(out, slot, op.type, op.hold, d.end);
            op.hold = dhBox;
            s.hold = dhBox;
            s.code = TDecodedOp::opSignBox;
            s.op = sign;
        }
        out.program.push_back(s);
    }
    return true;
}

bool TDecoder::Program(TDecodedExpr& out, const TExprCache* c, TTypeRec* target, bool untyped, quint8 slot,
                       quint8& next, int depth) {
    if (!c || c->operands.empty() || c->operands.size() > 64) return false;
    std::vector<quint8> at;
    if (!AllotSlots(c->operands.size(), slot, next, TDecodedExpr::kMaxSlots, at)) return false;
    std::vector<SlotState> state(c->operands.size());
    bool slash = false;
    for (size_t i = 0; i < c->operands.size(); ++i) {
        if (i > 0 && c->operators[i - 1].slash) slash = true;
        if (!Operand(out, c->operands[i], target, untyped, at[i], next, depth)) return false;
        state[i] = {out.program.back().type, out.program.back().hold};
    }
    // The operators, in ReduceItems's order, with the terminator current.
    const std::vector<TExprCache::Step> steps = ReduceOrder(c->operators);
    if (depth == 0) out.topSteps = out.program.size();
    for (const TExprCache::Step& st : steps) {
        SlotState& l = state[st.left];
        const SlotState& r = state[st.right];
        TDecodedOp op;
        op.slot = at[st.left];
        op.right = at[st.right];
        op.op = st.op;
        op.at = c->end;
        const quint16 lk = l.type ? l.type->kind : 0, rk = r.type ? r.type->kind : 0;
        op.lk = lk;
        op.rk = rk;
        const bool typed = l.hold != dhBox && r.hold != dhBox && l.hold != dhVar && r.hold != dhVar;
        TDecodedOp::Code code = TDecodedOp::opApply;
        TTypeRec* result = nullptr;
        if (typed) code = dsteps::TypedCode(st.op, l.type, r.type, e_.baseTypes_, result);
        if (l.hold == dhVar || r.hold == dhVar) {
            // A Variant's content: the step is chosen when the kinds are
            // known (DecodedRun::VariantStep). A comparison gives a Boolean
            // (or an error), the other operators a value of a kind known
            // then. A Variant compared with NIL ("=" or "<>") is told by its
            // content, the NIL read as a literal.
            bool dynamic = st.op >= 1 && st.op <= 17 && l.hold != dhBox && r.hold != dhBox;
            if (!dynamic && l.hold == dhVar && r.hold == dhBox && r.type && r.type->kind == btNil &&
                (st.op == 14 || st.op == 15) && NilLiteral(out, at[st.right]))
                dynamic = true;
            if (dynamic) {
                code = TDecodedOp::opVariant;
                op.dyn = quint8((l.hold == dhVar ? 1 : 0) | (r.hold == dhVar ? 2 : 0));
                op.ltype = l.hold == dhVar ? nullptr : l.type;
                op.rtype = r.hold == dhVar ? nullptr : r.type;
                result = st.op >= 12 ? Base(btBoolean) : nullptr;
            }
        }
        if (code == TDecodedOp::opVariant) {
            op.hold = result ? quint8(dhInt) : quint8(dhVar);
        } else if (code == TDecodedOp::opApply) {
            Box(out, op.slot, l.type, l.hold, c->end);
            Box(out, op.right, r.type, r.hold, c->end);
            // A comparison that succeeds leaves a Boolean; the other results
            // are known only at run time.
            result = st.op >= 12 && st.op <= 18 ? Base(btBoolean) : nullptr;
            op.hold = dhBox;
            if (st.op == 0) return false;
        } else {
            op.hold = holdOf(result);
        }
        op.code = code;
        op.type = result;
        if (code != TDecodedOp::opApply && code != TDecodedOp::opVariant) op.fn = dsteps::StepFunction(code, lk, rk, st.op);
        l.type = result;
        l.hold = op.hold;
        out.program.push_back(op);
    }
    // An untyped target read a "/" at this level: it became EXTENDED, and the
    // value is stored into it.
    if (untyped && slash) {
        TDecodedOp x;
        x.code = TDecodedOp::opExtended;
        x.slot = slot;
        x.at = c->end;
        x.lk = state[0].type ? state[0].type->kind : 0;
        const bool number = state[0].hold != dhBox && (IsIntegerKind(x.lk) || IsRealKind(x.lk));
        if (!number) Box(out, slot, state[0].type, state[0].hold, c->end);
        x.hold = number ? quint8(dhReal) : quint8(dhBox);
        x.type = Base(btExtended);
        out.program.push_back(x);
    } else if (!steps.empty() || out.program.empty()) {
        // The value is the left operand's, typed as the last step left it.
    }
    return true;
}

namespace {

// An operator on two number literals inside a parenthesised part, as
// (1 + 0.01): computed once here by the same step, its value a literal of
// the step's type. Nothing runs code or can be seen between, and a step
// that would set an error (a zero divisor) is left to run.
void FoldLiterals(TDecodedExpr& x) {
    std::vector<TDecodedOp>& p = x.program;
    const auto literal = [](const TDecodedOp& op, quint8 slot) {
        return op.code == TDecodedOp::opLiteral && op.slot == slot && (op.hold == dhInt || op.hold == dhReal);
    };
    for (size_t k = 2; k < p.size() && k < x.topSteps;) {
        const TDecodedOp& op = p[k];
        if (op.code < TDecodedOp::opIntArith || op.code > TDecodedOp::opRealCompare || !op.type ||
            (op.hold != dhInt && op.hold != dhReal) || !literal(p[k - 2], op.slot) || !literal(p[k - 1], op.right)) {
            ++k;
            continue;
        }
        dops::TSlot r[TDecodedExpr::kMaxSlots];
        for (const TDecodedOp* load : {&p[k - 2], &p[k - 1]}) {
            if (load->hold == dhInt) r[load->slot].u = load->bits;
            else dops::PutReal(load->lk, r[load->slot], load->real);
        }
        if (dsteps::NumberStep(op, r) != dsteps::srDone) {
            ++k;
            continue;
        }
        TDecodedOp folded = p[k - 2];
        folded.type = op.type;
        folded.lk = op.type->kind;
        folded.hold = op.hold;
        if (op.hold == dhInt) folded.bits = r[op.slot].u;
        else folded.real = dops::RealOf(folded.lk, r[op.slot]);
        p[k - 2] = folded;
        p.erase(p.begin() + qptrdiff(k - 1), p.begin() + qptrdiff(k + 1));
        x.topSteps -= 2;
        k = k > 3 ? k - 1 : 2; // the literal made may be an operand of the step now at k - 1
    }
}

} // namespace

const TDecodedExpr* TDecoder::Expr(qint32 at, quint8 terminator, TTypeRec* target) {
    if (TooDeep()) return nullptr;
    const TTokenCache* tc = e_.cache_.Find(at);
    const TExprCache* c = tc ? tc->expr : nullptr;
    if (!c || c->terminator != terminator) return nullptr;
    TDecodedExpr* x = e_.decoded_.NewExpr();
    quint8 next = 1;
    if (!Program(*x, c, target, target == nullptr, 0, next, 0)) return nullptr;
    x->slotCount = next;
    x->start = at;
    x->end = c->end;
    x->targetType = target;
    x->terminator = terminator;
    FoldLiterals(*x);
    // The value of slot 0 after the last step that wrote it.
    for (const TDecodedOp& op : x->program)
        if (op.slot == 0 && op.code != TDecodedOp::opBox) {
            x->type = op.type;
            x->hold = op.hold;
        } else if (op.slot == 0) {
            x->hold = dhBox;
        }
    // Right operands that are plain variables or literals read where their
    // operator applies, when nothing in the expression runs code.
    if (!x->runsCode) {
        std::vector<TDecodedOp>& prog = x->program;
        for (size_t k = 0; k < prog.size(); ++k) {
            TDecodedOp& step = prog[k];
            if (step.code < TDecodedOp::opIntArith || step.code > TDecodedOp::opEnumCompare) continue;
            // The step that wrote the right slot last.
            size_t w = k;
            while (w-- > 0)
                if (prog[w].slot == step.right) break;
            if (w >= k) continue;
            const TDecodedOp& load = prog[w];
            const bool pure = load.code <= TDecodedOp::opGloReal ||
                              (load.code == TDecodedOp::opLiteral && (load.hold == dhInt || load.hold == dhReal));
            if (!pure || load.check) continue;
            step.fused = quint8(load.code);
            step.index = load.index;
            step.global = load.global;
            step.bits = load.bits;
            step.real = load.real;
            prog.erase(prog.begin() + qptrdiff(w));
            if (w < x->topSteps) --x->topSteps;
            --k;
        }
    }
    for (TDecodedOp& op : x->program) {
        if (op.code == TDecodedOp::opLiteral && (op.hold == dhInt || op.hold == dhReal))
            dsteps::MakeLiteral(op.lk, op);
        if (op.fused == TDecodedOp::opLiteral) dsteps::MakeLiteral(op.rk, op);
    }
    for (const TDecodedOp& op : x->program)
        if (op.hold == dhText) x->texts = true;
    for (const TDecodedOp& op : x->program)
        if (op.hold == dhVar) x->texts = true; // a Variant's content may be a text
    x->numeric = !x->texts && x->hold != dhBox && x->hold != dhText;
    for (const TDecodedOp& op : x->program)
        if (op.hold == dhBox || op.hold == dhText || op.hold == dhVar || op.code == TDecodedOp::opBox ||
            op.code == TDecodedOp::opApply || op.code == TDecodedOp::opVariant ||
            op.code == TDecodedOp::opSignBox || op.code == TDecodedOp::opCharAdd || op.code == TDecodedOp::opTextAdd ||
            op.code == TDecodedOp::opTextCompare || (op.code == TDecodedOp::opCharCompare && op.rk != btChar))
            x->numeric = false;
    // Live slots before each step, for a change to values of their own.
    quint32 live = 0;
    for (const TDecodedOp& op : x->program) {
        x->live.push_back(live);
        if (op.code >= TDecodedOp::opIntArith && op.code <= TDecodedOp::opApply) live &= ~(1u << op.right);
        live |= 1u << op.slot;
    }
    const auto& p = x->program;
    const auto plainLoad = [](const TDecodedOp& op) {
        return op.code <= TDecodedOp::opGloReal || (op.code == TDecodedOp::opLiteral && op.hold != dhText);
    };
    if (x->numeric && p.size() == 1 && plainLoad(p[0])) x->shape = TDecodedExpr::shLoad;
    if (x->numeric && p.size() == 2 && plainLoad(p[0]) && p[1].fused != TDecodedOp::kNotFused && p[1].slot == 0 &&
        p[1].right == 1 &&
        p[1].code >= TDecodedOp::opIntArith && p[1].code <= TDecodedOp::opEnumCompare)
        x->shape = TDecodedExpr::shPair;
    x->longCompare = x->shape == TDecodedExpr::shPair && p[1].code == TDecodedOp::opIntCompare &&
                     p[1].lk == btLongInt && p[1].rk == btLongInt && p[1].op >= 12 && p[1].op <= 17;
    if (x->shape == TDecodedExpr::shPair && p[1].code == TDecodedOp::opRealCompare && dops::InDouble(p[1].lk) &&
        p[1].op >= 12 && p[1].op <= 17) {
        if (p[1].fused == TDecodedOp::opLiteral && (IsIntegerKind(p[1].rk) || IsRealKind(p[1].rk))) {
            dops::TSlot lit;
            dsteps::ReadPlain(p[1].fused, p[1].rk, p[1], TDecodedFrame{}, lit);
            x->compareLiteral = dops::RealOf(p[1].rk, lit);
            x->doubleCompare = true;
        } else if (dops::InDouble(p[1].rk)) {
            x->doubleCompare = true;
        }
    }
    const auto plainText = [](const TDecodedOp& op) {
        return op.hold == dhText && !op.check &&
               (op.code == TDecodedOp::opLocal || op.code == TDecodedOp::opGlobal || op.code == TDecodedOp::opLiteral);
    };
    if (p.size() == 1 && plainText(p[0])) x->shape = TDecodedExpr::shText;
    if (p.size() == 3 && plainText(p[0]) && plainText(p[1]) && p[2].code == TDecodedOp::opTextCompare &&
        p[2].rk == btString && p[2].slot == p[0].slot && p[2].right == p[1].slot)
        x->shape = TDecodedExpr::shTextCompare;
    // A Variant alone, or an operator on two operands of which one is a
    // Variant and each a Variant or plain variable or array element, or a literal.
    const auto variantLoad = [](const TDecodedOp& op) {
        return op.hold == dhVar && (op.code == TDecodedOp::opLocal || op.code == TDecodedOp::opGlobal ||
                                    (op.code == TDecodedOp::opDesig && op.desig->element && op.desig->steps.size() == 1));
    };
    const auto pairOperand = [&](const TDecodedOp& op) {
        return variantLoad(op) || op.code <= TDecodedOp::opGloReal || op.code == TDecodedOp::opLiteral;
    };
    if (p.size() == 1 && variantLoad(p[0])) {
        x->shape = TDecodedExpr::shVariant;
        x->variantForm = quint8(4 * VariantOperandSource(p[0]));
    }
    if (p.size() == 3 && p[2].code == TDecodedOp::opVariant && p[0].slot == 0 && p[1].slot == 1 && p[2].slot == 0 &&
        p[2].right == 1 && pairOperand(p[0]) && pairOperand(p[1])) {
        x->shape = TDecodedExpr::shVariant;
        x->variantForm = quint8(4 * VariantOperandSource(p[0]) + VariantOperandSource(p[1]));
    }
    // s := s + ...: every operator "+", the first operand a plain text variable.
    bool appends = c->operands.size() >= 2 && c->operands[0].prefixCount == 0 && !p.empty() &&
                   (p[0].code == TDecodedOp::opLocal || p[0].code == TDecodedOp::opGlobal ||
                    p[0].code == TDecodedOp::opWithField || p[0].code == TDecodedOp::opWithRecord) &&
                   p[0].hold == dhText;
    for (const TCachedOperator& o : c->operators)
        if (o.op != 2) appends = false;
    x->appends = appends;
    if (p.size() == 1 && p[0].hold == dhBox && p[0].type && p[0].type->kind == btRecord && p[0].type == target &&
        (p[0].code == TDecodedOp::opLocal || p[0].code == TDecodedOp::opGlobal ||
         p[0].code == TDecodedOp::opWithField || p[0].code == TDecodedOp::opWithRecord ||
         p[0].code == TDecodedOp::opDesig)) {
        x->recordValues = PlainRecordValues(target);
        x->recordCopy = x->recordValues > 0;
    }
    // StoreNumber's commonest stores, for a target of targetType.
    if (x->numeric && x->targetType) {
        const quint16 tk = x->targetType->kind, vk = x->type->kind;
        if (tk == vk && (tk == btLongInt || tk == btCardinal || tk == btChar ||
                         (tk == btEnum && x->targetType == x->type)))
            x->into = TDecodedExpr::inBits;
        else if (dops::InDouble(tk) && dops::InDouble(vk))
            x->into = TDecodedExpr::inDouble;
        else if (tk == btBoolean && vk == btBoolean)
            x->into = TDecodedExpr::inBool;
        else if (dops::InDouble(tk) && vk == btExtended)
            x->into = TDecodedExpr::inExtended;
        else if (dops::InDouble(tk) && vk == btLongInt)
            x->into = TDecodedExpr::inLong;
    }
    BuildMicro(*x);
    return x;
}

// ---- statements

const TDecodedStmt* TDecoder::AssignOrCall(qint32 at, qint32& end) {
    const TDecodedDesig* d = Designator(at, dmAny);
    if (!d) return nullptr;
    TDecodedStmt* s = e_.decoded_.NewStmt();
    s->at = at;
    s->target = d;
    if (d->property) {
        const TDecodedStmt* a = p_.KindAt(d->end) == tkAssign ? AssignProperty(s, d) : nullptr;
        if (a) end = a->end;
        return a;
    }
    if (p_.KindAt(d->end) == tkAssign) {
        if (d->temporary) return nullptr;
        const TDecodedExpr* x = Expr(d->end + 1, tkSemicolon, d->type);
        if (!x) return nullptr;
        s->kind = TDecodedStmt::dsAssign;
        s->assignAt = d->end;
        s->expr = x;
        // A field of a WITH entry too, when the expression runs no code that
        // could free the record or the instance meanwhile.
        // A global, or a variable of the list that is no reference.
        const bool variable = d->steps.empty() && (d->start == TDecodedDesig::dsGlobal ||
                                                   (d->start == TDecodedDesig::dsLocal && !s_.refs[size_t(d->index)]));
        s->plainNumber = x->numeric &&
                         (variable || (d->steps.empty() &&
                                       (d->start == TDecodedDesig::dsWithRecord ||
                                        d->start == TDecodedDesig::dsWithField) &&
                                       !x->runsCode));
        if (s->plainNumber) s->store = x->into;
        s->plainText = variable && x->shape == TDecodedExpr::shText && x->targetType &&
                       x->targetType->kind == btString;
        s->plainVariant = variable && x->shape == TDecodedExpr::shVariant && x->targetType;
        s->elementVariant = d->element && d->steps.size() == 1 && x->shape == TDecodedExpr::shVariant && x->targetType;
        s->direct = VariantStatement(*s);
        if (!s->direct) s->direct = ElementNumberStatementFor(*s);
        s->end = end = x->end;
        return s;
    }
    // A call statement: what it calls is its last step.
    if (!d->temporary) return nullptr;
    s->kind = TDecodedStmt::dsCall;
    s->end = end = d->end;
    s->direct = SetLengthStatementFor(*s);
    return s;
}

// An assignment to a property: its value read as for an untyped target (the
// walker computes it into an untyped value), then written through the
// setter or the field. A setter of this engine's script that takes the
// value as a value parameter gets it in its frame (DecodedRun::AssignProperty).
const TDecodedStmt* TDecoder::AssignProperty(TDecodedStmt* s, const TDecodedDesig* d) {
    const TDecodedDesig::Step& st = d->steps.back();
    const TPropertyDef* prop = st.prop;
    if (!(prop->flags & 2)) return nullptr; // not writable: the walker's error
    const TDecodedExpr* x = Expr(d->end + 1, tkSemicolon, nullptr);
    if (!x) return nullptr;
    s->kind = TDecodedStmt::dsAssign;
    s->assignAt = d->end;
    s->expr = x;
    s->end = x->end;
    TProcedure* setter = prop->writeProc;
    if ((prop->flags & 10) == 10 && ScriptAccessor(setter) && setter->paramCount() == 1 &&
        !setter->sig.params[0].mode && !setter->sig.result) {
        TDecodedCall* c = e_.decoded_.NewCall();
        c->proc = setter;
        c->self = TDecodedCall::csValue;
        c->lookup = st.on;
        c->name = setter->name.mid(1);
        // A virtual setter as the instance's class overrides it.
        c->accessor = true;
        c->resolve = (setter->flags & 0x30) != 0;
        c->nameAt = st.at;
        // The walker writes the property with the parser after the value.
        c->open = c->after = x->end;
        s->setter = c;
    }
    return s;
}

const TDecodedStmt* TDecoder::If(qint32 at, qint32& end) {
    const TDecodedExpr* cond = Expr(at + 1, kwThen, Base(btBoolean));
    if (!cond || p_.KindAt(cond->end) != kwThen) return nullptr;
    TDecodedStmt* s = e_.decoded_.NewStmt();
    s->kind = TDecodedStmt::dsIf;
    s->at = at;
    s->expr = cond;
    s->direct = VariantStatement(*s);
    qint32 afterThen = -1;
    s->thenPart = Branch(cond->end + 1, afterThen);
    if (!s->thenPart) return nullptr;
    s->thenSkip = Skip(cond->end + 1);
    // A BREAK or CONTINUE branch leaves the parser on itself when it runs;
    // the IF goes on where the pass over it ends.
    if (s->thenPart->kind == TDecodedStmt::dsJump) afterThen = s->thenSkip.end;
    if (s->thenSkip.end != afterThen) return nullptr;
    end = afterThen;
    if (p_.KindAt(afterThen) == kwElse) {
        s->elseAt = afterThen;
        s->elsePart = Branch(afterThen + 1, end);
        if (!s->elsePart) return nullptr;
        s->elseSkip = Skip(afterThen + 1);
        if (s->elsePart->kind == TDecodedStmt::dsJump) end = s->elseSkip.end;
        if (s->elseSkip.end != end) return nullptr;
    }
    s->end = end;
    return s;
}

const TDecodedStmt* TDecoder::For(qint32 at, qint32& end) {
    const TTokenCache* tc = e_.cache_.Find(at);
    const TStatementCache* sc = tc ? tc->statement : nullptr;
    if (!sc || sc->kind != stFor || sc->localsCount != s_.frameSize || p_.KindAt(at + 2) != tkAssign) return nullptr;
    TDecodedDesig* ctrl = e_.decoded_.NewDesig();
    ctrl->at = at + 1;
    ctrl->end = at + 2;
    if (sc->local >= 0) {
        if (sc->local >= s_.frameSize || s_.names[size_t(sc->local)] != p_.TextOf(at + 1)) return nullptr;
        ctrl->start = TDecodedDesig::dsLocal;
        ctrl->index = sc->local;
        ctrl->type = s_.types[size_t(sc->local)];
    } else {
        if (sc->epoch != e_.namesEpoch_ || !sc->global) return nullptr;
        ctrl->start = TDecodedDesig::dsGlobal;
        ctrl->global = sc->global;
        TScriptVariant* g = FollowVarRef(sc->global);
        ctrl->type = g ? g->type : nullptr;
    }
    if (!ctrl->type || !IsIntegerKind(ctrl->type->kind)) return nullptr;
    const TDecodedExpr* from = Expr(at + 3, kwTo, ctrl->type);
    if (!from) return nullptr;
    const quint8 dir = p_.KindAt(from->end);
    if (dir != kwTo && dir != kwDownto) return nullptr;
    const TDecodedExpr* to = Expr(from->end + 1, kwDo, ctrl->type);
    if (!to || p_.KindAt(to->end) != kwDo) return nullptr;
    TDecodedStmt* s = e_.decoded_.NewStmt();
    s->kind = TDecodedStmt::dsFor;
    s->at = at;
    s->target = ctrl;
    s->expr = from;
    s->stop = to;
    s->down = dir == kwDownto;
    const qint32 body = to->end + 1;
    qint32 bodyEnd = -1;
    s->thenPart = Branch(body, bodyEnd);
    if (!s->thenPart) return nullptr;
    s->thenSkip = Skip(body);
    if (s->thenSkip.end != bodyEnd) return nullptr;
    s->untilAt = bodyEnd; // where the body leaves the parser
    s->end = end = bodyEnd;
    return s;
}

const TDecodedStmt* TDecoder::While(qint32 at, qint32& end) {
    const TDecodedExpr* cond = Expr(at + 1, kwDo, Base(btBoolean));
    if (!cond || p_.KindAt(cond->end) != kwDo) return nullptr;
    TDecodedStmt* s = e_.decoded_.NewStmt();
    s->kind = TDecodedStmt::dsWhile;
    s->at = at;
    s->expr = cond;
    const qint32 body = cond->end + 1;
    qint32 bodyEnd = -1;
    s->thenPart = Branch(body, bodyEnd);
    if (!s->thenPart) return nullptr;
    s->thenSkip = Skip(body);
    if (s->thenSkip.end != bodyEnd) return nullptr;
    s->end = end = bodyEnd;
    return s;
}

bool TDecoder::RepeatBody(qint32 at, TDecodedStmt* s) {
    for (qint32 i = at;;) {
        const quint8 k = p_.KindAt(i);
        switch (k) {
        case tkSemicolon: ++i; continue;
        case kwUntil: s->untilAt = i; return true;
        case kwBreak:
        case kwContinue: {
            TDecodedStmt* j = e_.decoded_.NewStmt();
            j->kind = TDecodedStmt::dsJump;
            j->jump = k;
            j->at = j->end = i;
            s->list.push_back(j);
            // The UNTIL that closes this REPEAT, as ExecRepeat finds it.
            for (qint32 t = s->at + 1, depth = 0;; ++t) {
                const quint8 tk = p_.KindAt(t);
                if (tk == tkEnd) return false;
                if (tk == kwBegin || tk == kwCase || tk == kwRepeat || tk == kwTry) ++depth;
                else if (tk == kwEnd || tk == kwUntil) {
                    if (depth == 0) {
                        s->untilAt = t;
                        return tk == kwUntil;
                    }
                    --depth;
                }
            }
        }
        case kwEnd: case kwElse: case kwExcept: case kwFinally: case tkEnd: return false;
        default: break;
        }
        qint32 next = -1;
        const TDecodedStmt* st = Statement(i, next);
        if (!st || next <= i) return false;
        s->list.push_back(st);
        i = next;
    }
}

const TDecodedStmt* TDecoder::Repeat(qint32 at, qint32& end) {
    TDecodedStmt* s = e_.decoded_.NewStmt();
    s->kind = TDecodedStmt::dsRepeat;
    s->at = at;
    if (!RepeatBody(at + 1, s)) return nullptr;
    const TDecodedExpr* cond = Expr(s->untilAt + 1, tkSemicolon, Base(btBoolean));
    if (!cond) return nullptr;
    s->expr = cond;
    // Where BREAK leaves the parser: after the pass over the whole statement.
    s->elseAt = PassBlockEnd(p_, at);
    if (s->elseAt < 0) return nullptr;
    s->end = end = cond->end;
    return s;
}

// Labels that are integer, character or text literals of the selector's
// kind: their values are known when the tree is built.
bool TDecoder::ConstantLabels(TDecodedStmt* s, TTypeRec* selector) {
    if (!selector) return false;
    const quint16 k = selector->kind;
    if (!IsIntegerKind(k) && k != btChar && k != btString) return false;
    for (const TDecodedStmt::Branch& b : s->branches) {
        std::vector<quint32> bits;
        std::vector<QString> texts;
        for (const TDecodedExpr* x : b.labels) {
            const auto& p = x->program;
            if (p.empty() || p[0].code != TDecodedOp::opLiteral) return false;
            if (IsIntegerKind(k)) {
                // A literal, perhaps with "-" signs, stored into a value of the selector's type.
                if (p[0].hold != dhInt || !IsIntegerKind(p[0].type->kind)) return false;
                quint32 v = p[0].bits;
                for (size_t i = 1; i < p.size(); ++i) {
                    if (p[i].code != TDecodedOp::opNegInt) return false;
                    v = dops::NegInt(p[0].type->kind, v);
                }
                bits.push_back(dops::Mask(k, quint32(dops::IntOf(p[0].type->kind, v))));
            } else {
                if (p.size() != 1 || p[0].hold != dhText) return false;
                if (k == btChar) {
                    if (p[0].text.size() != 1) return false;
                    bits.push_back(p[0].text[0].unicode());
                } else {
                    texts.push_back(p[0].text);
                }
            }
        }
        for (quint32 b : bits) s->labelBranches.push_back({b, quint32(s->labelTexts.size())});
        s->labelTexts.push_back(std::move(texts));
    }
    return true;
}

const TDecodedStmt* TDecoder::Case(qint32 at, qint32& end) {
    const TDecodedExpr* sel = Expr(at + 1, kwOf, nullptr);
    if (!sel || p_.KindAt(sel->end) != kwOf) return nullptr;
    TDecodedStmt* s = e_.decoded_.NewStmt();
    s->kind = TDecodedStmt::dsCase;
    s->at = at;
    s->expr = sel;
    TTypeRec* selType = sel->type;
    for (qint32 i = sel->end + 1;;) {
        const quint8 k = p_.KindAt(i);
        if (k == kwEnd) {
            s->end = end = i + 1;
            break;
        }
        if (k == kwElse) {
            s->elseAt = i;
            qint32 e = -1;
            s->caseElse = Branch(i + 1, e);
            if (!s->caseElse) return nullptr;
            s->caseElseSkip = Skip(i + 1);
            if (s->caseElseSkip.end != e) return nullptr;
            if (p_.KindAt(e) == tkSemicolon) ++e;
            if (p_.KindAt(e) != kwEnd) return nullptr;
            s->end = end = e + 1;
            break;
        }
        if (k == tkEnd) return nullptr;
        TDecodedStmt::Branch b;
        b.at = i;
        qint32 l = i;
        for (;;) {
            if (!selType) return nullptr;
            const TDecodedExpr* x = Expr(l, tkColon, selType);
            if (!x) return nullptr;
            b.labels.push_back(x);
            b.labelEnds.push_back(x->end);
            if (p_.KindAt(x->end) == tkComma) {
                l = x->end + 1;
                continue;
            }
            if (p_.KindAt(x->end) != tkColon) return nullptr;
            l = x->end + 1;
            break;
        }
        qint32 e = -1;
        b.stmt = Branch(l, e);
        if (!b.stmt) return nullptr;
        b.skip = Skip(l);
        if (b.skip.end != e) return nullptr;
        if (p_.KindAt(e) == tkSemicolon) ++e;
        s->branches.push_back(std::move(b));
        i = e;
    }
    s->constantLabels = ConstantLabels(s, selType);
    return s;
}

const TDecodedStmt* TDecoder::With(qint32 at, qint32& end) {
    TDecodedStmt* s = e_.decoded_.NewStmt();
    s->kind = TDecodedStmt::dsWith;
    s->at = at;
    std::vector<TTypeRec*> types;
    for (qint32 i = at + 1;;) {
        const TDecodedDesig* d = Designator(i, dmAny);
        // A property is no WITH entry: the walker's error.
        if (!d || !d->type || d->property || (d->type->kind != btRecord && d->type->kind != btClass)) return nullptr;
        s->entries.push_back(d);
        types.push_back(d->type);
        const quint8 k = p_.KindAt(d->end);
        if (k == kwDo) {
            s->untilAt = d->end;
            break;
        }
        if (k != tkComma) return nullptr;
        i = d->end + 1;
    }
    if (s->entries.size() + s_.with.size() > TNameCache::kMaxWith) return nullptr;
    const std::vector<TTypeRec*> outer = s_.with;
    std::vector<TTypeRec*> inner = types;
    inner.insert(inner.end(), outer.begin(), outer.end());
    s_.with = inner;
    qint32 e = -1;
    s->thenPart = Branch(s->untilAt + 1, e);
    s_.with = outer;
    if (!s->thenPart) return nullptr;
    s_.needsWith = true;
    s->end = end = e;
    return s;
}

// ---- procedures and loop bodies

// Whether the walker has noted the first statement of a body (at: its BEGIN,
// or the one statement it is). Notes are made from a statement's second run
// on (exec_cache.h): a body built before would be left to the walker whole,
// and building it would only take time and memory.
bool TScriptEngine::BodyNoted(qint32 at) const {
    const qint32 first = parser_.KindAt(at) == kwBegin ? at + 1 : at;
    if (parser_.KindAt(first) == kwEnd) return true; // nothing to note
    const TTokenCache* tc = cache_.Find(first);
    return tc && tc->statement;
}

TDecodedProc* TScriptEngine::DecodeProc(TProcedure* proc,
                                        std::vector<std::pair<const TProcedure*, TDecodedProc*>>& building) {
    if (uintptr_t(__builtin_frame_address(0)) < stackLimit_ + 256 * 1024) return nullptr;
    TDecodedStore::Entry& entry = decoded_.EntryFor(proc);
    if (entry.decoded && !entry.decoded->provisional && entry.decoded->epoch == namesEpoch_)
        return const_cast<TDecodedProc*>(entry.decoded);
    for (const auto& b : building)
        if (b.first == proc) return b.second;
    if (!proc || proc->kind != 0 || proc->owner != this || proc->bodyIndex < 0) return nullptr;
    TDecodeScope scope;
    scope.proc = proc;
    scope.building = &building;
    if (proc->classType) {
        scope.names.push_back(SelfName());
        scope.types.push_back(proc->classType);
        scope.refs.push_back(false);
        scope.with.push_back(proc->classType);
    }
    for (const TParamDef& def : proc->sig.params) {
        scope.names.push_back(def.name);
        TTypeRec* t = ResolveAlias(def.type);
        // Untyped and open array parameters take their arguments' types.
        if (def.mode && (t == varRefType_ || (t && t->kind == btArray && !t->ext))) t = nullptr;
        scope.types.push_back(t);
        // VAR parameters are references; CONST ones may be.
        scope.refs.push_back(def.mode != 0);
    }
    if (proc->sig.result) {
        scope.resultIndex = qint32(scope.names.size());
        scope.names.push_back(ResultName());
        scope.types.push_back(ResolveAlias(proc->sig.result));
        scope.refs.push_back(false);
    }
    const TVarSectionCache* vars = nullptr;
    qint32 body = proc->bodyIndex;
    if (parser_.KindAt(body) == kwVar) {
        const TTokenCache* tc = cache_.Find(body + 1);
        vars = tc ? tc->vars : nullptr;
        if (!vars || vars->epoch != namesEpoch_ || vars->localsCount != qint32(scope.names.size())) return nullptr;
        for (const TVarSectionCache::Decl& d : vars->decls) {
            scope.names.push_back(d.name);
            scope.types.push_back(ResolveAlias(d.type));
            scope.refs.push_back(false);
        }
        body = vars->end;
    }
    if (parser_.KindAt(body) != kwBegin || !BodyNoted(body)) return nullptr;
    scope.frameSize = qint32(scope.names.size());
    const TDecodedStore::Mark made = decoded_.Made();
    TDecodedProc* dp = decoded_.NewProc();
    dp->proc = proc;
    dp->epoch = namesEpoch_;
    dp->vars = vars;
    dp->varsAt = vars ? proc->bodyIndex + 1 : -1;
    building.push_back({proc, dp});
    TDecoder decoder(*this, scope);
    qint32 end = -1;
    dp->body = decoder.Block(body, end);
    building.pop_back();
    if (!dp->body) return nullptr;
    dp->needsWith = scope.needsWith;
    dp->provisional = scope.provisional;
    decoded_.ChargeBuilt(made, 0);
    // Entries of procedures called from here may have been made meanwhile.
    decoded_.EntryFor(proc).decoded = dp;
    return dp;
}

// The decoded body of a procedure about to be called, or nil for the walker.
// Building is tried at the first call and then after twice as many calls
// each time, while the walker fills the notes it is built from; a body
// built with statements left to the walker for want of notes is built again
// on the same schedule.
const TDecodedProc* TScriptEngine::DecodedFor(TProcedure* proc) {
    if (!Caching()) return nullptr;
    try {
        return ProcDecodedWhenDue(proc);
    } catch (const std::bad_alloc&) {
        // The budget took no more: the walker runs the body.
        return nullptr;
    }
}

const TDecodedProc* TScriptEngine::ProcDecodedWhenDue(TProcedure* proc) {
    TDecodedStore::Entry& entry = decoded_.EntryFor(proc);
    const TDecodedProc* dp = entry.decoded;
    if (dp && dp->epoch != namesEpoch_) {
        entry.decoded = dp = nullptr;
    }
    if (dp && !dp->provisional) return dp;
    if (!entry.retry.Due()) return dp;
    std::vector<std::pair<const TProcedure*, TDecodedProc*>> building;
    entry.decoded = nullptr;
    const TDecodedProc* rebuilt = DecodeProc(proc, building);
    if (!rebuilt) decoded_.EntryFor(proc).decoded = dp;
    return rebuilt ? rebuilt : dp;
}

// The decoded body of a loop the walker runs, or nil. The list of locals and
// the WITH entries must be those it was built for; building is tried at the
// first iterations of each run of the loop and then after twice as many.
const TDecodedLoopBody* TScriptEngine::DecodedLoopBody(qint32 body, const TWithList& with, TVarList* locals) {
    if (!Caching() || with.size() > TNameCache::kMaxWith) return nullptr;
    try {
        return LoopDecodedWhenDue(body, with, locals);
    } catch (const std::bad_alloc&) {
        // The budget took no more: the walker runs the loop's body.
        return nullptr;
    }
}

const TDecodedLoopBody* TScriptEngine::LoopDecodedWhenDue(qint32 body, const TWithList& with, TVarList* locals) {
    TDecodedStore::LoopEntry& entry = decoded_.LoopFor(body);
    const qint32 frameSize = locals ? qint32(locals->size()) : -1;
    TProcedure* proc = CurrentProcedure();
    auto holds = [&](const TDecodedLoopBody* lb) {
        if (lb->epoch != namesEpoch_ || lb->frameSize != frameSize || lb->proc != proc ||
            lb->with.size() != size_t(with.size()))
            return false;
        for (qint32 i = 0; i < frameSize; ++i) {
            const TIFNamedVariable& e = (*locals)[size_t(i)];
            TScriptVariant* v = FollowVarRef(e.value);
            if (e.name != lb->names[size_t(i)] || !v || v->type != lb->types[size_t(i)] ||
                (e.value->kind() == btVarRef) != lb->refs[size_t(i)])
                return false;
        }
        for (qsizetype i = 0; i < with.size(); ++i) {
            TScriptVariant* w = FollowVarRef(with[i]);
            if (!w || w->type != lb->with[size_t(i)]) return false;
        }
        return true;
    };
    const TDecodedLoopBody* lb = entry.decoded;
    if (lb && !holds(lb)) entry.decoded = lb = nullptr;
    if (lb && !lb->provisional) return lb;
    if (!entry.retry.Due() || !BodyNoted(body)) return lb;
    TDecodeScope scope;
    scope.proc = proc;
    scope.frameSize = frameSize;
    for (qint32 i = 0; i < frameSize; ++i) {
        const TIFNamedVariable& e = (*locals)[size_t(i)];
        TScriptVariant* v = FollowVarRef(e.value);
        scope.names.push_back(e.name);
        scope.types.push_back(v ? v->type : nullptr);
        scope.refs.push_back(e.value && e.value->kind() == btVarRef);
        if (e.name == ResultName()) scope.resultIndex = i;
    }
    for (qsizetype i = 0; i < with.size(); ++i) {
        TScriptVariant* w = FollowVarRef(with[i]);
        scope.with.push_back(w ? w->type : nullptr);
    }
    std::vector<std::pair<const TProcedure*, TDecodedProc*>> building;
    scope.building = &building;
    const TDecodedStore::Mark made = decoded_.Made();
    TDecoder decoder(*this, scope);
    qint32 end = -1;
    const TDecodedStmt* s = decoder.Branch(body, end);
    if (!s || s->kind == TDecodedStmt::dsWalker) return lb;
    TDecodedLoopBody* built = decoded_.NewLoop();
    built->body = s;
    built->end = end;
    built->epoch = namesEpoch_;
    built->frameSize = frameSize;
    built->names = scope.names;
    built->types = scope.types;
    built->refs = scope.refs;
    built->with = scope.with;
    built->proc = proc;
    built->provisional = scope.provisional;
    decoded_.ChargeBuilt(made, capacityBytes(built->names) + capacityBytes(built->types) +
                                   capacityBytes(built->refs) + capacityBytes(built->with));
    decoded_.LoopFor(body).decoded = built;
    return built;
}

} // namespace tamsel::engine
