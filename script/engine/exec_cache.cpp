// The execution caches' storage, and the engine's checks of a cached name
// lookup (exec_cache.h describes what is kept and when it holds).
#include "script/engine/exec_cache.h"

#include "script/engine/engine.h"

namespace tamsel::engine {

// Swapping with empty temporaries frees the page table's and the asked flags' capacity, not only
// their elements. Because asked_ is left empty, the next Admit reserves it again. held_ is then
// noted as zero.
void TExecutionCache::Clear() {
    std::vector<std::unique_ptr<TTokenCache*[]>>().swap(pages_);
    std::vector<quint8>().swap(asked_);
    tokens_.clear();
    names_.clear();
    members_.clear();
    exprs_.clear();
    skips_.clear();
    vars_.clear();
    statements_.clear();
    held_.Note(0);
}

// Operands are numbered by places. For each level from 1 to 3, that level's operators fold from
// left to right, and each step joins the operand to its left and the one to its right into the
// left place. Example: in a+b*c, * is level 1 and + is level 2. Level 1 gives {1,2,*} and leaves
// places 0,1; level 2 then gives {0,1,+}.
std::vector<TExprCache::Step> ReduceOrder(const std::vector<TCachedOperator>& operators) {
    std::vector<TExprCache::Step> steps;
    std::vector<quint8> places, ops, levels;
    for (size_t i = 0; i <= operators.size(); ++i) places.push_back(quint8(i));
    for (const TCachedOperator& o : operators) {
        ops.push_back(o.op);
        levels.push_back(o.level);
    }
    for (quint8 level = 1; level <= 3; ++level)
        for (size_t i = 0; i < ops.size();) {
            // i is not advanced after a fold, because erasing moves the next operator into
            // position i. Operators whose level is outside 1 to 3 never produce a step.
            if (levels[i] != level) {
                ++i;
                continue;
            }
            steps.push_back({places[i], places[i + 1], ops[i]});
            places.erase(places.begin() + qptrdiff(i) + 1);
            ops.erase(ops.begin() + qptrdiff(i));
            levels.erase(levels.begin() + qptrdiff(i));
        }
    return steps;
}

// The first operand reuses target, and each later one takes next and advances it. Example: 3
// operands, target 4, next 6 give at = 4,6,7 and leave next at 8. Hitting maxSlots returns false
// with at partly filled.
bool AllotSlots(size_t operands, quint8 target, quint8& next, int maxSlots, std::vector<quint8>& at) {
    at.resize(operands);
    for (size_t i = 0; i < operands; ++i) {
        if (i == 0) {
            at[i] = target;
        } else {
            if (next >= maxSlots) return false;
            at[i] = next++;
        }
    }
    return true;
}

// An entry is made only when a token is asked for the same kind a second time. The first request
// just sets that kind's bit and returns null. A passed entry is returned unchanged.
TTokenCache* TExecutionCache::Admit(qint32 index, qint32 tokenCount, TNoteKind kind, TTokenCache* entry) {
    if (index < 0 || index >= tokenCount) return nullptr;
    // asked_ holds one flag byte per token and is charged to held_ once, on first use. If the
    // memory check refuses, nothing is recorded.
    if (asked_.empty()) {
        if (!memory::CacheRoomFor(tokenCount)) return nullptr;
        held_.Add(tokenCount);
        asked_.assign(size_t(tokenCount), 0);
    }
    quint8& asked = asked_[size_t(index)];
    if (!(asked & kind)) {
        asked |= kind;
        return nullptr;
    }
    if (entry) return entry;
    const size_t page = size_t(index) >> kPageBits;
    if (pages_.size() <= page) {
        // The table is sized for every token at once, and the extra page covers the final partial
        // page. Only the pointers it adds are charged to held_.
        const size_t pages = (size_t(tokenCount) >> kPageBits) + 1;
        const qint64 bytes = qint64((pages - pages_.size()) * sizeof(void*));
        if (!memory::CacheRoomFor(bytes)) return nullptr;
        held_.Add(bytes);
        pages_.resize(pages);
    }
    // Each page is allocated and charged only when its first entry is created.
    if (!pages_[page]) {
        constexpr qint64 kPageBytes = qint64(sizeof(TTokenCache*)) << kPageBits;
        if (!memory::CacheRoomFor(kPageBytes)) return nullptr;
        held_.Add(kPageBytes);
        pages_[page] = std::make_unique<TTokenCache*[]>(size_t(1) << kPageBits);
    }
    TTokenCache* made = New(tokens_);
    pages_[page][size_t(index) & kPageMask] = made;
    return made;
}

namespace {

// Var references are followed first. A null target gives the default key, and the class part is
// set only for a class with an instance.
TWithKey WithKeyOf(TScriptVariant* entry) {
    TScriptVariant* e = FollowVarRef(entry);
    if (!e) return {};
    return {e->type, e->kind() == btClass && e->inst ? e->inst->cls : nullptr};
}

} // namespace

bool TScriptEngine::NameCacheHolds(const TNameCache& c, const TWithList& with, const TVarList* locals,
                                   qint32 at) const {
    if (c.kind == nkNone || with.size() != c.withCount) return false;
    if ((locals ? qint32(locals->size()) : -1) != c.localsCount) return false;
    // Global, procedure and type hits go stale when namesEpoch_ changes.
    if ((c.kind == nkGlobal || c.kind == nkProcedure || c.kind == nkType) && c.epoch != namesEpoch_) return false;
    for (int i = 0; i < c.withCount; ++i)
        if (!(WithKeyOf(with[i]) == c.with[i])) return false;
    if (c.kind == nkLocal) {
        const QString& stored = (*locals)[size_t(c.slot)].name;
        // The pointer comparison is a quick check, and the text of the token at `at` decides when
        // the pointers differ.
        if (stored.constData() != c.localName && stored != parser_.TextOf(at)) return false;
    }
    return true;
}

void TScriptEngine::RecordName(TNameCache* c, const TNameCache& found, const TWithList& with,
                               const TVarList* locals) {
    if (!c) return;
    *c = found;
    // A stack with more WITH entries than kMaxWith can't be keyed, so it is stored as nkNone and
    // never holds.
    if (found.kind == nkNone || with.size() > TNameCache::kMaxWith) {
        c->kind = nkNone;
        return;
    }
    c->withCount = quint8(with.size());
    for (qsizetype i = 0; i < with.size(); ++i) c->with[i] = WithKeyOf(with[i]);
    c->localsCount = locals ? qint32(locals->size()) : -1;
    c->epoch = namesEpoch_;
    // The name's data pointer is kept for NameCacheHolds' quick comparison.
    if (found.kind == nkLocal) c->localName = (*locals)[size_t(found.slot)].name.constData();
}

TScriptVariant* TScriptEngine::CheckedNameReference(const TNameCache& cache, qint32 at, TWithList& with,
                                                    TVarList* locals) {
    const TNameCache* c = &cache;
    if (!NameCacheHolds(*c, with, locals, at)) return nullptr;
    switch (c->kind) {
    case nkLocal: return (*locals)[size_t(c->slot)].value;
    case nkGlobal: return c->global;
    case nkWithField: {
        TInstance* inst = FollowVarRef(with[c->entry])->inst;
        // A field of a destroyed instance yields null rather than a stale value.
        return inst->destroyed ? nullptr : inst->fields[size_t(c->slot)].value;
    }
    case nkWithRecordField: return FollowVarRef(with[c->entry])->list->at(c->slot);
    case nkProcedure:
    case nkWithMethod: {
        // Inside a function, its own name not followed by "(" stands for its result.
        TTypeRec* entryClass = c->kind == nkWithMethod ? FollowVarRef(with[c->entry])->type : nullptr;
        if (!locals || parser_.KindAt(at + 1) == tkOpenRound || !NamesRunningFunction(c->procedure, entryClass))
            return nullptr;
        // The result variable is looked up by name among the locals, and null is returned if it is
        // absent.
        const int ri = FindVariable(*locals, ResultName(), ResultHash());
        return ri < 0 ? nullptr : (*locals)[size_t(ri)].value;
    }
    default: return nullptr;
    }
}

} // namespace tamsel::engine
