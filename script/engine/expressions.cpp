// Designators and expressions, read straight from the token array each time
// they run.
//
//   designator = (INHERITED [name args] | "(" expr ")" | name [args]) { "[" expr {"," expr} "]"
//                | "." name [args] | "^" [args] }
//   expression = operand { operator operand }, reduced in three precedence passes
//   operand    = { "-" | NOT | "+" } (designator | "(" expr ")" | "[" exprs "]" | literal | "@" designator)
#include "script/engine/engine.h"
#include "script/engine/unboxed.h"

#include <cstdlib>
#include <cstring>

namespace tamsel::engine {

namespace {

struct OpInfo { quint8 level; quint8 op; };

// Precedence level (0 = not an operator) and ApplyOperator code per token.
OpInfo operatorOf(quint8 kind) {
    switch (kind) {
    case tkStar: return {1, 3};
    case tkSlash: return {1, 4};
    case kwDiv: return {1, 5};
    case kwMod: return {1, 6};
    case kwAnd: return {1, 7};
    case kwShr: return {1, 11};
    case kwShl: return {1, 10};
    case kwAs: return {1, 19};
    case tkPlus: return {2, 2};
    case tkMinus: return {2, 1};
    case kwOr: return {2, 8};
    case kwXor: return {2, 9};
    case tkEqual: return {3, 14};
    case tkGreater: return {3, 12};
    case tkLess: return {3, 13};
    case tkNotEqual: return {3, 15};
    case tkLessEqual: return {3, 17};
    case tkGreaterEqual: return {3, 16};
    case kwIs: return {3, 18};
    default: return {0, 0};
    }
}

bool isCommonTerminator(quint8 k) {
    switch (k) {
    case tkSemicolon: case tkComma: case tkCloseRound: case kwDo: case kwDownto: case kwElse: case kwEnd:
    case kwTo: case kwUntil: return true;
    default: return false;
    }
}

// The most common pair, LONGINT with LONGINT, computed as ApplyOperator
// computes it; false for any other pair or operator, which go there.
inline bool applyLongInts(TScriptVariant* l, const TScriptVariant* r, quint8 op, TTypeRec* boolean) {
    if (!l || !r || !l->type || !r->type || l->type->kind != btLongInt || r->type->kind != btLongInt) return false;
    // "-", "+", "*" and the comparisons
    if (op == 0 || (op > 3 && op < 12) || op > 17) return false;
    quint16 kind = btLongInt;
    quint32 bits = l->u;
    if (!applyFast(kind, bits, btLongInt, r->u, op)) return false;
    if (kind == btLongInt) {
        l->u = bits;
        return true;
    }
    l->type = boolean;
    l->x = 0;
    l->b = bits != 0;
    return true;
}

} // namespace

TScriptVariant* TScriptEngine::MakeReference(TScriptVariant* v) {
    TScriptVariant* r = CreateVariant(varRefType_);
    TScriptVariant* target = FollowVarRef(v);
    if (target && target != r) {
        PinValue(target);
        r->ref = target;
    }
    return r;
}

TScriptVariant* TScriptEngine::NewBooleanValue(bool b) {
    TScriptVariant* v = CreateVariant(baseTypes_[btBoolean]);
    v->b = b;
    return v;
}

// An expression is read in two phases: its operands (each read and copied
// in the order written) and operators go into a list, then the list is
// reduced in three precedence passes. The first time an expression runs, the
// walker reads it from the tokens and notes where each operand stood; later
// runs read the operands from that note (exec_cache.h).
bool TScriptEngine::EvaluateExpression(TWithList& with, TVarList* locals, quint8 terminator, TScriptVariant* target) {
    if (StackExhausted()) return false;
    target = FollowVarRef(target);
    TTokenCache* tc = Caching() ? NoteAt(parser_.Index(), nkNoteExpr) : nullptr;
    if (tc && tc->expr && tc->expr->terminator == terminator) {
        const TExprCache& c = *tc->expr;
        // Integer and Boolean arithmetic over variables and literals reads
        // nothing that could run code and changes nothing until its result
        // is stored: when it meets anything else (another kind, a zero
        // divisor, an operator it does not take), it gives up and the
        // expression is read in full, as if it had not been tried.
        if (c.fast && target && target != openArrayArg_ && error_.code == 0 && AssignFast(c, with, locals, target))
            return true;
        PendingScope pending(*this);
        return EvaluateCached(c, with, locals, terminator, target);
    }
    PendingScope pending(*this);
    const bool record = tc && !tc->expr;
    ExprItems items;
    OperandRanges ranges;
    bool ok = ReadExpressionItems(with, locals, terminator, target, items, record ? &ranges : nullptr);
    ok = FinishExpression(items, target, ok);
    if (ok && record && !tc->expr) tc->expr = BuildExprCache(terminator, parser_.Index(), ranges);
    return ok;
}

// Reads operands and operators from the current token up to the terminator
// (not consumed), appending them to items; ranges (when given) receives where
// each operand began and ended.
bool TScriptEngine::ReadExpressionItems(TWithList& with, TVarList* locals, quint8 terminator, TScriptVariant* target,
                                        ExprItems& items, OperandRanges* ranges) {
    for (;;) {
        quint8 k = parser_.CurrentKind();
        if (k == tkEnd) {
            SetError(erUnexpectedEof);
            return false;
        }
        if (k == terminator || isCommonTerminator(k)) return true;
        if (items.size() & 1) {
            OpInfo info = operatorOf(k);
            if (!info.level) {
                SetError(erExpression);
                return false;
            }
            if (k == tkSlash && target && target->kind() == btVarRef && !target->ref) {
                ChangeVariantType(target, baseTypes_[btExtended]);
                items.slashTarget = true;
            }
            parser_.Next();
            items.append({info.level, info.op, false, false, nullptr});
            continue;
        }
        const qint32 start = parser_.Index();
        TScriptVariant* operand = nullptr;
        bool owned = true;
        if (!ReadOperand(with, locals, target, operand, owned)) return false;
        items.append({0, 0, owned, false, operand});
        if (ranges) ranges->append({start, parser_.Index()});
    }
}

void TScriptEngine::ReleaseItem(const ExprItem& item) {
    if (!item.v) return;
    if (item.frame) DropFrameValue(item.v);
    else if (item.owned) DestroyVariant(item.v);
}

void TScriptEngine::ExprItems::Grow() {
    const qsizetype capacity = capacity_ * 2;
    auto* grown = static_cast<ExprItem*>(std::malloc(size_t(capacity) * sizeof(ExprItem)));
    if (!grown) throw std::bad_alloc();
    std::memcpy(grown, data_, size_t(size_) * sizeof(ExprItem));
    if (data_ != inline_) std::free(data_);
    data_ = grown;
    capacity_ = capacity;
}

// Three passes: level 1 binds tighter than 2, 2 tighter than 3, and each
// associates to the left. An applied operator's right operand is freed and
// the pair leaves the list, so each pass moves the rest down once. On a
// failing operator the list keeps every operand not yet freed.
bool TScriptEngine::ReduceItems(ExprItems& items) {
    TTypeRec* boolean = baseTypes_[btBoolean];
    for (quint8 level = 1; level <= 3; ++level) {
        const qsizetype n = items.size();
        if (n < 3) continue;
        qsizetype w = 0, i = 1;
        for (; i + 1 < n; i += 2) {
            if (items[i].level != level) {
                items[++w] = items[i];
                items[++w] = items[i + 1];
                continue;
            }
            ExprItem& left = items[w];
            if (!left.owned) {
                left.v = CopyValue(left.v);
                left.owned = true;
            }
            if (!applyLongInts(left.v, items[i + 1].v, items[i].op, boolean) &&
                !ApplyOperator(left.v, items[i + 1].v, items[i].op)) {
                for (; i < n; ++i) items[++w] = items[i];
                items.resize(w + 1);
                return false;
            }
            ReleaseItem(items[i + 1]);
        }
        for (; i < n; ++i) items[++w] = items[i];
        items.resize(w + 1);
    }
    return true;
}

// Reduces the list and assigns its value to the target; frees the list.
// An untyped target (a parenthesised part, an untyped argument) becomes
// EXTENDED when a "/" is read, so that (7 / 2) keeps its fraction. A "/"
// under a comparison, as in (a / b > 1), leaves a BOOLEAN, which no
// EXTENDED can hold: the target is untyped again and takes the value as an
// untyped target does, instead of failing with a type mismatch.
void TScriptEngine::TakeSlashValue(TScriptVariant* target, TScriptVariant* value) {
    if (!target || target->kind() != btExtended || !SlashPartKeeps(value)) return;
    ChangeVariantType(target, varRefType_);
    target->rp[0] = target->rp[1] = nullptr; // the number's bits are no reference
}

bool TScriptEngine::FinishExpression(ExprItems& items, TScriptVariant* target, bool ok) {
    // s := s + a + ...: the first operand is a copy of the target's text, and
    // appending to it copies the whole text again, since the target shares it.
    // Once every operand is read and before the operators apply, the target
    // lends its text to that copy (nothing reads the target until the result is
    // stored into it), so that the appends grow the text in place when nothing
    // else shares it; when an append fails, the target gets its text back. The
    // memory account does not move: the target keeps its charge meanwhile.
    class TextLend {
    public:
        TextLend(TScriptVariant* target, ExprItems& items, const TScriptVariant* openArray) {
            if (!target || target == openArray || target->kind() != btString || target->str.isEmpty() || items.size() < 3 ||
                !(items.size() & 1))
                return;
            TScriptVariant* first = items[0].v;
            if (!items[0].owned || !first || first == target || first->kind() != btString ||
                first->str.constData() != target->str.constData() || first->str.size() != target->str.size())
                return;
            for (qsizetype i = 1; i < items.size(); i += 2) {
                const TScriptVariant* v = FollowVarRef(items[i + 1].v);
                if (items[i].op != 2 /* "+" */ || !v || v == target || (v->kind() != btString && v->kind() != btChar)) return;
            }
            target_ = target;
            first_ = first;
            length_ = target->str.size();
            target->str = QString();
        }
        // The target's own text again, when the result is not stored into it.
        void Restore() {
            if (!target_) return;
            target_->str = first_->str.size() == length_ ? first_->str : first_->str.left(length_);
            target_ = nullptr;
        }
        void Done() { target_ = nullptr; }
        ~TextLend() { Restore(); }

    private:
        TScriptVariant* target_ = nullptr;
        TScriptVariant* first_ = nullptr;
        qsizetype length_ = 0;
    };
    if (ok && error_.code == 0) {
        TextLend lend(target, items, openArrayArg_);
        ok = ReduceItems(items);
        if (!ok) lend.Restore();
        else lend.Done(); // the result is stored into the target below
        if (ok) {
            if (items.size() != 1) {
                SetError(erExpression);
                ok = false;
            } else if (!target) {
                ok = false;
            } else if (target == openArrayArg_ && items[0].v->kind() != btArray) {
                // A single value for an open-array parameter: a one-element array.
                TTypeRec* elem = target->type->ext ? target->type->ext : baseTypes_[btVarRef];
                TScriptVariant* item = CreateVariant(elem);
                target->list->append(item);
                ok = ApplyOperator(item, items[0].v, 0);
            } else {
                if (items.slashTarget) TakeSlashValue(target, items[0].v);
                if (!ApplyOperator(target, items[0].v, 0)) ok = false;
            }
        }
    } else {
        ok = false;
    }
    for (const ExprItem& it : items) ReleaseItem(it);
    return ok && error_.code == 0;
}

bool TScriptEngine::EvaluateCached(const TExprCache& c, TWithList& with, TVarList* locals, quint8 terminator,
                                   TScriptVariant* target) {
    if (c.calls && target && target != openArrayArg_ && error_.code == 0 && !literalsTakeTargetType(c, target->kind()))
        return EvaluateWithCalls(c, with, locals, terminator, target);
    FrameStore frame(c.operands.size());
    ExprItems items;
    bool diverged = false;
    bool ok = ReadCachedItems(c, with, locals, target, items, frame, diverged);
    // An operand ended elsewhere than when the note was made: the walker
    // reads the rest from there.
    if (ok && diverged) ok = ReadExpressionItems(with, locals, terminator, target, items, nullptr);
    return FinishExpression(items, target, ok);
}

// An expression of literals, names and calls (TExprCache::calls) on unboxed
// values. Each operand is read in the order written, as ReadCachedItems
// reads it, a call's result kept until the end; then the operators apply in
// the order of ReduceItems's passes and the value is stored. Where an operand
// cannot be held unboxed, the operands read so far go into an item list as
// ReadCachedItems would have made them and it reads the rest; where an
// operator or the store is not done unboxed (a zero divisor, a target of
// another kind), the list is made of every operand and finished in full.
// Either way the same values meet the same operators in the same order.
bool TScriptEngine::EvaluateWithCalls(const TExprCache& c, TWithList& with, TVarList* locals, quint8 terminator,
                                      TScriptVariant* target) {
    const size_t n = c.operands.size();
    UnboxedOperands u;
    size_t i = 0;
    TScriptVariant* whole = nullptr; // the result of call i, when it is not held unboxed
    for (; i < n; ++i) {
        const TCachedOperand& d = c.operands[i];
        u.results[i] = nullptr;
        if (d.kind == okInteger) {
            u.kinds[i] = btLongInt;
            u.values[i] = quint32(d.integer);
            u.types[i] = nullptr;
            continue;
        }
        TScriptVariant* from;
        if (d.kind == okName) {
            TScriptVariant* ref = CachedNameReference(d.name, d.body, with, locals);
            if (!ref) break;
            from = ref->kind() == btVarRef && ref->ref ? FollowVarRef(ref) : ref;
            const quint16 k = from->kind();
            if (k != btLongInt && k != btBoolean) break;
        } else {
            TScriptVariant* result = nullptr;
            const CachedCall r = CallCachedOperand(d, with, locals, result);
            if (r == ccNone) break;
            if (r == ccFailed) {
                for (size_t j = 0; j < i; ++j) DestroyVariant(u.results[j]);
                return false;
            }
            const quint16 k = result->kind();
            if (parser_.Index() != d.end || (k != btLongInt && k != btBoolean)) {
                whole = result;
                break;
            }
            u.results[i] = result;
            from = result;
        }
        u.kinds[i] = from->kind();
        u.values[i] = u.kinds[i] == btLongInt ? from->u : quint32(from->b);
        u.types[i] = from->type;
    }
    if (i == n) {
        quint16 kinds[TExprCache::kMaxFast];
        quint32 values[TExprCache::kMaxFast];
        for (size_t j = 0; j < n; ++j) {
            kinds[j] = u.kinds[j];
            values[j] = u.values[j];
        }
        bool ok = true;
        for (const TExprCache::Step& step : c.steps)
            if (!applyFast(kinds[step.left], values[step.left], kinds[step.right], values[step.right], step.op)) {
                ok = false;
                break;
            }
        if (ok && StoreFast(target, kinds[0], values[0])) {
            for (size_t j = 0; j < n; ++j) DestroyVariant(u.results[j]);
            parser_.SetIndex(c.end);
            return true;
        }
    }
    return FinishWithCalls(c, with, locals, terminator, target, u, i, whole);
}

// EvaluateWithCalls's full path: the first count operands, read unboxed,
// into a list, then operand count (whole, when its call was made) and the
// rest read as ReadCachedItems reads them.
bool TScriptEngine::FinishWithCalls(const TExprCache& c, TWithList& with, TVarList* locals, quint8 terminator,
                                    TScriptVariant* target, const UnboxedOperands& u, size_t count,
                                    TScriptVariant* whole) {
    FrameStore frame(c.operands.size());
    ExprItems items;
    for (size_t j = 0; j < count; ++j) {
        if (j > 0) items.append({c.operators[j - 1].level, c.operators[j - 1].op, false, false, nullptr});
        const TCachedOperand& d = c.operands[j];
        if (u.results[j]) {
            items.append({0, 0, true, false, u.results[j]});
        } else if (d.kind == okInteger) {
            items.append({0, 0, false, false, SharedLiteral(d.body, d.integer)});
        } else {
            TScriptVariant* v = frame.Take(j);
            InitFrameValue(v, u.types[j]);
            if (u.kinds[j] == btLongInt) v->u = u.values[j];
            else v->b = u.values[j] != 0;
            items.append({0, 0, true, true, v});
        }
    }
    bool ok = true, diverged = false;
    size_t next = count;
    if (whole) {
        if (count > 0) items.append({c.operators[count - 1].level, c.operators[count - 1].op, false, false, nullptr});
        items.append({0, 0, true, false, whole});
        diverged = parser_.Index() != c.operands[count].end;
        ++next;
    }
    if (!diverged) ok = ReadCachedItems(c, with, locals, target, items, frame, diverged, next);
    if (ok && diverged) ok = ReadExpressionItems(with, locals, terminator, target, items, nullptr);
    return FinishExpression(items, target, ok);
}

// Kept out of line, so that FastEvaluate stays small enough to be inlined
// where it is called.
__attribute__((noinline)) bool TScriptEngine::FastEvaluateList(const TExprCache& c, TWithList& with,
                                                               TVarList* locals, quint16& kind, quint32& bits,
                                                               int depth) {
    if (!c.program.empty()) {
        quint16 kinds[TExprCache::kMaxSlots];
        quint32 values[TExprCache::kMaxSlots];
        for (const TExprCache::FastOp& f : c.program) {
            quint16& k = kinds[f.slot];
            quint32& v = values[f.slot];
            switch (f.code) {
            case TExprCache::fcInteger:
                k = btLongInt;
                v = quint32(f.value);
                break;
            case TExprCache::fcName:
                if (!FastName(f.name, f.value, with, locals, k, v)) return false;
                break;
            case TExprCache::fcNegate:
                if (k != btLongInt) return false;
                v = 0u - v;
                break;
            case TExprCache::fcNot: v = k == btLongInt ? ~v : quint32(!v); break;
            case TExprCache::fcApply:
                if (!applyFast(k, v, kinds[f.right], values[f.right], f.op)) return false;
                break;
            }
        }
        kind = kinds[0];
        bits = values[0];
        return true;
    }
    quint16 kinds[TExprCache::kMaxFast];
    quint32 values[TExprCache::kMaxFast];
    const size_t n = c.operands.size();
    for (size_t i = 0; i < n; ++i) {
        const TCachedOperand& d = c.operands[i];
        quint16& k = kinds[i];
        quint32& v = values[i];
        switch (d.kind) {
        case okInteger:
            k = btLongInt;
            v = quint32(d.integer);
            break;
        case okName:
            if (!FastName(d.name, d.body, with, locals, k, v)) return false;
            break;
        case okParenthesised: {
            // Read into an untyped slot, which takes the value's kind.
            const TTokenCache* tc = cache_.Find(d.body + 1);
            const TExprCache* inner = tc ? tc->expr : nullptr;
            // Deep nesting is left to the full path, which guards the stack.
            if (!inner || !inner->fast || inner->terminator != tkCloseRound || inner->end != d.end - 1 ||
                depth >= 32 || !FastEvaluate(*inner, with, locals, btVarRef, k, v, depth + 1))
                return false;
            break;
        }
        default: return false;
        }
        for (int p = 0; p < d.prefixCount; ++p) {
            const quint8 token = parser_.KindAt(d.start + p);
            if (token == tkMinus) {
                if (k != btLongInt) return false;
                v = 0u - v;
            } else if (token == kwNot) {
                v = k == btLongInt ? ~v : quint32(!v);
            }
        }
    }
    for (const TExprCache::Step& step : c.steps)
        if (!applyFast(kinds[step.left], values[step.left], kinds[step.right], values[step.right], step.op))
            return false;
    kind = kinds[0];
    bits = values[0];
    return true;
}

// The "-", "+" and NOT tokens from start, applied in the order written; the
// current token is the one after the operand.
bool TScriptEngine::ApplyPrefixes(qint32 start, int count, TScriptVariant* v) {
    for (int i = 0; i < count; ++i) {
        const quint8 p = parser_.KindAt(start + i);
        if (!(p == tkMinus ? NegateValue(v) : p == kwNot ? NotValue(v) : true)) {
            SetError(erTypeMismatch);
            return false;
        }
    }
    return true;
}

bool TScriptEngine::IntegerLiteral(qint32 at, bool minusBefore, qint32& value, bool& signTaken) const {
    const TIFToken tok = parser_.Token(at);
    signTaken = false;
    if (tok.valid) {
        value = tok.value;
        return true;
    }
    // The smallest integer has no positive literal: the minus sign directly
    // before 2147483648 belongs to the literal.
    signTaken = minusBefore && tok.kind == tkInteger && StrToInt32(QLatin1Char('-') + parser_.TextOf(at), &value);
    return signTaken;
}

TScriptVariant* TScriptEngine::SharedLiteral(qint32 at, qint32 value) {
    TScriptVariant*& shared = literalAt_[size_t(parser_.TextIndexAt(at))];
    if (!shared) {
        shared = CreateVariant(baseTypes_[btLongInt]);
        StoreInteger(shared, quint32(value));
    }
    return shared;
}

// Reads a cached expression's operands as ReadExpressionItems would, each
// into its frame value where it is a literal, a plain name or a parenthesised
// expression, through ReadOperand otherwise.
bool TScriptEngine::ReadCachedItems(const TExprCache& c, TWithList& with, TVarList* locals, TScriptVariant* target,
                                    ExprItems& items, FrameStore& frame, bool& diverged, size_t first) {
    const size_t n = c.operands.size();
    for (size_t i = first; i < n; ++i) {
        if (i > 0) {
            const TCachedOperator& o = c.operators[i - 1];
            if (o.slash && target && target->kind() == btVarRef && !target->ref) {
                ChangeVariantType(target, baseTypes_[btExtended]);
                items.slashTarget = true;
            }
            items.append({o.level, o.op, false, false, nullptr});
        }
        const TCachedOperand& d = c.operands[i];
        const quint16 tk = target ? target->kind() : 0;
        TScriptVariant* v = nullptr;
        // An operand read whole (a call, a parenthesised expression): its
        // signs, then into the list; diverged when it ended elsewhere than
        // when the note was made.
        auto addWhole = [&](TScriptVariant* whole, bool inFrame) {
            if (!ApplyPrefixes(d.start, d.prefixCount, whole)) {
                if (inFrame) DropFrameValue(whole);
                else DestroyVariant(whole);
                return false;
            }
            items.append({0, 0, true, inFrame, whole});
            diverged = parser_.Index() != d.end;
            return true;
        };
        switch (d.kind) {
        case okInteger: {
            const bool typed = tk == btShortInt || tk == btWord || tk == btSmallInt || tk == btCardinal;
            if (!typed && d.prefixCount == 0) {
                items.append({0, 0, false, false, SharedLiteral(d.body, d.integer)});
                continue;
            }
            v = frame.Take(i);
            InitFrameValue(v, typed ? target->type : baseTypes_[btLongInt]);
            StoreInteger(v, quint32(d.integer));
            break;
        }
        case okReal:
            v = frame.Take(i);
            InitFrameValue(v, IsRealKind(tk) ? target->type : baseTypes_[btExtended]);
            SetVarReal(v, d.real);
            break;
        case okString:
            v = frame.Take(i);
            InitFrameValue(v, baseTypes_[btString]);
            v->str = d.text;
            AccountText(v);
            break;
        case okCall:
        case okName: {
            TScriptVariant* ref = d.kind == okName ? CachedNameReference(d.name, d.body, with, locals) : nullptr;
            if (!ref) {
                TScriptVariant* result = nullptr;
                switch (CallCachedOperand(d, with, locals, result)) {
                case ccNone: goto generic;
                case ccFailed: return false;
                case ccDone: break;
                }
                if (!addWhole(result, false)) return false;
                if (diverged) return true;
                continue;
            }
            parser_.SetIndex(d.end);
            TScriptVariant* from = ref->kind() == btVarRef && ref->ref ? FollowVarRef(ref) : ref;
            if (IsPlainKind(from->kind())) {
                v = frame.Take(i);
                CopyToFrameValue(v, from);
            } else {
                TScriptVariant* copy = CopyValue(ref);
                if (!copy) {
                    if (!error_.code) SetError(erTypeMismatch);
                    return false;
                }
                if (!ApplyPrefixes(d.start, d.prefixCount, copy)) {
                    DestroyVariant(copy);
                    return false;
                }
                items.append({0, 0, true, false, copy});
                continue;
            }
            break;
        }
        case okParenthesised: {
            parser_.SetIndex(d.body + 1);
            v = frame.Take(i);
            InitFrameValue(v, varRefType_);
            if (!EvaluateExpression(with, locals, tkCloseRound, v) || !Expect(tkCloseRound, erCloseRoundExpected)) {
                DropFrameValue(v);
                return false;
            }
            parser_.Next();
            if (!addWhole(v, true)) return false;
            if (diverged) return true;
            continue;
        }
        default:
        generic: {
            parser_.SetIndex(d.start);
            TScriptVariant* operand = nullptr;
            bool owned = true;
            if (!ReadOperand(with, locals, target, operand, owned)) return false;
            items.append({0, 0, owned, false, operand});
            if (parser_.Index() != d.end) {
                diverged = true;
                return true;
            }
            continue;
        }
        }
        // A frame value made above: its signs, with the token after it current.
        parser_.SetIndex(d.end);
        if (!ApplyPrefixes(d.start, d.prefixCount, v)) {
            DropFrameValue(v);
            return false;
        }
        items.append({0, 0, true, true, v});
    }
    parser_.SetIndex(c.end);
    return true;
}

// Turns the walker's note of a successful run into the expression's cache.
TExprCache* TScriptEngine::BuildExprCache(quint8 terminator, qint32 end, const OperandRanges& ranges) {
    // What its vectors will hold, at most, for the budget; the account is
    // brought to what they hold once they are filled.
    const qint64 perOperand = qint64(sizeof(TCachedOperand) + sizeof(TCachedOperator) + sizeof(TExprCache::Step) +
                                     2 * sizeof(TExprCache::FastOp));
    const qint64 planned = perOperand * ranges.size();
    TExprCache* c = cache_.NewExpr(planned);
    if (!c) return nullptr;
    c->terminator = terminator;
    c->end = end;
    c->operands.reserve(size_t(ranges.size()));
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const OperandRange& r = ranges[i];
        if (i > 0) {
            const quint8 k = parser_.KindAt(ranges[i - 1].end);
            const OpInfo info = operatorOf(k);
            c->operators.push_back({info.level, info.op, k == tkSlash});
        }
        TCachedOperand d;
        d.start = r.start;
        d.end = r.end;
        qint32 body = r.start;
        while (body < r.end) {
            const quint8 k = parser_.KindAt(body);
            if (k != tkMinus && k != tkPlus && k != kwNot) break;
            ++body;
        }
        d.body = body;
        if (body - r.start <= 255) {
            d.prefixCount = quint8(body - r.start);
            const quint8 k = parser_.KindAt(body);
            bool signTaken = false;
            if ((k == tkInteger || k == tkHex) && r.end == body + 1 &&
                IntegerLiteral(body, body > r.start && parser_.KindAt(body - 1) == tkMinus, d.integer, signTaken)) {
                // A sign taken into the literal is the last one written; the
                // others are still applied from the operand's start.
                d.kind = okInteger;
                if (signTaken) --d.prefixCount;
            } else if (k == tkReal && r.end == body + 1 && StrToReal(parser_.TextOf(body), &d.real)) {
                d.kind = okReal;
            } else if (k == tkString || k == tkChar) {
                // The walker's joining of adjacent literals, done once.
                QString s;
                quint8 prev = 0;
                qint32 j = body;
                for (; j < r.end; ++j) {
                    const quint8 kk = parser_.KindAt(j);
                    if (kk == tkString) {
                        const QString& t = parser_.TextOf(j);
                        if (prev == tkString) s += QLatin1Char('\'');
                        s += QStringView(t).mid(1, t.size() - 2);
                    } else if (kk == tkChar && parser_.Token(j).valid) {
                        s += QChar(char16_t(quint32(parser_.Token(j).value) & 0xFF));
                    } else {
                        break;
                    }
                    prev = kk;
                }
                if (j == r.end) {
                    d.kind = okString;
                    d.text = s;
                }
            } else if (k == tkIdent && r.end == body + 1) {
                // Read by name where the walker noted the name.
                if ((d.name = NameNoteAt(body))) d.kind = okName;
            } else if (k == tkIdent && parser_.KindAt(body + 1) == tkOpenRound) {
                if ((d.name = NameNoteAt(body))) d.kind = okCall;
            } else if (k == tkOpenRound && r.end > body + 1 && parser_.KindAt(r.end - 1) == tkCloseRound) {
                d.kind = okParenthesised;
            }
        }
        c->operands.push_back(std::move(d));
    }
    c->fast = c->operands.size() <= TExprCache::kMaxFast;
    for (const TCachedOperand& d : c->operands) {
        if (d.kind != okInteger && d.kind != okName && d.kind != okParenthesised) c->fast = false;
        if (d.kind == okInteger) c->literals = true;
    }
    bool fastOperators = true;
    for (const TCachedOperator& o : c->operators)
        if (o.op == 4 || o.op == 18 || o.op == 19) fastOperators = false;
    c->fast = c->fast && fastOperators;
    if (!c->fast && fastOperators && c->operands.size() <= TExprCache::kMaxFast) {
        bool calls = false, plainOperands = true;
        for (const TCachedOperand& d : c->operands) {
            if (d.prefixCount || (d.kind != okInteger && d.kind != okName && d.kind != okCall)) plainOperands = false;
            if (d.kind == okCall) calls = true;
        }
        c->calls = calls && plainOperands;
    }
    if (c->fast || c->calls) {
        auto plain = [](const TCachedOperand& d) {
            return d.prefixCount == 0 && (d.kind == okInteger || d.kind == okName);
        };
        if (c->fast && c->operands.size() == 1 && plain(c->operands[0])) c->shape = TExprCache::fsOne;
        if (c->fast && c->operands.size() == 2 && plain(c->operands[0]) && plain(c->operands[1]))
            c->shape = TExprCache::fsTwo;
        c->steps = ReduceOrder(c->operators);
        if (c->fast && c->shape == TExprCache::fsGeneral) {
            quint8 next = 1;
            if (!FlattenFast(*c, 0, next, c->program, 0)) c->program.clear();
        }
    }
    qint64 held = qint64(c->operands.capacity() * sizeof(TCachedOperand) +
                         c->operators.capacity() * sizeof(TCachedOperator) +
                         c->steps.capacity() * sizeof(TExprCache::Step) +
                         c->program.capacity() * sizeof(TExprCache::FastOp));
    for (const TCachedOperand& d : c->operands) held += 2 * d.text.capacity();
    cache_.Resize(planned, held);
    return c;
}

