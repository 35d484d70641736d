// Decoded procedures: a procedure body made only of assignments, IF and FOR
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
//   - each operand is an integer literal, such a name, a call with
//     arguments in parentheses or such an expression in parentheses, with
//     or without signs; each operator one that the unboxed rules compute
//     for the operand kinds, which are known (the declared kinds of
//     parameters, results and globals), so that no step can fail; DIV and
//     MOD only by a literal other than zero;
//   - each callee a script procedure of this engine whose parameters are
//     all LONGINT or BOOLEAN values, called with arguments of those kinds;
//   - each value assigned to a parameter or RESULT of its own kind.
//   - statements are assignments, IF and FOR statements (a LONGINT control
//     variable) and blocks of them; an assignment to a global, and a FOR
//     over one, check at run time that it is not read-only, as the walker
//     does, and stop there as it stops.
// A body with anything else (a VAR section, another statement, a statement
// that has not run yet and so has no note) is not decoded; the walker runs
// it, and building is tried again after twice as many calls.
// The body of a FOR loop that the walker runs (in the main block, or in a
// body that is not decoded) is decoded by the same rules, for the list of
// locals it runs with, and run decoded for the iterations that follow.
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
    enum Kind : quint8 { doLiteral, doLocal, doGlobal, doCall, doParenthesised };
    Kind kind = doLiteral;
    quint16 valueKind = 0; // btLongInt or btBoolean, after the signs
    quint8 prefixCount = 0;
    quint8 prefixes[4] = {}; // "-", "+" and NOT, in the order written
    qint32 value = 0;        // the literal, or the slot in the list
    TScriptVariant* global = nullptr;
    TDecodedCall* call = nullptr;
    const TDecodedExpr* inner = nullptr; // doParenthesised
};

// One step of a decoded expression's program: a value loaded into a slot,
// a sign applied to one, or an operator applied to two (the result in the
// left slot). The program loads the operands in the order written, each
// parenthesised part computed where it stands, and applies the operators in
// ReduceItems's order; slot 0 holds the value at the end.
struct TDecodedOp {
    enum Code : quint8 { opLiteral, opLocal, opGlobal, opCall, opNegate, opNot, opApply };
    Code code = opLiteral;
    quint8 slot = 0;
    quint8 right = 0; // opApply
    quint8 op = 0;    // opApply
    quint16 kind = 0; // the loaded value's kind; for a sign or an operator, the kind it works on
    qint32 value = 0; // the literal, or the slot in the list
    TScriptVariant* global = nullptr;
    const TDecodedCall* call = nullptr;
};

struct TDecodedExpr {
    static constexpr int kMaxSlots = 32;
    // The commonest programs run without the loop over the steps: one value
    // loaded (a literal, a parameter or a global), or two such values of one
    // kind and an operator between them.
    enum Shape : quint8 { shProgram, shLoad, shPair };
    Shape shape = shProgram;
    quint16 kind = 0; // the value's kind
    std::vector<TDecodedOperand> operands;
    std::vector<TExprCache::Step> steps;
    std::vector<TDecodedOp> program;
};

struct TDecodedStmt {
    enum Kind : quint8 { dsAssign, dsIf, dsBlock, dsFor };
    Kind kind = dsAssign;
    qint32 at = 0;  // first token: the line check and the nesting limit stop here
    // dsAssign: the variable assigned (a parameter, RESULT or a global);
    // dsFor: the control variable
    TDecodedOperand target;
    // dsAssign: the value; dsIf: the condition; dsFor: the start
    TDecodedExpr expr;
    // dsFor: the end, the direction, the body (thenPart) and where it ends
    TDecodedExpr stop;
    bool down = false;
    qint32 bodyEnd = -1;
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

// The body of a FOR loop that the walker runs, decoded for the list of
// locals it was built with (their names and kinds; none in the main block).
struct TDecodedLoopBody {
    const TDecodedStmt* body = nullptr;
    qint32 end = -1;
    quint32 epoch = 0;
    qint32 frameSize = -1;
    std::vector<const QChar*> names;
    std::vector<quint16> kinds;
};

// The decoded procedures and loop bodies of one engine, and for each one
// tried, when to try again. Dropped with the other caches.
class TDecodedStore {
public:
    void Clear();
    // When building is tried: at the first call (or run) and then after
    // twice as many each time.
    struct Retry {
        quint32 count = 0;
        quint32 next = 1;
        bool Due() {
            if (++count < next) return false;
            next = count < 0x40000000u ? count * 2 : count;
            return true;
        }
    };
    template <class Decoded> struct Tried {
        const Decoded* decoded = nullptr;
        Retry retry;
    };
    using Entry = Tried<TDecodedProc>;
    using LoopEntry = Tried<TDecodedLoopBody>;
    Entry& EntryFor(const TProcedure* proc) { return entries_[proc]; }
    // By the token index of the body.
    LoopEntry& LoopFor(qint32 body) { return loops_[body]; }
    TDecodedLoopBody* NewLoop() { return &loopBodies_.emplace_back(); }
    TDecodedExpr* NewExpr() { return &exprs_.emplace_back(); }
    TDecodedProc* NewProc() { return &procs_.emplace_back(); }
    TDecodedStmt* NewStmt() { return &stmts_.emplace_back(); }
    TDecodedCall* NewCall() { return &calls_.emplace_back(); }

private:
    std::unordered_map<const TProcedure*, Entry> entries_;
    std::unordered_map<qint32, LoopEntry> loops_;
    std::deque<TDecodedLoopBody> loopBodies_;
    std::deque<TDecodedExpr> exprs_;
    std::deque<TDecodedProc> procs_;
    std::deque<TDecodedStmt> stmts_;
    std::deque<TDecodedCall> calls_;
};

} // namespace tamsel::engine
