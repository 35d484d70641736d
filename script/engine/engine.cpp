// Engine object: creation, error state, tables, the main run and the reset
// after a run.
#include "script/engine/engine.h"

#include <sys/resource.h>

namespace tamsel::engine {

namespace {

// Initial-exec: the library is linked into programs, and this keeps the
// access a plain thread-pointer offset even in position-independent code.
__attribute__((tls_model("initial-exec"))) thread_local uintptr_t g_stackBase = 0;
__attribute__((tls_model("initial-exec"))) thread_local int g_entryDepth = 0;

uintptr_t stackBudget() {
    static const uintptr_t budget = [] {
        rlimit rl{};
        uintptr_t limit = 8u << 20;
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur > 0)
            limit = uintptr_t(rl.rlim_cur);
        if (limit > (64u << 20)) limit = 64u << 20;
        return limit / 2;
    }();
    return budget;
}

} // namespace

// Marks the outermost entry into any engine on this thread; the stack used
// below it is what the guard measures.
TScriptEngine::StackScope::StackScope(TScriptEngine* engine) : memoryBudget(engine->MaxMemory) {
    if (g_entryDepth++ == 0) g_stackBase = uintptr_t(__builtin_frame_address(0));
    const uintptr_t budget = stackBudget();
    engine->stackLimit_ = g_stackBase > budget ? g_stackBase - budget : 0;
}
TScriptEngine::StackScope::~StackScope() { --g_entryDepth; }

// The slow path of the guard: the frame lies below this engine's limit. The
// limit may be stale (set by an entry on another stack base), so the used
// stack is measured again from the current entry's base.
bool TScriptEngine::StackOverflow() {
    const uintptr_t here = uintptr_t(__builtin_frame_address(0));
    if (g_entryDepth == 0 || g_stackBase <= here || g_stackBase - here <= stackBudget()) return false;
    SetError(erOutOfMemory);
    return true;
}

TScriptEngine::TScriptEngine(void* hostContext) : HostContext(hostContext) {}

const QString& TScriptEngine::SelfName() {
    static const QString name = QStringLiteral("SELF");
    return name;
}
quint32 TScriptEngine::SelfHash() {
    static const quint32 hash = MakeHash(SelfName());
    return hash;
}
const QString& TScriptEngine::ResultName() {
    static const QString name = QStringLiteral("RESULT");
    return name;
}
quint32 TScriptEngine::ResultHash() {
    static const quint32 hash = MakeHash(ResultName());
    return hash;
}

TScriptEngine::~TScriptEngine() {
    ResetRuntime();
    FreeLiterals();
    ClearTables();
    FreeAttachedUnits();
}

QString TScriptEngine::KeptName(const QString& name) {
    const std::u16string& kept =
        *keptNames_.emplace(reinterpret_cast<const char16_t*>(name.constData()), size_t(name.size())).first;
    return QString::fromRawData(reinterpret_cast<const QChar*>(kept.data()), qsizetype(kept.size()));
}

void TScriptEngine::FreeLiterals() {
    for (TScriptVariant* v : literalAt_) DestroyVariant(v);
    literalAt_.clear();
}

// Attached unit engines live until the next compile or the destruction,
// because this engine's procedure copies and type aliases point into them.
void TScriptEngine::FreeAttachedUnits() {
    for (TScriptEngine* e : attached_)
        if (e->IsOwned) delete e;
    attached_.clear();
}

void TScriptEngine::SetRunError(TScriptEngine* source, quint16 code) {
    if (code == 0) {
        error_ = TScriptError();
        return;
    }
    if (error_.code != 0) return;
    error_.code = code;
    error_.position = source->parser_.CurrentPos();
    error_.param.clear();
    error_.module = source->ModuleName;
}

void TScriptEngine::SetRunErrorText(TScriptEngine* source, quint16 code, const QString& text) {
    if (code == 0) {
        error_ = TScriptError();
        return;
    }
    if (error_.code != 0) return;
    SetRunError(source, code);
    error_.param = text;
}

// ---- tables

void TScriptEngine::ClearTables() {
    ClearVariableList(globals_);
    globalIndex_.clear();
    procs_.clear();
    procIndex_.clear();
    types_.clear();
    typeIndex_.clear();
    shapeIndex_.clear();
    anonymousAt_.clear();
    for (TTypeRec*& t : baseTypes_) t = nullptr;
    varRefType_ = arrayType_ = tobject_ = bareProcType_ = nullptr;
    uses_.Clear();
}

TTypeRec* TScriptEngine::FindType(const QString& upperName) const {
    return FindType(upperName, MakeHash(upperName));
}

TTypeRec* TScriptEngine::FindType(const QString& upperName, quint32 hash) const {
    int i = typeIndex_.find(upperName, hash);
    return i < 0 ? nullptr : types_[size_t(i)].get();
}