// Appends the FastOps of a fast expression whose value goes into slot
// target; next is the first free slot. Inner parenthesised parts are
// taken from their own notes, which the walker made when it read them
// inside this expression, as FastEvaluate would find them.
bool TScriptEngine::FlattenFast(const TExprCache& c, quint8 target, quint8& next,
                                std::vector<TExprCache::FastOp>& out, int depth) {
    if (!c.fast || depth >= 32) return false;
    std::vector<quint8> at;
    if (!AllotSlots(c.operands.size(), target, next, TExprCache::kMaxSlots, at)) return false;
    for (size_t i = 0; i < c.operands.size(); ++i) {
        const TCachedOperand& d = c.operands[i];
        const quint8 slot = at[i];
        switch (d.kind) {
        case okInteger: out.push_back({TExprCache::fcInteger, slot, 0, 0, d.integer, nullptr}); break;
        case okName: out.push_back({TExprCache::fcName, slot, 0, 0, d.body, d.name}); break;
        case okParenthesised: {
            const TTokenCache* tc = cache_.Find(d.body + 1);
            const TExprCache* inner = tc ? tc->expr : nullptr;
            if (!inner || inner->terminator != tkCloseRound || inner->end != d.end - 1 ||
                !FlattenFast(*inner, slot, next, out, depth + 1))
                return false;
            break;
        }
        default: return false;
        }
        for (int p = 0; p < d.prefixCount; ++p) {
            const quint8 token = parser_.KindAt(d.start + p);
            if (token == tkMinus) out.push_back({TExprCache::fcNegate, slot, 0, 0, 0, nullptr});
            else if (token == kwNot) out.push_back({TExprCache::fcNot, slot, 0, 0, 0, nullptr});
        }
    }
    for (const TExprCache::Step& step : c.steps)
        out.push_back({TExprCache::fcApply, at[step.left], at[step.right], step.op, 0, nullptr});
    return true;
}

