// TScriptEngine: one interpreter instance. It owns one script text's tokens,
// its types, globals and procedures, and the error state of whatever it last
// compiled or ran. There is no byte code: the token array is the program,
// and statements are read each time they run.
//
// The engine never throws to its host. Every failure records the first
// error (code, token position, parameter text, module) and makes the current
// step return false; callers stop at the first false.
//
// Deep nesting of any kind (statements, calls, parentheses, designators,
// type declarations) is bounded twice: by MaxNesting for statement blocks,
// and by the C++ stack actually used since the outermost engine entry, so
// no script can overflow the stack; both end in error 0x800A.
//
// Storage is bounded as well: values, texts and instances count against the
// run's budget MaxMemory (memory.h), and a failed allocation that escapes
// anyway is caught at every entry into the engine and at every native call;
// both end in error 0x800A too.
//
// Statements and expressions keep what the walker found the first time it
// ran them (exec_cache.h), unless ExecutionCaches is off; nothing a script
// or host can observe depends on it.
//
// Storage is freed as soon as nothing refers to it: values by their owners
// (pinned ones live on as orphans while referenced, values.h), instances by
// their reference counts. A frame that reaches storage through a temporary
// (a field of an instance that only the temporary refers to, an array freed
// while its index was computed) keeps it in the pending list until the
// expression or statement that uses it ends.
#pragma once

#include "script/engine/decoded.h"
#include "script/engine/exec_cache.h"
#include "script/engine/memory.h"
#include "script/engine/nameindex.h"
#include "script/engine/parser.h"
#include "script/engine/script_utils.h"
#include "script/engine/values.h"

#include <QHash>
#include <QVarLengthArray>
#include <QString>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tamsel::engine {

struct TScriptError {
    quint16 code = 0;
    qint32 position = -1;
    QString param;
    QString module;
};

using UnitRequestHandler = quint16 (*)(void* hostContext, TScriptEngine* engine, const QString& unitName);
using LineHook = quint16 (*)(void* hostContext, TScriptEngine* engine, qint32 position);
using ExternalHandler = bool (*)(void* hostContext, TScriptEngine* engine, const QString& library,
                                 const QString& convention, TProcedure* proc, const QString& externalName);
using CleanupCallback = void (*)(void* hostContext, void* resource);

// The values made visible by enclosing WITH statements (and SELF in methods).
using TWithList = QVarLengthArray<TScriptVariant*, 4>;

// Designator modes and results.
enum DesignatorMode : quint8 { dmAny = 0, dmVariable = 1, dmAddress = 2 };
enum DesignatorResult : quint8 { drFail = 0, drReference = 1, drTemporary = 2 };

class TVariant;

class TScriptEngine {
public:
    explicit TScriptEngine(void* hostContext = nullptr);
    virtual ~TScriptEngine();
    TScriptEngine(const TScriptEngine&) = delete;
    TScriptEngine& operator=(const TScriptEngine&) = delete;

    // ---- error state (first error wins)
    void SetRunError(TScriptEngine* source, quint16 code);
    void SetRunErrorText(TScriptEngine* source, quint16 code, const QString& text);
    void SetError(quint16 code) { SetRunError(this, code); }
    void SetErrorText(quint16 code, const QString& text) { SetRunErrorText(this, code, text); }
    void ClearError() { SetRunError(this, 0); }
    quint16 LastErrorCode() const { return error_.code; }
    qint32 LastErrorPosition() const { return error_.position; }
    QString LastErrorParam() const { return error_.param; }
    QString LastErrorModule() const { return error_.module; }
    const TScriptError& Error() const { return error_; }
    TScriptError& ExceptionError() { return exceptionError_; }

    // ---- compile and run
    // Compiles a script text. A text of more than kMaxSourceBytes (as UTF-8)
    // is refused with the free-text error; the tokens count against
    // MaxMemory, and a compile that would pass it fails with "out of memory".
    quint16 LoadSource(const QString& text);
    quint16 Compile();
    bool ExecuteMain();
    // The line check before a statement: true (the error set) when the
    // host's line hook stops the run. Without a hook it costs one test.
    bool RunLine() { return OnLine && LineHookIsDue() && CallLineHook(); }
    // Whether a line check calls OnLine now (LineHookDue).
    bool LineHookIsDue() const { return !LineHookDue || LineHookDue->load(std::memory_order_relaxed) != 0; }
    void ResetRuntime();

