// Calls made from decoded code (decoded.h), as CallWithArguments makes them
// from the tokens: the arguments read in the order written into the
// callee's list (SELF, the parameters, RESULT, the body's locals), the call
// stack and the current list set while the body runs.
//
// A callee whose body is decoded runs on a frame of its own pool
// (TDecodedFramePool): the list is the one the walker would build, with the
// same names in the same order, but the values of plain types are kept from
// the last call, emptied, instead of being made and freed for each call. A
// value something still refers to when the call ends (pinned) is left to
// that holder and a new one is made for the next call.
#include "script/engine/decoded_run.h"

namespace tamsel::engine {

void TDecodedStore::FreeFrames() {
    for (TDecodedProc& dp : procs_) {
        for (TVarList* list : dp.frames.free) {
            for (TIFNamedVariable& entry : *list)
                if (entry.value) {
                    // Kept values are empty values of plain types, off the
                    // account: back on it to be freed, without looking at
                    // their types, which may have gone already.
                    memory::Charge(kValueBytes);
                    delete entry.value;
                }
            delete list;
        }
        dp.frames.free.clear();
    }
}

namespace {

// Whether a kept number can stay in its entry for the next call: nothing
// refers to it any more and it is still of the entry's type.
inline bool numberStays(const TScriptVariant* v, const TTypeRec* type) {
    return v && !v->pins && !v->orphan && v->type == type;
}

// Whether a list has as many entries as dp's frames (compared in bytes,
// without the division a count of entries takes).
inline bool wholeFrame(const TDecodedProc& dp, const TVarList* list) {
    return size_t(reinterpret_cast<const char*>(std::to_address(list->end())) -
                  reinterpret_cast<const char*>(list->data())) == dp.frames.bytes;
}

// Whether a frame goes back to dp's pool after the call: not once the store
// was cleared (dp went with it), nor to a full pool.
bool frameKept(const TDecodedProc& dp, bool cleared, const TVarList* list) {
    return !cleared && dp.frames.free.size() < TDecodedFramePool::kMaxFree && wholeFrame(dp, list);
}

// The frame back in dp's pool after the call, with the values of plain
// types emptied and kept, the others freed; freed whole when it does not go
// back.
__attribute__((noinline)) void giveFrameOf(const TDecodedProc& dp, bool cleared, TVarList* list);

inline __attribute__((always_inline)) void giveFrame(const TDecodedProc& dp, bool cleared, TVarList* list) {
    // Once the store was cleared dp is gone: nothing of it is read.
    if (cleared || !dp.frames.numbersOnly || !frameKept(dp, cleared, list)) return giveFrameOf(dp, cleared, list);
    TDecodedFramePool& pool = dp.frames;
    // Numbers only: each value kept, as new, unless something still refers to it.
    // As many entries as the layout (frameKept).
    TTypeRec* const* types = pool.types.data();
    TIFNamedVariable* entries = list->data();
    const size_t n = pool.types.size();
    size_t i = 0;
    if (pool.selfFirst) {
        // SELF kept, its instance let go as giveFrameOf lets it go.
        TScriptVariant*& self = entries[0].value;
        if (numberStays(self, types[0])) {
            SetInstance(self, nullptr);
        } else {
            DestroyVariant(self);
            self = CreateVariant(types[0]);
        }
        i = 1;
    }
    for (; i < n; ++i) {
        TScriptVariant*& v = entries[i].value;
        if (numberStays(v, types[i])) {
            UnparkFrameValue(v);
            continue;
        }
        DestroyVariant(v);
        v = CreateVariant(types[i]);
    }
    memory::Charge(-pool.keptBytes);
    pool.free.push_back(list);
}

void giveFrameOf(const TDecodedProc& dp, bool cleared, TVarList* list) {
    if (!frameKept(dp, cleared, list)) {
        ClearVariableList(*list);
        delete list;
        return;
    }
    TDecodedFramePool& pool = dp.frames;
    const TDecodedFramePool::Slot* layout = pool.layout.data();
    TTypeRec* const* types = pool.types.data();
    TIFNamedVariable* entries = list->data();
    const size_t n = list->size();
    for (size_t i = 0; i < n; ++i) {
        TScriptVariant* v = entries[i].value;
        switch (layout[i]) {
        case TDecodedFramePool::fsNone:
        case TDecodedFramePool::fsMake:
            if (v) {
                DestroyVariant(v);
                entries[i].value = nullptr;
            }
            continue;
        case TDecodedFramePool::fsNumber:
            if (numberStays(v, types[i])) continue;
            break;
        case TDecodedFramePool::fsSelf:
            if (numberStays(v, types[i])) {
                // The instance let go as the value's end would let it go.
                SetInstance(v, nullptr);
                continue;
            }
            break;
        case TDecodedFramePool::fsText:
            if (v && v->type == types[i] && ParkFrameValue(v)) continue;
            break;
        }
        DestroyVariant(v);
        entries[i].value = CreateVariant(types[i]);
    }
    memory::Charge(-pool.keptBytes);
    pool.free.push_back(list);
}

} // namespace

// The entries of a frame of dp with their values; the pool's layout noted
// at the first one.
TVarList* DecodedRun::NewFrame(const TDecodedProc& dp) {
    TDecodedFramePool& pool = dp.frames;
    const TProcedure* proc = dp.proc;
    auto* list = new TVarList();
    const bool build = !pool.built;
    auto add = [&](const QString& name, quint32 hash, TTypeRec* type) {
        list->push_back({name, hash, nullptr});
        if (!build) return;
        type = type ? ResolveAlias(type) : nullptr;
        const bool self = list->size() == 1 && proc->classType;
        pool.types.push_back(type);
        pool.layout.push_back(self                      ? TDecodedFramePool::fsSelf
                              : !type                   ? TDecodedFramePool::fsNone
                              : type->kind == btString  ? TDecodedFramePool::fsText
                              : IsPlainKind(type->kind) ? TDecodedFramePool::fsNumber
                                                        : TDecodedFramePool::fsMake);
        if (self) pool.selfFirst = true;
        else if (pool.layout.back() != TDecodedFramePool::fsNumber) pool.numbersOnly = false;
        if (self || (type && IsPlainKind(type->kind))) pool.keptBytes += kValueBytes;
    };
    if (proc->classType) add(TScriptEngine::SelfName(), TScriptEngine::SelfHash(), proc->classType);
    for (const TParamDef& def : proc->sig.params) add(def.name, def.hash, def.mode ? nullptr : def.type);
    if (proc->sig.result) add(TScriptEngine::ResultName(), TScriptEngine::ResultHash(), proc->sig.result);
    if (dp.vars)
        for (const TVarSectionCache::Decl& d : dp.vars->decls) add(d.name, d.hash, d.type);
    if (build && proc->sig.result) {
        const size_t ri = (proc->classType ? 1 : 0) + size_t(proc->sig.params.size());
        if (pool.layout[ri] == TDecodedFramePool::fsNumber) pool.numberResult = qint32(ri);
    }
    pool.built = true;
    pool.bytes = pool.layout.size() * sizeof(TIFNamedVariable);
    for (size_t i = 0; i < list->size(); ++i)
        if (pool.types[i] && pool.layout[i] != TDecodedFramePool::fsNone) (*list)[i].value = CreateVariant(pool.types[i]);
    return list;
}

// A frame of dp's pool for a call: the kept values back in use and new.
TVarList* DecodedRun::TakeFrame(const TDecodedProc& dp) {
    TDecodedFramePool& pool = dp.frames;
    if (pool.free.empty()) return NewFrame(dp);
    TVarList* list = pool.free.back();
    pool.free.pop_back();
    memory::Charge(pool.keptBytes);
    const TDecodedFramePool::Slot* layout = pool.layout.data();
    TIFNamedVariable* entries = list->data();
    const size_t n = list->size();
    for (size_t i = 0; i < n; ++i) {
        if (layout[i] == TDecodedFramePool::fsNumber || layout[i] == TDecodedFramePool::fsText)
            UnparkFrameValue(entries[i].value);
        else if (layout[i] == TDecodedFramePool::fsMake)
            entries[i].value = CreateVariant(pool.types[i]);
    }
    return list;
}

bool DecodedRun::VarArgumentOf(TScriptEngine& e, const TDecodedCall::Arg& a, const TParamDef& def, TDecodedFrame& f,
                               TScriptVariant*& d) {
    bool isRef = true;
    if (!Desig(e, *a.ref, f, d, isRef) || !d) return false;
    return CheckVarArgument(e, a, def, d);
}

bool DecodedRun::CheckVarArgument(TScriptEngine& e, const TDecodedCall::Arg& a, const TParamDef& def,
                                  TScriptVariant* d) {
    TScriptVariant* fv = FollowVarRef(d);
    if (def.mode == '!' && (d->readOnly() || (fv && fv->readOnly()))) {
        e.parser_.SetIndex(a.end);
        e.SetError(erVariableExpected);
        return false;
    }
    if (!fv || !AcceptsVarArgument(def.type, fv->type, e.varRefType_)) {
        e.parser_.SetIndex(a.end);
        e.SetError(erTypeMismatch);
        return false;
    }
    return true;
}

bool DecodedRun::PassArgument(TScriptEngine& e, const TDecodedCall::Arg& a, const TParamDef& def, TDecodedFrame& f,
                              TScriptVariant*& entry) {
    if (!a.mode) return EvalInto(e, *a.value, f, entry);
    TScriptVariant* d = nullptr;
    if (!VarArgument(e, a, def, f, d)) return false;
    entry = e.MakeReference(d);
    if (def.mode == '^') entry->flags |= 1;
    return true;
}

// The call meets an instance of another class than the last one: the
// method and decoded body found for that class before, else the method
// looked up by its name (once per class, as the walker finds it).
static void switchClass(TScriptEngine& e, const TDecodedCall& c, TInstance* inst) {
    if (c.lastSeen < c.seenCount && c.seen[c.lastSeen].cls == c.lastClass) c.seen[c.lastSeen].callee = c.lastCallee;
    c.lastClass = inst->cls;
    for (quint8 i = 0; i < c.seenCount; ++i)
        if (c.seen[i].cls == inst->cls) {
            c.lastSeen = i;
            c.lastProc = c.seen[i].proc;
            c.lastCallee = c.seen[i].callee;
            return;
        }
    TProcedure* m = nullptr;
    if (c.accessor) m = TScriptEngine::ResolveVirtual(inst->cls, c.proc);
    else e.FindMethod(inst, c.lookup, c.name, 0, c.inside, m);
    c.lastProc = m;
    c.lastCallee = nullptr;
    // A class not met before takes a free entry, or the one after the last used.
    c.lastSeen = c.seenCount < TDecodedCall::kMaxSeen ? c.seenCount++ : quint8((c.lastSeen + 1) % TDecodedCall::kMaxSeen);
    c.seen[c.lastSeen] = {inst->cls, m, nullptr};
}

TProcedure* DecodedRun::Resolve(TScriptEngine& e, const TDecodedCall& c, TInstance* inst) {
    if (inst->cls != c.lastClass) switchClass(e, c, inst);
    if (!c.lastProc) {
        e.parser_.SetIndex(c.nameAt);
        e.SetErrorText(erUnknownIdentifier, c.name);
    }
    return c.lastProc;
}

bool DecodedRun::ReadCall(TScriptEngine& e, const TDecodedOp& op, TDecodedFrame& f, TScriptVariant*& ref,
                          TScriptVariant*& temp) {
    TInstance* inst = nullptr;
    if (!CallInstance(e, *op.call, f, op.from, inst)) return false;
    temp = Call(e, *op.call, f, inst, &ref);
    if (!CallFailed(e, temp, ref)) return true;
    ref = nullptr;
    return false;
}

// The call on a list of its own, as RunScriptBody runs it (decoded or not).
TScriptVariant* DecodedRun::CallOnList(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                       TProcedure* proc) {
    if (c.onValues) return StdOnValues(e, c, f);
    TVarList params = e.TakeList();
    if (inst)
        params.push_back({TScriptEngine::SelfName(), TScriptEngine::SelfHash(),
                          e.InstanceValue(proc->classType ? proc->classType : inst->cls, inst)});
    const TParamDef* defs = proc->sig.params.constData();
    for (size_t i = 0; i < c.args.size(); ++i) {
        const TParamDef& def = defs[i];
        params.push_back({def.name, def.hash, def.mode ? nullptr : CreateVariant(def.type)});
        if (!PassArgument(e, c.args[i], def, f, params.back().value)) {
            e.GiveList(params);
            return nullptr;
        }
    }
    e.parser_.SetIndex(c.after);
    if (proc->kind == 0 && proc->owner != &e) {
        TScriptVariant* r = e.CallInOwner(proc, params);
        e.GiveList(params);
        return r;
    }
    e.callStack_.push_back(proc);
    TVarList* savedParams = e.currentParams_;
    e.currentParams_ = &params;
    TScriptVariant* result = nullptr;
    if (proc->kind != 0) {
        result = e.CallNative(proc, params, true);
    } else if (proc->bodyIndex < 0) {
        e.SetErrorText(erUnsatisfiedForward, proc->name);
    } else {
        // A callee not decoded when this call was may be by now.
        const TDecodedProc* callee = c.callee && c.callee->epoch == e.namesEpoch_ && c.callee->proc == proc &&
                                             !c.callee->provisional
                                         ? c.callee
                                         : e.DecodedFor(proc);
        if (!c.resolve) c.callee = callee;
        else c.lastCallee = callee;
        result = e.RunScriptBody(proc, params, inst, callee);
    }
    e.callStack_.pop_back();
    e.currentParams_ = savedParams;
    e.GiveList(params);
    return result;
}

namespace {

// How a value argument of static kind vk, held as `hold`, goes into a
// parameter's value of type `type` (TDecodedCall::Store): what StoreNumber
// and storeNumber do for these kinds, without looking at them.
TDecodedCall::Store argumentStore(const TDecodedExpr& x, const TTypeRec* type) {
    if (!x.numeric || !type || x.targetType != type) return TDecodedCall::asGeneral;
    const quint16 tk = type->kind, vk = x.type->kind;
    if (x.hold == dhInt && tk == vk &&
        (tk == btLongInt || tk == btCardinal || tk == btChar || (tk == btEnum && type == x.type)))
        return TDecodedCall::asBits;
    if (x.hold == dhReal && dops::InDouble(tk) && dops::InDouble(vk)) return TDecodedCall::asDouble;
    if (x.hold == dhInt && tk == btBoolean && vk == btBoolean) return TDecodedCall::asBool;
    if (x.hold == dhInt && dops::InDouble(tk) && vk == btLongInt) return TDecodedCall::asIntDouble;
    if (x.hold == dhReal && dops::InDouble(tk) && IsRealKind(vk)) return TDecodedCall::asRealDouble;
    return TDecodedCall::asGeneral;
}

} // namespace

// The stores of c's arguments into the frames of dp (TDecodedCall::Store).
void DecodedRun::FindStores(const TDecodedCall& c, const TDecodedProc& dp, size_t at) {
    const TDecodedFramePool& pool = dp.frames;
    for (size_t i = 0; i < c.args.size(); ++i) {
        const TDecodedCall::Arg& a = c.args[i];
        const size_t k = at + i;
        a.store = !a.mode && k < pool.layout.size() && pool.layout[k] == TDecodedFramePool::fsNumber
                      ? argumentStore(*a.value, pool.types[k])
                      : TDecodedCall::asGeneral;
    }
    c.storesFor = &dp;
}

// SELF and the arguments put into a frame's entries: SELF the kept class
// value made to refer to the instance, as InstanceValue makes one.
bool DecodedRun::FillArguments(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                               TProcedure* proc, TVarList& list) {
    size_t at = 0;
    if (inst) {
        TScriptVariant* self = list[at++].value;
        SetInstance(self, inst);
        self->flags |= 1;
    }
    const TParamDef* defs = proc->sig.params.constData();
    const size_t argCount = c.args.size();
    for (size_t i = 0; i < argCount; ++i) {
        const TDecodedCall::Arg& a = c.args[i];
        TScriptVariant*& entry = list[at + i].value;
        if (!(a.mode ? PassArgument(e, a, defs[i], f, entry) : EvalInto(e, *a.value, f, entry))) return false;
    }
    return true;
}

// The body run from its tokens on a list of its own, with the first
// `passed` entries of a frame (SELF and the arguments) moved there.
TScriptVariant* DecodedRun::CallFromTokens(TScriptEngine& e, TInstance* inst, TProcedure* proc, TVarList& frame,
                                           size_t passed) {
    TVarList params = e.TakeList();
    for (size_t i = 0; i < passed; ++i) {
        params.push_back(frame[i]);
        frame[i].value = nullptr;
    }
    e.callStack_.push_back(proc);
    TVarList* savedParams = e.currentParams_;
    e.currentParams_ = &params;
    TScriptVariant* result = e.RunScriptBody(proc, params, inst, nullptr);
    e.callStack_.pop_back();
    e.currentParams_ = savedParams;
    e.GiveList(params);
    return result;
}

// What RunScriptBody does with a decoded body, on a frame: the arguments go
// into the frame's entries, RESULT and the locals are there already. The
// frame goes back to the pool however the call ends, an exception included.
template <bool Given>
inline __attribute__((always_inline)) TScriptVariant* DecodedRun::OnFrame(TScriptEngine& e, const TDecodedCall& c,
                                                                          TDecodedFrame& f, TInstance* inst,
                                                                          TProcedure* proc, const TDecodedProc& dp,
                                                                          TScriptVariant** lent, Value* given) {
    const quint32 generation = e.decoded_.Generation();
    // Numbers only, with a frame kept: taken here as it is; the others by TakeFrame.
    TDecodedFramePool& pool = dp.frames;
    TVarList* list;
    if (pool.numbersOnly && !pool.free.empty()) {
        list = pool.free.back();
        pool.free.pop_back();
        memory::Charge(pool.keptBytes);
    } else {
        list = TakeFrame(dp);
    }
    TScriptVariant* result;
    try {
        result = RunOnFrame<Given>(e, c, f, inst, proc, dp, *list, generation, lent, given);
    } catch (...) {
        giveFrame(dp, generation != e.decoded_.Generation(), list);
        throw;
    }
    giveFrame(dp, generation != e.decoded_.Generation(), list);
    return result;
}

TScriptVariant* DecodedRun::CallOnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                        TProcedure* proc, const TDecodedProc& dp, TScriptVariant** lent) {
    return OnFrame<false>(e, c, f, inst, proc, dp, lent, nullptr);
}