bool TScriptEngine::ReadOperand(TWithList& with, TVarList* locals, TScriptVariant* target, TScriptVariant*& out,
                                bool& owned) {
    out = nullptr;
    owned = true;
    QVarLengthArray<quint8, 4> prefix;
    for (;;) {
        quint8 k = parser_.CurrentKind();
        if (k != tkMinus && k != tkPlus && k != kwNot) break;
        prefix.append(k);
        parser_.Next();
    }
    const quint8 k = parser_.CurrentKind();
    const quint16 tk = target ? target->kind() : 0;
    TScriptVariant* v = nullptr;
    switch (k) {
    case tkIdent:
    case kwInherited: {
        if (constMode_) {
            // Constant expressions never run code: only declared constants may be named.
            int gi = k == tkIdent ? FindGlobal(parser_.CurrentText(), parser_.CurrentHash()) : -1;
            TScriptVariant* g = gi >= 0 ? globals_[size_t(gi)].value : nullptr;
            quint8 next = parser_.KindAt(parser_.Index() + 1);
            if (!g || !g->readOnly() || next == tkOpenRound || next == tkPeriod || next == tkOpenBlock ||
                next == tkCaret) {
                SetError(erConstantExpected);
                return false;
            }
            v = CopyValue(g);
            parser_.Next();
            if (!v) return false;
            break;
        }
        TScriptVariant* d = nullptr;
        quint8 r = ReadDesignator(with, locals, d, dmAny);
        if (r == drFail || !DesignatorOperand(r, d, v)) return false;
        break;
    }
    case tkOpenRound: {
        v = ReadParenthesised(with, locals, varRefType_);
        if (!v) return false;
        break;
    }
    case tkOpenBlock: {
        if (constMode_ || tk != btArray) {
            SetError(constMode_ ? erConstantExpected : erTypeMismatch);
            return false;
        }
        parser_.Next();
        v = CreateVariant(target->type);
        TTypeRec* elemType = target->type->ext ? target->type->ext : varRefType_;
        if (parser_.CurrentKind() == tkCloseBlock) {
            parser_.Next();
            break;
        }
        for (;;) {
            TScriptVariant* e = CreateVariant(elemType);
            v->list->append(e);
            if (!EvaluateExpression(with, locals, tkCloseBlock, e)) {
                DestroyVariant(v);
                return false;
            }
            if (parser_.CurrentKind() == tkComma) {
                parser_.Next();
                continue;
            }
            if (parser_.CurrentKind() != tkCloseBlock) {
                DestroyVariant(v);
                SetError(erCloseBlockExpected);
                return false;
            }
            parser_.Next();
            break;
        }
        break;
    }
    case tkInteger:
    case tkHex: {
        qint32 value = 0;
        bool signTaken = false;
        if (!IntegerLiteral(parser_.Index(), !prefix.isEmpty() && prefix.back() == tkMinus, value, signTaken)) {
            SetError(erExpression);
            return false;
        }
        if (signTaken) prefix.pop_back();
        bool typed = tk == btShortInt || tk == btWord || tk == btSmallInt || tk == btCardinal;
        if (!typed && prefix.isEmpty()) {
            // A LONGINT literal is made once per token and shared.
            out = SharedLiteral(parser_.Index(), value);
            owned = false;
            parser_.Next();
            return true;
        }
        v = CreateVariant(typed ? target->type : baseTypes_[btLongInt]);
        StoreInteger(v, quint32(value));
        parser_.Next();
        break;
    }
    case tkReal: {
        long double value;
        if (!StrToReal(parser_.CurrentText(), &value)) {
            SetError(erExpression);
            return false;
        }
        v = CreateVariant(IsRealKind(tk) ? target->type : baseTypes_[btExtended]);
        SetVarReal(v, value);
        parser_.Next();
        break;
    }
    case tkString:
    case tkChar: {
        QString s;
        quint8 prev = 0;
        for (;;) {
            quint8 kk = parser_.CurrentKind();
            if (kk == tkString) {
                const QString& t = parser_.CurrentText();
                if (prev == tkString) s += QLatin1Char('\'');
                s += QStringView(t).mid(1, t.size() - 2);
            } else if (kk == tkChar) {
                const TIFToken tok = parser_.Token(parser_.Index());
                if (!tok.valid) {
                    SetError(erExpression);
                    return false;
                }
                s += QChar(char16_t(quint32(tok.value) & 0xFF));
            } else {
                break;
            }
            prev = kk;
            parser_.Next();
        }
        v = CreateVariant(baseTypes_[btString]);
        v->str = s;
        AccountText(v);
        break;
    }
    case tkAt: {
        if (constMode_) {
            SetError(erConstantExpected);
            return false;
        }
        parser_.Next();
        TScriptVariant* d = nullptr;
        quint8 r = ReadDesignator(with, locals, d, dmAddress);
        if (r == drFail) return false;
        if (r == drReference || !d || d->kind() != btProcType) {
            if (r == drTemporary) DestroyVariant(d);
            SetError(erTypeMismatch);
            return false;
        }
        v = d;
        break;
    }
    default: SetError(erExpression); return false;
    }
    for (quint8 p : prefix) {
        bool ok = p == tkMinus ? NegateValue(v) : p == kwNot ? NotValue(v) : true;
        if (!ok) {
            DestroyVariant(v);
            SetError(erTypeMismatch);
            return false;
        }
    }
    out = v;
    return true;
}