    // ---- host interface
    TProcedure* RegisterNativeFunction(NativeDispatcher dispatcher, const QString& declaration, void* user);
    TProcedure* AddNativeProcedure(const QString& name, NativeDispatcher dispatcher, void* user,
                                   TTypeRec* classType, const TParamSig& sig);
    TScriptVariant* DeclareVariable(const QString& name, const QString& typeText, bool readOnly);
    TScriptVariant* LookupVariable(const QString& name);
    TProcedure* FindScriptProcedure(const QString& name);
    TScriptVariant* CallScriptProcedure(TProcedure* proc, TVarList* params);
    TTypeRec* DeclareType(const QString& name, const QString& typeText);
    // Retypes the value (a reference: its target) to the Variant's type and
    // stores the Variant in it; false for a Variant no script value carries.
    bool VariantToScriptValue(const TVariant& variant, TScriptVariant* value);
    // False for a value no Variant carries (records, classes, ...).
    bool ScriptValueToVariant(TScriptVariant* value, TVariant& variant);
    // Routines registered by declaration (native_binding.h). Parsing gives
    // the upper-case name, the convention and the signature, whose text is
    // the record's parameter text.
    bool ParseNativeDeclaration(const QString& declaration, quint8 defaultConvention, QString& name,
                                quint8& convention, TParamSig& sig);
    bool RegisterNativeRoutine(const QString& declaration, void* address);
    bool CallNativeRoutine(TProcedure* proc, TScriptVariant* result, TVarList* params);
    TTypeRec* RegisterNativeClass(const QString& name, const QString& declaration, NativeDispatcher dispatcher);
    bool AttachUnit(TScriptEngine* unit, bool owned = true);
    void RegisterCleanup(CleanupCallback callback, void* resource);
    void UnregisterCleanup(void* resource);
    bool IsCleanupRegistered(CleanupCallback callback, void* resource) const;
    void RegisterStdLibrary(bool noMath);
    void RegisterErrorLibrary();

    // ---- tables
    TTypeRec* FindType(const QString& upperName) const;
    TTypeRec* FindType(const QString& upperName, quint32 hash) const;
    TTypeRec* TypeById(int id) const { return id >= 0 && id < int(types_.size()) ? types_[size_t(id)].get() : nullptr; }
    TTypeRec* AddType(const QString& name, quint16 kind, TTypeRec* ext);
    TTypeRec* BaseType(quint16 kind) const;
    int FindProcedure(const QString& upperName) const;
    int FindProcedure(const QString& upperName, quint32 hash) const { return procIndex_.find(upperName, hash); }
    TProcedure* GetProcedure(int index) const {
        return index >= 0 && index < int(procs_.size()) ? procs_[size_t(index)].get() : nullptr;
    }
    int ProcedureCount() const { return int(procs_.size()); }
    TVarList& Globals() { return globals_; }
    TScriptVariant* AddGlobal(TScriptVariant* v, const QString& name);
    int FindGlobal(const QString& name, quint32 hash) const;
    TScriptStringList& UsesList() { return uses_; }
    bool IsNameInUse(bool includeGlobals, const TVarList* list, const QString& name, quint32 hash) const {
        return NameUseOf(includeGlobals, true, list, name, hash) != nuFree;
    }
    // What a name about to be declared is already used for. A parameter or
    // local variable may take a used unit's name (includeUnits false): a
    // unit's name never stands for a value.
    enum NameUse : quint8 { nuFree, nuSelf, nuUnit, nuProcedure, nuGlobal, nuType, nuListEntry };
    NameUse NameUseOf(bool includeGlobals, bool includeUnits, const TVarList* list, const QString& name,
                      quint32 hash) const;
    TScriptParser& Parser() { return parser_; }
    TTypeRec* ReadType(TScriptParser& p, bool classesAllowed, const QString& declaredName);
    bool ReadVarSection(TVarList& target);
    bool ReadConstSection(TVarList& target);

    // ---- class model
    // Whether b is a or descends from it; with either, also whether a
    // descends from b (the two are related whichever is the descendant).
    static bool IsRelatedClass(TTypeRec* a, TTypeRec* b, bool either);
    // The method of that name (without "!") that cls or its nearest ancestor
    // declares, seen from inside a method or from outside; nil when none.
    static TProcedure* LookupMethod(TTypeRec* cls, const QString& name, bool inside);
    // The method an instance of cls runs for a virtual method (the override
    // nearest to cls); any other method stays as it is.
    static TProcedure* ResolveVirtual(TTypeRec* cls, TProcedure* method);
    // LookupMethod, resolved for the instance's class (else for cls) when virtual.
    bool FindMethod(TInstance* inst, TTypeRec* cls, const QString& name, quint32 hash, bool inside, TProcedure*& out);
    // What INHERITED Name calls from a method of cls: the method of that
    // name of the nearest ancestor that declares one, whichever level it
    // is; nil when none does.
    static TProcedure* InheritedMethod(TTypeRec* cls, const QString& name);
    static TProcedure* FindMethodByName(TTypeRec* cls, const QString& markedName);
    // slot (when given) receives the index of the field or property in the instance.
    bool FindInstanceField(TInstance* inst, TTypeRec* cls, const QString& name, quint32 hash, bool inside,
                           TScriptVariant*& out, int* slot = nullptr);
    static TScriptVariant* FindRecordField(TScriptVariant* rec, const QString& name, quint32 hash,
                                           int* index = nullptr);
    TScriptVariant* ReadProperty(TScriptVariant* propRef);
    bool WriteProperty(TScriptVariant* propRef, TScriptVariant* value);