TScriptVariant* DecodedRun::SetterOnFrame(TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst,
                                          TProcedure* proc, const TDecodedProc& dp, Value& given) {
    return OnFrame<true>(e, c, f, inst, proc, dp, nullptr, &given);
}

// A body's block, as Branch runs it.
inline __attribute__((always_inline)) bool DecodedRun::Body(TScriptEngine& e, const TDecodedStmt& body,
                                                            TDecodedFrame& f) {
    if (!Enter(e, body.at)) return false;
    struct BodyLevel {
        qint32& depth;
        ~BodyLevel() { --depth; }
    } level{e.NestingDepth};
    return BlockStatements(e, body.list, f, 0);
}

// A setter's value, of the parameter's own type, as CallProcedureBody takes
// it (its text charged, no check: the caller made the walker's). Kept out of
// RunOnFrame, which every call runs.
static __attribute__((noinline)) bool storeGiven(TScriptEngine& e, const TDecodedCall& c, DecodedRun::Value& given,
                                                 TScriptVariant* t) {
    if (given.hold == dhText) {
        t->str = std::move(given.text);
        AccountText(t);
        return true;
    }
    return DecodedRun::Store(e, t, given, c.after);
}

// The arguments put into a taken frame (FillArguments, with the value
// arguments of fixed stores done here), the body run on it, and its result:
// the caller's own value, or nil with *lent a copy of the number RESULT
// keeps in the frame.
template <bool Given>
inline __attribute__((always_inline)) TScriptVariant* DecodedRun::RunOnFrame(
    TScriptEngine& e, const TDecodedCall& c, TDecodedFrame& f, TInstance* inst, TProcedure* proc,
    const TDecodedProc& dp, TVarList& list, quint32 generation, TScriptVariant** lent, Value* given) {
    const size_t at = inst ? 1 : 0;
    const size_t ownArgs = c.args.size();
    const size_t argCount = ownArgs + (Given ? 1 : 0);
    if (inst) {
        if (!FillArguments(e, c, f, inst, proc, list)) return nullptr;
        if constexpr (Given)
            if (!storeGiven(e, c, *given, list[at + ownArgs].value)) return nullptr;
    } else {
        if (c.storesFor != &dp) FindStores(c, dp, at);
        TIFNamedVariable* entries = list.data();
        for (size_t i = 0; i < ownArgs; ++i) {
            const TDecodedCall::Arg& a = c.args[i];
            if (a.store == TDecodedCall::asGeneral || e.error_.code) {
                if (!(a.mode ? PassArgument(e, a, proc->sig.params.constData()[i], f, entries[i].value)
                             : EvalInto(e, *a.value, f, entries[i].value)))
                    return nullptr;
                continue;
            }
            // A kept number of the parameter's type, which nothing else refers to.
            TScriptVariant* t = entries[i].value;
            const TDecodedExpr& x = *a.value;
            dops::TSlot v;
            const int r = Number(e, x, f, v);
            if (r != nrUnboxed) {
                if (r == nrFailed || !StoreResult(e, t, x, r, v)) return nullptr;
                continue;
            }
            switch (a.store) {
            case TDecodedCall::asBits: t->u = v.u; break;
            case TDecodedCall::asDouble: t->d = v.d; break;
            case TDecodedCall::asBool: t->b = v.u != 0; break;
            case TDecodedCall::asIntDouble: t->d = double(qint32(v.u)); break; // exact in a double
            default: t->d = double(dops::RealOf(x.type->kind, v)); break;
            }
        }
    }
    e.parser_.SetIndex(c.after);
    // Names were added while the arguments were read: the body runs from its tokens.
    if (generation != e.decoded_.Generation() || dp.epoch != e.namesEpoch_)
        return CallFromTokens(e, inst, proc, list, at + argCount);
    e.callStack_.push_back(proc);
    TVarList* const savedParams = e.currentParams_;
    e.currentParams_ = &list;
    ++e.decodedRuns_;
    const qint32 saved = e.parser_.Index();
    bool ok;
    if (inst) {
        // SELF as the WITH entry: the frame holds it until the call ends.
        TWithList with;
        with.push_back(list[0].value);
        TDecodedFrame in{&list, &with};
        ok = Branch(e, *dp.body, in);
    } else {
        TWithList with;
        TDecodedFrame in{&list, &with};
        ok = Body(e, *dp.body, in);
    }
    ok = e.EndBody(ok, saved);
    e.callStack_.pop_back();
    e.currentParams_ = savedParams;
    if (!proc->sig.result) return nullptr;
    // Once the store was cleared, dp is gone with it: the list goes whole.
    const bool cleared = generation != e.decoded_.Generation();
    const size_t ri = at + argCount;
    TScriptVariant*& r = list[ri].value;
    if (ok && lent && !cleared && dp.frames.numberResult == qint32(ri) && frameKept(dp, cleared, &list) &&
        r->type == dp.frames.types[ri] && !r->pins && !r->orphan) {
        // Copied for the caller, who reads it at once; the value stays in the frame.
        TScriptVariant& out = dp.frames.returned;
        out.type = r->type;
        out.rp[0] = r->rp[0];
        out.rp[1] = r->rp[1];
        *lent = &out;
        return nullptr;
    }
    // The caller's own value; the frame makes another.
    TScriptVariant* result = ok ? r : nullptr;
    if (!ok) DestroyVariant(r);
    r = nullptr;
    return result;
}

} // namespace tamsel::engine