// The operand a designator gives: a copy of a reference, a temporary as it
// is (a property read through its getter); a call without a result is no
// operand.
bool TScriptEngine::DesignatorOperand(quint8 r, TScriptVariant* d, TScriptVariant*& v) {
    if (r == drReference) {
        v = CopyValue(d);
        if (!v) {
            if (!error_.code) SetError(erTypeMismatch);
            return false;
        }
    } else {
        v = d;
        if (v && v->kind() == btPropRef) {
            TScriptVariant* val = ReadProperty(v);
            DestroyVariant(v);
            v = val;
            if (!v) return false;
        }
    }
    if (!v) {
        SetError(erTypeMismatch);
        return false;
    }
    return true;
}

// An operand that starts with a name found to be a procedure or a method of
// a WITH entry: the call is made straight away, as the designator would make
// it. ccNone when the note does not hold or the name stands for the
// function's result (the operand is then read in full).
TScriptEngine::CachedCall TScriptEngine::CallCachedOperand(const TCachedOperand& d, TWithList& with,
                                                           TVarList* locals, TScriptVariant*& v) {
    const TNameCache* c = d.name;
    if (!c || (c->kind != nkProcedure && c->kind != nkWithMethod) || !NameCacheHolds(*c, with, locals, d.body))
        return ccNone;
    TProcedure* proc = c->procedure;
    TInstance* inst = nullptr;
    TTypeRec* entryClass = nullptr;
    if (c->kind == nkWithMethod) {
        const TScriptVariant* entry = FollowVarRef(with[c->entry]);
        inst = entry->inst;
        entryClass = entry->type;
        if (inst->destroyed) return ccNone;
    }
    if (locals && parser_.KindAt(d.body + 1) != tkOpenRound && NamesRunningFunction(proc, entryClass))
        return ccNone;
    if (StackExhausted()) return ccFailed;
    parser_.SetIndex(d.body + 1);
    TScriptVariant* out = CallWithArguments(with, inst, locals, proc);
    if (error_.code) {
        DestroyVariant(out);
        return ccFailed;
    }
    // A result not followed by "^", "[" or "." and no property is the operand
    // as it stands: what the designator steps would leave of it.
    const quint8 next = parser_.CurrentKind();
    if (out && out->kind() != btPropRef && next != tkCaret && next != tkOpenBlock && next != tkPeriod) {
        v = out;
        return ccDone;
    }
    bool isRef = false;
    const quint8 r = DesignatorSteps(with, locals, out, isRef, dmAny);
    if (r == drFail || !DesignatorOperand(r, out, v)) return ccFailed;
    return ccDone;
}