    // ---- execution
    bool ApplyOperator(TScriptVariant* left, TScriptVariant* right, int op);
    // True when a text of `have` characters may grow by `add`: within the
    // longest text a script may build and within the budget, with `held`
    // bytes that are on no account held besides; else error 0x800A.
    bool TextFits(qint64 have, qint64 add, qint64 held = 0);
    bool EvaluateExpression(TWithList& with, TVarList* locals, quint8 terminator, TScriptVariant* target);
    quint8 ReadDesignator(TWithList& with, TVarList* locals, TScriptVariant*& out, quint8 mode);
    bool ExecuteStatements(TWithList& with, TVarList* locals, bool skip);
    TScriptVariant* CopyValue(TScriptVariant* v);
    TScriptVariant* MakeReference(TScriptVariant* v);
    TScriptVariant* NewBooleanValue(bool b);
    TScriptVariant* CallWithArguments(TWithList& with, TInstance* inst, TVarList* locals, TProcedure* proc);
    // A bare INHERITED in the running method cur, whose list is locals.
    TScriptVariant* CallBareInherited(TProcedure* cur, TInstance* self, TVarList* locals);
    bool ReadArguments(TWithList& with, TProcedure* proc, TVarList& callee, TVarList* locals);
    // The entry of a VAR or CONST parameter for the variable d (a temporary,
    // when `temporary`, is taken over): a reference to it, read-only for
    // CONST; nil with the error set when the parameter cannot take it.
    TScriptVariant* VarArgument(const TParamDef& def, TScriptVariant* d, bool temporary);
    TScriptVariant* CallConstructor(TWithList& with, TTypeRec* cls, TVarList* locals, TProcedure* ctor);
    bool ConvertParameter(TScriptVariant* v, TTypeRec* declared);
    TProcedure* CurrentProcedure() const { return callStack_.empty() ? nullptr : callStack_.back(); }
    void PopCallStack() { if (!callStack_.empty()) callStack_.pop_back(); }
    TVarList* CurrentParams() const { return currentParams_; }
    // A new instance of the class, not yet referred to: the caller points a
    // class value at it (SetInstance), else it lives until the reset.
    TInstance* NewInstance(TTypeRec* cls);
    // True, with error 0x800A set, when holding `more` bytes on top of what
    // scripts hold would pass the run's budget (0: when it is passed already).
    bool OutOfMemory(qint64 more = 0) {
        if (!memory::WouldExceed(more)) return false;
        SetError(erOutOfMemory);
        return true;
    }

    // ---- public fields
    void* HostContext = nullptr;
    UnitRequestHandler OnUnitRequest = nullptr;
    LineHook OnLine = nullptr;
    // For a host that needs its line hook only now and then: with this set,
    // a line check calls OnLine only while the flag is non-zero (the host
    // raises it by time, or when it wants a call at once); without it,
    // every line check calls OnLine. Another thread may raise the flag.
    const std::atomic<quint8>* LineHookDue = nullptr;
    ExternalHandler OnExternal = nullptr;
    qint32 MaxNesting = 2147483647;
    qint32 MaxArrayLength = 2147483647;
    // Bytes that the scripts of a run may hold (memory.h); the outermost
    // engine entered on a thread sets it for the whole run.
    qint64 MaxMemory = memory::DefaultBudget();
    qint32 NestingDepth = 0;
    bool IsOwned = false;
    bool IsUnit = false;
    QString ModuleName = QStringLiteral("MAIN");
    qint32 MainPosition = -1;
    // Execution caches on (the default) or off: off, every statement and
    // expression is read from its tokens each time it runs. New engines take
    // DefaultExecutionCaches.
    bool ExecutionCaches = DefaultExecutionCaches;
    // How many procedure bodies ran decoded (decoded.h) since the engine was made.
    quint64 DecodedBodyRuns() const { return decodedRuns_; }
    static inline bool DefaultExecutionCaches = true;

private:
    friend struct StatementRunner;
    // Token checks: the current token must be of the kind, else the error is set.
    bool Want(TScriptParser& p, quint8 kind, quint16 code) {
        if (p.CurrentKind() == kind) return true;
        SetError(code);
        return false;
    }
    bool Take(TScriptParser& p, quint8 kind, quint16 code) {
        if (!Want(p, kind, code)) return false;
        p.Next();
        return true;
    }
    bool Expect(quint8 kind, quint16 code) { return Want(parser_, kind, code); }
    bool Consume(quint8 kind, quint16 code) { return Take(parser_, kind, code); }
    // C++ stack guard: true (with error 0x800A set) when the engine has used more stack than it may.
    bool StackExhausted() {
        return uintptr_t(__builtin_frame_address(0)) < stackLimit_ && StackOverflow();
    }
    bool StackOverflow();
    bool CallLineHook();
    // Marks an entry into the engine: the outermost one on a thread fixes the
    // stack base, and every entry sets this engine's lowest allowed frame.
    struct StackScope {
        explicit StackScope(TScriptEngine* engine);
        ~StackScope();
        memory::BudgetScope memoryBudget;
    };
    // The texts of declared names (parameters, cached local variables): the
    // copies in signatures share them without counting references. Declared
    // before the other private members so that it goes last, after everything that may hold a copy.
    std::unordered_set<std::u16string> keptNames_;
    uintptr_t stackLimit_ = 0;

