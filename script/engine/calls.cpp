// The call machinery: calls whose arguments stand in the tokens, calls a
// host makes with a parameter list it built, constructors, and property
// access through accessor methods.
//
// A call's parameter list is its locals: SELF (methods), the parameters in
// declaration order, RESULT (functions) and the body's local variables.
#include "script/engine/engine.h"

#include "base/memoryreserve.h"
#include "script/engine/unboxed.h"

namespace tamsel::engine {

// Wraps inst in a new value of class type cls, the type the instance is seen through. Flag bit 1
// is the mark DeclareVariable and the constants get for read-only, so each SELF built here carries
// it.
TScriptVariant* TScriptEngine::InstanceValue(TTypeRec* cls, TInstance* inst) {
    TScriptVariant* v = CreateVariant(cls);
    SetInstance(v, inst);
    v->flags |= 1;
    return v;
}

// Turns a designator read for a VAR ('!') or CONST ('^') parameter into the list entry. A VAR
// parameter refuses a temporary, and anything read-only at either end of a reference. After that
// the followed target's type must be accepted, and a designator that follows to nothing is a type
// mismatch. A temporary belongs to this call: on refusal it is destroyed, and otherwise it is the
// entry itself. A named variable gets a fresh reference, so the callee's list never holds the
// caller's variable itself.
TScriptVariant* TScriptEngine::VarArgument(const TParamDef& def, TScriptVariant* d, bool temporary) {
    TScriptVariant* f = FollowVarRef(d);
    quint16 refused = 0;
    if (def.mode == '!' && (temporary || d->readOnly() || (f && f->readOnly()))) refused = erVariableExpected;
    else if (!f || !AcceptsVarArgument(def.type, f->type, varRefType_)) refused = erTypeMismatch;
    if (refused) {
        if (temporary) DestroyVariant(d);
        SetError(refused);
        return nullptr;
    }
    TScriptVariant* entry = temporary ? d : MakeReference(d);
    // A CONST entry is marked read-only, whether it is a reference or the temporary itself.
    if (def.mode == '^') entry->flags |= 1;
    return entry;
}

// Reads a call's argument tokens into callee, one entry per declared parameter in order. The
// parser starts on the token after the routine's name and ends past ")". Any failure leaves an
// error set and returns false; entries already pushed stay in callee for the caller to release.
bool TScriptEngine::ReadArguments(TWithList& with, TProcedure* proc, TVarList& callee, TVarList* locals) {
    const int n = proc->paramCount();
    // A routine without parameters may still be written with an empty "()".
    if (n == 0) {
        if (parser_.CurrentKind() == tkOpenRound) {
            parser_.Next();
            if (!Consume(tkCloseRound, erCloseRoundExpected)) return false;
        }
        return true;
    }
    if (!Expect(tkOpenRound, erRoundOpenExpected)) return false;
    const TParamDef* defs = proc->sig.params.constData();
    for (int i = 0; i < n; ++i) {
        parser_.Next(); // "(" or ","
        const TParamDef& def = defs[i];
        if (def.mode) {
            TScriptVariant* d = nullptr;
            quint8 r = ReadDesignator(with, locals, d, dmVariable);
            if (r == drFail) return false;
            TScriptVariant* entry = VarArgument(def, d, r == drTemporary);
            if (!entry) return false;
            callee.push_back({def.name, def.hash, entry});
        } else {
            // The value is pushed before it is evaluated, so one whose expression fails is still
            // released with the rest of callee.
            TScriptVariant* v = CreateVariant(def.type);
            callee.push_back({def.name, def.hash, v});
            // A value noted as unboxed arithmetic goes straight in, as
            // EvaluateExpression would put it.
            const TTokenCache* tc = Caching() ? cache_.Find(parser_.Index()) : nullptr;
            const TExprCache* c = tc ? tc->expr : nullptr;
            // The unboxed route is taken only for a non-array value, with no error pending and
            // stack to spare. When AssignFast declines, the expression is read the usual way from
            // the same token.
            if (c && c->fast && c->terminator == tkCloseRound && v->kind() != btArray && error_.code == 0 &&
                !StackExhausted() && AssignFast(*c, with, locals, v))
                goto next;
            // openArrayArg_ names the array parameter being filled while its expression runs, and
            // is put back afterwards. A call nested in the argument therefore sees its own, or
            // none.
            TScriptVariant* const outer = openArrayArg_;
            openArrayArg_ = v->kind() == btArray ? v : nullptr;
            const bool ok = EvaluateExpression(with, locals, tkCloseRound, v);
            openArrayArg_ = outer;
            if (!ok) return false;
        }
    next:
        // A "," must come between arguments and a ")" after the last. With two parameters, a third
        // argument stops at its "," with erRoundCloseExpected.
        if (i + 1 < n) {
            if (parser_.CurrentKind() != tkComma) {
                SetError(erCommaExpected);
                return false;
            }
        } else if (parser_.CurrentKind() != tkCloseRound) {
            SetError(erRoundCloseExpected);
            return false;
        }
    }
    parser_.Next(); // ")"
    return true;
}

// Runs a native routine's dispatcher over params. The result is created only when the caller wants
// one and the routine has a result type. Without a dispatcher the call ends with erNotSupported.
// The caller owns the returned result; it is destroyed, and null returned, when the code settles
// to an error.
TScriptVariant* TScriptEngine::CallNative(TProcedure* proc, TVarList& params, bool wantResult) {
    TScriptVariant* result = wantResult && proc->sig.result ? CreateVariant(proc->sig.result) : nullptr;
    quint16 code = erNotSupported;
    if (proc->dispatcher) {
        // Dispatchers answer codes, but one that lets an exception out (a
        // failed allocation above all) must not take the run with it.
        if (!Guarded([&] { code = proc->dispatcher(proc->owner, proc->owner->HostContext, proc, &params, result); }))
            code = error_.code;
    }
    if (!SettleNativeCode(code)) {
        DestroyVariant(result);
        return nullptr;
    }
    return result;
}

// Applies a native routine's answer to the engine's error state and tells whether the run may go
// on. erStop is not reported as a new error: it only clears an erStop already pending, so a
// different pending error still makes the answer false.
bool TScriptEngine::SettleNativeCode(quint16 code) {
    if (code == erStop) {
        if (error_.code == erStop) ClearError();
    } else if (code) {
        SetError(code);
    } else {
        // What the routine stored (texts, arrays, its result) counts now, and
        // memory that ran out inside it ends the run unless the reserve can
        // be set aside again (base/memoryreserve.h).
        if (!OutOfMemory() && base::MemoryReserveSpent() && !base::RestoreMemoryReserve()) SetError(erOutOfMemory);
    }
    return !error_.code;
}

// Runs a script body with params as its locals. The parser is moved to the body and put back by
// EndBody, which also decides the outcome. Local VAR entries are appended after whatever params
// already holds, RESULT included.
bool TScriptEngine::RunBody(TProcedure* proc, TVarList& params, TInstance* self) {
    const qint32 saved = parser_.Index();
    parser_.SetIndex(proc->bodyIndex);
    bool ok = true;
    if (parser_.CurrentKind() == kwVar) {
        parser_.Next();
        ok = ReadLocalVars(params);
    }
    if (ok) {
        TWithList with;
        // For a method, a reference to SELF (entry 0) opens the body's WITH list, as a WITH SELF
        // would. The references are destroyed after the body, but not the value they refer to.
        if (self) with.push_back(MakeReference(params[0].value));
        ok = parser_.CurrentKind() == kwBegin ? RunCompound(with, &params) : ExecuteStatements(with, &params, false);
        for (TScriptVariant* w : with) DestroyVariant(w);
    }
    return EndBody(ok, saved);
}

// A body's local VAR section, declared into the call's list. Its names and
// types are noted once (exec_cache.h): they hold while no name was added to
// the engine's tables and the list has the same entries before them.
bool TScriptEngine::ReadLocalVars(TVarList& params) {
    // The note is used only when its epoch matches and the list has exactly as many entries before
    // the section as when the note was taken. Only then are the noted declarations appended and
    // the parser moved past the section.
    TTokenCache* tc = Caching() ? NoteAt(parser_.Index(), nkNoteVars) : nullptr;
    if (tc && tc->vars && tc->vars->epoch == namesEpoch_ && tc->vars->localsCount == qint32(params.size())) {
        for (const TVarSectionCache::Decl& d : tc->vars->decls)
            params.push_back({d.name, d.hash, CreateVariant(d.type)});
        parser_.SetIndex(tc->vars->end);
        return true;
    }
    const size_t before = params.size();
    if (!ReadVarSection(params)) return false;
    // The note is charged by its declaration records: three locals cost three times
    // sizeof(TVarSectionCache::Decl). When NewVars gives no record, nothing is noted and the
    // section is read from the tokens again next time.
    const qint64 declBytes = qint64((params.size() - before) * sizeof(TVarSectionCache::Decl));
    if (TVarSectionCache* c = tc ? cache_.NewVars(declBytes) : nullptr) {
        c->end = parser_.Index();
        c->localsCount = qint32(before);
        c->epoch = namesEpoch_;
        c->decls.reserve(params.size() - before);
        for (size_t i = before; i < params.size(); ++i)
            c->decls.push_back({KeptName(params[i].name), params[i].hash, params[i].value->type});
        tc->vars = c;
    }
    return true;
}

// A script procedure of an attached unit runs in the engine that compiled it. Its error is copied
// here unless one is already pending, and a result from a failed call is destroyed.
TScriptVariant* TScriptEngine::CallInOwner(TProcedure* proc, TVarList& params) {
    TScriptEngine* owner = proc->owner;
    TScriptVariant* result = owner->CallScriptProcedure(proc, &params);
    if (owner->error_.code) {
        DestroyVariant(result);
        if (error_.code == 0) error_ = owner->error_;
        return nullptr;
    }
    return result;
}

// Dispatches a call whose list is complete: to a native routine, to an unimplemented FORWARD (an
// error), or to a script body. callStack_ and currentParams_ are restored after each of these, so
// they always describe the innermost running call.
inline TScriptVariant* TScriptEngine::CallWithList(TProcedure* proc, TInstance* inst, TVarList& params) {
    if (proc->kind == 0 && proc->owner != this) return CallInOwner(proc, params);
    callStack_.push_back(proc);
    TVarList* savedParams = currentParams_;
    currentParams_ = &params;
    TScriptVariant* result = nullptr;
    if (proc->kind != 0) {
        result = CallNative(proc, params, true);
    } else if (proc->bodyIndex < 0) {
        SetErrorText(erUnsatisfiedForward, proc->name);
    } else {
        result = RunScriptBody(proc, params, inst, DecodedFor(proc));
    }
    callStack_.pop_back();
    currentParams_ = savedParams;
    return result;
}

// Calls proc with arguments read from the tokens. The list comes from the engine's pool and goes
// back to it whatever happens. For a method, SELF is seen as the method's class, or as the
// instance's own class when proc has none.
TScriptVariant* TScriptEngine::CallWithArguments(TWithList& with, TInstance* inst, TVarList* locals,
                                                 TProcedure* proc) {
    if (StackExhausted()) return nullptr;
    TVarList params = TakeList();
    if (inst) params.push_back({SelfName(), SelfHash(), InstanceValue(proc->classType ? proc->classType : inst->cls, inst)});
    TScriptVariant* result = ReadArguments(with, proc, params, locals) ? CallWithList(proc, inst, params) : nullptr;
    GiveList(params);
    return result;
}

// The bare INHERITED of method cur: the nearest ancestor's method of the
// same name, called for the same instance with cur's own parameters passed
// on as if they were written as its arguments: a VAR parameter refers to the
// variable cur was given, a CONST one likewise (read-only), a value
// parameter gets a copy converted to its type. Parameters of cur beyond the
// ancestor's are not passed; an ancestor that has more is a parameter error.
TScriptVariant* TScriptEngine::CallBareInherited(TProcedure* cur, TInstance* self, TVarList* locals) {
    // cur's name carries the '!' that marks methods; the mark is dropped for the message when no
    // ancestor has the method.
    TProcedure* anc = FindMethodByName(cur->classType->cls->ancestor, cur->name);
    if (!anc) {
        SetErrorText(erUnknownIdentifier, cur->name.mid(1));
        return nullptr;
    }
    const int n = anc->paramCount();
    // The ancestor takes cur's first n parameters, which sit at entries 1..n after SELF. For
    // example, with n = 2, locals needs at least 3 entries, and a cur with 3 parameters passes its
    // first two.
    if (n > cur->paramCount() || !locals || int(locals->size()) <= n) {
        SetError(erParameter);
        return nullptr;
    }
    if (StackExhausted()) return nullptr;
    TVarList params = TakeList();
    // SELF is the same instance, seen as the ancestor's class.
    params.push_back({SelfName(), SelfHash(), InstanceValue(anc->classType, self)});
    bool ok = true;
    for (int i = 0; ok && i < n; ++i) {
        const TParamDef& def = anc->sig.params[i];
        TScriptVariant* own = (*locals)[size_t(i + 1)].value;
        if (!def.mode) {
            TScriptVariant* v = CreateVariant(def.type);
            params.push_back({def.name, def.hash, v});
            // A value parameter gets a fresh value of the ancestor's type, assigned from cur's
            // parameter through any reference. A refusal without its own error is a type mismatch.
            ok = ApplyOperator(v, FollowVarRef(own), 0) && !error_.code;
            if (!ok && !error_.code) SetError(erTypeMismatch);
        } else if (TScriptVariant* entry = VarArgument(def, own, false)) {
            params.push_back({def.name, def.hash, entry});
        } else {
            ok = false;
        }
    }
    // Every failure while building the list leaves an error set, so only a complete list is
    // called. The list goes back to the pool either way.
    TScriptVariant* result = ok ? CallWithList(anc, self, params) : nullptr;
    GiveList(params);
    return result;
}

// The host's entry for calling proc with a list the host built. An exception out of the call is
// caught by Guarded, which leaves its error. The state pushed by the frames it skipped is rolled
// back to what it was here, and jump_ is cleared.
TScriptVariant* TScriptEngine::CallScriptProcedure(TProcedure* proc, TVarList* params) {
    StackScope scope(this);
    const size_t depth = callStack_.size();
    TVarList* const savedParams = currentParams_;
    TScriptVariant* const savedOpenArray = openArrayArg_;
    TScriptVariant* result = nullptr;
    if (!Guarded([&] { result = CallProcedureBody(proc, params); })) {
        // The frames the exception skipped left these as they were.
        callStack_.resize(depth);
        currentParams_ = savedParams;
        openArrayArg_ = savedOpenArray;
        jump_ = 0;
    }
    return result;
}

// Checks a host-built list against proc and runs it, adapting the list in place. Entries are
// renamed to the parameter names, value parameters are converted to their declared types, and
// RESULT is added for the body and removed after it. Each failure before the call sets
// erParameter, with the failing parameter's index as position, or -1 for the list as a whole.
TScriptVariant* TScriptEngine::CallProcedureBody(TProcedure* proc, TVarList* params) {
    // Starting clean lets the outcome be read from error_ alone.
    ClearError();
    auto paramError = [&](qint32 pos) {
        error_.code = erParameter;
        error_.position = pos;
        error_.param.clear();
        error_.module = ModuleName;
    };
    if (!proc) {
        error_.code = erUnknownIdentifier;
        error_.position = -1;
        error_.param.clear();
        error_.module = ModuleName;
        return nullptr;
    }
    TVarList empty;
    TVarList& list = params ? *params : empty;
    if (proc->kind == 0 && proc->owner != this) return CallInOwner(proc, list);
    const bool isMethod = proc->classType != nullptr;
    const int n = proc->paramCount();
    // A method needs SELF first and at least one entry per parameter after it; a plain routine
    // needs exactly one entry per parameter. For example, a method with 2 parameters passes with 3
    // entries, and a script method also passes with more.
    if (isMethod ? (list.empty() || list[0].name != QLatin1String("SELF") || int(list.size()) < n + 1)
                 : int(list.size()) != n) {
        paramError(-1);
        return nullptr;
    }
    // A native method takes no entries beyond its parameters.
    if (isMethod && int(list.size()) != n + 1 && proc->kind != 0) {
        paramError(-1);
        return nullptr;
    }
    TInstance* self = nullptr;
    TScriptVariant* givenSelf = nullptr;
    if (isMethod) {
        TScriptVariant* s = FollowVarRef(list[0].value);
        if (!s || s->kind() != btClass) {
            paramError(-1);
            return nullptr;
        }
        self = s->inst;
        // A SELF of another class type is replaced for the call by a value of the method's class
        // over the same instance. restoreSelf destroys that value and puts the host's back, on
        // every exit after this point.
        if (s->type != proc->classType) {
            givenSelf = list[0].value;
            list[0].value = InstanceValue(proc->classType, self);
        }
    }
    auto restoreSelf = [&]() {
        if (givenSelf) {
            DestroyVariant(list[0].value);
            list[0].value = givenSelf;
        }
    };
    const int offset = isMethod ? 1 : 0;
    for (int i = 0; i < n; ++i) {
        const TParamDef& def = proc->sig.params[i];
        TIFNamedVariable& e = list[size_t(i + offset)];
        bool ok;
        if (def.mode) {
            // A VAR or CONST parameter must be given as a reference whose target, once followed,
            // has an accepted type.
            TScriptVariant* target = e.value && e.value->kind() == btVarRef ? e.value->ref : nullptr;
            ok = target && AcceptsVarArgument(def.type, FollowVarRef(target)->type, varRefType_);
            if (ok && def.mode == '^') e.value->flags |= 1;
        } else {
            // A conversion failure's own error is cleared, so the report is erParameter for this
            // parameter.
            ok = e.value && ConvertParameter(e.value, def.type);
            if (!ok) ClearError();
        }
        if (!ok) {
            restoreSelf();
            paramError(i);
            return nullptr;
        }
        // Host names do not matter: each entry takes its parameter's name and hash, so the body
        // finds it by those.
        e.name = def.name;
        e.hash = def.hash;
    }
    callStack_.push_back(proc);
    TVarList* savedParams = currentParams_;
    currentParams_ = &list;
    TScriptVariant* result = nullptr;
    if (proc->kind != 0) {
        result = CallNative(proc, list, true);
    } else if (proc->bodyIndex < 0) {
        SetErrorText(erUnsatisfiedForward, proc->name);
    } else {
        // The caches tell the lists a body runs with apart by their length,
        // taking each to be laid out as its procedure's; entries a host
        // gives beyond the parameters break that, so such a call (and what
        // it calls) is read from the tokens.
        struct CachesScope {
            bool& flag;
            const bool was;
            ~CachesScope() { flag = was; }
        } caches{ExecutionCaches, ExecutionCaches};
        // The caches are switched off only for a list with entries beyond its parameters. caches'
        // destructor restores ExecutionCaches on every way out of this block.
        if (int(list.size()) > n + offset) ExecutionCaches = false;
        size_t resultIndex = list.size();
        // RESULT goes after the parameters and any extra host entries, and is erased by that index
        // after the body. The value itself goes to the caller as result.
        if (proc->sig.result) {
            result = CreateVariant(proc->sig.result);
            list.push_back({ResultName(), ResultHash(), result});
        }
        bool ok = RunBody(proc, list, self);
        if (proc->sig.result) list.erase(list.begin() + qptrdiff(resultIndex));
        if (!ok) {
            DestroyVariant(result);
            result = nullptr;
        } else {
            ClearError();
        }
    }
    callStack_.pop_back();
    currentParams_ = savedParams;
    restoreSelf();
    return result;
}

// Converts v in place to the declared type by assigning it a copy of its old value, read through v
// when v is a reference. An array given for an array type without ext is kept as it is. Returns
// true when v already has the type or the assignment succeeds.
bool TScriptEngine::ConvertParameter(TScriptVariant* v, TTypeRec* declared) {
    declared = ResolveAlias(declared);
    if (!v || !declared) return false;
    if (v->type == declared) return true;
    if (v->kind() == btArray && declared->kind == btArray && !declared->ext) return true;
    TScriptVariant* copy = CopyValue(FollowVarRef(v));
    if (!copy) return false;
    ChangeVariantType(v, declared);
    // The flags, the read-only mark among them, are cleared before the assignment into v.
    v->flags = 0;
    bool ok = ApplyOperator(v, copy, 0);
    DestroyVariant(copy);
    return ok;
}

// Builds an instance of cls and runs ctor on it; the parser stands on the constructor's name. Flag
// 0x40 marks constructors, as in RegisterBaseTypes and ReadProcedure. The caller gets the new
// instance value, or null, with the value destroyed, on any failure.
TScriptVariant* TScriptEngine::CallConstructor(TWithList& with, TTypeRec* cls, TVarList* locals, TProcedure* ctor) {
    if (!(ctor->flags & 0x40)) {
        SetError(erConstructorExpected);
        return nullptr;
    }
    if (StackExhausted()) return nullptr;
    // The budget is checked for the instance and all its slots before anything is made. For
    // example, 3 fields and 1 property need sizeof(TInstance) plus 4 times a value and a list
    // entry.
    const qint64 slotCount = qint64(cls->cls->totalFields()) + cls->cls->totalProps();
    if (OutOfMemory(qint64(sizeof(TInstance)) + slotCount * (kValueBytes + qint64(sizeof(TIFNamedVariable)))))
        return nullptr;
    TInstance* inst = NewInstance(cls);
    std::vector<TTypeRec*> chain;
    // chain runs from cls up to the root. Both loops below walk it backwards, so ancestors' fields
    // come first, and a property's readIndex or writeIndex counts in that order.
    for (TTypeRec* c = cls; c && c->cls; c = c->cls->ancestor) chain.push_back(c);
    inst->fields.reserve(size_t(slotCount));
    // The slots' own storage is charged by capacity, on the account and in inst->charged alike.
    const qint64 slotBytes = qint64(inst->fields.capacity() * sizeof(TIFNamedVariable));
    inst->charged += slotBytes;
    memory::Charge(slotBytes);
    for (size_t i = chain.size(); i-- > 0;)
        for (const TClassField& f : chain[i]->cls->fields) {
            TScriptVariant* v = CreateVariant(f.type);
            // The visibility goes in the bits above the read-only bit, which stays clear.
            v->flags = quint8(f.visibility << 1);
            inst->fields.push_back({f.name, f.hash, v});
        }
    for (size_t i = chain.size(); i-- > 0;)
        for (auto& def : chain[i]->cls->props) {
            // A property definition's reference type is made once and shared by every instance.
            if (!def->refType) def->refType = AddType(QString(), btPropRef, def->type);
            TScriptVariant* v = CreateVariant(def->refType);
            auto* pr = new TPropRef();
            pr->inst = inst;
            pr->def = def.get();
            pr->flags = def->flags;
            // Property flags are 1 readable, 2 writable, 4 read through a method and 8 written
            // through one. A property read or written through a field holds that field's value
            // directly, when its index lies within the slots made so far.
            if ((def->flags & 5) == 1 && size_t(def->readIndex) < inst->fields.size())
                pr->readField = inst->fields[size_t(def->readIndex)].value;
            if ((def->flags & 10) == 2 && size_t(def->writeIndex) < inst->fields.size())
                pr->writeField = inst->fields[size_t(def->writeIndex)].value;
            v->prop = pr;
            v->flags = quint8(((def->flags >> 4) & 3) << 1);
            // Property entries have no name and come after all the fields.
            inst->fields.push_back({QString(), 0, v});
        }
    TScriptVariant* instValue = CreateVariant(cls);
    SetInstance(instValue, inst);
    TVarList params;
    params.push_back({SelfName(), SelfHash(), InstanceValue(ctor->classType, inst)});
    parser_.Next(); // the constructor's name
    if (!ReadArguments(with, ctor, params, locals)) {
        ClearVariableList(params);
        DestroyVariant(instValue);
        return nullptr;
    }
    bool ok;
    // A constructor's result value is never used: the instance value built above is what the
    // caller gets.
    if (ctor->kind == 0 && ctor->owner != this) {
        DestroyVariant(CallInOwner(ctor, params));
        ok = error_.code == 0;
    } else {
        callStack_.push_back(ctor);
        TVarList* savedParams = currentParams_;
        currentParams_ = &params;
        if (ctor->kind != 0) {
            CallNative(ctor, params, false);
            ok = error_.code == 0;
        } else if (ctor->bodyIndex < 0) {
            SetErrorText(erUnsatisfiedForward, ctor->name);
            ok = false;
        } else {
            ok = RunBody(ctor, params, inst);
        }
        callStack_.pop_back();
        currentParams_ = savedParams;
    }
    ClearVariableList(params);
    if (!ok) {
        DestroyVariant(instValue);
        return nullptr;
    }
    return instValue;
}

// ---- properties

// A virtual accessor runs as the instance's class overrides it.
TScriptVariant* TScriptEngine::ReadProperty(TScriptVariant* propRef) {
    // Reads a property into a new value that the caller owns. A property read through a field
    // gives a copy of that field.
    propRef = FollowVarRef(propRef);
    TPropRef* pr = propRef && propRef->kind() == btPropRef ? propRef->prop : nullptr;
    if (!pr || !(pr->flags & 1)) {
        SetError(erCanNotRead);
        return nullptr;
    }
    if (pr->inst && pr->inst->destroyed) {
        SetError(erClassFreed);
        return nullptr;
    }
    if (!(pr->flags & 4)) return CopyValue(pr->readField);
    // The getter is the instance class's override of readProc; a reference without an instance
    // resolves against no class.
    TProcedure* m = ResolveVirtual(pr->inst ? pr->inst->cls : nullptr, pr->def->readProc);
    TVarList params;
    params.push_back({SelfName(), SelfHash(), InstanceValue(m->classType, pr->inst)});
    // CallScriptProcedure begins by clearing the error, so an error pending before the read is
    // kept here and put back when the getter succeeds. The parser position is saved and restored
    // the same way.
    const TScriptError before = error_;
    const qint32 saved = parser_.Index();
    TScriptVariant* result = CallScriptProcedure(m, &params);
    parser_.SetIndex(saved);
    ClearVariableList(params);
    // A getter that cannot take the call is reported as a type mismatch of the read.
    if (error_.code == erParameter) error_.code = erTypeMismatch;
    if (error_.code == 0 && before.code) error_ = before;
    if (error_.code) {
        DestroyVariant(result);
        return nullptr;
    }
    return result;
}

// The setter gets the value as its parameter's type takes it: converted
// first, as an assignment converts (so that a value it cannot take is a
// type mismatch of the statement that writes), then passed as the value
// itself, or as a reference to it for a VAR or CONST parameter (read-only
// for CONST).
bool TScriptEngine::WriteProperty(TScriptVariant* propRef, TScriptVariant* value) {
    // Writes value into the property and tells whether that worked. The property's flag 2 must
    // allow writing, and the instance must not be destroyed.
    propRef = FollowVarRef(propRef);
    TPropRef* pr = propRef && propRef->kind() == btPropRef ? propRef->prop : nullptr;
    if (!pr || !(pr->flags & 2)) {
        SetError(erCanNotWrite);
        return false;
    }
    if (pr->inst && pr->inst->destroyed) {
        SetError(erClassFreed);
        return false;
    }
    // A property written through a field takes plain assignment into that field.
    if (!(pr->flags & 8)) return ApplyOperator(pr->writeField, value, 0);
    TProcedure* m = ResolveVirtual(pr->inst ? pr->inst->cls : nullptr, pr->def->writeProc);
    const TParamDef& def = m->sig.params[0];
    // The value is converted by assignment into a fresh value of the setter's parameter type. A
    // refusal, or any error set, means the setter is not called.
    TScriptVariant* data = CreateVariant(def.type);
    if (!ApplyOperator(data, value, 0) || error_.code) {
        DestroyVariant(data);
        return false;
    }
    TScriptVariant* passed = data;
    if (def.mode) {
        passed = MakeReference(data);
        if (def.mode == '^') passed->flags |= 1;
    }
    TVarList params;
    params.push_back({SelfName(), SelfHash(), InstanceValue(m->classType, pr->inst)});
    params.push_back({def.name, def.hash, passed});
    const qint32 saved = parser_.Index();
    // The setter's result, if any, is discarded.
    DestroyVariant(CallScriptProcedure(m, &params));
    parser_.SetIndex(saved);
    ClearVariableList(params);
    // The list destroys the reference it holds, so the converted value is destroyed here when a
    // reference was passed.
    if (passed != data) DestroyVariant(data);
    if (error_.code == erParameter) error_.code = erTypeMismatch;
    return error_.code == 0;
}

// ---- host interface

TScriptVariant* TScriptEngine::DeclareVariable(const QString& name, const QString& typeText, bool readOnly) {
    // The type text is read by a parser of its own, which leaves the script's tokens and position
    // as they were. An unreadable type has its error cleared and gives null. Names are stored
    // upper-cased.
    StackScope scope(this);
    TScriptParser p;
    if (!p.SetText(typeText)) return nullptr;
    TTypeRec* t = ReadType(p, true, QString());
    if (!t) {
        ClearError();
        return nullptr;
    }
    TScriptVariant* v = CreateVariant(t);
    if (readOnly) v->flags |= 1;
    return AddGlobal(v, FastUpperCase(name));
}

TScriptVariant* TScriptEngine::LookupVariable(const QString& name) {
    // Names are upper-cased before the lookup, as DeclareVariable stores them.
    QString n = FastUpperCase(name);
    int i = FindGlobal(n, MakeHash(n));
    return i >= 0 ? globals_[size_t(i)].value : nullptr;
}

TProcedure* TScriptEngine::FindScriptProcedure(const QString& name) {
    // "Class.Method" looks up a method of a class type, resolved through aliases, and any other
    // dotted form gives null. A plain name is looked up among the procedures.
    qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0) return GetProcedure(FindProcedure(FastUpperCase(name)));
    TTypeRec* t = ResolveAlias(FindType(FastUpperCase(name.left(dot))));
    if (!t || t->kind != btClass) return nullptr;
    QString m = FastUpperCase(name.mid(dot + 1));
    TProcedure* out = nullptr;
    FindMethod(nullptr, t, m, MakeHash(m), true, out);
    return out;
}

