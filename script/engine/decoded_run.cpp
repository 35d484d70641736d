// Decoded statements (decoded.h), each run as the walker runs its tokens
// (statements.cpp): the same line checks, levels of nesting, jumps and
// passes over branches.
#include "script/engine/decoded_run.h"

#include "script/engine/rtl_outcome.h"

namespace tamsel::engine {

namespace {

// A level of nesting entered by DecodedRun::Enter, left however the scope ends.
struct Level {
    qint32& depth;
    ~Level() { --depth; }
};

} // namespace

// SkipBranch after its stack check: the line check at each nested block the
// pass meets. A stop at one of them the walker answers as a completed pass
// that left the parser at the block where it stopped.
int DecodedRun::SkipBlocks(TScriptEngine& e, const TDecodedSkip& skip) {
    for (const TSkipCache::Block& b : skip.blocks)
        if (DecodedRun::Line(e, b.opener)) return skStopped;
    return skDone;
}

bool DecodedRun::Skip(TScriptEngine& e, const TDecodedSkip& skip) { return SkipBranch(e, skip) != skFailed; }

bool DecodedRun::Branch(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    if (s.kind == TDecodedStmt::dsWalker) {
        e.parser_.SetIndex(s.at);
        return e.ExecuteStatements(*f.with, f.locals, false);
    }
    if (!Enter(e, s.at)) return false;
    Level level{e.NestingDepth};
    if (s.kind == TDecodedStmt::dsBlock) return BlockStatements(e, s.list, f, 0);
    return Run(e, s, f);
}

bool DecodedRun::Statement(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    switch (s.kind) {
    case TDecodedStmt::dsAssign: return Assign(e, s, f);
    case TDecodedStmt::dsIf: return If(e, s, f);
    case TDecodedStmt::dsBlock: {
        if (!Enter(e, s.at)) return false;
        Level level{e.NestingDepth};
        return Statements(e, s.list, f, 0);
    }
    case TDecodedStmt::dsCall: return Call(e, s, f);
    case TDecodedStmt::dsFor: return For(e, s, f);
    case TDecodedStmt::dsWhile: return While(e, s, f);
    case TDecodedStmt::dsRepeat: return Repeat(e, s, f);
    case TDecodedStmt::dsCase: return Case(e, s, f);
    case TDecodedStmt::dsWith: return With(e, s, f);
    case TDecodedStmt::dsEmpty: return true;
    case TDecodedStmt::dsJump:
        e.parser_.SetIndex(s.at);
        e.jump_ = s.jump;
        return true;
    case TDecodedStmt::dsExit:
        e.parser_.SetIndex(s.at);
        e.SetError(erStop);
        return false;
    case TDecodedStmt::dsWalker:
        e.parser_.SetIndex(s.at);
        return e.ExecuteStatement(*f.with, f.locals);
    }
    return false;
}

// The statements of a block (blockKind 0) or a REPEAT body (1). A walker
// statement that ends elsewhere than where its pass ends (a statement the
// walker then reports an error after) hands the rest of the block to the walker.
bool DecodedRun::Statements(TScriptEngine& e, const std::vector<const TDecodedStmt*>& list, TDecodedFrame& f,
                            int blockKind) {
    return BlockStatements(e, list, f, blockKind);
}

// s := s + a + ...: the walker copies s, appends to the copy and stores it
// back, copying the whole text at every append. When the first operand is
// the target itself, the other operands are read as the walker reads them
// and appended to the target's text in place: nothing else holds the text
// then, so appending is amortised. The memory account is kept as the
// walker's copy would keep it, so that its checks answer as the walker's:
// the copy's text is charged while the operands are read, and each step's
// check counts it. Answers -1 when the form does not apply at run time (the
// expression is then computed as usual), else whether it succeeded.
int DecodedRun::AppendInPlace(TScriptEngine& e, const TDecodedExpr& x, TDecodedFrame& f, TScriptVariant* target) {
    const TDecodedOp& first = x.program[0];
    TScriptVariant* ref = nullptr;
    switch (first.code) {
    case TDecodedOp::opLocal: ref = (*f.locals)[size_t(first.index)].value; break;
    case TDecodedOp::opGlobal: ref = first.global; break;
    case TDecodedOp::opWithField: {
        TScriptVariant* w = DecodedRun::WithEntry(f, first.index);
        if (w->inst->destroyed) return -1;
        ref = w->inst->fields[size_t(first.fieldSlot)].value;
        break;
    }
    case TDecodedOp::opWithRecord: ref = DecodedRun::WithEntry(f, first.index)->list->at(first.fieldSlot); break;
    default: return -1;
    }
    if (FollowVarRef(ref) != target) return -1;
    if (DecodedRun::StackAt(e, x.start)) return 0;
    TScriptEngine::PendingScope pending(e);
    TDecodedSlots s;
    TDecodedTexts texts(x, s);
    QString copy = target->str;
    const qint64 n = copy.size();
    // The walker's copy: a value and its text.
    const qint64 copyBytes = kValueBytes + 2 * n;
    memory::Charge(copyBytes);
    struct Uncharge {
        qint64 bytes;
        ~Uncharge() { memory::Charge(-bytes); }
    } uncharge{copyBytes};
    if (!DecodedRun::Program(e, x, f, s, 1, x.topSteps)) return 0;
    // Every step an append of a text, the first operand unchanged meanwhile.
    bool inPlace = !s.generic && target->str.constData() == copy.constData() && target->str.size() == n;
    for (size_t k = x.topSteps; inPlace && k < x.program.size(); ++k)
        if (x.program[k].code != TDecodedOp::opTextAdd) inPlace = false;
    if (!inPlace) {
        s.text[0] = std::move(copy);
        if (!DecodedRun::Program(e, x, f, s, x.topSteps, x.program.size())) return 0;
        DecodedRun::Value v;
        DecodedRun::TakeResult(e, x, s, v);
        return DecodedRun::Store(e, target, v, x.end) && e.error_.code == 0;
    }
    // Operands read where their step applies (TDecodedOp::fused).
    for (size_t k = x.topSteps; k < x.program.size(); ++k)
        if (x.program[k].fused != TDecodedOp::kNotFused) ReadFused(x.program[k], f, s.slot[x.program[k].right]);
    // The walker's checks, step by step, on the copy's growing length, with
    // the values of the operands not yet appended held (each appended one
    // is freed).
    qint64 rest = 0;
    for (size_t k = x.topSteps; k < x.program.size(); ++k) {
        const TDecodedOp& op = x.program[k];
        rest += kValueBytes + (op.rk == btChar ? 0 : 2 * qint64(s.text[op.right].size()));
    }
    qint64 added = 0;
    for (size_t k = x.topSteps; k < x.program.size(); ++k) {
        const TDecodedOp& op = x.program[k];
        const qint64 add = op.rk == btChar ? 1 : s.text[op.right].size();
        if (n + added + add > rtl::kMaxTextLength || memory::WouldExceed(2 * add + 2 * added + rest)) {
            e.parser_.SetIndex(x.end);
            e.SetError(erOutOfMemory);
            DecodedRun::Release(s);
            return 0;
        }
        added += add;
        rest -= kValueBytes + (op.rk == btChar ? 0 : 2 * add);
    }
    copy = QString();
    memory::Charge(-copyBytes);
    uncharge.bytes = 0;
    for (size_t k = x.topSteps; k < x.program.size(); ++k) {
        const TDecodedOp& op = x.program[k];
        if (op.rk == btChar) target->str += QChar(char16_t(s.slot[op.right].u));
        else target->str += s.text[op.right];
    }
    AccountText(target);
    DecodedRun::Release(s);
    // The walker stores the copy and checks the account with both held.
    if (memory::WouldExceed(kValueBytes + 2 * (n + added))) {
        e.parser_.SetIndex(x.end);
        e.SetError(erOutOfMemory);
        return 0;
    }
    return 1;
}

bool DecodedRun::Assign(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    if (Line(e, s.at)) return false;
    if (s.target->property) return AssignProperty(e, s, f);
    return AssignPlain(e, s, f);
}

bool DecodedRun::AssignText(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    if (Line(e, s.at)) return false;
    // Nothing runs between the target's reading and the store, so nothing
    // is pending and nothing needs a pin.
    TScriptVariant* t = StoreTarget(e, s, f);
    if (!t) return AssignChecked(e, s, f);
    if (StackAt(e, s.target->at)) return false;
    return PlainTextInto(e, *s.expr, f, t);
}

bool DecodedRun::AssignPlain(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    const TDecodedDesig& d = *s.target;
    const TDecodedExpr& x = *s.expr;
    if (s.plainNumber && !e.error_.code) {
        TScriptVariant* entry = PlainTarget(d, f);
        TScriptVariant* t = entry && entry->kind() == btVarRef ? FollowVarRef(entry) : entry;
        if (t && !((entry->flags | t->flags) & 1) && t->type == x.targetType) {
            if (StackAt(e, d.at)) return false;
            return NumberInto(e, x, f, t);
        }
    }
    if ((s.plainVariant || s.elementVariant) && !e.error_.code) {
        TScriptVariant* t = nullptr;
        const int found = VariantTarget(e, s, f, t);
        if (found == 0) return false;
        if (found > 0) {
            const int r = VariantAssign(e, x, f, t);
            if (r >= 0) return r == 1;
        }
    }
    return AssignChecked(e, s, f);
}

bool DecodedRun::AssignChecked(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    const TDecodedExpr& x = *s.expr;
    TScriptEngine::PendingScope pending(e);
    TScriptVariant* ref = nullptr;
    TScriptVariant* target = nullptr;
    const int found = AssignTarget(e, s, f, false, ref, target);
    if (found != 1) return found == 2;
    // The right side may run code that frees the target's owner.
    TPin pin(x.runsCode ? target : nullptr);
    if (x.appends && target && target->type == x.targetType && !e.error_.code) {
        const int r = AppendInPlace(e, x, f, target);
        if (r >= 0) return r == 1;
    }
    return EvalInto(e, x, f, target);
}

int DecodedRun::AssignTarget(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f, bool propertyTarget,
                             TScriptVariant*& ref, TScriptVariant*& target) {
    bool isRef = true;
    if (!Desig(e, *s.target, f, ref, isRef, propertyTarget)) return 0;
    if (!isRef) {
        DestroyVariant(ref);
        return 2;
    }
    target = FollowVarRef(ref);
    if (ref->readOnly() || (target && target->readOnly())) {
        e.parser_.SetIndex(s.assignAt);
        e.SetError(erVariableExpected);
        return 0;
    }
    return 1;
}

bool DecodedRun::Call(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    if (Line(e, s.at)) return false;
    TScriptEngine::PendingScope pending(e);
    TScriptVariant* d = nullptr;
    bool isRef = false;
    // A function's number is lent rather than given: nothing to free.
    TScriptVariant* lent = nullptr;
    if (!Desig(e, *s.target, f, d, isRef, false, &lent)) return false;
    if (!isRef) DestroyVariant(d);
    return true;
}

int DecodedRun::VariantTarget(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f, TScriptVariant*& t) {
    const TDecodedDesig& d = *s.target;
    TScriptVariant* ref = nullptr;
    if (s.plainVariant) {
        ref = PlainTarget(d, f);
        if (ref && StackAt(e, d.at)) return 0;
    } else {
        if (StackAt(e, d.at)) return 0;
        const TScriptVariant* a =
            FollowVarRef(d.start == TDecodedDesig::dsLocal ? (*f.locals)[size_t(d.index)].value : d.global);
        qint32 index;
        if (a && a->kind() == btArray) {
            if (!ElementIndex(e, d, f, index)) return 0;
            if (index >= 0 && index < a->list->size()) ref = a->list->at(index);
        }
    }
    t = FollowVarRef(ref);
    return t && !((ref->flags | t->flags) & 1) && t->type == s.expr->targetType ? 1 : -1;
}

// The branch an IF's condition chose, inlined into If, which every IF of
// typed operands runs.
inline __attribute__((always_inline)) bool DecodedRun::Chosen(TScriptEngine& e, const TDecodedStmt& s,
                                                              TDecodedFrame& f, bool cond) {
    if (cond) {
        if (!Branch(e, *s.thenPart, f)) return false;
        if (e.jump_ || s.elseAt < 0) return true;
        if (Line(e, s.elseAt)) return false;
        return SkipBranch(e, s.elseSkip) != skFailed;
    }
    const int skipped = SkipBranch(e, s.thenSkip);
    if (skipped != skDone) return skipped == skStopped;
    if (s.elseAt < 0) return true;
    if (Line(e, s.elseAt + 1)) return false;
    return Branch(e, *s.elsePart, f);
}

bool DecodedRun::If(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    if (Line(e, s.at)) return false;
    bool cond;
    if (!Condition(e, *s.expr, f, cond)) return false;
    return Chosen(e, s, f, cond);
}

bool DecodedRun::IfBranches(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f, bool cond) {
    return Chosen(e, s, f, cond);
}

bool DecodedRun::For(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    const TDecodedDesig& c = *s.target;
    TScriptVariant* entry = c.start == TDecodedDesig::dsLocal ? (*f.locals)[size_t(c.index)].value : c.global;
    TScriptVariant* ctrl = FollowVarRef(entry);
    if (entry->readOnly() || ctrl->readOnly()) {
        e.parser_.SetIndex(c.at);
        e.SetError(erVariableExpected);
        return false;
    }
    if (!IsIntegerKind(ctrl->kind())) {
        e.parser_.SetIndex(c.at);
        e.SetError(erIntegerVariableExpected);
        return false;
    }
    // The bounds in the control variable's width and signedness, as the walker takes them.
    if (!EvalInto(e, *s.expr, f, ctrl)) return false;
    const qint64 start = dops::WideOf(ctrl->kind(), ctrl->u);
    if (!EvalInto(e, *s.stop, f, ctrl)) return false;
    const qint64 stop = dops::WideOf(ctrl->kind(), ctrl->u);
    const qint32 body = s.stop->end + 1;
    if (s.down ? start >= stop : stop >= start) {
        // Read-only while the loop runs, whichever way it is left.
        struct ReadOnlyMark {
            TScriptVariant* v;
            explicit ReadOnlyMark(TScriptVariant* c) : v(c) { v->flags |= 1; }
            ~ReadOnlyMark() { v->flags &= quint8(~1); }
        } mark(ctrl);
        const qint64 step = s.down ? -1 : 1;
        const quint16 kind = ctrl->kind();
        const TDecodedStmt& b = *s.thenPart;
        qint32 line = body; // where the walker's parser stands at the next line check
        for (qint64 i = start;; i += step) {
            if (Line(e, line)) return false;
            ctrl->u = dops::Mask(kind, quint32(i));
            if (!Branch(e, b, f)) return false;
            line = s.end;
            if (e.jump_) {
                const quint8 j = e.jump_;
                e.jump_ = 0;
                if (j == kwBreak) break;
                line = e.parser_.Index();
            }
            if (i == stop) break;
        }
    }
    return SkipBranch(e, s.thenSkip) != skFailed;
}

bool DecodedRun::While(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    bool cond;
    if (!Condition(e, *s.expr, f, cond)) return false;
    const qint32 body = s.expr->end + 1;
    bool broke = false;
    while (cond && !broke) {
        if (Line(e, body)) return false;
        if (!Branch(e, *s.thenPart, f)) return false;
        if (e.jump_) {
            broke = e.jump_ == kwBreak;
            e.jump_ = 0;
        }
        if (!Condition(e, *s.expr, f, cond)) return false;
    }
    return SkipBranch(e, s.thenSkip) != skFailed;
}

bool DecodedRun::Repeat(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    for (;;) {
        if (Line(e, s.at)) return false;
        {
            if (!Enter(e, s.at)) return false;
            Level level{e.NestingDepth};
            if (!Statements(e, s.list, f, 1)) return false;
        }
        if (e.jump_ == kwBreak) {
            e.jump_ = 0;
            e.parser_.SetIndex(s.elseAt);
            return true;
        }
        e.jump_ = 0;
        bool cond;
        if (!Condition(e, *s.expr, f, cond)) return false;
        if (cond) return true;
    }
}

// A branch of a CASE that does not run: passed over as the walker passes
// over it. After a stop at one of its line checks the walker reads the block
// where it stopped as the next branch, and its line check ends the run.
bool DecodedRun::CaseSkip(TScriptEngine& e, const TDecodedSkip& skip, bool beforeEnd) {
    const int r = SkipBranch(e, skip);
    if (r == skStopped && beforeEnd) DecodedRun::Line(e, e.parser_.Index());
    return r == skDone;
}

namespace {

// The first branch one of whose integer or character labels has the
// selector's bits; the number of branches when none has.
size_t labelBranch(const TDecodedStmt& s, quint32 bits) {
    for (const auto& [label, branch] : s.labelBranches)
        if (label == bits) return branch;
    return s.branches.size();
}

} // namespace

bool DecodedRun::Case(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    const TDecodedExpr& x = *s.expr;
    const size_t n = s.branches.size();
    size_t match = n;
    TScriptVariant* selValue = nullptr; // the selector as a value, for labels read each time
    struct FreeSel {
        TScriptVariant*& v;
        ~FreeSel() {
            if (v) DestroyVariant(v);
        }
    } freeSel{selValue};
    if (s.constantLabels && x.numeric && x.hold == dhInt && !e.error_.code) {
        // An integer or character selector: the branch found by its bits.
        dops::TSlot v;
        const int r = Number(e, x, f, v);
        if (r == nrFailed) return false;
        if (r == nrBoxed) {
            selValue = v.v;
        } else {
            match = labelBranch(s, v.u);
        }
    } else {
        Value sel;
        if (!Eval(e, x, f, sel)) return false;
        if (s.constantLabels && sel.hold != dhBox && sel.type == x.type) {
            if (sel.hold != dhText) {
                match = labelBranch(s, sel.slot.u);
            } else {
                for (size_t i = 0; i < n && match == n; ++i)
                    for (const QString& t : s.labelTexts[i])
                        if (t == sel.text) match = i;
            }
        } else {
            selValue = TakeValue(sel);
        }
    }
    if (!selValue && !e.OnLine) {
        // No line checks: only the stack checks of the passes remain.
        if ((match != 0 || (match == n && s.caseElse)) && n > 0 && StackAt(e, s.branches[0].skip.at)) return false;
        if (match < n) return Branch(e, *s.branches[match].stmt, f);
        return !s.caseElse || Branch(e, *s.caseElse, f);
    }
    bool done = false;
    for (size_t i = 0; i < n; ++i) {
        const TDecodedStmt::Branch& br = s.branches[i];
        if (Line(e, br.at)) return false;
        bool hit;
        if (!selValue) {
            hit = i == match;
        } else {
            hit = false;
            for (size_t j = 0; j < br.labels.size(); ++j) {
                TScriptVariant* label = CreateVariant(selValue->type);
                bool ok = EvalInto(e, *br.labels[j], f, label);
                if (ok) {
                    e.parser_.SetIndex(br.labelEnds[j]);
                    ok = e.ApplyOperator(label, selValue, 14);
                }
                hit = hit || (ok && label->b);
                DestroyVariant(label);
                if (!ok) return false;
            }
        }
        const bool run = hit && !done;
        if (run) {
            if (!Branch(e, *br.stmt, f)) return false;
        } else if (!CaseSkip(e, br.skip, true)) {
            return false;
        }
        if (e.jump_) return true;
        done = done || run;
    }
    if (s.caseElse) {
        if (!done) {
            if (!Branch(e, *s.caseElse, f)) return false;
        } else if (!CaseSkip(e, s.caseElseSkip, false)) {
            return false;
        }
    }
    return true;
}

bool DecodedRun::With(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    TScriptEngine::PendingScope pending(e);
    TWithList inner;
    size_t created = 0;
    struct Cleanup {
        TWithList& list;
        size_t& count;
        ~Cleanup() {
            for (size_t i = 0; i < count; ++i) DestroyVariant(list[qsizetype(i)]);
        }
    } cleanup{inner, created};
    for (const TDecodedDesig* d : s.entries) {
        TScriptVariant* v = nullptr;
        bool isRef = true;
        if (!Desig(e, *d, f, v, isRef)) return false;
        TScriptVariant* entry = isRef ? e.MakeReference(v) : v;
        if (entry) {
            inner.push_back(entry);
            ++created;
        }
        TScriptVariant* fv = FollowVarRef(entry);
        if (!fv || (fv->kind() != btRecord && fv->kind() != btClass)) {
            e.parser_.SetIndex(d->end);
            e.SetError(erClassTypeExpected);
            return false;
        }
        if (fv->kind() == btClass && (!fv->inst || fv->inst->destroyed)) {
            e.parser_.SetIndex(d->end);
            e.SetError(fv->inst ? erClassFreed : erClassNotCreated);
            return false;
        }
    }
    inner.append(f.with->constData(), f.with->size());
    TDecodedFrame in{f.locals, &inner};
    return Branch(e, *s.thenPart, in);
}

// ---- bodies

bool TScriptEngine::RunDecodedBody(const TDecodedProc& dp, TVarList& params, TInstance* self) {
    ++decodedRuns_;
    const qint32 saved = parser_.Index();
    // The body's locals, as ReadLocalVars declares them from its note.
    if (dp.vars)
        for (const TVarSectionCache::Decl& d : dp.vars->decls) params.push_back({d.name, d.hash, CreateVariant(d.type)});
    TWithList with;
    if (self) with.push_back(MakeReference(params[0].value));
    TDecodedFrame f{&params, &with};
    const bool ok = DecodedRun::Branch(*this, *dp.body, f);
    for (TScriptVariant* w : with) DestroyVariant(w);
    return EndBody(ok, saved);
}

bool TScriptEngine::RunLoopBody(const TDecodedLoopBody* decoded, TWithList& with, TVarList* locals) {
    if (!decoded) return RunBranch(with, locals);
    TDecodedFrame f{locals, &with};
    if (!DecodedRun::Branch(*this, *decoded->body, f)) return false;
    if (!jump_) parser_.SetIndex(decoded->end);
    return true;
}

} // namespace tamsel::engine
