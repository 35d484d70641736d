// Execution caches: what the token walker found when it first ran a piece of
// the program, kept by token so that later runs of the same tokens skip the
// reading and the name lookups.
//
// The token walker stays the reference, and it fills every entry here from a
// walk that succeeded. An entry is used only while the facts it was built on
// still hold; those facts are checked at every use (the guards below), and
// where one fails, the walker does that piece at the token and with the
// state it would have had anyway. So nothing a script or a host can observe
// changes: output, error codes, positions and parameters, line-hook calls,
// the order in which operands are read and operators applied.
//
// What is kept, per token:
//   name     the identifier that starts a designator: a local (its index in
//            the call's list), a global (its value), a procedure, a type, or
//            a field, method or record field of a WITH entry (entry and slot).
//            Guards: the WITH entries in force (each one's type and, for an
//            instance, its class), the number of entries in the locals (a
//            call's list of names is fixed by its procedure, so the count
//            tells the lists apart) and the names epoch, which every name
//            added to the engine's tables moves on.
//   member   the identifier after ".": a field or property slot, a method, a
//            record field or a constructor. Guards: the type the "." was
//            applied to and, for an instance, its class.
//   expr     the expression that starts here, as an operation list: operands
//            with their token range, already decoded where they are literals,
//            plain names or parenthesised expressions, and the operators with
//            their precedence. Operands of any other form are read by the
//            walker; should one of them end at another token than before,
//            the walker reads the rest of the expression.
//   skip     the statement or block that starts here, passed over: where the
//            pass ends and the nested blocks at which it runs the line check.
//   vars     the local VAR section that starts here: its names and types.
//            Guards: the names epoch and the number of entries before it.
//   statement  an assignment to a plain name, an IF, a FOR or a WHILE:
//            its name and expression entries, so that a condition or an
//            assignment on unboxed values goes without any lookup, and a FOR
//            loop's control variable (guarded as names are).
//
// Entries point at types, procedures and global values, which live until the
// next compile; all entries are dropped when the text is loaded or compiled
// again. No entry points at a value of a run, an instance or a call's list.
#pragma once

#include "script/engine/blocklist.h"
#include "script/engine/memory.h"
#include "script/engine/values.h"

#include <QString>
#include <memory>
#include <vector>

