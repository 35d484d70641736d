// Statements, executed straight from the token array. Skipping a branch
// walks over its tokens; a loop jumps back to a saved token index for every
// iteration.
//
// Block kinds decide which token ends a run of statements:
//   compound  BEGIN/EXCEPT/FINALLY ... END (END consumed)
//   loop body REPEAT ... UNTIL (UNTIL stays current)
//   protected TRY ... EXCEPT|FINALLY (the EXCEPT or FINALLY stays current)
//   single    one statement, ended by ";", ELSE or END (which stay current)
//
// BREAK and CONTINUE end blocks successfully with jump_ set; the nearest
// loop clears it. EXIT is the run-time error 0x8005, cleared by the call
// that ran the body.
#include "script/engine/decoded_ops.h"
#include "script/engine/engine.h"
#include "script/engine/unboxed.h"

namespace tamsel::engine {

namespace {
enum BlockKind { bkCompound, bkLoopBody, bkProtected, bkSingle };

bool isOpener(quint8 k) { return k == kwBegin || k == kwCase || k == kwRepeat || k == kwTry; }
} // namespace

struct StatementRunner {
    // Runs statements of one block kind from the current token.
    static bool run(TScriptEngine& e, TWithList& with, TVarList* locals, int kind);
    // run() without entering the level and taking the opener: from the
    // current token, which follows a statement of the block.
    static bool loop(TScriptEngine& e, TWithList& with, TVarList* locals, int kind, bool first);
    // Passes over the block at the current opener, its closing END or UNTIL consumed.
    static bool passBlock(TScriptEngine& e);
    // run() for kind bkSingle.
    static bool runSingle(TScriptEngine& e, TWithList& with, TVarList* locals);
    // What runSingle does after its statement ran without a jump.
    static bool afterSingle(TScriptEngine& e);
    // One more level of nesting, or false with the error set at the stack's
    // or the nesting limit; a Depth leaves the level again.
    static bool enter(TScriptEngine& e) {
        if (e.StackExhausted()) return false;
        if (e.NestingDepth >= e.MaxNesting) {
            e.SetError(erOutOfMemory);
            return false;
        }
        ++e.NestingDepth;
        return true;
    }
    struct Depth {
        qint32& d;
        ~Depth() { --d; }
    };
};

bool StatementRunner::passBlock(TScriptEngine& e) {
    TScriptParser& p = e.parser_;
    const quint8 opener = p.CurrentKind();
    p.Next();
    int depth = 1;
    for (;;) {
        quint8 k = p.CurrentKind();
        if (k == tkEnd) {
            e.SetError(erUnexpectedEof);
            return false;
        }
        if (isOpener(k)) {
            ++depth;
        } else if (k == kwEnd || k == kwUntil) {
            if (--depth == 0) {
                p.Next();
                break;
            }
        }
        p.Next();
    }
    if (opener == kwRepeat) {
        for (;;) {
            quint8 k = p.CurrentKind();
            if (k == tkEnd) {
                e.SetError(erUnexpectedEof);
                return false;
            }
            if (k == tkSemicolon || k == kwElse || k == kwEnd || k == kwUntil) break;
            p.Next();
        }
    }
    return true;
}

// Passing over a block or statement is the same walk each time: it is
// noted once (exec_cache.h), with the nested blocks at which the line check runs.
bool TScriptEngine::SkipBlock() {
    TTokenCache* tc = Caching() ? NoteAt(parser_.Index(), nkNoteSkip) : nullptr;
    if (tc && tc->skip) {
        parser_.SetIndex(tc->skip->end);
        return true;
    }
    if (!StatementRunner::passBlock(*this)) return false;
    if (TSkipCache* skip = tc ? cache_.NewSkip(0) : nullptr) {
        skip->end = parser_.Index();
        tc->skip = skip;
    }
    return true;
}

bool TScriptEngine::SkipStatement() {
    quint8 k = parser_.CurrentKind();
    if (isOpener(k) || k == kwExcept || k == kwFinally) return SkipBlock();
    TTokenCache* tc = Caching() ? NoteAt(parser_.Index(), nkNoteSkip) : nullptr;
    if (tc && tc->skip) {
        for (const TSkipCache::Block& b : tc->skip->blocks) {
            parser_.SetIndex(b.opener);
            if (RunLine()) return true;
            parser_.SetIndex(b.after);
        }
        parser_.SetIndex(tc->skip->end);
        return true;
    }
    std::vector<TSkipCache::Block> blocks;
    auto done = [&]() {
        const qint64 blockBytes = qint64(blocks.capacity() * sizeof(TSkipCache::Block));
        if (TSkipCache* skip = tc ? cache_.NewSkip(blockBytes) : nullptr) {
            skip->end = parser_.Index();
            skip->blocks = std::move(blocks);
            tc->skip = skip;
        }
        return true;
    };
    int elses = 0;
    for (;;) {
        k = parser_.CurrentKind();
        switch (k) {
        case tkEnd: SetError(erUnexpectedEof); return false;
        case tkSemicolon:
        case kwEnd:
        case kwUntil: return done();
        case kwElse:
            if (elses == 0) return done();
            --elses;
            parser_.Next();
            break;
        case kwIf: ++elses; parser_.Next(); break;
        case kwBegin:
        case kwCase:
        case kwRepeat:
        case kwTry: {
            const qint32 opener = parser_.Index();
            if (!compiling_ && RunLine()) return true;
            if (!SkipBlock()) return false;
            if (tc) blocks.push_back({opener, parser_.Index()});
            break;
        }
        default: parser_.Next(); break;
        }
    }
}

bool TScriptEngine::ExecuteStatements(TWithList& with, TVarList* locals, bool skip) {
    if (skip) {
        if (StackExhausted()) return false;
        return SkipStatement();
    }
    quint8 k = parser_.CurrentKind();
    if (k == kwBegin || k == kwExcept || k == kwFinally) return StatementRunner::run(*this, with, locals, bkCompound);
    return StatementRunner::runSingle(*this, with, locals);
}

bool TScriptEngine::RunCompound(TWithList& with, TVarList* locals) {
    return StatementRunner::run(*this, with, locals, bkCompound);
}

// run() for a single statement, written out for the common case of a
// statement that starts at the current token.
bool StatementRunner::runSingle(TScriptEngine& e, TWithList& with, TVarList* locals) {
    switch (e.parser_.CurrentKind()) {
    case tkSemicolon: case kwEnd: case kwElse: case kwUntil: case kwExcept: case kwFinally: case kwBreak:
    case kwContinue: case tkEnd: return run(e, with, locals, bkSingle);
    default: break;
    }
    if (!enter(e)) return false;
    Depth depth{e.NestingDepth};
    if (!e.ExecuteStatement(with, locals)) return false;
    if (e.jump_) return true;
    return afterSingle(e);
}

bool StatementRunner::afterSingle(TScriptEngine& e) {
    const quint8 k = e.parser_.CurrentKind();
    switch (k) {
    case kwUntil:
    case kwExcept:
    case kwFinally: e.SetError(erEndExpected); return false;
    case kwBreak:
    case kwContinue: e.jump_ = k; return true;
    case tkEnd: e.SetError(erUnexpectedEof); return false;
    default: return true;
    }
}

bool StatementRunner::run(TScriptEngine& e, TWithList& with, TVarList* locals, int kind) {
    if (!enter(e)) return false;
    Depth depth{e.NestingDepth};
    if (kind != bkSingle) e.parser_.Next(); // the opening BEGIN, EXCEPT, FINALLY, REPEAT or TRY
    return loop(e, with, locals, kind, true);
}

bool TScriptEngine::ContinueBlock(TScriptEngine& e, TWithList& with, TVarList* locals, int blockKind) {
    return StatementRunner::loop(e, with, locals, blockKind == 0 ? bkCompound : bkLoopBody, false);
}

bool StatementRunner::loop(TScriptEngine& e, TWithList& with, TVarList* locals, int kind, bool first) {
    TScriptParser& p = e.parser_;
    for (;;) {
        quint8 k = p.CurrentKind();
        switch (k) {
        case tkSemicolon:
            if (kind == bkSingle) return true;
            p.Next();
            continue;
        case kwEnd:
            if (kind == bkCompound) { p.Next(); return true; }
            if (kind == bkLoopBody) { e.SetError(erUntilExpected); return false; }
            if (kind == bkProtected) { e.SetError(erExceptExpected); return false; }
            return true;
        case kwElse:
            if (kind == bkSingle) return true;
            e.SetError(erStatement);
            return false;
        case kwUntil:
            if (kind == bkLoopBody) return true;
            e.SetError(kind == bkProtected ? erExceptExpected : erEndExpected);
            return false;
        case kwExcept:
        case kwFinally:
            if (kind == bkProtected) return true;
            e.SetError(kind == bkLoopBody ? erUntilExpected : erEndExpected);
            return false;
        case kwBreak:
        case kwContinue:
            e.jump_ = k;
            return true;
        case tkEnd: e.SetError(erUnexpectedEof); return false;
        default: break;
        }
        if (kind == bkSingle && !first) return true;
        first = false;
        const TStatementCache* sc = e.DecodedStatement();
        if (!(sc ? e.ExecDecoded(with, locals, sc) : e.ExecuteStatement(with, locals))) return false;
        if (e.jump_) return true;
    }
}

// The statement noted at the current token as decoded, or nil.
inline const TStatementCache* TScriptEngine::DecodedStatement() const {
    if (!Caching()) return nullptr;
    const TTokenCache* tc = cache_.Find(parser_.Index());
    const TStatementCache* sc = tc ? tc->statement : nullptr;
    return sc && sc->kind != stWalker ? sc : nullptr;
}

// ExecuteStatement for a decoded statement.
inline bool TScriptEngine::ExecDecoded(TWithList& with, TVarList* locals, const TStatementCache* sc) {
    switch (sc->kind) {
    case stAssign:
        return sc->expr->fast ? ExecAssignFast(with, locals, sc) : ExecAssignOrCall(with, locals, sc, false);
    case stIf: return ExecIf(with, locals, sc);
    case stFor: return ExecFor(with, locals, sc);
    case stWhile: return ExecWhile(with, locals, sc);
    case stWalker: break;
    }
    return ExecuteStatement(with, locals);
}

// ExecuteStatements(with, locals, false) where a branch or a loop body
// starts: a decoded statement is run as runSingle runs it, without reading
// its first token again.
inline bool TScriptEngine::RunBranch(TWithList& with, TVarList* locals) {
    const TStatementCache* sc = DecodedStatement();
    if (!sc) return ExecuteStatements(with, locals, false);
    if (!StatementRunner::enter(*this)) return false;
    StatementRunner::Depth depth{NestingDepth};
    if (!ExecDecoded(with, locals, sc)) return false;
    if (jump_) return true;
    return StatementRunner::afterSingle(*this);
}

// Whether a loop looks for its decoded body at this iteration: at the first
// ones, where the walker has just noted what it ran, then ever more rarely.
static inline bool DecodeDue(quint32 iteration) { return (iteration & (iteration - 1)) == 0; }

// A statement or block passed over from at, as the walker's note of that
// pass says: where it ends, provided the pass runs no line check.
qint32 TScriptEngine::NotedSkipEnd(qint32 at) const {
    const TTokenCache* tc = cache_.Find(at);
    return tc && tc->skip && tc->skip->blocks.empty() ? tc->skip->end : -1;
}

// ExecuteStatements(with, locals, true): a statement or block passed over
// whose pass was noted with no block inside is left at once.
inline bool TScriptEngine::SkipBranch() {
    if (StackExhausted()) return false;
    if (Caching()) {
        const qint32 end = NotedSkipEnd(parser_.Index());
        if (end >= 0) {
            parser_.SetIndex(end);
            return true;
        }
    }
    return SkipStatement();
}

bool TScriptEngine::ExecuteStatement(TWithList& with, TVarList* locals) {
    TTokenCache* tc = nullptr;
    if (Caching() && (tc = NoteAt(parser_.Index(), nkNoteStatement))) {
        if (const TStatementCache* sc = tc->statement) {
            if (sc->kind != stWalker) return ExecDecoded(with, locals, sc);
            tc = nullptr;
        }
    }
    const qint32 start = parser_.Index();
    bool ok;
    switch (parser_.CurrentKind()) {
    case tkIdent:
    case tkOpenRound:
    case kwInherited: ok = ExecAssignOrCall(with, locals, nullptr, false); break;
    case kwBegin: ok = StatementRunner::run(*this, with, locals, bkCompound); break;
    case kwIf: ok = ExecIf(with, locals, nullptr); break;
    case kwCase: ok = ExecCase(with, locals); break;
    case kwFor: ok = ExecFor(with, locals, nullptr); break;
    case kwWhile: ok = ExecWhile(with, locals, nullptr); break;
    case kwRepeat: ok = ExecRepeat(with, locals); break;
    case kwWith: ok = ExecWith(with, locals); break;
    case kwTry: ok = ExecTry(with, locals); break;
    case kwExit: SetError(erStop); return false;
    default: SetError(erStatement); return false;
    }
    if (ok && tc && !tc->statement) RecordStatement(*tc, start, with, locals);
    return ok;
}

void TScriptEngine::RecordStatement(TTokenCache& tc, qint32 start, TWithList&, TVarList* locals) {
    TStatementCache* sc = cache_.NewStatement();
    if (!sc) return;
    tc.statement = sc;
    auto exprAt = [&](qint32 at, quint8 terminator) -> const TExprCache* {
        const TTokenCache* t = cache_.Find(at);
        return t && t->expr && t->expr->terminator == terminator ? t->expr : nullptr;
    };
    switch (parser_.KindAt(start)) {
    case tkIdent:
        if (parser_.KindAt(start + 1) != tkAssign) return;
        sc->target = tc.name;
        sc->expr = exprAt(start + 2, tkSemicolon);
        if (sc->target && sc->expr) sc->kind = stAssign;
        return;
    case kwIf:
        sc->expr = exprAt(start + 1, kwThen);
        if (sc->expr) sc->kind = stIf;
        return;
    case kwWhile:
        sc->expr = exprAt(start + 1, kwDo);
        if (sc->expr) sc->kind = stWhile;
        return;
    case kwFor: {
        // The control variable, found as ExecFor finds it.
        if (parser_.KindAt(start + 1) != tkIdent) return;
        const QString& name = parser_.TextOf(start + 1);
        const quint32 hash = parser_.Token(start + 1).hash;
        sc->localsCount = locals ? qint32(locals->size()) : -1;
        sc->epoch = namesEpoch_;
        const int li = locals ? FindVariable(*locals, name, hash) : -1;
        if (li >= 0) {
            sc->local = li;
            sc->localName = (*locals)[size_t(li)].name.constData();
        } else {
            const int gi = FindGlobal(name, hash);
            if (gi < 0) return;
            sc->global = globals_[size_t(gi)].value;
        }
        sc->kind = stFor;
        return;
    }
    default: return;
    }
}

TScriptVariant* TScriptEngine::CachedControl(const TStatementCache& sc, TVarList* locals, qint32 at) const {
    if ((locals ? qint32(locals->size()) : -1) != sc.localsCount) return nullptr;
    if (sc.local >= 0) {
        const TIFNamedVariable& e = (*locals)[size_t(sc.local)];
        return e.name.constData() == sc.localName || e.name == parser_.TextOf(at) ? e.value : nullptr;
    }
    return sc.epoch == namesEpoch_ ? sc.global : nullptr;
}

TScriptEngine::CachedCall TScriptEngine::FastCondition(const TExprCache* c, TWithList& with, TVarList* locals,
                                                       bool& result) {
    if (!c->fast || error_.code) return ccNone;
    if (StackExhausted()) return ccFailed;
    quint16 kind;
    quint32 bits;
    if (!FastEvaluate(*c, with, locals, btBoolean, kind, bits, 0) || kind != btBoolean) return ccNone;
    result = bits != 0;
    parser_.SetIndex(c->end);
    return ccDone;
}

// A decoded assignment whose value is unboxed arithmetic: no code runs
// between finding the variable and storing the value. Where that does not
// hold, the statement goes on in ExecAssignOrCall, its line checked already.
inline bool TScriptEngine::ExecAssignFast(TWithList& with, TVarList* locals, const TStatementCache* sc) {
    if (RunLine()) return false;
    if (error_.code == 0) {
        TScriptVariant* d = CachedNameReference(sc->target, parser_.Index(), with, locals);
        if (d) {
            TScriptVariant* target = d->kind() == btVarRef ? FollowVarRef(d) : d;
            if (target && !d->readOnly() && !target->readOnly() && target != openArrayArg_ && !StackExhausted() &&
                AssignFast(*sc->expr, with, locals, target))
                return true;
        }
    }
    return ExecAssignOrCall(with, locals, sc, true);
}

bool TScriptEngine::ExecAssignOrCall(TWithList& with, TVarList* locals, const TStatementCache* sc, bool lineChecked) {
    if (!lineChecked && RunLine()) return false;
    const qint32 at = parser_.Index();
    PendingScope pending(*this);
    TScriptVariant* d = nullptr;
    // "name :=" where the name was found to be a variable, a field or the
    // function's result: the designator the walker would read is that value.
    if (sc)
        d = CachedNameReference(sc->target, at, with, locals);
    else if (Caching() && parser_.KindAt(at + 1) == tkAssign && parser_.KindAt(at) == tkIdent)
        d = CachedNameReference(at, with, locals);
    if (d) {
        parser_.SetIndex(at + 1);
    } else {
        quint8 r = ReadDesignator(with, locals, d, dmAny);
        if (r == drFail) return false;
        if (r == drTemporary) {
            DestroyVariant(d);
            return true;
        }
    }
    TScriptVariant* target = FollowVarRef(d);
    if (d->readOnly() || (target && target->readOnly())) {
        SetError(erVariableExpected);
        return false;
    }
    if (!Consume(tkAssign, erAssignmentExpected)) return false;
    // The right side may run code that frees the target's owner.
    TPin pin(target);
    if (target && target->kind() == btPropRef) {
        TScriptVariant* slot = CreateVariant(varRefType_);
        bool ok = EvaluateExpression(with, locals, tkSemicolon, slot) && WriteProperty(target, slot);
        DestroyVariant(slot);
        return ok;
    }
    // The noted value that no unboxed evaluation takes: read from its note
    // straight away, as EvaluateExpression would find it at this token.
    if (sc && !sc->expr->fast && parser_.Index() == at + 2) {
        if (StackExhausted()) return false;
        return EvaluateCached(*sc->expr, with, locals, tkSemicolon, target);
    }
    return EvaluateExpression(with, locals, tkSemicolon, d);
}

bool TScriptEngine::ReadCondition(TWithList& with, TVarList* locals, quint8 terminator, bool& result) {
    TScriptVariant c;
    InitFrameValue(&c, baseTypes_[btBoolean]);
    bool ok = EvaluateExpression(with, locals, terminator, &c);
    result = c.b;
    ReleaseFrameValue(&c);
    return ok;
}

bool TScriptEngine::ExecIf(TWithList& with, TVarList* locals, const TStatementCache* sc) {
    if (RunLine()) return false;
    parser_.Next();
    bool cond;
    const CachedCall fast = sc ? FastCondition(sc->expr, with, locals, cond) : ccNone;
    if (fast == ccFailed) return false;
    if (fast == ccNone && !ReadCondition(with, locals, kwThen, cond)) return false;
    if (!Consume(kwThen, erThenExpected)) return false;
    if (cond) {
        if (!RunBranch(with, locals)) return false;
        if (jump_) return true;
        if (parser_.CurrentKind() == kwElse) {
            if (RunLine()) return false;
            parser_.Next();
            return SkipBranch();
        }
        return true;
    }
    if (!SkipBranch()) return false;
    if (parser_.CurrentKind() == kwElse) {
        parser_.Next();
        if (RunLine()) return false;
        return RunBranch(with, locals);
    }
    return true;
}

bool TScriptEngine::ExecCase(TWithList& with, TVarList* locals) {
    parser_.Next();
    TScriptVariant* sel = CreateVariant(varRefType_);
    struct Free { TScriptVariant* v; ~Free() { DestroyVariant(v); } } freeSel{sel};
    if (!EvaluateExpression(with, locals, kwOf, sel)) return false;
    if (!Consume(kwOf, erOfExpected)) return false;
    bool done = false;
    for (;;) {
        quint8 k = parser_.CurrentKind();
        if (k == kwEnd) {
            parser_.Next();
            return true;
        }
        if (k == kwElse) {
            parser_.Next();
            if (!ExecuteStatements(with, locals, done)) return false;
            if (jump_) return true;
            if (parser_.CurrentKind() == tkSemicolon) parser_.Next();
            if (!Consume(kwEnd, erEndExpected)) return false;
            return true;
        }
        if (k == tkEnd) {
            SetError(erUnexpectedEof);
            return false;
        }
        if (RunLine()) return false;
        bool match = false;
        for (;;) {
            TScriptVariant* label = CreateVariant(sel->type);
            bool ok = EvaluateExpression(with, locals, tkColon, label) && ApplyOperator(label, sel, 14);
            match = match || (ok && label->b);
            DestroyVariant(label);
            if (!ok) return false;
            if (parser_.CurrentKind() != tkComma) break;
            parser_.Next();
        }
        if (!Consume(tkColon, erColonExpected)) return false;
        bool run = match && !done;
        if (!ExecuteStatements(with, locals, !run)) return false;
        if (jump_) return true;
        done = done || run;
        if (parser_.CurrentKind() == tkSemicolon) parser_.Next();
    }
}

bool TScriptEngine::ExecFor(TWithList& with, TVarList* locals, const TStatementCache* sc) {
    parser_.Next();
    if (!Expect(tkIdent, erIdentifierExpected)) return false;
    const QString& name = parser_.CurrentText();
    TScriptVariant* ctrl = sc ? CachedControl(*sc, locals, parser_.Index()) : nullptr;
    int li = ctrl || !locals ? -1 : FindVariable(*locals, name, parser_.CurrentHash());
    if (ctrl) {
    } else if (li >= 0) {
        ctrl = (*locals)[size_t(li)].value;
    } else {
        int gi = FindGlobal(name, parser_.CurrentHash());
        if (gi < 0) {
            SetErrorText(erUnknownIdentifier, name);
            return false;
        }
        ctrl = globals_[size_t(gi)].value;
    }
    if (ctrl->readOnly()) {
        SetError(erVariableExpected);
        return false;
    }
    ctrl = FollowVarRef(ctrl);
    if (ctrl->readOnly()) {
        SetError(erVariableExpected);
        return false;
    }
    if (!IsIntegerKind(ctrl->kind())) {
        SetError(erIntegerVariableExpected);
        return false;
    }
    parser_.Next();
    if (!Consume(tkAssign, erAssignmentExpected)) return false;
    // The bounds are taken in the control variable's own width and
    // signedness (a CARDINAL's above 2^31 too), and compared as 64-bit numbers.
    if (!EvaluateExpression(with, locals, kwTo, ctrl)) return false;
    const qint64 start = dops::WideOf(ctrl->kind(), ctrl->u);
    const quint8 dir = parser_.CurrentKind();
    if (dir != kwTo && dir != kwDownto) {
        SetError(erToExpected);
        return false;
    }
    parser_.Next();
    if (!EvaluateExpression(with, locals, kwDo, ctrl)) return false;
    const qint64 stop = dops::WideOf(ctrl->kind(), ctrl->u);
    if (!Consume(kwDo, erDoExpected)) return false;
    const qint32 body = parser_.Index();
    if (dir == kwTo ? stop >= start : start >= stop) {
        // Read-only while the loop runs, whichever way it is left.
        struct ReadOnlyMark {
            TScriptVariant* v;
            ~ReadOnlyMark() { v->flags &= quint8(~1); }
        } mark{ctrl};
        ctrl->flags |= 1;
        const qint64 step = dir == kwTo ? 1 : -1;
        const quint16 kind = ctrl->kind(); // an integer kind (checked above), kept while the loop runs
        bool ok = true;
        const TDecodedLoopBody* decoded = nullptr;
        quint32 iteration = 0;
        for (qint64 i = start;; i += step) {
            if (RunLine()) { ok = false; break; }
            ctrl->u = dops::Mask(kind, quint32(i));
            parser_.SetIndex(body);
            if ((!decoded || decoded->provisional) && DecodeDue(++iteration)) decoded = DecodedLoopBody(body, with, locals);
            if (!RunLoopBody(decoded, with, locals)) { ok = false; break; }
            if (jump_) {
                quint8 j = jump_;
                jump_ = 0;
                if (j == kwBreak) break;
            }
            if (i == stop) break;
        }
        if (!ok) return false;
    }
    parser_.SetIndex(body);
    return SkipBranch();
}

bool TScriptEngine::ExecWhile(TWithList& with, TVarList* locals, const TStatementCache* sc) {
    parser_.Next();
    const qint32 condIndex = parser_.Index();
    bool cond;
    auto condition = [&]() {
        const CachedCall fast = sc ? FastCondition(sc->expr, with, locals, cond) : ccNone;
        return fast == ccDone || (fast == ccNone && ReadCondition(with, locals, kwDo, cond));
    };
    if (!condition()) return false;
    if (!Consume(kwDo, erDoExpected)) return false;
    const qint32 body = parser_.Index();
    bool broke = false;
    const TDecodedLoopBody* decoded = nullptr;
    quint32 iteration = 0;
    while (cond && !broke) {
        if (RunLine()) return false;
        if ((!decoded || decoded->provisional) && DecodeDue(++iteration)) decoded = DecodedLoopBody(body, with, locals);
        if (!RunLoopBody(decoded, with, locals)) return false;
        if (jump_) {
            broke = jump_ == kwBreak;
            jump_ = 0;
        }
        parser_.SetIndex(condIndex);
        if (!condition()) return false;
        parser_.SetIndex(body);
    }
    parser_.SetIndex(body);
    return SkipBranch();
}

bool TScriptEngine::ExecRepeat(TWithList& with, TVarList* locals) {
    const qint32 start = parser_.Index();
    for (;;) {
        parser_.SetIndex(start);
        if (RunLine()) return false;
        if (!StatementRunner::run(*this, with, locals, bkLoopBody)) return false;
        if (jump_ == kwBreak) {
            jump_ = 0;
            parser_.SetIndex(start);
            return SkipBlock();
        }
        if (jump_ == kwContinue) {
            // CONTINUE goes on to the condition: find the UNTIL that closes this REPEAT.
            jump_ = 0;
            parser_.SetIndex(start + 1);
            for (int depth = 0;; parser_.Next()) {
                quint8 k = parser_.CurrentKind();
                if (k == tkEnd) {
                    SetError(erUnexpectedEof);
                    return false;
                }
                if (isOpener(k)) ++depth;
                else if (k == kwEnd || k == kwUntil) {
                    if (depth == 0) break;
                    --depth;
                }
            }
        }
        if (!Consume(kwUntil, erUntilExpected)) return false;
        bool cond;
        if (!ReadCondition(with, locals, tkSemicolon, cond)) return false;
        if (cond) return true;
    }
}

bool TScriptEngine::ExecWith(TWithList& with, TVarList* locals) {
    parser_.Next();
    PendingScope pending(*this);
    TWithList inner;
    size_t created = 0;
    auto cleanup = [&]() {
        for (size_t i = 0; i < created; ++i) DestroyVariant(inner[i]);
    };
    for (;;) {
        TScriptVariant* d = nullptr;
        quint8 r = ReadDesignator(with, locals, d, dmAny);
        if (r == drFail) {
            cleanup();
            return false;
        }
        TScriptVariant* entry = r == drReference ? MakeReference(d) : d;
        if (entry) {
            inner.push_back(entry);
            ++created;
        }
        TScriptVariant* f = FollowVarRef(entry);
        if (!f || (f->kind() != btRecord && f->kind() != btClass)) {
            SetError(erClassTypeExpected);
            cleanup();
            return false;
        }
        if (f->kind() == btClass && (!f->inst || f->inst->destroyed)) {
            SetError(f->inst ? erClassFreed : erClassNotCreated);
            cleanup();
            return false;
        }
        if (parser_.CurrentKind() == kwDo) break;
        if (parser_.CurrentKind() != tkComma) {
            SetError(erCommaExpected);
            cleanup();
            return false;
        }
        parser_.Next();
    }
    parser_.Next();
    inner.append(with.constData(), with.size());
    bool ok = ExecuteStatements(inner, locals, false);
    cleanup();
    return ok;
}

bool TScriptEngine::ExecTry(TWithList& with, TVarList* locals) {
    const qint32 tryIndex = parser_.Index();
    bool ok = StatementRunner::run(*this, with, locals, bkProtected);
    // Moves to the EXCEPT or FINALLY of this TRY statement.
    auto findHandler = [&]() -> bool {
        parser_.SetIndex(tryIndex + 1);
        int depth = 0;
        for (;; parser_.Next()) {
            quint8 k = parser_.CurrentKind();
            if (k == tkEnd) {
                SetError(erUnexpectedEof);
                return false;
            }
            if (isOpener(k)) ++depth;
            else if (k == kwEnd || k == kwUntil) --depth;
            else if ((k == kwExcept || k == kwFinally) && depth == 0) return true;
        }
    };
    if (ok && !jump_) {
        if (parser_.CurrentKind() == kwFinally) return StatementRunner::run(*this, with, locals, bkCompound);
        return SkipBlock();
    }
    if (ok) {
        // BREAK or CONTINUE leaves the protected part: FINALLY still runs.
        quint8 j = jump_;
        jump_ = 0;
        if (!findHandler()) return false;
        if (parser_.CurrentKind() == kwFinally && !StatementRunner::run(*this, with, locals, bkCompound))
            return false;
        if (!jump_) jump_ = j;
        return true;
    }
    TScriptError saved = error_;
    error_ = TScriptError();
    quint8 savedJump = jump_;
    jump_ = 0;
    if (!findHandler()) {
        // No handler of this TRY (the protected part ran into the end of
        // the text): the error that stopped it stands.
        error_ = saved;
        return false;
    }
    if (parser_.CurrentKind() == kwFinally) {
        // FINALLY always runs; then the unwinding goes on with the saved error.
        const TScriptError savedException = exceptionError_;
        if (saved.code >= 0x8000) exceptionError_ = saved;
        if (!StatementRunner::run(*this, with, locals, bkCompound)) return false;
        if (saved.code < 0x8000) exceptionError_ = savedException;
        error_ = saved;
        jump_ = savedJump;
        return false;
    }
    if (saved.code < 0x8000 || saved.code == erStop) {
        // Compile-class errors are not caught, and EXIT goes on past the handler.
        error_ = saved;
        return false;
    }
    exceptionError_ = saved;
    if (!StatementRunner::run(*this, with, locals, bkCompound)) return false;
    exceptionError_ = TScriptError();
    return true;
}

} // namespace tamsel::engine
