// Decoded procedures: a procedure body made only of assignments and IF
// statements over LONGINT and BOOLEAN values, read once from the execution
// caches (exec_cache.h) into a small tree and run from that tree.
//
// What a decoded body does is what the token walker does with the same
// tokens, step for step, so nothing a script or a host can observe changes:
//   - a call still builds the callee's list of values (parameters, RESULT)
//     in the same order, pushes the call stack and sets the current list,
//     so a line hook sees the engine as the walker leaves it;
//   - the line check runs before the same statements, with the parser at
//     the same token (the ELSE, or the token after it, as ExecIf does);
//   - the nesting count moves at the same places (the body's BEGIN, every
//     branch), and the nesting limit stops the run at the same token;
//   - operands are read in the order written, calls made in that order,
//     and the operators applied in ReduceItems's order, by the same
//     unboxed rules (unboxed.h);
//   - a stop inside a body ends that body as RunBody ends it.
// What the tree takes is decided once, when it is built, from facts that
// hold for every run of the body:
//   - each name is a parameter or RESULT of this procedure (its slot in the
//     list), or a LONGINT or BOOLEAN global that is not a constant, found
//     outside any WITH with the names epoch it was built under;
//   - each operand is an integer literal, such a name or a call with
//     arguments in parentheses, without signs; each operator one that the
//     unboxed rules compute for the operand kinds, which are known (the
//     declared kinds of parameters, results and globals), so that no step
//     can fail; DIV and MOD only by a literal other than zero;
//   - each callee a script procedure of this engine whose parameters are
//     all LONGINT or BOOLEAN values, called with arguments of those kinds;
//   - each value assigned to a parameter or RESULT of its own kind.
// A body with anything else (a VAR section, another statement, a statement
// that has not run yet and so has no note) is not decoded; the walker runs
// it, and building is tried again after twice as many calls.
// The names epoch is checked whenever a decoded body starts: when names were
// added since it was built, the walker runs the body.
#pragma once

#include "script/engine/exec_cache.h"

#include <deque>
#include <unordered_map>
#include <vector>

namespace tamsel::engine {

struct TDecodedProc;

struct TDecodedExpr;

// A call of a script procedure from a decoded expression.
struct TDecodedCall {
    TProcedure* proc = nullptr;
    const TDecodedProc* callee = nullptr; // the callee's decoded body, nil when the walker runs it
    qint32 open = 0;                      // token index of "("
    qint32 after = 0;                     // token index after ")"
    std::vector<TDecodedExpr> args;
};

struct TDecodedOperand {
    enum Kind : quint8 { doLiteral, doLocal, doGlobal, doCall };
    Kind kind = doLiteral;
    quint16 valueKind = 0; // btLongInt or btBoolean
    qint32 value = 0;      // the literal, or the slot in the list
    TScriptVariant* global = nullptr;
    TDecodedCall* call = nullptr;
};

struct TDecodedExpr {
    quint16 kind = 0; // the value's kind
    std::vector<TDecodedOperand> operands;
    std::vector<TExprCache::Step> steps;
};

struct TDecodedStmt {
    enum Kind : quint8 { dsAssign, dsIf, dsBlock };
    Kind kind = dsAssign;
    qint32 at = 0;  // first token: the line check and the nesting limit stop here
    // dsAssign: the slot assigned; dsIf: the condition
    qint32 slot = -1;
    TDecodedExpr expr;
    // dsIf
    const TDecodedStmt* thenPart = nullptr;
    const TDecodedStmt* elsePart = nullptr;
    qint32 elseAt = -1; // the ELSE token
    // dsBlock: the statements between BEGIN (at) and END
    std::vector<const TDecodedStmt*> list;
};

struct TDecodedProc {
    TProcedure* proc = nullptr;
    quint32 epoch = 0;
    const TDecodedStmt* body = nullptr; // a dsBlock
};

// The decoded procedures of one engine, and for each procedure tried, when
// to try again. Dropped with the other caches.
class TDecodedStore {
public:
    void Clear();
    struct Entry {
        const TDecodedProc* decoded = nullptr;
        quint32 calls = 0;
        quint32 nextTry = 1;
    };
    Entry& EntryFor(const TProcedure* proc) { return entries_[proc]; }
    TDecodedProc* NewProc() { return &procs_.emplace_back(); }
    TDecodedStmt* NewStmt() { return &stmts_.emplace_back(); }
    TDecodedCall* NewCall() { return &calls_.emplace_back(); }

private:
    std::unordered_map<const TProcedure*, Entry> entries_;
    std::deque<TDecodedProc> procs_;
    std::deque<TDecodedStmt> stmts_;
    std::deque<TDecodedCall> calls_;
};

} // namespace tamsel::engine