// "(" expression ")" into a new value of the given type; nil on failure.
TScriptVariant* TScriptEngine::ReadParenthesised(TWithList& with, TVarList* locals, TTypeRec* type) {
    parser_.Next();
    TScriptVariant* v = CreateVariant(type);
    if (EvaluateExpression(with, locals, tkCloseRound, v) && Expect(tkCloseRound, erCloseRoundExpected)) {
        parser_.Next();
        return v;
    }
    DestroyVariant(v);
    return nullptr;
}

// ---- designators

quint8 TScriptEngine::ReadDesignator(TWithList& with, TVarList* locals, TScriptVariant*& out, quint8 mode) {
    out = nullptr;
    if (StackExhausted()) return drFail;
    bool isRef = false;
    TScriptVariant* v = nullptr;
    if (DesignatorStart(with, locals, v, mode, isRef) == drFail) return drFail;
    quint8 r = DesignatorSteps(with, locals, v, isRef, mode, isRef && IsOwnSelf(locals, v));
    if (r == drFail) return drFail;
    out = v;
    return r;
}

quint8 TScriptEngine::CallProcedureDesignator(TWithList& with, TVarList* locals, TProcedure* proc,
                                              TInstance* inst, TScriptVariant*& out, quint8 mode) {
    if (mode == dmVariable) {
        SetError(erVariableExpected);
        return drFail;
    }
    parser_.Next();
    if (mode == dmAddress) {
        out = CreateVariant(bareProcType_);
        SetProcValue(out, {proc, inst});
        return drTemporary;
    }
    out = CallWithArguments(with, inst, locals, proc);
    if (error_.code) {
        DestroyVariant(out);
        out = nullptr;
        return drFail;
    }
    return drTemporary;
}

