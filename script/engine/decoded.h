// Decoded bodies: a procedure's body, or the body of a loop the walker
// runs, read once from the execution caches (exec_cache.h) into a tree of
// statements and expression programs, and run from that tree.
//
// What a decoded body does is what the token walker does with the same
// tokens, step for step, so nothing a script or a host can observe changes:
//   - a call builds the callee's list of values (SELF, parameters, RESULT,
//     the body's locals) in the same order, pushes the call stack and sets
//     the current list, so a line hook or a native routine sees the engine
//     as the walker leaves it;
//   - the line check runs before the same statements and loop iterations,
//     and at the same nested blocks of the branches passed over, with the
//     parser at the same token;
//   - the nesting count moves at the same places, and the nesting and
//     stack limits stop the run at the same token;
//   - an expression reads its operands in the order written (each one
//     copied, calls made, indices computed as it is read) and then applies
//     its operators in ReduceItems's order, by ApplyOperator's rules, with
//     the parser at the same token when an error is set.
//
// Values. Each operand and each intermediate result has a static type, the
// one the walker's value would have: a variable's declared type, a
// literal's type as its target types it, an operator's result type by
// ApplyOperator's rules. Numbers, texts, characters, Booleans and
// enumerations are computed unboxed (decoded_ops.h: the same rules written
// for unboxed values); anything else (records, arrays, objects, Variants,
// untyped values, and types known only at run time) is held in a value of
// its own and goes through ApplyOperator, NegateValue and NotValue as in
// the walker. Where a value's type can differ at run time from the static
// one (an array element, the result of a native routine), its type is
// checked when it is read; when it differs, the expression goes on with
// every value it holds in values of their own and the walker's routines
// for the rest of its steps, which is what the walker would have done.
//
// What is decoded is decided when the tree is built, from the walker's notes
// of earlier runs and facts that hold for every run of the body: the names
// (the call's list has one layout per procedure, the WITH entries have
// their static types, a field's slot does not depend on the instance's
// class, a global stays what it was while no name is added), the token
// structure, and the kinds. A statement that cannot be decoded (one that
// has not run yet, a TRY, a property, ...) stays a walker statement: the
// walker runs it from its tokens with the same list and WITH entries. A
// body built while some of its statements had no notes is built again later,
// after twice as many calls each time, until every statement is decoded.
//
// Virtual methods are found for each instance's class when called, as the
// walker finds them. The names epoch is checked whenever a decoded body or
// loop body starts: when names were added since it was built, the walker
// runs it and it is built again.
#pragma once

#include "script/engine/exec_cache.h"

#include <QString>
#include <unordered_map>
#include <vector>