    // Values kept alive until the expression or statement that reads them ends.
    struct PendingScope {
        explicit PendingScope(TScriptEngine& e) : engine(e), mark(e.pending_.size()) {}
        ~PendingScope() {
            if (engine.pending_.size() > mark) engine.ReleasePending(mark);
        }
        TScriptEngine& engine;
        size_t mark;
    };
    void ReleasePending(size_t mark);
    // Unpins an array read through; when its owner freed it meanwhile, it
    // stays in the pending list instead of going at once.
    void UnpinKeeping(TScriptVariant* v) {
        if (v->pins == 1 && v->orphan) {
            v->orphan = 0;
            pending_.push_back(v);
        }
        UnpinValue(v);
    }
    // Frees every instance still alive (cycles); records still referred to
    // from elsewhere are let go and freed by their last reference.
    void FreeInstances();
    // Runs an entry into the engine, turning any exception into the error
    // state: a failed allocation is 0x800A, anything else 0x8009. False when
    // the body did not complete.
    template <class Body> bool Guarded(Body&& body);
    void RecordException(quint16 code, const QString& text);

    quint16 LoadSourceBody(const QString& text);
    void RegisterBaseTypes();
    void FreeAttachedUnits();
    void ClearTables();
    bool CompileTopLevel();
    bool ReadUses();
    bool ReadTypeSection();
    bool ReadProcedure();
    bool CheckForwards();
    bool PassOverBody(const QString& routine);
    bool RefuseNestedRoutine(const QString& routine);
    bool RefuseLocalSection(const QString& routine);
    bool ReadParamHeader(TParamSig& sig, const QString& routineName, TTypeRec* cls, bool isFunction);
    // Error 7 naming the name and what it clashes with: "X (parameter X)";
    // an empty clash gives the name alone.
    bool RefuseDuplicate(const QString& name, const QString& clash);
    // The same for a name NameUseOf found in use: "X (global variable X)";
    // SELF names itself. Callers that check a list of their own describe a
    // clash with its entries themselves.
    bool RefuseNameInUse(NameUse use, const QString& name);
    TTypeRec* ReadTypeName(TScriptParser& p);
    TTypeRec* ReadRecordType(TScriptParser& p, const QString& name);
    TTypeRec* anonymousType(TScriptParser& p, const QString& name, qint32 start) const;
    void rememberAnonymous(TScriptParser& p, const QString& name, qint32 start, TTypeRec* t);
    TTypeRec* ReadEnumType(TScriptParser& p, const QString& name);
    TTypeRec* ReadProcType(TScriptParser& p, const QString& name);
    // cls and method: the class and the name of the method whose heading
    // is read (nil and empty for a procedural type).
    bool ReadSignature(TScriptParser& p, TParamSig& sig, bool allowConst, TTypeRec* cls, bool isFunction,
                       const QString& method = QString());
    TTypeRec* ReadClassType(TScriptParser& p, const QString& name);
    bool ReadClassMethod(TScriptParser& p, TTypeRec* cls, int visibility);
    bool ReadClassProperty(TScriptParser& p, TTypeRec* cls, int visibility);
    bool ReadClassFields(TScriptParser& p, TTypeRec* cls, int visibility);
    bool IsClassMember(TTypeRec* cls, const QString& name, quint32 hash) const;
    // Error 7 for a member, or a method's parameter, named like a member of cls.
    bool RefuseMemberName(TTypeRec* cls, const QString& name);

    // expressions and statements
    // An entry of an expression's operand list: an operand (level 0) with
    // its value, or an operator with its precedence level and code. owned:
    // the list frees the value (a shared literal is not owned); frame: the
    // value is one of the expression's frame values.
    struct ExprItem { quint8 level; quint8 op; bool owned; bool frame; TScriptVariant* v; };
    // An expression's list: the first 16 items in the frame, more on the heap.
    class ExprItems {
    public:
        ExprItems() = default;
        ~ExprItems() {
            if (data_ != inline_) std::free(data_);
        }
        ExprItems(const ExprItems&) = delete;
        ExprItems& operator=(const ExprItems&) = delete;
        qsizetype size() const { return size_; }
        ExprItem& operator[](qsizetype i) { return data_[i]; }
        void append(const ExprItem& item) {
            if (size_ == capacity_) Grow();
            data_[size_++] = item;
        }
        void resize(qsizetype n) { size_ = n; } // shrinks only
        const ExprItem* begin() const { return data_; }
        const ExprItem* end() const { return data_ + size_; }
        // The untyped target became EXTENDED when a "/" was read (see
        // TakeSlashValue).
        bool slashTarget = false;