quint8 TScriptEngine::DesignatorStart(TWithList& with, TVarList* locals, TScriptVariant*& out, quint8 mode,
                                      bool& isRef) {
    out = nullptr;
    isRef = false;
    const quint8 k = parser_.CurrentKind();
    if (k == kwInherited) {
        if (mode != dmAny) {
            SetError(erVariableExpected);
            return drFail;
        }
        TProcedure* cur = CurrentProcedure();
        if (!cur || !cur->classType) {
            SetError(erNoInherited);
            return drFail;
        }
        parser_.Next();
        TScriptVariant* selfValue = locals && !locals->empty() && (*locals)[0].name == QLatin1String("SELF")
                                        ? FollowVarRef((*locals)[0].value) : nullptr;
        TInstance* self = selfValue && selfValue->kind() == btClass ? selfValue->inst : nullptr;
        if (parser_.CurrentKind() == tkSemicolon) {
            // The bare form: its own errors are the INHERITED statement's.
            const qint32 after = parser_.Index();
            parser_.SetIndex(after - 1);
            DestroyVariant(CallBareInherited(cur, self, locals));
            parser_.SetIndex(after);
            return error_.code ? drFail : drTemporary;
        }
        if (!Expect(tkIdent, erIdentifierExpected)) return drFail;
        TProcedure* anc = InheritedMethod(cur->classType, parser_.CurrentText());
        if (!anc) {
            SetErrorText(erUnknownIdentifier, parser_.CurrentText());
            return drFail;
        }
        parser_.Next();
        out = CallWithArguments(with, self, locals, anc);
        if (error_.code) {
            DestroyVariant(out);
            out = nullptr;
            return drFail;
        }
        return drTemporary;
    }
    if (k == tkOpenRound) {
        if (mode == dmVariable) {
            SetError(erVariableExpected);
            return drFail;
        }
        TScriptVariant* v = ReadParenthesised(with, locals, varRefType_);
        if (!v) return drFail;
        out = v;
        return drTemporary;
    }
    if (k != tkIdent) {
        SetError(erIdentifierExpected);
        return drFail;
    }
    const qint32 at = parser_.Index();
    const QString& name = parser_.CurrentText();
    const quint32 hash = parser_.CurrentHash();
    auto resultRule = [&](TProcedure* proc, TTypeRec* entryClass) -> bool {
        return locals && parser_.KindAt(at + 1) != tkOpenRound && NamesRunningFunction(proc, entryClass);
    };
    auto resultRef = [&]() -> quint8 {
        int ri = FindVariable(*locals, ResultName(), ResultHash());
        if (ri < 0) {
            SetErrorText(erUnknownIdentifier, name);
            return drFail;
        }
        parser_.Next();
        out = (*locals)[size_t(ri)].value;
        isRef = true;
        return drReference;
    };
    auto reference = [&](TScriptVariant* v) -> quint8 {
        parser_.Next();
        out = v;
        isRef = true;
        return drReference;
    };
    // A member of an instance destroyed while its WITH (or SELF) is still
    // open: its slots are kept, but using them is an error.
    auto destroyed = [&](TScriptVariant* e) {
        if (e->inst->destroyed) SetError(erClassFreed);
        return e->inst->destroyed;
    };
    auto withMethod = [&](TScriptVariant* e, TProcedure* m) -> quint8 {
        if (resultRule(m, e->type)) return resultRef();
        if (destroyed(e)) return drFail;
        return CallProcedureDesignator(with, locals, m, e->inst, out, mode);
    };
    auto procedure = [&](TProcedure* proc) -> quint8 {
        if (resultRule(proc, nullptr)) return resultRef();
        return CallProcedureDesignator(with, locals, proc, nullptr, out, mode);
    };
    // A type name: a constructor call, a cast, or a class reference.
    auto typeName = [&](TTypeRec* t) -> quint8 {
        if (mode == dmVariable) {
            SetError(erVariableExpected);
            return drFail;
        }
        t = ResolveAlias(t);
        if (!t || t->kind != btClass) {
            SetError(erClassTypeExpected);
            return drFail;
        }
        parser_.Next();
        if (parser_.CurrentKind() == tkPeriod) {
            if (mode == dmAddress) {
                SetError(erVariableExpected);
                return drFail;
            }
            parser_.Next();
            if (!Expect(tkIdent, erIdentifierExpected)) return drFail;
            TProcedure* ctor = FindConstructor(t);
            if (!ctor) {
                SetErrorText(erUnknownIdentifier, parser_.CurrentText());
                return drFail;
            }
            out = CallConstructor(with, t, locals, ctor);
            return out ? drTemporary : drFail;
        }
        if (parser_.CurrentKind() == tkOpenRound) {
            TScriptVariant* v = ReadParenthesised(with, locals, t);
            if (!v) return drFail;
            out = v;
            return drTemporary;
        }
        out = CreateVariant(AddType(QString(), btClassRef, t));
        out->cref = t;
        return drTemporary;
    };
    // What the name was found to be when these tokens last ran, if that still holds.
    TNameCache* memo = nullptr;
    if (TTokenCache* tc = Caching() ? NoteAt(at, nkNoteName) : nullptr) {
        if (!tc->name) tc->name = cache_.NewName();
        memo = tc->name;
        if (memo && NameCacheHolds(*memo, with, locals, at)) {
            switch (memo->kind) {
            case nkWithField: {
                TScriptVariant* e = FollowVarRef(with[memo->entry]);
                if (destroyed(e)) return drFail;
                return reference(e->inst->fields[size_t(memo->slot)].value);
            }
            case nkWithMethod: return withMethod(FollowVarRef(with[memo->entry]), memo->procedure);
            case nkWithRecordField: return reference(FollowVarRef(with[memo->entry])->list->at(memo->slot));
            case nkLocal: return reference((*locals)[size_t(memo->slot)].value);
            case nkGlobal: return reference(memo->global);
            case nkProcedure: return procedure(memo->procedure);
            case nkType: return typeName(memo->type);
            default: break;
            }
        }
    }
    // 1. The entries of the WITH statements in force, innermost first; 2. the
    // parameters and local variables of the running call; 3. the members of
    // the running method's SELF, whose entry comes last.
    const qsizetype explicitEnd = with.size() - (locals && IsMethodSelfEntryLast(with, *locals) ? 1 : 0);
    for (qsizetype wi = 0;; ++wi) {
        if (wi == explicitEnd && locals) {
            int li = FindVariable(*locals, name, hash);
            if (li >= 0) {
                RecordName(memo, {.kind = nkLocal, .slot = li}, with, locals);
                return reference((*locals)[size_t(li)].value);
            }
        }
        if (wi == with.size()) break;
        TScriptVariant* e = FollowVarRef(with[wi]);
        if (!e) continue;
        if (e->kind() == btClass && e->inst) {
            TScriptVariant* field = nullptr;
            int slot = -1;
            if (FindInstanceField(e->inst, e->type, name, hash, true, field, &slot)) {
                RecordName(memo, {.kind = nkWithField, .entry = qint32(wi), .slot = slot}, with, locals);
                if (destroyed(e)) return drFail;
                return reference(field);
            }
            TProcedure* m = nullptr;
            if (FindMethod(e->inst, e->type, name, hash, true, m)) {
                RecordName(memo, {.kind = nkWithMethod, .entry = qint32(wi), .procedure = m}, with, locals);
                return withMethod(e, m);
            }
        } else if (e->kind() == btRecord) {
            int index = -1;
            TScriptVariant* field = FindRecordField(e, name, hash, &index);
            if (field) {
                RecordName(memo, {.kind = nkWithRecordField, .entry = qint32(wi), .slot = index}, with, locals);
                return reference(field);
            }
        }
    }
    // 4. Globals, procedures.
    int gi = FindGlobal(name, hash);
    if (gi >= 0) {
        RecordName(memo, {.kind = nkGlobal, .global = globals_[size_t(gi)].value}, with, locals);
        return reference(globals_[size_t(gi)].value);
    }
    int pi = FindProcedure(name, hash);
    if (pi >= 0) {
        TProcedure* proc = procs_[size_t(pi)].get();
        RecordName(memo, {.kind = nkProcedure, .procedure = proc}, with, locals);
        return procedure(proc);
    }
    // 5. A type name.
    TTypeRec* t = FindType(name, hash);
    if (!t) {
        RecordName(memo, {}, with, locals);
        SetErrorText(erUnknownIdentifier, name);
        return drFail;
    }
    RecordName(memo, {.kind = nkType, .type = t}, with, locals);
    return typeName(t);
}