// Makes a compiled unit's names visible in this engine. A name already taken here keeps its
// meaning: types come in as aliases and globals as references to the unit's variables, each only
// when its name is free. Every procedure is copied, and the copy keeps the unit's engine as owner,
// so it runs there through CallInOwner; only a copy under a free name is indexed.
bool TScriptEngine::AttachUnit(TScriptEngine* unit, bool owned) {
    // The attach is refused for no unit, for this engine itself, for an engine that is not a unit,
    // or for one whose compile did not finish (MainPosition < 0).
    if (!unit || unit == this || !unit->IsUnit || unit->MainPosition < 0) return false;
    // A second unit with the same module name, ignoring case, is not attached.
    for (TScriptEngine* e : attached_)
        if (FastUpperCase(e->ModuleName) == FastUpperCase(unit->ModuleName)) return false;
    unit->IsOwned = owned;
    for (auto& t : unit->types_)
        if (!t->name.isEmpty() && !typeIndex_.contains(t->name)) AddType(t->name, btAlias, t.get());
    for (TIFNamedVariable& g : unit->globals_) {
        if (globalIndex_.contains(g.name)) continue;
        TScriptVariant* r = MakeReference(g.value);
        AddGlobal(r, g.name);
    }
    for (auto& p : unit->procs_) {
        auto copy = std::make_unique<TProcedure>(*p);
        procs_.push_back(std::move(copy));
        NameAdded();
        if (!procIndex_.contains(p->name)) procIndex_.insert(p->name, int(procs_.size()) - 1);
    }
    attached_.push_back(unit);
    return true;
}

} // namespace tamsel::engine