    private:
        void Grow();
        ExprItem inline_[16];
        ExprItem* data_ = inline_;
        qsizetype size_ = 0;
        qsizetype capacity_ = 16;
    };
    // Where a cached expression's operands keep their values: built in place
    // when an operand takes one, destroyed when the operand is released.
    class FrameStore {
    public:
        explicit FrameStore(size_t n)
            : data_(n <= kInline ? reinterpret_cast<TScriptVariant*>(inline_)
                                 : static_cast<TScriptVariant*>(::operator new(n * sizeof(TScriptVariant)))) {}
        ~FrameStore() {
            if (data_ != reinterpret_cast<TScriptVariant*>(inline_)) ::operator delete(data_);
        }
        FrameStore(const FrameStore&) = delete;
        FrameStore& operator=(const FrameStore&) = delete;
        TScriptVariant* Take(size_t i) { return new (data_ + i) TScriptVariant(); }

    private:
        static constexpr size_t kInline = 4;
        alignas(TScriptVariant) unsigned char inline_[kInline * sizeof(TScriptVariant)];
        TScriptVariant* data_;
    };
    static void DropFrameValue(TScriptVariant* v) {
        ReleaseFrameValue(v);
        v->~TScriptVariant();
    }
    struct OperandRange { qint32 start; qint32 end; };
    using OperandRanges = QVarLengthArray<OperandRange, 8>;
    bool ReadExpressionItems(TWithList& with, TVarList* locals, quint8 terminator, TScriptVariant* target,
                             ExprItems& items, OperandRanges* ranges);
    bool EvaluateCached(const TExprCache& c, TWithList& with, TVarList* locals, quint8 terminator,
                        TScriptVariant* target);
    // From operand first on; the items before it are in the list already.
    bool ReadCachedItems(const TExprCache& c, TWithList& with, TVarList* locals, TScriptVariant* target,
                         ExprItems& items, FrameStore& frame, bool& diverged, size_t first = 0);
    // The operands of an expression with calls read so far: kind, bits and
    // type of each, and the result of each call (owned), else nil.
    struct UnboxedOperands {
        quint16 kinds[TExprCache::kMaxFast];
        quint32 values[TExprCache::kMaxFast];
        TTypeRec* types[TExprCache::kMaxFast];
        TScriptVariant* results[TExprCache::kMaxFast];
    };
    bool EvaluateWithCalls(const TExprCache& c, TWithList& with, TVarList* locals, quint8 terminator,
                           TScriptVariant* target);
    bool FinishWithCalls(const TExprCache& c, TWithList& with, TVarList* locals, quint8 terminator,
                         TScriptVariant* target, const UnboxedOperands& u, size_t count, TScriptVariant* whole);
    bool ApplyPrefixes(qint32 start, int count, TScriptVariant* v);
    bool DesignatorOperand(quint8 r, TScriptVariant* d, TScriptVariant*& v);
    enum CachedCall { ccNone, ccDone, ccFailed };
    CachedCall CallCachedOperand(const TCachedOperand& d, TWithList& with, TVarList* locals, TScriptVariant*& v);
    // A fast expression's value, unboxed: its kind (LONGINT or BOOLEAN) and bits.
    bool FastEvaluate(const TExprCache& c, TWithList& with, TVarList* locals, quint16 targetKind, quint16& kind,
                      quint32& bits, int depth);
    bool FastName(const TNameCache* name, qint32 at, TWithList& with, TVarList* locals, quint16& k, quint32& v);
    bool FastPlain(const TCachedOperand& d, TWithList& with, TVarList* locals, quint16& k, quint32& v);
    bool FastEvaluateList(const TExprCache& c, TWithList& with, TVarList* locals, quint16& kind, quint32& bits,
                          int depth);
    bool StoreFast(TScriptVariant* target, quint16 kind, quint32 bits);
    bool AssignFast(const TExprCache& c, TWithList& with, TVarList* locals, TScriptVariant* target);
    bool FinishExpression(ExprItems& items, TScriptVariant* target, bool ok);
    void TakeSlashValue(TScriptVariant* target, TScriptVariant* value);
    // Whether a parenthesised part that became EXTENDED at a "/" takes its
    // value as an untyped part instead (TakeSlashValue): a BOOLEAN.
    static bool SlashPartKeeps(TScriptVariant* value) {
        const TScriptVariant* v = FollowVarRef(value);
        return v && v->kind() == btBoolean;
    }
    bool ReduceItems(ExprItems& items);
    static void ReleaseItem(const ExprItem& item);
    TExprCache* BuildExprCache(quint8 terminator, qint32 end, const OperandRanges& ranges);
    bool FlattenFast(const TExprCache& c, quint8 target, quint8& next, std::vector<TExprCache::FastOp>& out,
                     int depth);
    // The value of the integer literal at token index at; minusBefore: the
    // operand's last sign, directly before it, is a minus, which signTaken
    // tells was read as part of the literal. False when it does not convert.
    bool IntegerLiteral(qint32 at, bool minusBefore, qint32& value, bool& signTaken) const;
    TScriptVariant* SharedLiteral(qint32 at, qint32 value);
    TScriptVariant* ReadParenthesised(TWithList& with, TVarList* locals, TTypeRec* type);
    bool ReadOperand(TWithList& with, TVarList* locals, TScriptVariant* target, TScriptVariant*& out, bool& owned);
    quint8 DesignatorStart(TWithList& with, TVarList* locals, TScriptVariant*& out, quint8 mode, bool& isRef);
    // ownSelf: v is the running method's SELF, whose members the first step
    // sees from inside, as the method's code sees them by their bare names.
    quint8 DesignatorSteps(TWithList& with, TVarList* locals, TScriptVariant*& v, bool& isRef, quint8 mode,
                           bool ownSelf = false);
    // Whether v is the SELF entry of the running method's list.
    bool IsOwnSelf(const TVarList* locals, const TScriptVariant* v) const;
    // Whether a name found to be proc names the running function, so that
    // (not followed by "(") it stands for its result. entryClass is the
    // class of the WITH or SELF entry the name was found in, nil for a
    // procedure found by its name alone.
    bool NamesRunningFunction(const TProcedure* proc, TTypeRec* entryClass) const;
    // Whether the last WITH entry is the one a method's body starts with, a
    // reference to SELF of the running method's list (the entries of a WITH
    // statement go before those in force). A name is looked up in the
    // entries before it, then in the call's parameters and locals, and only
    // then among SELF's members.
    bool IsMethodSelfEntryLast(const TWithList& with, const TVarList& locals) const {
        if (with.isEmpty() || locals.empty()) return false;
        const TScriptVariant* last = with.back();
        const TIFNamedVariable& first = locals[0];
        return last->kind() == btVarRef && last->ref && last->ref == FollowVarRef(first.value) &&
               first.name == SelfName() && !callStack_.empty() && callStack_.back()->classType;
    }
    quint8 CallProcedureDesignator(TWithList& with, TVarList* locals, TProcedure* proc, TInstance* inst,
                                   TScriptVariant*& out, quint8 mode);
    bool ExecuteStatement(TWithList& with, TVarList* locals);
    const TStatementCache* DecodedStatement() const;
    bool ExecDecoded(TWithList& with, TVarList* locals, const TStatementCache* sc);
    bool RunBranch(TWithList& with, TVarList* locals);
    bool SkipBranch();
    bool RunLoopBody(const TDecodedLoopBody* decoded, TWithList& with, TVarList* locals);
    qint32 NotedSkipEnd(qint32 at) const;
    // ExecuteStatements at a BEGIN.
    bool RunCompound(TWithList& with, TVarList* locals);
    bool SkipStatement();
    bool SkipBlock();
    bool ExecIf(TWithList& with, TVarList* locals, const TStatementCache* sc);
    bool ExecCase(TWithList& with, TVarList* locals);
    bool ExecFor(TWithList& with, TVarList* locals, const TStatementCache* sc);
    bool ExecWhile(TWithList& with, TVarList* locals, const TStatementCache* sc);
    bool ExecRepeat(TWithList& with, TVarList* locals);
    bool ExecWith(TWithList& with, TVarList* locals);
    bool ExecTry(TWithList& with, TVarList* locals);
    bool ExecAssignFast(TWithList& with, TVarList* locals, const TStatementCache* sc);
    bool ExecAssignOrCall(TWithList& with, TVarList* locals, const TStatementCache* sc, bool lineChecked);
    bool ReadCondition(TWithList& with, TVarList* locals, quint8 terminator, bool& result);
    // A condition read on unboxed values (ReadCondition's result, its
    // terminator current): ccDone, ccFailed, or ccNone when the full path must read it.
    CachedCall FastCondition(const TExprCache* c, TWithList& with, TVarList* locals, bool& result);
    // Notes what a statement that ran from start consisted of.
    void RecordStatement(TTokenCache& tc, qint32 start, TWithList& with, TVarList* locals);
    // The control variable of a FOR loop, or nil when the note does not hold.
    TScriptVariant* CachedControl(const TStatementCache& sc, TVarList* locals, qint32 at) const;
    bool RunBody(TProcedure* proc, TVarList& params, TInstance* self);
    bool EndBody(bool ok, qint32 saved);
    TScriptVariant* RunScriptBody(TProcedure* proc, TVarList& params, TInstance* inst, const TDecodedProc* decoded);
    bool ReadLocalVars(TVarList& params);
    // Lists of the calls made from the tokens, kept with their storage for
    // the next call.
    std::vector<TVarList> listPool_;
    TVarList TakeList() {
        if (listPool_.empty()) return {};
        TVarList list = std::move(listPool_.back());
        listPool_.pop_back();
        return list;
    }
    void GiveList(TVarList& list) {
        ClearVariableList(list);
        if (listPool_.size() < 64) listPool_.push_back(std::move(list));
    }
    // The call of proc with its list made (SELF and the arguments as
    // ReadArguments passes them), as a call from the tokens makes it.
    TScriptVariant* CallWithList(TProcedure* proc, TInstance* inst, TVarList& params);
    TScriptVariant* CallNative(TProcedure* proc, TVarList& params, bool wantResult);
    // After a native routine answered `code`: a stop that was asked for is no
    // error, another code becomes the error, and on success what the routine
    // stored counts on the memory account now. False with the error set.
    bool SettleNativeCode(quint16 code);
    TScriptVariant* CallInOwner(TProcedure* proc, TVarList& params);
    TScriptVariant* CallProcedureBody(TProcedure* proc, TVarList* params);
    TScriptVariant* InstanceValue(TTypeRec* cls, TInstance* inst);