namespace tamsel::engine {

struct TDecodedExpr;
struct TDecodedOp;
struct TDecodedDesig;
namespace dops { struct TSlot; }
// An operator specialised for the kinds of its operands (decoded_steps.h):
// false for a zero divisor.
using TDecodedStepFn = bool (*)(dops::TSlot& left, const dops::TSlot& right);
struct TDecodedCall;
struct TDecodedStmt;
struct TDecodedProc;
// Whether a load of the call's value, of static type `type` held as `hold`,
// can be a builtin one (decoded_builtins.cpp).
bool DecodedBuiltinLoad(const TDecodedCall& c, TTypeRec* type, quint8 hold);
// Whether a builtin load is GetArrayLength read as a number (TDecodedMicro's dmArrLen).
struct TDecodedOp;
bool ArrayLengthLoad(const TDecodedOp& op);
// Whether the call is of a standard routine that can run on values of the
// call's own (decoded_builtins.cpp).
bool DecodedStdOnValues(const TDecodedCall& c);
// The values a copy of a record of the type is made of (the record, its
// fields and theirs), when every field is a number, a character, a Boolean,
// an enumeration, a text or a record of those; else 0 (decoded_records.cpp).
qint32 PlainRecordValues(const TTypeRec* type);
// Where an operand of an expression of the shape shVariant is read from
// (decoded_variants.cpp).
quint8 VariantOperandSource(const TDecodedOp& op);
// The function that runs an assignment or an IF on such an expression
// (TDecodedStmt::direct), or nil.
struct TDecodedStmt;
struct TDecodedFrame;
using TDecodedStmtFn = bool (*)(TScriptEngine& e, const TDecodedStmt& s, TDecodedFrame& f);
TDecodedStmtFn VariantStatement(const TDecodedStmt& s);
// The function that runs a call statement of SetArrayLength, or nil
// (decoded_builtins.cpp).
TDecodedStmtFn SetLengthStatementFor(const TDecodedStmt& s);
// The function that runs an assignment of a number to an element of an
// array variable, its indexes and value running no script code, or nil
// (decoded_elements.cpp).
TDecodedStmtFn ElementNumberStatementFor(const TDecodedStmt& s);

// How a value is held while an expression is computed.
enum TDecodedHold : quint8 {
    dhInt,  // integer kinds, CHAR, BOOLEAN, enumerations: the bits their value keeps
    dhReal, // real kinds: a long double, rounded to the kind's precision
    dhText, // STRING: the text
    dhBox,  // anything else: a value of its own
    // A Variant's content (a number, a character, a Boolean or a text), or
    // a value computed from one: held as its kind is, the kind known only
    // at run time (TDecodedSlots::rt).
    dhVar,
};

// One step of an expression's program. Loads put an operand's value into a
// slot; signs and operators work on slots (an operator's result goes into
// its left slot). The operands load in the order written, each
// parenthesised part computed where it stands; slot 0 holds the value at
// the end.
struct TDecodedOp {
    enum Code : quint8 {
        // loads of numbers and Booleans from a variable that is no reference:
        // a value of the call's list (index) or a global (global, followed)
        opLocInt, opLocBool, opLocDouble, opLocReal, opGloInt, opGloBool, opGloDouble, opGloReal,
        // loads
        opLiteral,    // bits, real or text of a literal
        opLocal,      // a variable of the call's list (index)
        opGlobal,     // a global variable
        opWithField,  // a field of a WITH entry (index: the entry, slot: the field)
        opWithRecord, // a field of a record WITH entry
        opDesig,      // a designator's value
        opCall,       // a call's result
        // a typed value put into a value of its own, for a step that needs one
        opBox,
        // signs
        opNegInt, opNegReal, opNegComp, opNotInt, opNotBool, opSignBox,
        // operators, by the kinds they work on (decoded_ops.h)
        opIntArith, opIntDivMod, opIntLogic, opIntShift, opIntCompare,
        opIntReal,     // an integer left with a real right, or "/": EXTENDED
        opIntRealCompare,
        opRealArith, opRealCompare,
        opBoolLogic, opBoolCompare,
        opCharAdd, opCharCompare, opTextAdd, opTextCompare,
        opEnumCompare,
        // an operator with an operand held as dhVar: the step of the kinds
        // met at run time (dsteps::TypedCode), or ApplyOperator's
        opVariant,
        opApply, // ApplyOperator on two values of their own
        // a parenthesised part whose "/" made its untyped target EXTENDED
        opExtended,
    };
    Code code = opLiteral;
    quint8 slot = 0;
    quint8 right = 0;
    quint8 op = 0;      // ApplyOperator's code of an operator; the sign's token for opSignBox
    quint8 hold = dhInt; // how the slot's value is held after this step
    quint16 lk = 0;     // the left (or only) value's kind as the step finds it
    quint16 rk = 0;     // the right value's kind
    bool check = false; // a load whose type is checked against `type`
    qint32 at = -1;     // the token current when the step sets an error
    qint32 from = -1;   // a load's first token (after its signs)
    TTypeRec* type = nullptr; // the slot's static type after the step (nil: known only at run time)
    qint32 index = 0;   // local index, WITH entry
    qint32 fieldSlot = 0;
    quint32 bits = 0;   // integer literal
    long double real = 0;
    // A number literal as a slot holds it (dsteps::ReadPlain), made when the
    // program is built: the literal load's own (of kind lk), or a fused
    // literal operand's (of kind rk).
    quint64 literal[2] = {0, 0};
    TScriptVariant* global = nullptr;
    const TDecodedDesig* desig = nullptr;
    const TDecodedCall* call = nullptr;
    // opCall of a standard routine that only computes a value from its value
    // arguments: run by DecodedRun::Builtin, its value put straight into the slot.
    bool builtin = false;
    QString text;       // text literal
    // An operator whose right operand is a plain variable or a literal, in
    // an expression that runs no code: the operand is read when the
    // operator applies (nothing can change it meanwhile), by the load code
    // `fused` with index, global, bits and real, of kind rk.
    static constexpr quint8 kNotFused = 0xFF;
    quint8 fused = kNotFused;
    TDecodedStepFn fn = nullptr; // the operator specialised for lk and rk, when there is one
    // opVariant: which operands are held as dhVar (1 the left, 2 the right),
    // and the static types of the others
    quint8 dyn = 0;
    TTypeRec* ltype = nullptr;
    TTypeRec* rtype = nullptr;
    // opVariant: the step chosen for the types it met last (met: left,
    // right), so that the same types again take it without choosing.
    struct Met {
        TTypeRec* left = nullptr;
        TTypeRec* right = nullptr;
        quint8 code = 0;
        TTypeRec* result = nullptr;
        TDecodedStepFn fn = nullptr;
    };
    mutable Met met;
};

// A numeric expression's program in a compact form (decoded_micro.h): one
// micro-op per load and per operator, run with threaded dispatch.
struct TDecodedMicroOp {
    quint8 code = 0;  // TDecodedMicro
    quint8 slot = 0;
    quint8 right = 0;
    quint8 kind = 0;  // the loaded value's kind (reals other than DOUBLE)
    qint32 index = 0; // local index
    union {
        TScriptVariant* global; // a global's value, followed
        quint32 bits;           // an integer literal
        double dbl;             // a DOUBLE literal
        TDecodedStepFn fn;      // a specialised operator
    };
    long double real = 0;            // another real literal
    const TDecodedOp* op = nullptr;  // the program's step: its token, its reading, its general rules
    quint32 k = 0;                   // its index in the program
    TDecodedMicroOp() : global(nullptr) {}
};

struct TDecodedExpr {
    static constexpr int kMaxSlots = 32;
    std::vector<TDecodedOp> program;
    // Slots live before each step: what a change to values of their own boxes.
    std::vector<quint32> live;
    quint8 slotCount = 1;
    bool texts = false;    // some slot holds a text
    bool checks = false;   // some load checks its type
    TTypeRec* type = nullptr; // the value's static type (nil: known only at run time)
    quint8 hold = dhBox;
    // The target the walker reads it for: literals take its type; nil for an
    // untyped target. A target of another type at run time is left to the walker.
    TTypeRec* targetType = nullptr;
    quint8 terminator = 0;
    qint32 start = -1;     // first token
    qint32 end = -1;       // the terminator: current while the operators apply
    bool runsCode = false; // a call somewhere in it
    // Every step on numbers and Booleans held unboxed: computed by DecodedRun::Number.
    bool numeric = false;
    // Numeric expressions of one plain load (a variable that is no reference,
    // or a literal), or of such a load and an operator with a fused right
    // operand: computed without the loop over the steps.
    // Texts: one plain text load (a variable that is no WITH field, or a
    // literal), or two compared: read without copies or slots (shText,
    // shTextCompare).
    // Variants: a Variant variable or array element (indexed as
    // TDecodedDesig::element), alone or with an operator and another such
    // operand, a plain variable or a literal: read and computed without the
    // loop over the steps (shVariant, DecodedRun::VariantShape).
    enum Shape : quint8 { shProgram, shLoad, shPair, shText, shTextCompare, shVariant } shape = shProgram;
    // shVariant: where its operands come from (VariantOperandSource of the
    // first, times four, plus the second's).
    quint8 variantForm = 0;
    // A pair comparing two LONGINTs, or a REAL or DOUBLE with a REAL or
    // DOUBLE or a number literal: a condition computes it without the
    // operator's step (DecodedRun::Condition). The literal's value as the
    // comparison reads it, computed when built.
    bool longCompare = false;
    bool doubleCompare = false;
    long double compareLiteral = 0;
    // How a numeric value goes into a target of targetType, chosen when built:
    // its bits, its double, its truth, or by the general rules (StoreNumberOf).
    // inExtended: an EXTENDED into a REAL or DOUBLE; inLong: a LONGINT into a
    // REAL or DOUBLE.
    enum Into : quint8 { inOther, inBits, inDouble, inBool, inExtended, inLong } into = inOther;
    std::vector<TDecodedMicroOp> micro; // numeric expressions: the program as micro-ops
    // s := s + ...: the first operand a plain text variable and every
    // operator "+"; appended in place when it is the assignment's target.
    bool appends = false;
    // One record read from a variable, of the target's type, whose fields
    // are all numbers, characters, Booleans, enumerations, texts or records
    // of those: stored field by field straight from the variable, the texts
    // shared (DecodedRun::CopyRecord). recordValues: the values a copy of
    // such a record is made of (the record, its fields, theirs).
    bool recordCopy = false;
    qint32 recordValues = 0;
    size_t topSteps = 0; // where the steps of the outermost operators begin
};

// A designator: a start and steps ("[" index "]", "." field, "." method).
struct TDecodedDesig {
    // dsWithEntry: the instance of a WITH entry itself, whose property the
    // designator's one step is (a property named inside a method or WITH).
    enum Start : quint8 { dsLocal, dsGlobal, dsWithField, dsWithRecord, dsCall, dsWithEntry };
    Start start = dsLocal;
    qint32 index = 0;     // local index, WITH entry
    qint32 fieldSlot = 0; // WITH field
    TScriptVariant* global = nullptr;
    const TDecodedCall* call = nullptr; // dsCall: its result is a temporary
    qint32 at = -1;       // first token
    struct Step {
        // stProperty: a property of a script class, always the last step.
        enum Kind : quint8 { stIndex, stRecordField, stField, stMethod, stProperty };
        Kind kind = stIndex;
        qint32 at = -1;   // "[" or the member's name
        qint32 close = -1; // stIndex: the "]" or "," that ends the index
        const TDecodedExpr* index = nullptr;
        // stIndex: the index is a plain load, or two with an operator, of an
        // integer kind (DecodedRun::PlainIndex): it runs no code.
        bool plainIndex = false;
        // stProperty: the property's place among the properties of the
        // class and its ancestors (its slot follows the instance's fields)
        qint32 slot = 0;
        const TDecodedCall* call = nullptr; // stMethod; stProperty: the getter, when one reads it
        const TPropertyDef* prop = nullptr; // stProperty
        TTypeRec* on = nullptr; // the static type the step applies to
    };
    std::vector<Step> steps;
    TTypeRec* type = nullptr; // static type of what it reaches
    bool exact = true;        // no array element or native result on the way: the type is certain
    bool temporary = false;   // it reaches a temporary (a call's result), not a variable
    bool runsCode = false;    // a call in an index or on the way
    // It ends at a property (stProperty): read as a value, through its getter
    // or its field; assigned, through its setter or its field (DecodedRun::AssignProperty).
    bool property = false;
    // It starts at the running method's SELF: its first step sees the
    // instance's members from inside (TScriptEngine::IsOwnSelf).
    bool ownSelf = false;
    qint32 end = -1;          // token after it
    // A variable's array element, or a field of a record element, indexed by
    // a plain integer variable or literal (or two with an operator): reached
    // without the general steps when the array and the element are what the
    // tree was built for.
    bool element = false;
    // An element's index that is a LONGINT variable or literal plus or minus
    // a literal: read from where it stands, the sum computed as the
    // program's step computes it (wrapping), without the program's loads
    // (DecodedRun::ElementIndex). indexFrom: 0 by the program, 1 a local
    // (indexLocal), 2 a global (indexGlobal), 3 the offset alone.
    quint8 indexFrom = 0;
    qint32 indexLocal = 0;
    const TScriptVariant* indexGlobal = nullptr;
    quint32 indexOffset = 0;
};

// A call of a procedure, a function or a method from decoded code.
struct TDecodedCall {
    TProcedure* proc = nullptr;
    // Methods: where the instance comes from (a WITH entry, the value the
    // designator reached, or the running method's SELF for INHERITED), and
    // whether the method is found again for each instance's class
    // (virtual), inside or outside access.
    enum Self : quint8 { csNone, csWith, csValue, csSelf } self = csNone;
    qint32 withEntry = 0;
    bool resolve = false;
    bool inside = false;
    // A property's accessor: proc is the accessor the property names, and a
    // virtual one is found for each instance's class as the override of it
    // (TScriptEngine::ResolveVirtual), not by its name.
    bool accessor = false;
    TTypeRec* lookup = nullptr; // the class the method is looked up in
    QString name;               // without "!"
    mutable TTypeRec* lastClass = nullptr;
    mutable TProcedure* lastProc = nullptr;
    // Virtual methods: the method found for each class of instance met here
    // (and its decoded body), so that an instance of a class met before
    // finds its method again without looking at names (the first eight
    // classes; past them, a new one takes the place after the last used);
    // lastSeen is the entry of lastClass.
    struct Seen {
        TTypeRec* cls = nullptr;
        TProcedure* proc = nullptr;
        const TDecodedProc* callee = nullptr;
    };
    static constexpr quint8 kMaxSeen = 8;
    mutable Seen seen[kMaxSeen];
    mutable quint8 seenCount = 0;
    mutable quint8 lastSeen = 0;
    qint32 nameAt = -1; // the callee's name
    qint32 open = -1;   // "(" (the token after the name when there is none)
    qint32 after = -1;  // the token after the call
    // A standard routine run on values of the call's own, not on a list
    // (DecodedStdOnValues, decoded_builtins.cpp).
    bool onValues = false;
    struct Arg {
        char mode = 0;
        TTypeRec* type = nullptr;
        const TDecodedExpr* value = nullptr;  // value parameters
        const TDecodedDesig* ref = nullptr;   // var and const parameters
        qint32 end = -1;                      // the "," or ")" after it
        // How a call on a frame stores the value into the parameter's kept
        // value (TDecodedCall::Store), for the frames of `storesFor`.
        mutable quint8 store = 0;
    };
    std::vector<Arg> args;
    mutable const TDecodedProc* callee = nullptr; // its decoded body, when it has one
    mutable const TDecodedProc* lastCallee = nullptr; // virtual: lastProc's decoded body, when it has one
    // A value argument whose kinds, its expression's and its parameter's,
    // fix how it is stored: the number put straight into the parameter's
    // value, as ApplyOperator stores it. asGeneral: by EvalInto.
    enum Store : quint8 {
        asGeneral,
        asBits,      // LONGINT, CARDINAL, CHAR or an enumeration into its own kind
        asDouble,    // REAL or DOUBLE into REAL or DOUBLE
        asBool,      // BOOLEAN
        asIntDouble, // LONGINT into REAL or DOUBLE
        asRealDouble, // another real kind into REAL or DOUBLE, rounded to a double
    };
    mutable const TDecodedProc* storesFor = nullptr; // the callee the args' stores were found for
};

// Passing over a statement as the walker passes over it: the nested blocks at
// which it runs the line check, and where it ends.
struct TDecodedSkip {
    qint32 at = -1;
    qint32 end = -1;
    std::vector<TSkipCache::Block> blocks;
};

struct TDecodedStmt {
    enum Kind : quint8 {
        dsBlock, dsEmpty, dsAssign, dsCall, dsIf, dsFor, dsWhile, dsRepeat, dsCase, dsWith, dsJump, dsExit, dsWalker
    };
    Kind kind = dsWalker;
    qint32 at = -1;  // first token
    qint32 end = -1; // the token after it, where the walker leaves the parser
    // dsBlock, dsRepeat (the body), dsWith (the entries' statements: none)
    std::vector<const TDecodedStmt*> list;
    // dsAssign: target := expr (assignAt: the ":="); dsCall: the call
    const TDecodedDesig* target = nullptr;
    const TDecodedExpr* expr = nullptr; // value, condition, FOR start, CASE selector
    qint32 assignAt = -1;
    // dsAssign: a numeric expression into a variable of the list (no
    // reference), a global, or a field of a WITH entry when the expression
    // runs no code (DecodedRun::Run)
    bool plainNumber = false;
    // A plain number assignment whose value goes into its target as one of
    // StoreNumber's commonest stores (the expression's TDecodedExpr::into,
    // chosen when the tree is built from the target's and the value's static
    // types; the target's type is checked when it runs); 0 for the others.
    quint8 store = TDecodedExpr::inOther;
    // dsAssign: a plain text (a text variable or literal, TDecodedExpr::shText)
    // into a STRING variable of the list (no reference) or a global
    // (DecodedRun::AssignText).
    bool plainText = false;
    // dsAssign: an expression of the shape shVariant into such a variable,
    // or into an array element reached as TDecodedDesig::element reaches it.
    bool plainVariant = false;
    bool elementVariant = false;
    // Such an assignment, or an IF whose condition has the shape
    // shVariant: run by a function made for its operands' sources
    // (VariantStatement), as the general one runs it. Likewise a number
    // assigned to an array element (ElementNumberStatementFor) and a call
    // statement of SetArrayLength (SetLengthStatementFor).
    TDecodedStmtFn direct = nullptr;
    // dsAssign to a property (target->property) with a setter of this
    // engine's script: the setter's call (no arguments read: the value is given)
    const TDecodedCall* setter = nullptr;
    // dsIf: then and else parts; dsFor, dsWhile, dsWith: the body (thenPart)
    const TDecodedStmt* thenPart = nullptr;
    const TDecodedStmt* elsePart = nullptr;
    qint32 elseAt = -1;
    TDecodedSkip thenSkip, elseSkip; // the branches passed over
    // dsFor: the control variable (target), the end, the direction
    const TDecodedExpr* stop = nullptr;
    bool down = false;
    // dsRepeat: the UNTIL token; dsWhile: the condition's first token
    qint32 untilAt = -1;
    // dsCase
    struct Branch {
        qint32 at = -1; // first label
        std::vector<const TDecodedExpr*> labels;
        std::vector<qint32> labelEnds; // the "," or ":" after each label
        const TDecodedStmt* stmt = nullptr;
        TDecodedSkip skip;
    };
    std::vector<Branch> branches;
    const TDecodedStmt* caseElse = nullptr;
    TDecodedSkip caseElseSkip;
    // Every label a literal of the selector's kind: the matching branch is
    // found by its value.
    bool constantLabels = false;
    // Text labels, per branch.
    std::vector<std::vector<QString>> labelTexts;
    // Integer and character labels flat, in the order written: each label's
    // bits and its branch (the first that holds a value is the one that runs).
    std::vector<std::pair<quint32, quint32>> labelBranches;
    // dsWith: the entries
    std::vector<const TDecodedDesig*> entries;
    // dsJump: BREAK or CONTINUE
    quint8 jump = 0;
    // dsWalker: run as the walker's branch (with its own nesting level) or
    // inside a block
    bool provisional = false; // not decoded for want of notes: built again later
};

// The frames a decoded body runs on when decoded code calls it: its call's
// list (SELF, the parameters, RESULT, the locals, in the walker's order and
// with the walker's names), kept between calls with the values of the plain
// types in place (ParkFrameValue), so that a call fills in its arguments
// instead of building a list. Each call takes a frame of its own, so
// recursion and calls made while arguments are read take others.
struct TDecodedFramePool {
    bool built = false;
    // Every entry fsNumber, but for a method's SELF first (selfFirst): taken
    // without looking at the entries, which were made new when the frame
    // went back.
    bool numbersOnly = true;
    bool selfFirst = false;
    // Per entry, what the frames hold there between calls.
    enum Slot : quint8 {
        fsNone,   // nothing: made for each call (VAR and CONST parameters)
        fsNumber, // a number, character, Boolean or enumeration, kept
        fsText,   // a text, kept emptied
        fsMake,   // a value of another type, made for each call
        fsSelf,   // a method's SELF: a class value, kept referring to no instance
    };
    std::vector<Slot> layout;
    std::vector<TTypeRec*> types; // the values' types
    // A frame's entries, in bytes (layout's size times an entry's): a list
    // still this long after a call has the layout's entries.
    size_t bytes = 0;
    qint64 keptBytes = 0;         // the account's charge of a frame's values, off it while the frame is kept
    std::vector<TVarList*> free;  // each with a value in the entries of numbers and texts
    // RESULT's entry, when it is a number kept in the frame (-1: none): a
    // caller reading the result at once reads a copy of it in `returned`,
    // made before the frame goes back.
    qint32 numberResult = -1;
    TScriptVariant returned;
    static constexpr size_t kMaxFree = 64;
};

struct TDecodedProc {
    TProcedure* proc = nullptr;
    quint32 epoch = 0;
    const TDecodedStmt* body = nullptr; // a dsBlock
    const TVarSectionCache* vars = nullptr; // the body's local VAR section, when it has one
    qint32 varsAt = -1;
    bool needsWith = false; // a walker statement or a WITH inside: SELF's entry is made
    bool provisional = false;
    mutable TDecodedFramePool frames;
};

// The body of a loop that the walker runs, decoded for the list of locals
// and the WITH entries it was built with.
struct TDecodedLoopBody {
    const TDecodedStmt* body = nullptr;
    qint32 end = -1;
    quint32 epoch = 0;
    qint32 frameSize = -1;
    std::vector<QString> names;
    std::vector<TTypeRec*> types;
    std::vector<bool> refs; // entries that are references
    std::vector<TTypeRec*> with;
    TProcedure* proc = nullptr; // the procedure running it
    bool provisional = false;
};

// The decoded procedures and loop bodies of one engine, and for each one
// tried, when to try again. Dropped with the other caches.
//
// What it holds is counted on the caches' account (memory.h): each object
// as it is made (New* raises std::bad_alloc, before making it, when the
// budget has no room for it), and the vectors of a body when its building
// ends (ChargeBuilt). A body whose building the budget refuses is left to
// the walker.
class TDecodedStore {
public:
    TDecodedStore() = default;
    TDecodedStore(const TDecodedStore&) = delete;
    TDecodedStore& operator=(const TDecodedStore&) = delete;
    ~TDecodedStore() { FreeFrames(); }
    void Clear();
    // Counts the clears: a frame taken before one goes back to no pool.
    quint32 Generation() const { return generation_; }
    // The values kept in the procedures' frames (decoded_call.cpp).
    void FreeFrames();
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
    Entry& EntryFor(const TProcedure* proc) { return Tracked(entries_, proc); }
    // By the token index of the body.
    LoopEntry& LoopFor(qint32 body) { return Tracked(loops_, body); }
    TDecodedLoopBody* NewLoop() { return New(loopBodies_); }
    TDecodedExpr* NewExpr() { return New(exprs_); }
    TDecodedDesig* NewDesig() { return New(desigs_); }
    TDecodedProc* NewProc() { return New(procs_); }
    TDecodedStmt* NewStmt() { return New(stmts_); }
    TDecodedCall* NewCall() { return New(calls_); }

