// Numbers assigned to array elements (TDecodedStmt::direct).
//
// `a[i] := x`, `a[i, j] := x` and `a[i][j] := x` on an array variable, with
// numeric indexes and a numeric value none of which runs script code,
// reach the element without the general designator steps and compute the
// value straight into it. Nothing between reading the array and storing
// into its element can free or resize it, so nothing is pinned and nothing
// becomes pending. Where a step meets something else than the tree was
// built for (not an array, an element of another type, a read-only one, an
// index whose value came back as a value of its own), AssignChecked runs
// the assignment from the start: computing an index again is unseen, as
// none runs code.
#include "script/engine/decoded_run.h"

namespace tamsel::engine {

namespace {

// Whether computing x runs no script code: every call in it is a builtin
// load of a standard routine (TDecodedOp::builtin) whose arguments run none.
bool RunsNoScript(const TDecodedExpr& x) {
    if (!x.runsCode) return true;
    for (const TDecodedOp& op : x.program) {
        if (op.code == TDecodedOp::opDesig && op.desig->runsCode) return false;
        if (op.code != TDecodedOp::opCall) continue;
        if (!op.builtin) return false;
        for (const TDecodedCall::Arg& a : op.call->args)
            if ((a.value && !RunsNoScript(*a.value)) || (a.ref && a.ref->runsCode)) return false;
    }
    return true;
}

} // namespace

TDecodedStmtFn ElementNumberStatementFor(const TDecodedStmt& s) {
    const TDecodedDesig& d = *s.target;
    const TDecodedExpr& x = *s.expr;
    if (s.kind != TDecodedStmt::dsAssign || d.property || d.temporary || d.steps.empty() ||
        (d.start != TDecodedDesig::dsLocal && d.start != TDecodedDesig::dsGlobal))
        return nullptr;
    if (!x.numeric || !x.targetType || !RunsNoScript(x)) return nullptr;
    for (const TDecodedDesig::Step& st : d.steps)
        if (st.kind != TDecodedDesig::Step::stIndex || !st.index->numeric || st.index->hold != dhInt ||
            !RunsNoScript(*st.index))
            return nullptr;
    return &DecodedRun::ElementAssign;
}

bool DecodedRun::ElementAssign(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    if (Line(e, s.at)) return false;
    if (!e.error_.code) {
        const int r = ElementNumber(e, s, f);
        if (r >= 0) return r == 1;
    }
    return AssignChecked(e, s, f);
}

// The steps as Desig takes them (each index computed as Eval computes it,
// its range checked with the same error), the store as EvalInto makes it
// into a target of the expression's target type.
int DecodedRun::ElementNumber(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f) {
    const TDecodedDesig& d = *s.target;
    if (StackAt(e, d.at)) return 0;
    TScriptVariant* v = d.start == TDecodedDesig::dsLocal ? (*f.locals)[size_t(d.index)].value : d.global;
    for (const TDecodedDesig::Step& st : d.steps) {
        const TScriptVariant* a = FollowVarRef(v);
        if (!a || a->kind() != btArray) return -1;
        qint32 index;
        if (st.plainIndex) {
            if (StackAt(e, st.index->start) || !PlainIndex(e, *st.index, f, index)) return 0;
        } else {
            dops::TSlot sl;
            const HeldMeanwhile held(kValueBytes); // the walker's LONGINT value of the index
            const int r = Number(e, *st.index, f, sl);
            if (r == nrFailed) return 0;
            if (r == nrBoxed) {
                DestroyVariant(sl.v);
                return -1;
            }
            index = dops::IntOf(st.index->type->kind, sl.u);
        }
        if (index < 0 || index >= a->list->size()) {
            e.parser_.SetIndex(st.close);
            e.SetError(erOutOfRange);
            return 0;
        }
        v = a->list->at(index);
    }
    TScriptVariant* t = FollowVarRef(v);
    if (!t || ((v->flags | t->flags) & 1) || t->type != s.expr->targetType) return -1;
    return NumberInto(e, *s.expr, f, t) ? 1 : 0;
}

} // namespace tamsel::engine