    TScriptError error_;
    TScriptError exceptionError_;
    TScriptParser parser_;
    TScriptStringList uses_;
    TVarList globals_;
    TNameIndex globalIndex_;
    std::vector<std::unique_ptr<TTypeRec>> types_;
    TNameIndex typeIndex_;
    std::unordered_map<quint64, TTypeRec*> shapeIndex_; // (kind, extension) -> first type of that shape
    // Anonymous record and procedure types by the token they were read at, so a
    // local VAR section read at every call reuses its types.
    std::unordered_map<qint32, TTypeRec*> anonymousAt_;
    std::vector<TScriptVariant*> literalAt_; // shared values of integer literals, by their text
    // What the walker found, by token (exec_cache.h), and the count of names
    // added to the tables of globals, procedures and types, which tells a
    // cached name lookup whether it still holds.
    TExecutionCache cache_;
    // Procedure bodies decoded from those notes (decoded.h), built by
    // TDecoder and run by DecodedRun.
    friend class TDecoder;
    friend struct DecodedRun;
    TDecodedStore decoded_;
    quint64 decodedRuns_ = 0;
    TDecodedProc* DecodeProc(TProcedure* proc, std::vector<std::pair<const TProcedure*, TDecodedProc*>>& building);
    const TDecodedProc* DecodedFor(TProcedure* proc);
    const TDecodedProc* ProcDecodedWhenDue(TProcedure* proc);
    const TDecodedLoopBody* DecodedLoopBody(qint32 body, const TWithList& with, TVarList* locals);
    const TDecodedLoopBody* LoopDecodedWhenDue(qint32 body, const TWithList& with, TVarList* locals);
    bool BodyNoted(qint32 at) const;
    bool RunDecodedBody(const TDecodedProc& dp, TVarList& params, TInstance* self);
    // The walker goes on with the statements of a block (blockKind 0) or a
    // REPEAT body (1) from the current token.
    static bool ContinueBlock(TScriptEngine& e, TWithList& with, TVarList* locals, int blockKind);
    quint32 namesEpoch_ = 0;
    void NameAdded() { ++namesEpoch_; }
    // The same name as a text that lives as long as this engine: copies of it
    // share that text without counting references, so call lists can take
    // their parameters' names at no cost. For the names of declarations only.
    QString KeptName(const QString& name);
    // Caches are used while running, never while compiling or reading constants.
    bool Caching() const { return ExecutionCaches && !compiling_ && !constMode_; }
    // The entry of a token for a note of the kind (TExecutionCache::Note), or nil.
    TTokenCache* NoteAt(qint32 index, TNoteKind kind) { return cache_.Note(index, parser_.Count(), kind); }
    // The name noted at a token, or nil.
    const TNameCache* NameNoteAt(qint32 index) const {
        const TTokenCache* tc = cache_.Find(index);
        return tc ? tc->name : nullptr;
    }
    bool NameCacheHolds(const TNameCache& c, const TWithList& with, const TVarList* locals, qint32 at) const;
    // Stores what a name was found to be, with the facts it depends on.
    void RecordName(TNameCache* c, const TNameCache& found, const TWithList& with, const TVarList* locals);
    // The method named by the current token, with "!" before it, of the class
    // or an ancestor: constructors called after "ClassName." or a class reference.
    TProcedure* FindConstructor(TTypeRec* cls);
    // The field of the record named by the current token, or nil.
    TScriptVariant* RecordMember(TScriptVariant* rec);
    // The field or property slot, else the method, that the current token
    // names in an instance seen as cls from outside (or from inside a method
    // of cls); both nil when none.
    void InstanceMember(TInstance* inst, TTypeRec* cls, TScriptVariant*& field, TProcedure*& method, bool inside);
    // The value a cached name refers to when it is a plain variable, field or
    // function result; nil when it is something else or no longer holds.
    // Locals and globals outside any WITH are answered here, the rest by
    // the full check.
    TScriptVariant* CachedNameReference(const TNameCache* c, qint32 at, TWithList& with, TVarList* locals) {
        if (!c) return nullptr;
        if (c->withCount == 0 && with.isEmpty()) {
            const qint32 count = locals ? qint32(locals->size()) : -1;
            if (c->kind == nkLocal && count == c->localsCount) {
                const TIFNamedVariable& e = (*locals)[size_t(c->slot)];
                if (e.name.constData() == c->localName) return e.value;
            } else if (c->kind == nkGlobal && count == c->localsCount && c->epoch == namesEpoch_) {
                return c->global;
            }
        }
        return CheckedNameReference(*c, at, with, locals);
    }
    TScriptVariant* CachedNameReference(qint32 at, TWithList& with, TVarList* locals) {
        const TTokenCache* tc = cache_.Find(at);
        return CachedNameReference(tc ? tc->name : nullptr, at, with, locals);
    }
    TScriptVariant* CheckedNameReference(const TNameCache& c, qint32 at, TWithList& with, TVarList* locals);
    // The names the engine gives entries of a call's list.
    static const QString& SelfName();
    static quint32 SelfHash();
    static const QString& ResultName();
    static quint32 ResultHash();
    void FreeLiterals();
    std::vector<std::unique_ptr<TProcedure>> procs_;
    TNameIndex procIndex_;
    // The procedures being called, innermost last. Pushed and popped at
    // every call, so both stay inline where calls run; only growing is a call.
    class TCallStack {
    public:
        inline __attribute__((always_inline)) void push_back(TProcedure* p) {
            if (items_.size() == used_) [[unlikely]]
                grow();
            items_[used_++] = p;
        }
        void pop_back() { --used_; }
        TProcedure* back() const { return items_[used_ - 1]; }
        bool empty() const { return used_ == 0; }
        size_t size() const { return used_; }
        void resize(size_t n) { used_ = n < used_ ? n : used_; } // only ever shrinks
        void clear() { used_ = 0; }