bool TScriptEngine::NamesRunningFunction(const TProcedure* proc, TTypeRec* entryClass) const {
    const TProcedure* cur = CurrentProcedure();
    if (!cur || !cur->sig.result || !proc) return false;
    if (!entryClass) return proc == cur;
    // A method found in a WITH or SELF entry is the override the instance's
    // class runs, which says nothing of what the name means here: another
    // instance's override may be the running function (a call), and the
    // running function may be an ancestor's body reached through INHERITED
    // or as a property's getter (its result). The name stands for the result
    // when the entry's declared class resolves it to the running function.
    return cur->classType && proc->name == cur->name && LookupMethod(entryClass, cur->name.mid(1), true) == cur;
}

bool TScriptEngine::IsOwnSelf(const TVarList* locals, const TScriptVariant* v) const {
    const TProcedure* cur = CurrentProcedure();
    return cur && cur->classType && locals && !locals->empty() && (*locals)[0].value == v &&
           (*locals)[0].name == SelfName();
}

quint8 TScriptEngine::DesignatorSteps(TWithList& with, TVarList* locals, TScriptVariant*& v, bool& isRef,
                                      quint8 mode, bool ownSelf) {
    auto fail = [&]() -> quint8 {
        if (!isRef) DestroyVariant(v);
        v = nullptr;
        return drFail;
    };
    // Replaces the current value by a new temporary (freeing the old one when owned).
    auto becomeTemp = [&](TScriptVariant* nv) {
        if (!isRef) DestroyVariant(v);
        v = nv;
        isRef = false;
    };
    for (bool first = true;; first = false) {
        quint8 k = parser_.CurrentKind();
        TScriptVariant* f = FollowVarRef(v);
        if (k == tkCaret && f && f->kind() == btProcType) {
            if (mode != dmAny) {
                SetError(erVariableExpected);
                return fail();
            }
            parser_.Next();
            TProcValue pv = f->pv;
            if (!pv.proc) {
                SetError(erClassNotCreated);
                return fail();
            }
            TScriptVariant* result = CallWithArguments(with, pv.inst, locals, pv.proc);
            if (error_.code) {
                DestroyVariant(result);
                return fail();
            }
            becomeTemp(result);
            continue;
        }
        if (k != tkOpenBlock && k != tkPeriod) break;
        if (!f) {
            SetError(erTypeMismatch);
            return fail();
        }
        if (f->kind() == btPropRef) {
            if (mode == dmVariable) {
                SetError(erVariableExpected);
                return fail();
            }
            TScriptVariant* val = ReadProperty(f);
            if (!val) return fail();
            becomeTemp(val);
            continue;
        }
        if (k == tkOpenBlock) {
            if (!isRef || f->kind() != btArray) {
                SetError(erTypeMismatch);
                return fail();
            }
            parser_.Next();
            for (;;) {
                TScriptVariant idx;
                InitFrameValue(&idx, baseTypes_[btLongInt]);
                // The index may run code that frees the array: it is kept
                // for the rest of the designator's expression or statement.
                PinValue(f);
                bool ok = EvaluateExpression(with, locals, tkCloseBlock, &idx);
                UnpinKeeping(f);
                qint32 i = GetVarInteger(&idx);
                ReleaseFrameValue(&idx);
                if (!ok) return fail();
                if (i < 0 || i >= f->list->size()) {
                    SetError(erOutOfRange);
                    return fail();
                }
                v = f->list->at(i);
                f = FollowVarRef(v);
                if (parser_.CurrentKind() == tkComma) {
                    if (!f || f->kind() != btArray) {
                        SetError(erTypeMismatch);
                        return fail();
                    }
                    parser_.Next();
                    continue;
                }
                if (parser_.CurrentKind() != tkCloseBlock) {
                    SetError(erCloseBlockExpected);
                    return fail();
                }
                parser_.Next();
                break;
            }
            continue;
        }
        // "."
        parser_.Next();
        if (f->kind() == btRecord) {
            if (parser_.CurrentKind() != tkIdent) {
                SetError(erIdentifierExpected);
                return fail();
            }
            TScriptVariant* field = RecordMember(f);
            if (!field) {
                SetErrorText(erUnknownIdentifier, parser_.CurrentText());
                return fail();
            }
            parser_.Next();
            if (isRef) {
                v = field;
            } else {
                TScriptVariant* c = CopyValue(field);
                if (!c) return fail();
                becomeTemp(c);
            }
            continue;
        }
        if (f->kind() == btClass) {
            if (mode == dmVariable) {
                SetError(erVariableExpected);
                return fail();
            }
            if (!f->inst) {
                SetError(erClassNotCreated);
                return fail();
            }
            if (f->inst->destroyed) {
                SetError(erClassFreed);
                return fail();
            }
            if (parser_.CurrentKind() != tkIdent) {
                SetError(erIdentifierExpected);
                return fail();
            }
            const QString& name = parser_.CurrentText();
            TInstance* inst = f->inst;
            TScriptVariant* field = nullptr;
            TProcedure* m = nullptr;
            // SELF's members as the method's own code sees them by their bare names.
            InstanceMember(inst, f->type, field, m, first && ownSelf);
            if (field) {
                parser_.Next();
                // A temporary may be the instance's only reference: it stays
                // until the expression or statement that reads the slot ends.
                if (!isRef) pending_.push_back(v);
                v = field;
                isRef = true;
                continue;
            }
            if (!m) {
                SetErrorText(erUnknownIdentifier, name);
                return fail();
            }
            TScriptVariant* result = nullptr;
            if (CallProcedureDesignator(with, locals, m, inst, result, mode) == drFail) return fail();
            becomeTemp(result);
            if (!v) return drTemporary;
            continue;
        }
        if (f->kind() == btClassRef) {
            if (!f->cref) {
                SetError(erClassRefNotAssigned);
                return fail();
            }
            if (parser_.CurrentKind() != tkIdent) {
                SetError(erIdentifierExpected);
                return fail();
            }
            TProcedure* ctor = FindConstructor(f->cref);
            if (!ctor) {
                SetErrorText(erUnknownIdentifier, parser_.CurrentText());
                return fail();
            }
            TScriptVariant* inst = CallConstructor(with, f->cref, locals, ctor);
            if (!inst) return fail();
            becomeTemp(inst);
            continue;
        }
        SetError(erTypeMismatch);
        return fail();
    }
    return isRef ? drReference : drTemporary;
}

} // namespace tamsel::engine