TTypeRec* TScriptEngine::AddType(const QString& name, quint16 kind, TTypeRec* ext) {
    const quint64 shapeKey = (quint64(kind) << 48) ^ quint64(quintptr(ext));
    if (!name.isEmpty()) {
        if (typeIndex_.contains(name)) return nullptr;
    } else if (kind != btClass && kind != btRecord && kind != btProcType && kind != btEnum) {
        // An anonymous request for a shape that exists yields the first type of that shape.
        auto it = shapeIndex_.find(shapeKey);
        if (it != shapeIndex_.end()) return it->second;
    }
    auto t = std::make_unique<TTypeRec>();
    t->name = name;
    t->hash = MakeHash(name);
    t->kind = kind;
    t->ext = ext;
    t->id = int(types_.size());
    if (!name.isEmpty()) {
        typeIndex_.insert(name, t->id);
        NameAdded();
    }
    shapeIndex_.emplace(shapeKey, t.get());
    types_.push_back(std::move(t));
    return types_.back().get();
}

TTypeRec* TScriptEngine::BaseType(quint16 kind) const { return kind < 29 ? baseTypes_[kind] : nullptr; }

int TScriptEngine::FindProcedure(const QString& upperName) const {
    return procIndex_.find(upperName);
}

TScriptVariant* TScriptEngine::AddGlobal(TScriptVariant* v, const QString& name) {
    AddVariable(globals_, v, name);
    globalIndex_.insert(name, int(globals_.size()) - 1);
    NameAdded();
    return v;
}

int TScriptEngine::FindGlobal(const QString& name, quint32 hash) const {
    return globalIndex_.find(name, hash);
}

TInstance* TScriptEngine::NewInstance(TTypeRec* cls) {
    auto* inst = new TInstance();
    inst->cls = cls;
    inst->charged = qint64(sizeof(TInstance));
    memory::Charge(inst->charged);
    instances_.Link(inst);
    return inst;
}

void TScriptEngine::FreeInstances() {
    std::vector<TInstance*> all;
    for (TInstance* i = instances_.head; i; i = i->next) all.push_back(i);
    // Held while their slots go, so that no release frees one meanwhile.
    for (TInstance* i : all) RetainInstance(i);
    for (TInstance* i : all) {
        i->destroyed = true;
        DestroyInstanceFields(i);
    }
    for (TInstance* i : all) {
        instances_.Unlink(i);
        ReleaseInstance(i);
    }
}

void TScriptEngine::ReleasePending(size_t mark) {
    while (pending_.size() > mark) {
        TScriptVariant* v = pending_.back();
        pending_.pop_back();
        DestroyVariant(v);
    }
}

void TScriptEngine::RecordException(quint16 code, const QString& text) {
    try {
        SetErrorText(code, text);
    } catch (...) {
        SetError(code);
    }
}

// ---- main run

bool TScriptEngine::ExecuteMain() {
    StackScope scope(this);
    callStack_.clear();
    currentParams_ = nullptr;
    if (MainPosition < 0) return false;
    ClearError();
    jump_ = 0;
    parser_.SetCurrentPos(MainPosition);
    Guarded([&] {
        TWithList with;
        bool ok = ExecuteStatements(with, nullptr, false);
        if (ok && error_.code == 0 && parser_.CurrentKind() != tkPeriod && !IsUnit) SetError(erPeriodExpected);
    });
    if (error_.code == erStop) error_.code = 0;
    // After an exception the frames it skipped left these as they were.
    callStack_.clear();
    currentParams_ = nullptr;
    openArrayArg_ = nullptr;
    ReleasePending(0);
    jump_ = 0;
    NestingDepth = 0;
    return error_.code == 0;
}

bool TScriptEngine::CallLineHook() {
    quint16 answer = OnLine(HostContext, this, parser_.CurrentPos());
    if (answer) SetError(answer);
    return error_.code != 0;
}

void TScriptEngine::ResetRuntime() {
    exceptionError_ = TScriptError();
    // Constants (read-only globals) keep their values; variables start afresh.
    // A global that refers to an attached unit's variable keeps its target:
    // the unit resets that variable itself.
    for (TIFNamedVariable& g : globals_)
        if (g.value && !g.value->readOnly() && !(g.value->kind() == btVarRef && g.value->ref))
            ChangeVariantType(g.value, g.value->type);
    NestingDepth = 0;
    // Attached units live until the next compile (this engine's procedure
    // copies point into them), but their run ends with this one.
    for (TScriptEngine* unit : attached_) unit->ResetRuntime();
    while (!cleanups_.empty()) {
        Cleanup c = cleanups_.back();
        cleanups_.pop_back();
        if (c.callback) c.callback(HostContext, c.resource);
    }
    ReleasePending(0);
    FreeInstances();
}

void TScriptEngine::RegisterCleanup(CleanupCallback callback, void* resource) {
    cleanups_.push_back({callback, resource});
}

void TScriptEngine::UnregisterCleanup(void* resource) {
    for (size_t i = cleanups_.size(); i-- > 0;)
        if (cleanups_[i].resource == resource) {
            cleanups_.erase(cleanups_.begin() + qptrdiff(i));
            return;
        }
}

bool TScriptEngine::IsCleanupRegistered(CleanupCallback callback, void* resource) const {
    for (const Cleanup& c : cleanups_)
        if (c.resource == resource && c.callback == callback) return true;
    return false;
}

} // namespace tamsel::engine