    private:
        __attribute__((noinline)) void grow() { items_.resize(used_ < 16 ? 32 : 2 * used_); }
        std::vector<TProcedure*> items_;
        size_t used_ = 0;
    };
    TCallStack callStack_;
    TVarList* currentParams_ = nullptr;
    TInstanceList instances_;
    std::vector<TScriptVariant*> pending_;
    std::vector<TScriptEngine*> attached_;
    struct Cleanup { CleanupCallback callback; void* resource; };
    std::vector<Cleanup> cleanups_;
    TTypeRec* baseTypes_[29] = {};
    TTypeRec* varRefType_ = nullptr;
    TTypeRec* arrayType_ = nullptr;
    TTypeRec* tobject_ = nullptr;
    TTypeRec* bareProcType_ = nullptr; // type of method pointers made by "@"
    bool compiling_ = false; // passing over bodies while compiling runs no line checks
    bool constMode_ = false; // CONST expressions: literals, constants and operators only
    // The open-array value parameter being read: a single value given for it
    // becomes a one-element array (Locate(h, 'CODE', 'c3', ...)).
    TScriptVariant* openArrayArg_ = nullptr;
    quint8 jump_ = 0; // pending BREAK (kwBreak) or CONTINUE (kwContinue)
};

// Adds an untyped var-reference type under the upper-cased name (used by
// routines declared for native calls).
TTypeRec* DeclareVarRefType(TScriptEngine* engine, const QString& name);
// Whether a variable of type `actual` can be passed for a VAR or CONST
// parameter declared of type `declared` (`varRef`: the untyped parameter type).
inline bool AcceptsVarArgument(TTypeRec* declared, TTypeRec* actual, TTypeRec* varRef) {
    if (declared == actual || declared == varRef) return true;
    return declared && actual && declared->kind == btArray && !declared->ext && actual->kind == btArray;
}

