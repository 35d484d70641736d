// Decoded procedures (decoded.h): building the tree from the execution
// caches, and running it as the token walker runs the same tokens.
#include "script/engine/decoded.h"

#include "script/engine/engine.h"
#include "script/engine/unboxed.h"

namespace tamsel::engine {

void TDecodedStore::Clear() {
    entries_.clear();
    loops_.clear();
    loopBodies_.clear();
    exprs_.clear();
    procs_.clear();
    stmts_.clear();
    calls_.clear();
}

namespace {

bool isUnboxedKind(quint16 k) { return k == btLongInt || k == btBoolean; }

quint16 kindOf(TTypeRec* t) {
    t = ResolveAlias(t);
    return t ? t->kind : 0;
}

// The kind of a step's result, by the rules of applyFast; 0 where it does
// not compute the pair.
quint16 stepKind(quint16 lk, quint16 rk, quint8 op) {
    if (lk != rk) return 0;
    if (op >= 12 && op <= 17) return btBoolean;
    if (lk == btLongInt) return (op >= 1 && op <= 11 && op != 4) ? btLongInt : 0;
    return (op >= 7 && op <= 9) ? btBoolean : 0;
}

} // namespace

// ---- building

// What is being built: the procedure whose body the names belong to, and
// the procedures under construction (a call of one of them is a recursion).
struct TScriptEngine::DecodeContext {
    TProcedure* proc = nullptr;
    qint32 frameSize = 0;
    std::vector<quint16> slotKinds;
    std::vector<const QChar*> slotNames;
    std::vector<std::pair<const TProcedure*, TDecodedProc*>>* building = nullptr;
};

bool TScriptEngine::DecodableSignature(const TProcedure* proc) const {
    if (!proc || proc->kind != 0 || proc->owner != this || proc->bodyIndex < 0 || proc->classType) return false;
    for (const TParamDef& def : proc->sig.params)
        if (def.mode || !isUnboxedKind(kindOf(def.type))) return false;
    return !proc->sig.result || isUnboxedKind(kindOf(proc->sig.result));
}

// The name noted at a token, when it is a parameter or RESULT of the body
// being built (slot) or a LONGINT or BOOLEAN global (global).
bool TScriptEngine::DecodeName(const DecodeContext& dc, const TNameCache* c, TDecodedOperand& out) const {
    if (!c || c->withCount != 0 || c->localsCount != dc.frameSize) return false;
    if (c->kind == nkLocal) {
        if (c->slot < 0 || c->slot >= dc.frameSize || c->localName != dc.slotNames[size_t(c->slot)] ||
            !isUnboxedKind(dc.slotKinds[size_t(c->slot)]))
            return false;
        out.kind = TDecodedOperand::doLocal;
        out.value = c->slot;
        out.valueKind = dc.slotKinds[size_t(c->slot)];
        return true;
    }
    if (c->kind == nkGlobal && c->epoch == namesEpoch_ && c->global && isUnboxedKind(c->global->kind())) {
        out.kind = TDecodedOperand::doGlobal;
        out.global = c->global;
        out.valueKind = c->global->kind();
        return true;
    }
    return false;
}

bool TScriptEngine::DecodeExpr(DecodeContext& dc, const TExprCache* c, quint16 kind, TDecodedExpr& out) {
    if (!DecodeAnyExpr(dc, c, out) || out.kind != kind) return false;
    quint8 next = 1;
    if (!FlattenDecoded(out, 0, next, out.program)) return false;
    const std::vector<TDecodedOp>& p = out.program;
    const auto isLoad = [](const TDecodedOp& op) {
        return op.code == TDecodedOp::opLiteral || op.code == TDecodedOp::opLocal || op.code == TDecodedOp::opGlobal;
    };
    if (p.size() == 1 && isLoad(p[0]))
        out.shape = TDecodedExpr::shLoad;
    else if (p.size() == 3 && isLoad(p[0]) && isLoad(p[1]) && p[0].kind == p[1].kind &&
             p[2].code == TDecodedOp::opApply && p[2].slot == p[0].slot && p[2].right == p[1].slot)
        out.shape = TDecodedExpr::shPair;
    return true;
}

// Appends the program of an expression whose value goes into slot target;
// next is the first free slot.
bool TScriptEngine::FlattenDecoded(const TDecodedExpr& e, quint8 target, quint8& next, std::vector<TDecodedOp>& out) {
    std::vector<quint8> at;
    if (!AllotSlots(e.operands.size(), target, next, TDecodedExpr::kMaxSlots, at)) return false;
    for (size_t i = 0; i < e.operands.size(); ++i) {
        const TDecodedOperand& o = e.operands[i];
        TDecodedOp op;
        op.slot = at[i];
        op.kind = o.valueKind;
        switch (o.kind) {
        case TDecodedOperand::doLiteral: op.code = TDecodedOp::opLiteral; op.value = o.value; break;
        case TDecodedOperand::doLocal: op.code = TDecodedOp::opLocal; op.value = o.value; break;
        case TDecodedOperand::doGlobal: op.code = TDecodedOp::opGlobal; op.global = o.global; break;
        case TDecodedOperand::doCall: op.code = TDecodedOp::opCall; op.call = o.call; break;
        case TDecodedOperand::doParenthesised:
            if (!FlattenDecoded(*o.inner, at[i], next, out)) return false;
            break;
        }
        if (o.kind != TDecodedOperand::doParenthesised) out.push_back(op);
        for (int p = 0; p < o.prefixCount; ++p) {
            if (o.prefixes[p] != tkMinus && o.prefixes[p] != kwNot) continue;
            TDecodedOp sign;
            sign.code = o.prefixes[p] == tkMinus ? TDecodedOp::opNegate : TDecodedOp::opNot;
            sign.slot = at[i];
            sign.kind = o.valueKind;
            out.push_back(sign);
        }
    }
    // Each operator works on the kind its left operand has by then.
    std::vector<quint16> kinds;
    for (const TDecodedOperand& o : e.operands) kinds.push_back(o.valueKind);
    for (const TExprCache::Step& s : e.steps) {
        TDecodedOp apply;
        apply.code = TDecodedOp::opApply;
        apply.slot = at[s.left];
        apply.right = at[s.right];
        apply.op = s.op;
        apply.kind = kinds[s.left];
        kinds[s.left] = stepKind(kinds[s.left], kinds[s.right], s.op);
        out.push_back(apply);
    }
    return true;
}

// An expression of any of the two kinds; out.kind tells which.
bool TScriptEngine::DecodeAnyExpr(DecodeContext& dc, const TExprCache* c, TDecodedExpr& out) {
    if (!c || c->operands.empty() || c->operands.size() > TExprCache::kMaxFast || DecodeTooDeep()) return false;
    quint16 kinds[TExprCache::kMaxFast];
    for (size_t i = 0; i < c->operands.size(); ++i) {
        const TCachedOperand& d = c->operands[i];
        TDecodedOperand o;
        switch (d.kind) {
        case okInteger:
            o.kind = TDecodedOperand::doLiteral;
            o.valueKind = btLongInt;
            o.value = d.integer;
            break;
        case okName:
            if (!DecodeName(dc, d.name, o)) return false;
            break;
        case okCall: {
            TDecodedCall* call = DecodeCall(dc, d);
            if (!call) return false;
            o.kind = TDecodedOperand::doCall;
            o.call = call;
            o.valueKind = kindOf(call->proc->sig.result);
            break;
        }
        case okParenthesised: {
            // The inner expression as the walker noted it inside this one.
            const TTokenCache* tc = cache_.Find(d.body + 1);
            const TExprCache* inner = tc ? tc->expr : nullptr;
            if (!inner || inner->terminator != tkCloseRound || inner->end != d.end - 1) return false;
            TDecodedExpr* e = decoded_.NewExpr();
            if (!DecodeAnyExpr(dc, inner, *e)) return false;
            o.kind = TDecodedOperand::doParenthesised;
            o.inner = e;
            o.valueKind = e->kind;
            break;
        }
        default: return false;
        }
        if (d.prefixCount > sizeof(o.prefixes)) return false;
        for (int p = 0; p < d.prefixCount; ++p) {
            const quint8 token = parser_.KindAt(d.start + p);
            if (token == tkMinus && o.valueKind != btLongInt) return false;
            o.prefixes[p] = token;
        }
        o.prefixCount = d.prefixCount;
        kinds[i] = o.valueKind;
        out.operands.push_back(o);
    }
    for (const TCachedOperator& op : c->operators)
        if (op.op == 4 || op.op == 18 || op.op == 19) return false;
    out.steps = c->fast || c->calls ? c->steps : ReduceOrder(c->operators);
    // Every step computed by the unboxed rules, a DIV or MOD only by a
    // literal other than zero, without signs, still in its slot.
    std::vector<bool> written(c->operands.size(), false);
    for (const TExprCache::Step& s : out.steps) {
        const quint16 k = stepKind(kinds[s.left], kinds[s.right], s.op);
        if (!k) return false;
        if (s.op == 5 || s.op == 6) {
            const TDecodedOperand& r = out.operands[s.right];
            if (written[s.right] || r.kind != TDecodedOperand::doLiteral || r.prefixCount || r.value == 0)
                return false;
        }
        kinds[s.left] = k;
        written[s.left] = true;
    }
    out.kind = kinds[0];
    return true;
}

TDecodedCall* TScriptEngine::DecodeCall(DecodeContext& dc, const TCachedOperand& d) {
    const TNameCache* c = d.name;
    if (!c || c->kind != nkProcedure || c->withCount != 0 || c->localsCount != dc.frameSize ||
        c->epoch != namesEpoch_)
        return nullptr;
    TProcedure* proc = c->procedure;
    if (!DecodableSignature(proc) || !proc->sig.result) return nullptr;
    const qint32 open = d.body + 1;
    if (parser_.KindAt(open) != tkOpenRound) return nullptr;
    std::vector<TDecodedExpr> args;
    const int n = proc->paramCount();
    qint32 at = open;
    if (n == 0) {
        if (parser_.KindAt(open + 1) != tkCloseRound) return nullptr;
        at = open + 1;
    }
    for (int i = 0; i < n; ++i) {
        const TTokenCache* tc = cache_.Find(at + 1);
        const TExprCache* e = tc ? tc->expr : nullptr;
        if (!e || e->terminator != tkCloseRound) return nullptr;
        TDecodedExpr arg;
        if (!DecodeExpr(dc, e, kindOf(proc->sig.params[i].type), arg)) return nullptr;
        args.push_back(std::move(arg));
        at = e->end;
        if (parser_.KindAt(at) != (i + 1 < n ? tkComma : tkCloseRound)) return nullptr;
    }
    const qint32 after = at + 1;
    // The operand is the call alone: nothing follows it that the designator
    // would apply to the result.
    const quint8 next = parser_.KindAt(after);
    if (d.end != after || next == tkCaret || next == tkOpenBlock || next == tkPeriod) return nullptr;
    TDecodedCall* call = decoded_.NewCall();
    call->proc = proc;
    call->open = open;
    call->after = after;
    call->args = std::move(args);
    call->callee = DecodeProc(proc, *dc.building);
    return call;
}

// A statement or block passed over from at, as the walker's note of that
// pass says: where it ends, provided the pass runs no line check.
qint32 TScriptEngine::NotedSkipEnd(qint32 at) const {
    const TTokenCache* tc = cache_.Find(at);
    return tc && tc->skip && tc->skip->blocks.empty() ? tc->skip->end : -1;
}

// A branch of an IF or the body of a FOR (a statement or a block) from at;
// end receives the token after it. Unless passedOver is false, the pass
// over it must have been noted and end there too.
const TDecodedStmt* TScriptEngine::DecodeBranch(DecodeContext& dc, qint32 at, qint32& end, bool passedOver) {
    const TDecodedStmt* s = parser_.KindAt(at) == kwBegin ? DecodeBlock(dc, at, end) : DecodeStatement(dc, at, end);
    if (!s || (passedOver && NotedSkipEnd(at) != end)) return nullptr;
    if (s->kind != TDecodedStmt::dsBlock) {
        // What runSingle finds after its statement.
        switch (parser_.KindAt(end)) {
        case kwUntil: case kwExcept: case kwFinally: case kwBreak: case kwContinue: case tkEnd: return nullptr;
        default: break;
        }
    }
    return s;
}

const TDecodedStmt* TScriptEngine::DecodeBlock(DecodeContext& dc, qint32 at, qint32& end) {
    if (parser_.KindAt(at) != kwBegin || DecodeTooDeep()) return nullptr;
    TDecodedStmt* b = decoded_.NewStmt();
    b->kind = TDecodedStmt::dsBlock;
    b->at = at;
    for (qint32 i = at + 1;;) {
        switch (parser_.KindAt(i)) {
        case tkSemicolon: ++i; continue;
        case kwEnd: end = i + 1; return b;
        case kwBegin: case kwIf: case kwFor: case tkIdent: {
            qint32 next = -1;
            const TDecodedStmt* s = parser_.KindAt(i) == kwBegin ? DecodeBlock(dc, i, next) : DecodeStatement(dc, i, next);
            if (!s) return nullptr;
            b->list.push_back(s);
            i = next;
            continue;
        }
        default: return nullptr;
        }
    }
}

const TDecodedStmt* TScriptEngine::DecodeStatement(DecodeContext& dc, qint32 at, qint32& end) {
    if (DecodeTooDeep()) return nullptr;
    const TTokenCache* tc = cache_.Find(at);
    const TStatementCache* sc = tc ? tc->statement : nullptr;
    if (!sc) return nullptr;
    TDecodedStmt* s = decoded_.NewStmt();
    s->at = at;
    if (sc->kind == stAssign) {
        if (!DecodeName(dc, sc->target, s->target) || !DecodeExpr(dc, sc->expr, s->target.valueKind, s->expr))
            return nullptr;
        s->kind = TDecodedStmt::dsAssign;
        end = sc->expr->end;
        return s;
    }
    if (sc->kind == stFor) return DecodeFor(dc, *sc, s, end) ? s : nullptr;
    if (sc->kind != stIf || !DecodeExpr(dc, sc->expr, btBoolean, s->expr)) return nullptr;
    const qint32 then = sc->expr->end;
    if (parser_.KindAt(then) != kwThen) return nullptr;
    s->kind = TDecodedStmt::dsIf;
    qint32 afterThen = -1;
    s->thenPart = DecodeBranch(dc, then + 1, afterThen);
    if (!s->thenPart) return nullptr;
    end = afterThen;
    if (parser_.KindAt(afterThen) == kwElse) {
        s->elseAt = afterThen;
        s->elsePart = DecodeBranch(dc, afterThen + 1, end);
        if (!s->elsePart) return nullptr;
    }
    return s;
}

// Building follows nested statements and called procedures: where that goes
// deep enough to come near the stack's limit, the body is left to the walker.
bool TScriptEngine::DecodeTooDeep() const {
    return uintptr_t(__builtin_frame_address(0)) < stackLimit_ + 256 * 1024;
}

// FOR name := start TO|DOWNTO stop DO body, over a LONGINT variable found
// as ExecFor finds it.
bool TScriptEngine::DecodeFor(DecodeContext& dc, const TStatementCache& sc, TDecodedStmt* s, qint32& end) {
    const qint32 at = s->at;
    if (sc.localsCount != dc.frameSize || parser_.KindAt(at + 2) != tkAssign) return false;
    if (sc.local >= 0) {
        if (sc.local >= dc.frameSize || sc.localName != dc.slotNames[size_t(sc.local)] ||
            dc.slotKinds[size_t(sc.local)] != btLongInt)
            return false;
        s->target.kind = TDecodedOperand::doLocal;
        s->target.value = sc.local;
    } else {
        if (sc.epoch != namesEpoch_ || !sc.global || sc.global->kind() != btLongInt) return false;
        s->target.kind = TDecodedOperand::doGlobal;
        s->target.global = sc.global;
    }
    s->target.valueKind = btLongInt;
    const TTokenCache* tc = cache_.Find(at + 3);
    const TExprCache* from = tc ? tc->expr : nullptr;
    if (!from || from->terminator != kwTo || !DecodeExpr(dc, from, btLongInt, s->expr)) return false;
    const quint8 dir = parser_.KindAt(from->end);
    if (dir != kwTo && dir != kwDownto) return false;
    tc = cache_.Find(from->end + 1);
    const TExprCache* to = tc ? tc->expr : nullptr;
    if (!to || to->terminator != kwDo || parser_.KindAt(to->end) != kwDo || !DecodeExpr(dc, to, btLongInt, s->stop))
        return false;
    s->kind = TDecodedStmt::dsFor;
    s->down = dir == kwDownto;
    s->thenPart = DecodeBranch(dc, to->end + 1, end);
    s->bodyEnd = end;
    return s->thenPart != nullptr;
}

TDecodedProc* TScriptEngine::DecodeProc(TProcedure* proc,
                                        std::vector<std::pair<const TProcedure*, TDecodedProc*>>& building) {
    if (DecodeTooDeep()) return nullptr;
    TDecodedStore::Entry& entry = decoded_.EntryFor(proc);
    if (entry.decoded) return const_cast<TDecodedProc*>(entry.decoded);
    for (const auto& b : building)
        if (b.first == proc) return b.second;
    if (!DecodableSignature(proc) || parser_.KindAt(proc->bodyIndex) != kwBegin) return nullptr;
    DecodeContext dc;
    dc.proc = proc;
    dc.building = &building;
    for (const TParamDef& def : proc->sig.params) {
        dc.slotKinds.push_back(kindOf(def.type));
        dc.slotNames.push_back(def.name.constData());
    }
    if (proc->sig.result) {
        dc.slotKinds.push_back(kindOf(proc->sig.result));
        dc.slotNames.push_back(ResultName().constData());
    }
    dc.frameSize = qint32(dc.slotKinds.size());
    TDecodedProc* dp = decoded_.NewProc();
    dp->proc = proc;
    dp->epoch = namesEpoch_;
    building.push_back({proc, dp});
    qint32 end = -1;
    dp->body = DecodeBlock(dc, proc->bodyIndex, end);
    building.pop_back();
    if (!dp->body) return nullptr;
    // Entries of procedures called from here may have been made meanwhile.
    decoded_.EntryFor(proc).decoded = dp;
    return dp;
}

// The decoded body of a procedure about to be called, or nil for the walker.
// Building is tried at the first call and then after twice as many calls
// each time, while the walker fills the notes it is built from.
const TDecodedProc* TScriptEngine::DecodedFor(TProcedure* proc) {
    if (!Caching()) return nullptr;
    TDecodedStore::Entry& entry = decoded_.EntryFor(proc);
    if (entry.decoded) {
        if (entry.decoded->epoch == namesEpoch_) return entry.decoded;
        entry.decoded = nullptr;
    }
    if (!entry.retry.Due()) return nullptr;
    std::vector<std::pair<const TProcedure*, TDecodedProc*>> building;
    return DecodeProc(proc, building);
}

// The decoded body of a FOR loop the walker runs, or nil. The list of
// locals must be the one it was built for; building is tried at the first
// iterations of each run of the loop and then after twice as many.
const TDecodedLoopBody* TScriptEngine::DecodedLoopBody(qint32 body, const TWithList& with, TVarList* locals) {
    if (!Caching() || !with.isEmpty()) return nullptr;
    TDecodedStore::LoopEntry& entry = decoded_.LoopFor(body);
    const qint32 frameSize = locals ? qint32(locals->size()) : -1;
    if (const TDecodedLoopBody* lb = entry.decoded) {
        bool holds = lb->epoch == namesEpoch_ && lb->frameSize == frameSize;
        for (qint32 i = 0; holds && i < frameSize; ++i) {
            const TIFNamedVariable& e = (*locals)[size_t(i)];
            holds = e.name.constData() == lb->names[size_t(i)] && e.value && e.value->kind() == lb->kinds[size_t(i)];
        }
        if (holds) return lb;
        entry.decoded = nullptr;
    }
    if (!entry.retry.Due()) return nullptr;
    DecodeContext dc;
    std::vector<std::pair<const TProcedure*, TDecodedProc*>> building;
    dc.building = &building;
    dc.frameSize = frameSize;
    for (qint32 i = 0; i < frameSize; ++i) {
        const TIFNamedVariable& e = (*locals)[size_t(i)];
        dc.slotNames.push_back(e.name.constData());
        dc.slotKinds.push_back(e.value ? e.value->kind() : quint16(0));
    }
    // The walker runs the body and leaves the parser after it; passing over
    // it, when the loop ends, is still its own.
    qint32 end = -1;
    const TDecodedStmt* s = DecodeBranch(dc, body, end, false);
    if (!s) return nullptr;
    TDecodedLoopBody* lb = decoded_.NewLoop();
    lb->body = s;
    lb->end = end;
    lb->epoch = namesEpoch_;
    lb->frameSize = frameSize;
    lb->names = dc.slotNames;
    lb->kinds = dc.slotKinds;
    decoded_.LoopFor(body).decoded = lb;
    return lb;
}

// ---- running

bool TScriptEngine::RunDecodedBody(const TDecodedProc& dp, TVarList& params) {
    ++decodedRuns_;
    const qint32 saved = parser_.Index();
    return EndBody(RunDecodedBranch(*dp.body, params), saved);
}

// A block, or a statement run where the walker counts one more level of
// nesting: a branch, the body.
bool TScriptEngine::RunDecodedBranch(const TDecodedStmt& s, TVarList& frame) {
    // The walker's checks where it enters the level, with the parser there.
    if (uintptr_t(__builtin_frame_address(0)) < stackLimit_ || NestingDepth >= MaxNesting) {
        parser_.SetIndex(s.at);
        if (StackExhausted()) return false;
        if (NestingDepth >= MaxNesting) {
            SetError(erOutOfMemory);
            return false;
        }
    }
    // Left again however the level ends, an exception included.
    struct Level {
        qint32& depth;
        explicit Level(qint32& d) : depth(d) { ++depth; }
        ~Level() { --depth; }
    } level(NestingDepth);
    if (s.kind != TDecodedStmt::dsBlock) return ExecDecodedStmt(s, frame);
    for (const TDecodedStmt* st : s.list)
        if (!ExecDecodedStmt(*st, frame)) return false;
    return true;
}

inline TScriptVariant* TScriptEngine::DecodedVariable(const TDecodedOperand& o, TVarList& frame) {
    return o.kind == TDecodedOperand::doLocal ? frame[size_t(o.value)].value : o.global;
}

// The variable an assignment or a FOR loop stores into, or nil, the error
// set as the walker sets it (with ":=" current), when it is read-only.
inline TScriptVariant* TScriptEngine::WritableTarget(const TDecodedStmt& s, TVarList& frame) {
    TScriptVariant* t = DecodedVariable(s.target, frame);
    if (!t->readOnly()) return t;
    parser_.SetIndex(s.at + 1);
    SetError(erVariableExpected);
    return nullptr;
}

// The line check with the parser at a token.
inline bool TScriptEngine::LineAt(qint32 at) {
    if (!OnLine) return false;
    parser_.SetIndex(at);
    return CallLineHook();
}

bool TScriptEngine::ExecDecodedStmt(const TDecodedStmt& s, TVarList& frame) {
    switch (s.kind) {
    case TDecodedStmt::dsBlock: return RunDecodedBranch(s, frame);
    case TDecodedStmt::dsAssign: {
        if (LineAt(s.at)) return false;
        TScriptVariant* t = WritableTarget(s, frame);
        if (!t) return false;
        quint32 v;
        if (!EvalDecoded(s.expr, frame, v)) return false;
        if (s.expr.kind == btLongInt) t->u = v;
        else t->b = v != 0;
        return true;
    }
    case TDecodedStmt::dsFor: return ExecDecodedFor(s, frame);
    case TDecodedStmt::dsIf: {
        if (LineAt(s.at)) return false;
        quint32 cond;
        if (!EvalDecoded(s.expr, frame, cond)) return false;
        if (cond) {
            if (!RunDecodedBranch(*s.thenPart, frame)) return false;
            return s.elseAt < 0 || !LineAt(s.elseAt);
        }
        if (s.elseAt < 0) return true;
        if (LineAt(s.elseAt + 1)) return false;
        return RunDecodedBranch(*s.elsePart, frame);
    }
    }
    return false;
}

// ExecFor over a decoded loop: the start and the end are stored in the
// control variable as they are computed, the line check comes before each
// iteration (at the body the first time, after it later), and the variable
// is read-only while the loop runs.
bool TScriptEngine::ExecDecodedFor(const TDecodedStmt& s, TVarList& frame) {
    TScriptVariant* ctrl = WritableTarget(s, frame);
    if (!ctrl) return false;
    quint32 v;
    if (!EvalDecoded(s.expr, frame, v)) return false;
    ctrl->u = v;
    const qint64 start = qint32(v);
    if (!EvalDecoded(s.stop, frame, v)) return false;
    ctrl->u = v;
    const qint64 stop = qint32(v);
    if (s.down ? start < stop : stop < start) return true;
    // Read-only while the loop runs, however it is left.
    struct ReadOnlyMark {
        TScriptVariant* v;
        explicit ReadOnlyMark(TScriptVariant* c) : v(c) { v->flags |= 1; }
        ~ReadOnlyMark() { v->flags &= quint8(~1); }
    } mark(ctrl);
    const qint64 step = s.down ? -1 : 1;
    for (qint64 i = start;; i += step) {
        if (LineAt(i == start ? s.thenPart->at : s.bodyEnd)) return false;
        ctrl->u = quint32(qint32(i));
        if (!RunDecodedBranch(*s.thenPart, frame)) return false;
        if (i == stop) return true;
    }
}

// A literal, parameter or global loaded unboxed, as its kind holds it.
static inline quint32 loadDecoded(const TDecodedOp& op, const TVarList& frame) {
    if (op.code == TDecodedOp::opLiteral) return quint32(op.value);
    const TScriptVariant* v = op.code == TDecodedOp::opLocal ? frame[size_t(op.value)].value : op.global;
    return op.kind == btLongInt ? v->u : quint32(v->b);
}

inline __attribute__((always_inline)) bool TScriptEngine::EvalDecoded(const TDecodedExpr& e, TVarList& frame,
                                                                     quint32& out) {
    switch (e.shape) {
    case TDecodedExpr::shLoad:
        out = loadDecoded(e.program[0], frame);
        return true;
    case TDecodedExpr::shPair: {
        const TDecodedOp* p = e.program.data();
        quint16 k = p[0].kind;
        quint32 x = loadDecoded(p[0], frame);
        applyFast(k, x, k, loadDecoded(p[1], frame), p[2].op);
        out = x;
        return true;
    }
    case TDecodedExpr::shProgram: break;
    }
    return EvalDecodedProgram(e, frame, out);
}

// Every step's kinds are known from the build: a loaded value has its
// operand's kind, a sign or an operator the kind of the slot it works on.
bool TScriptEngine::EvalDecodedProgram(const TDecodedExpr& e, TVarList& frame, quint32& out) {
    quint32 values[TDecodedExpr::kMaxSlots];
    for (const TDecodedOp& op : e.program) {
        quint32& x = values[op.slot];
        switch (op.code) {
        case TDecodedOp::opLiteral: x = quint32(op.value); break;
        case TDecodedOp::opLocal: {
            const TScriptVariant* v = frame[size_t(op.value)].value;
            x = op.kind == btLongInt ? v->u : quint32(v->b);
            break;
        }
        case TDecodedOp::opGlobal: x = op.kind == btLongInt ? op.global->u : quint32(op.global->b); break;
        case TDecodedOp::opCall: {
            TScriptVariant* r = CallDecoded(*op.call, frame);
            if (!r) {
                if (!error_.code) SetError(erTypeMismatch);
                return false;
            }
            x = op.kind == btLongInt ? r->u : quint32(r->b);
            DestroyVariant(r);
            break;
        }
        // The signs, as ApplyPrefixes applies them (the kinds allow each).
        case TDecodedOp::opNegate: x = 0u - x; break;
        case TDecodedOp::opNot: x = op.kind == btLongInt ? ~x : quint32(!x); break;
        case TDecodedOp::opApply: {
            quint16 k = op.kind;
            applyFast(k, x, k, values[op.right], op.op);
            break;
        }
        }
    }
    out = values[0];
    return true;
}

// CallWithArguments for a decoded call: the callee's list is built as
// ReadArguments builds it, each argument computed after its value was made.
TScriptVariant* TScriptEngine::CallDecoded(const TDecodedCall& call, TVarList& frame) {
    parser_.SetIndex(call.open);
    if (StackExhausted()) return nullptr;
    TProcedure* proc = call.proc;
    TVarList params = TakeList();
    const TParamDef* defs = proc->sig.params.constData();
    for (size_t i = 0; i < call.args.size(); ++i) {
        TScriptVariant* v = CreateVariant(defs[i].type);
        params.push_back({defs[i].name, defs[i].hash, v});
        quint32 x;
        if (!EvalDecoded(call.args[i], frame, x)) {
            GiveList(params);
            return nullptr;
        }
        if (call.args[i].kind == btLongInt) v->u = x;
        else v->b = x != 0;
    }
    parser_.SetIndex(call.after);
    callStack_.push_back(proc);
    TVarList* savedParams = currentParams_;
    currentParams_ = &params;
    // A callee not decoded when this call was may be by now.
    const TDecodedProc* callee =
        call.callee && call.callee->epoch == namesEpoch_ ? call.callee : DecodedFor(proc);
    TScriptVariant* result = RunScriptBody(proc, params, nullptr, callee);
    callStack_.pop_back();
    currentParams_ = savedParams;
    GiveList(params);
    return result;
}

} // namespace tamsel::engine