namespace tamsel::engine {

// What a WITH entry was when a name was looked up through it.
struct TWithKey {
    TTypeRec* type = nullptr;          // the entry's type (after following references)
    TTypeRec* instanceClass = nullptr; // for an instance: its class; else nil
    bool operator==(const TWithKey& o) const { return type == o.type && instanceClass == o.instanceClass; }
};

enum TNameKind : quint8 {
    nkNone, nkLocal, nkGlobal, nkProcedure, nkType, nkWithField, nkWithMethod, nkWithRecordField
};

struct TNameCache {
    static constexpr int kMaxWith = 4; // deeper WITH nesting is looked up each time
    TNameKind kind = nkNone;
    quint8 withCount = 0;
    qint32 localsCount = -1; // -1: no locals (the main block)
    quint32 epoch = 0;
    qint32 entry = -1;       // the WITH entry
    qint32 slot = -1;        // local index, instance slot or record field index
    const QChar* localName = nullptr; // the local's name as it was stored, for a quick check
    TScriptVariant* global = nullptr;
    TProcedure* procedure = nullptr;  // procedure or method
    TTypeRec* type = nullptr;
    TWithKey with[kMaxWith] = {};
};

enum TMemberKind : quint8 { mkNone, mkField, mkMethod, mkRecordField, mkConstructor, mkNoConstructor };

struct TMemberCache {
    TMemberKind kind = mkNone;
    TTypeRec* type = nullptr;          // the type "." was applied to (the class of a class reference)
    TTypeRec* instanceClass = nullptr; // for an instance: its class
    qint32 slot = -1;
    TProcedure* procedure = nullptr;
    bool inside = false; // looked up as a method's code sees its own instance (SELF.name)
};

enum TOperandKind : quint8 { okGeneric, okInteger, okReal, okString, okName, okParenthesised, okCall };

struct TCachedOperand {
    TOperandKind kind = okGeneric;
    const TNameCache* name = nullptr; // okName, okCall: the name's entry
    quint8 prefixCount = 0; // "-", "+" and NOT tokens before the operand itself
    qint32 start = 0;       // token index of the first prefix (or of the operand)
    qint32 body = 0;        // token index of the operand itself
    qint32 end = 0;         // token index after the operand
    qint32 integer = 0;
    long double real = 0;
    QString text;
};

struct TCachedOperator {
    quint8 level = 0;
    quint8 op = 0;
    bool slash = false; // "/": turns an untyped target into EXTENDED when read
};

struct TExprCache {
    quint8 terminator = 0;
    // Every operand an integer literal, a name or a parenthesised expression,
    // every operator one that LONGINT and BOOLEAN operands can take, at most
    // kMaxFast operands: such an expression is tried on unboxed values first.
    static constexpr size_t kMaxFast = 16;
    bool fast = false;
    bool literals = false; // an operand is an integer literal, typed by the target
    // Not fast, but every operand an integer literal, a name or a call, none
    // with a sign, at least one a call, every operator one that fast
    // expressions take, at most kMaxFast operands: the calls are made in
    // order and their results, like the names, are read unboxed
    // (EvaluateWithCalls). steps is filled for these too.
    bool calls = false;
    // A fast expression of one operand, or of two with one operator, each a
    // name or a literal without signs, is computed without the general loop.
    enum Shape : quint8 { fsGeneral, fsOne, fsTwo };
    Shape shape = fsGeneral;
    // The operators of a fast expression in the order the precedence passes
    // apply them: each to the operands in slots left and right, the result
    // going into left (the leftmost slot holds the value at the end).
    struct Step { quint8 left; quint8 right; quint8 op; };
    std::vector<Step> steps;
    // A fast expression of the general shape with its parenthesised parts
    // flattened: every operand, inner ones included, loaded into a slot of
    // its own, signs applied, then the operators of each level in the order
    // above. Empty when the expression cannot be flattened (an inner part
    // that is not fast, too many slots): FastEvaluate then follows operands.
    enum FastCode : quint8 { fcInteger, fcName, fcNegate, fcNot, fcApply };
    struct FastOp {
        FastCode code;
        quint8 slot;
        quint8 right; // fcApply: the right operand's slot
        quint8 op;    // fcApply: the operator
        qint32 value; // fcInteger: the literal; fcName: the name's token
        const TNameCache* name;
    };
    static constexpr int kMaxSlots = 32;
    std::vector<FastOp> program;
    qint32 end = 0; // token index of the terminator
    std::vector<TCachedOperand> operands;
    std::vector<TCachedOperator> operators; // operators[i] stands between operands i and i + 1
};

// The order in which ReduceItems applies the operators of an expression
// (operators[i] standing between operands i and i + 1): each precedence level
// from left to right, an operator's result taking the place of its left
// operand. Operand slots are quint8: for lists of up to 255 operators.
std::vector<TExprCache::Step> ReduceOrder(const std::vector<TCachedOperator>& operators);

// The slots of a flattened expression's operands: the first takes target,
// the others the next free ones. False when more than maxSlots are needed.
bool AllotSlots(size_t operands, quint8 target, quint8& next, int maxSlots, std::vector<quint8>& at);

struct TSkipCache {
    qint32 end = -1;
    // Blocks at the statement's own level: the line check runs at each
    // opener, then the pass goes on after the block.
    struct Block { qint32 opener; qint32 after; };
    std::vector<Block> blocks;
};

struct TVarSectionCache {
    struct Decl { QString name; quint32 hash; TTypeRec* type; };
    qint32 end = -1;
    qint32 localsCount = -1;
    quint32 epoch = 0;
    std::vector<Decl> decls;
};

// A statement, decoded: where its parts stand and what its names and
// expressions were found to be. Statements of other kinds, or whose parts
// were not noted, are kept as stWalker and read from the tokens.
enum TStatementKind : quint8 { stWalker, stAssign, stIf, stFor, stWhile };

struct TStatementCache {
    TStatementKind kind = stWalker;
    const TNameCache* target = nullptr; // stAssign: the variable assigned
    const TExprCache* expr = nullptr;   // the value, the condition or the FOR start
    // stFor: the control variable, looked up in the locals and then the
    // globals (never through WITH), with the facts that lookup depends on.
    qint32 localsCount = -1;
    qint32 local = -1;                  // index in the locals, or -1 for a global
    const QChar* localName = nullptr;
    TScriptVariant* global = nullptr;
    quint32 epoch = 0;
};

struct TTokenCache {
    TNameCache* name = nullptr;
    TStatementCache* statement = nullptr;
    TMemberCache* member = nullptr;
    TExprCache* expr = nullptr;
    TSkipCache* skip = nullptr;
    TVarSectionCache* vars = nullptr;
};

// Which note of a token is asked for (TExecutionCache::Note).
enum TNoteKind : quint8 {
    nkNoteName = 1, nkNoteMember = 2, nkNoteExpr = 4, nkNoteSkip = 8, nkNoteVars = 16, nkNoteStatement = 32
};

// The caches of one engine's token array.
//
// A note of one kind is made the second time it is asked for at a token:
// code that runs once, the bulk of a long script, is read by the walker and
// noted nowhere. The notes a statement's run asks for are asked for as
// often as the statement runs, so they are made in the same run, and a
// statement's note finds its name and expression notes made with it.
// Entries are found through pages of 256 tokens, made for the parts of the
// text that run more than once.
//
// What the caches hold is counted on the caches' account (memory.h). A note
// that the budget has no room for is not made (New* answers nil): the
// walker reads that piece from its tokens, as it does before a note exists.
class TExecutionCache {
public:
    void Clear();
    // The entry of a token for a note of the given kind: the entry when it
    // holds that note; else nil the first time a note of this kind is asked
    // for there, and the entry (made when the token has none) the next time,
    // for the caller to make the note in (nil when the budget cannot take it).
    TTokenCache* Note(qint32 index, qint32 tokenCount, TNoteKind kind) {
        TTokenCache* c = Find(index);
        if (c && Holds(*c, kind)) return c;
        return Admit(index, tokenCount, kind, c);
    }
    // The entry of a token, or nil when none was made.
    TTokenCache* Find(qint32 index) const {
        const size_t page = size_t(quint32(index)) >> kPageBits;
        return page < pages_.size() && pages_[page] ? pages_[page][size_t(index) & kPageMask] : nullptr;
    }
    TNameCache* NewName() { return New(names_); }
    TMemberCache* NewMember() { return New(members_); }
    // An expression's note with room for the given vectors' bytes beyond it.
    TExprCache* NewExpr(qint64 extra) { return New(exprs_, extra); }
    TSkipCache* NewSkip(qint64 extra) { return New(skips_, extra); }
    TVarSectionCache* NewVars(qint64 extra) { return New(vars_, extra); }
    TStatementCache* NewStatement() { return New(statements_); }
    // The bytes a note's vectors hold, once they are filled (replacing what
    // New was given for them), so that the account matches them.
    void Resize(qint64 from, qint64 to) { held_.Note(held_.Bytes() + to - from); }

private:
    static constexpr int kPageBits = 8;
    static constexpr size_t kPageMask = (size_t(1) << kPageBits) - 1;
    template <class T> T* New(TBlockList<T>& in, qint64 extra = 0) {
        // Its share of the list's blocks and their table, roughly.
        const qint64 bytes = qint64(sizeof(T)) + 8 + extra;
        if (!memory::CacheRoomFor(bytes)) return nullptr;
        held_.Add(bytes);
        return &in.emplace_back();
    }
    static bool Holds(const TTokenCache& c, TNoteKind kind) {
        switch (kind) {
        case nkNoteName: return c.name;
        case nkNoteMember: return c.member;
        case nkNoteExpr: return c.expr;
        case nkNoteSkip: return c.skip;
        case nkNoteVars: return c.vars;
        case nkNoteStatement: return c.statement;
        }
        return false;
    }
    TTokenCache* Admit(qint32 index, qint32 tokenCount, TNoteKind kind, TTokenCache* entry);
    std::vector<std::unique_ptr<TTokenCache*[]>> pages_;
    std::vector<quint8> asked_; // per token: the kinds of note asked for once
    TBlockList<TTokenCache> tokens_;
    TBlockList<TNameCache> names_;
    TBlockList<TMemberCache> members_;
    TBlockList<TExprCache> exprs_;
    TBlockList<TSkipCache> skips_;
    TBlockList<TVarSectionCache> vars_;
    TBlockList<TStatementCache> statements_;
    memory::CacheBytes held_;
};

} // namespace tamsel::engine