namespace tamsel::engine {

// ---- members after ".", looked up once per token and type (exec_cache.h)

TProcedure* TScriptEngine::FindConstructor(TTypeRec* cls) {
    TMemberCache* mc = nullptr;
    if (TTokenCache* tc = Caching() ? NoteAt(parser_.Index(), nkNoteMember) : nullptr) {
        if (!tc->member) tc->member = cache_.NewMember();
        mc = tc->member;
        if (mc && mc->kind == mkConstructor && mc->type == cls) return mc->procedure;
    }
    TProcedure* ctor = FindMethodByName(cls, QLatin1Char('!') + parser_.CurrentText());
    if (mc && ctor) *mc = {mkConstructor, cls, nullptr, -1, ctor};
    return ctor;
}

TScriptVariant* TScriptEngine::RecordMember(TScriptVariant* rec) {
    TMemberCache* mc = nullptr;
    if (TTokenCache* tc = Caching() ? NoteAt(parser_.Index(), nkNoteMember) : nullptr) {
        if (!tc->member) tc->member = cache_.NewMember();
        mc = tc->member;
        if (mc && mc->kind == mkRecordField && mc->type == rec->type) return rec->list->at(mc->slot);
    }
    int index = -1;
    TScriptVariant* field = FindRecordField(rec, parser_.CurrentText(), parser_.CurrentHash(), &index);
    if (mc && field) *mc = {mkRecordField, rec->type, nullptr, index, nullptr};
    return field;
}

void TScriptEngine::InstanceMember(TInstance* inst, TTypeRec* cls, TScriptVariant*& field, TProcedure*& method,
                                   bool inside) {
    field = nullptr;
    method = nullptr;
    TMemberCache* mc = nullptr;
    if (TTokenCache* tc = Caching() ? NoteAt(parser_.Index(), nkNoteMember) : nullptr) {
        if (!tc->member) tc->member = cache_.NewMember();
        mc = tc->member;
        if (mc && mc->type == cls && mc->instanceClass == inst->cls && mc->inside == inside) {
            if (mc->kind == mkField) {
                field = inst->fields[size_t(mc->slot)].value;
                return;
            }
            if (mc->kind == mkMethod) {
                method = mc->procedure;
                return;
            }
        }
    }
    const QString& name = parser_.CurrentText();
    const quint32 hash = parser_.CurrentHash();
    int slot = -1;
    if (FindInstanceField(inst, cls, name, hash, inside, field, &slot)) {
        if (mc) *mc = {mkField, cls, inst->cls, slot, nullptr, inside};
        return;
    }
    if (FindMethod(inst, cls, name, hash, inside, method) && mc) *mc = {mkMethod, cls, inst->cls, -1, method, inside};
}

} // namespace tamsel::engine