template <class Body> bool TScriptEngine::Guarded(Body&& body) {
    try {
        body();
        return true;
    } catch (const std::bad_alloc&) {
        RecordException(erOutOfMemory, QString());
    } catch (const std::exception& e) {
        RecordException(erCustom, QString::fromUtf8(e.what()));
    } catch (...) {
        RecordException(erCustom, QStringLiteral("unknown error"));
    }
    return false;
}

// Inlined where calls run bodies, from the tokens and decoded alike.

// How a body's run ends: EXIT (or a stop) ends only the body, and the
// parser goes back to where the call left it.
inline bool TScriptEngine::EndBody(bool ok, qint32 saved) {
    jump_ = 0;
    if (!ok && error_.code == erStop) {
        ClearError();
        ok = true;
    }
    parser_.SetIndex(saved);
    return ok && error_.code == 0;
}

// A script procedure's body run on its list of arguments (decoded when
// given), with RESULT appended for a function; RESULT is the returned value
// itself, taken out of the list before the list is cleared.
inline TScriptVariant* TScriptEngine::RunScriptBody(TProcedure* proc, TVarList& params, TInstance* inst,
                                             const TDecodedProc* decoded) {
    const size_t resultIndex = params.size();
    TScriptVariant* result = nullptr;
    if (proc->sig.result) {
        result = CreateVariant(proc->sig.result);
        params.push_back({ResultName(), ResultHash(), result});
    }
    const bool ok = decoded ? RunDecodedBody(*decoded, params, inst) : RunBody(proc, params, inst);
    if (result) {
        // The list no longer owns it; the locals after it stay in place.
        params[resultIndex].value = nullptr;
        if (!ok) {
            DestroyVariant(result);
            result = nullptr;
        }
    }
    return result;
}

} // namespace tamsel::engine