    // How many objects of each kind were made: what a build made since.
    struct Mark { size_t exprs, desigs, stmts, calls; };
    Mark Made() const { return {exprs_.size(), desigs_.size(), stmts_.size(), calls_.size()}; }
    // Charges the vectors of the objects made since the mark, raising
    // std::bad_alloc when the budget cannot take them.
    void ChargeBuilt(const Mark& since, qint64 more);

private:
    template <class T> T* New(TBlockList<T>& in) {
        held_.Add(qint64(sizeof(T)) + 8);
        return &in.emplace_back();
    }
    template <class Map, class Key> typename Map::mapped_type& Tracked(Map& map, const Key& key) {
        const auto it = map.find(key);
        if (it != map.end()) return it->second;
        held_.Add(qint64(sizeof(typename Map::value_type)) + 32); // the node and its bucket
        return map[key];
    }
    memory::CacheBytes held_;
    quint32 generation_ = 0;
    std::unordered_map<const TProcedure*, Entry> entries_;
    std::unordered_map<qint32, LoopEntry> loops_;
    TBlockList<TDecodedLoopBody> loopBodies_;
    TBlockList<TDecodedExpr> exprs_;
    TBlockList<TDecodedDesig> desigs_;
    TBlockList<TDecodedProc> procs_;
    TBlockList<TDecodedStmt> stmts_;
    TBlockList<TDecodedCall> calls_;
};

} // namespace tamsel::engine
