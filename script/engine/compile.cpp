// The compile pass: walks the top level of a token array once, building the
// uses list, types, globals, constants and procedure records, and records
// where each body and the main block begin. Statements are not translated:
// bodies are only passed over, and are read when they run.
//
//   module  = [PROGRAM name ";" | UNIT name ";"] { uses | types | vars | consts | routine }
//             (BEGIN ... "." | END)
//   routine = (PROCEDURE | FUNCTION | CONSTRUCTOR | DESTRUCTOR) [Class "."] name
//             ["(" params ")"] [":" type] ";" (EXTERNAL ... | FORWARD ";" | [VAR ...] block ";")
#include "script/engine/engine.h"
#include "script/engine/stdlib.h"

#include <QSet>

namespace tamsel::engine {

// Compiles text and catches any exception out of the compile. The answer is the error code, 0 on
// success.
quint16 TScriptEngine::LoadSource(const QString& text) {
    StackScope scope(this);
    ClearError();
    quint16 code = 0;
    if (!Guarded([&] { code = LoadSourceBody(text); })) {
        // Nothing of a compile that broke off can run.
        MainPosition = -1;
        code = error_.code;
    }
    return code;
}

quint16 TScriptEngine::LoadSourceBody(const QString& text) {
    // What was cached belongs to the old tokens.
    cache_.Clear();
    decoded_.Clear();
    // The limit is checked on the character count first, then on the UTF-8 size. The message gives
    // the limit in megabytes by shifting out 20 bits.
    if (text.size() > kMaxSourceBytes || Utf8Size(text) > kMaxSourceBytes) {
        parser_.ClearTokens();
        MainPosition = -1;
        SetErrorText(erCustom, QStringLiteral("the script text is larger than %1 MB").arg(kMaxSourceBytes >> 20));
        return error_.code;
    }
    TScriptParser::Failure failure;
    if (!parser_.SetText(text, &failure)) {
        // A tokenizer failure becomes the error for an unterminated comment, string or character,
        // or else a syntax error, at the position the parser reports.
        quint16 code = failure.code == sfComment ? erComment
                       : failure.code == sfString ? erString
                       : failure.code == sfChar  ? erChar
                                                 : erSyntax;
        error_.code = code;
        error_.position = failure.pos;
        error_.param.clear();
        error_.module = ModuleName;
        // The old tokens are gone, so nothing of the previous compile can run.
        MainPosition = -1;
        return code;
    }
    FreeLiterals();
    // One literal slot is kept per token text of the new tokens, all empty until filled.
    literalAt_.assign(size_t(parser_.TextCount()), nullptr);
    return Compile();
}

// Registers the built-in types, then TObject with its methods. The table order matters: LONGINT is
// registered before INTEGER, which becomes an alias of it.
void TScriptEngine::RegisterBaseTypes() {
    static const struct { const char* name; quint16 kind; } base[] = {
        {"BYTE", btByte}, {"SHORTINT", btShortInt}, {"CHAR", btChar}, {"WORD", btWord},
        {"SMALLINT", btSmallInt}, {"CARDINAL", btCardinal}, {"LONGINT", btLongInt}, {"INTEGER", btAlias},
        {"STRING", btString}, {"REAL", btReal}, {"SINGLE", btSingle}, {"DOUBLE", btDouble},
        {"EXTENDED", btExtended}, {"COMP", btComp}, {"BOOLEAN", btBoolean}, {"RESOURCEPOINTER", btResource},
        {"!ARRAY", btArray}, {"!VAR", btVarRef}, {"VARIANT", btVariant}};
    for (const auto& b : base) {
        if (b.kind == btAlias) {
            AddType(QLatin1String(b.name), btAlias, baseTypes_[btLongInt]);
            continue;
        }
        baseTypes_[b.kind] = AddType(QLatin1String(b.name), b.kind, nullptr);
    }
    varRefType_ = baseTypes_[btVarRef];
    arrayType_ = baseTypes_[btArray];
    // NIL's type, the bare procedural type and TObject come after the named base types.
    baseTypes_[btNil] = AddType(QString(), btNil, nullptr);
    bareProcType_ = AddType(QString(), btProcType, nullptr);
    tobject_ = AddType(QStringLiteral("TOBJECT"), btClass, nullptr);
    tobject_->cls = std::make_unique<TScriptClassType>();
    // In these flags, 0x40 marks the constructor and 0x80 the destructor. These are the bits
    // ReadProcedure checks to match an implementation's keyword.
    static const struct { const char* decl; quint16 flags; } methods[] = {
        {"procedure Create", 0x42}, {"procedure Destroy", 0x92}, {"procedure Free", 0x02},
        {"function ClassNameIs(ftype: string): Boolean", 0x02}, {"function ClassName: String", 0x02},
        {"function GetAncestors: string", 0x02}};
    for (const auto& m : methods) {
        // Each method is registered as a native routine of TObjectDispatcher, then taken out of
        // the procedure index. It is renamed with '!', the mark ReadProcedure adds when it looks
        // up a method name, so it is found as a TObject method rather than as a global routine.
        TProcedure* proc = RegisterNativeFunction(TObjectDispatcher, QLatin1String(m.decl), nullptr);
        if (!proc) continue;
        procIndex_.remove(proc->name);
        proc->name = QLatin1Char('!') + proc->name;
        proc->hash = MakeHash(proc->name);
        proc->flags = m.flags;
        proc->classType = tobject_;
        tobject_->cls->methods.append(proc);
    }
}

// Resets the engine to an empty module and compiles the current tokens from the first. Everything
// from a previous compile goes first: tables, attached units, caches, call state and error. Then
// come the base types, TRUE, FALSE and NIL as read-only globals, and SYSTEM. Returns the error
// code, 0 when the top level compiled.
quint16 TScriptEngine::Compile() {
    StackScope scope(this);
    ResetRuntime();
    IsUnit = false;
    ModuleName = QStringLiteral("MAIN");
    ClearTables();
    FreeAttachedUnits();
    cache_.Clear();
    decoded_.Clear();
    callStack_.clear();
    currentParams_ = nullptr;
    ClearError();
    RegisterBaseTypes();
    auto addConst = [&](const char* name, quint16 kind, bool value) {
        TScriptVariant* v = CreateVariant(baseTypes_[kind]);
        if (kind == btBoolean) v->b = value;
        v->flags |= 1;
        AddGlobal(v, QLatin1String(name));
    };
    addConst("TRUE", btBoolean, true);
    addConst("FALSE", btBoolean, false);
    addConst("NIL", btNil, false);
    // Every module uses SYSTEM, which is requested from the host first. An error its request
    // leaves is cleared, so a host that does not supply it does not stop the compile.
    uses_.Add(QStringLiteral("SYSTEM"));
    if (OnUnitRequest) OnUnitRequest(HostContext, this, QStringLiteral("SYSTEM"));
    ClearError();
    // MainPosition stays -1 unless the top level reaches BEGIN, or END in a unit.
    MainPosition = -1;
    parser_.SetIndex(0);
    compiling_ = true;
    CompileTopLevel();
    compiling_ = false;
    return error_.code;
}

// Reads top-level declarations, in any order and number, until the main block. PROGRAM or UNIT may
// only come first and only once, and USES at most once. For example, in "UNIT U; USES A; USES B;"
// the second USES stops with erBeginExpected.
bool TScriptEngine::CompileTopLevel() {
    bool seenProgram = false, seenUnit = false, seenUses = false;
    for (;;) {
        switch (parser_.CurrentKind()) {
        // Running out of tokens ends without an error but leaves MainPosition at -1.
        case tkEnd: return true;
        case kwProgram:
        case kwUnit: {
            if (seenProgram || seenUnit || seenUses) {
                SetError(erBeginExpected);
                return false;
            }
            bool unit = parser_.CurrentKind() == kwUnit;
            parser_.Next();
            if (!Expect(tkIdent, erIdentifierExpected)) return false;
            ModuleName = parser_.CurrentText();
            if (unit) { IsUnit = true; seenUnit = true; } else seenProgram = true;
            parser_.Next();
            if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
            break;
        }
        case kwUses:
            if (seenUses) {
                SetError(erBeginExpected);
                return false;
            }
            seenUses = true;
            if (!ReadUses()) return false;
            break;
        case kwType:
            if (!ReadTypeSection()) return false;
            break;
        case kwVar:
            parser_.Next();
            if (!ReadVarSection(globals_)) return false;
            break;
        case kwConst:
            parser_.Next();
            if (!ReadConstSection(globals_)) return false;
            break;
        case kwProcedure:
        case kwFunction:
        case kwConstructor:
        case kwDestructor:
            if (!ReadProcedure()) return false;
            break;
        case kwBegin:
            // A FORWARD routine left without a body stops the compile before the main block is
            // recorded.
            if (!CheckForwards()) return false;
            MainPosition = parser_.CurrentPos();
            return true;
        case kwEnd:
            // Only a unit may end with END and no main block.
            if (IsUnit) {
                if (!CheckForwards()) return false;
                MainPosition = parser_.CurrentPos();
                return true;
            }
            SetError(erBeginExpected);
            return false;
        default: SetError(erBeginExpected); return false;
        }
    }
}

// Reads USES names up to ";" and asks the host to load each. A name already in use is refused, and
// so is every name when there is no host callback. A non-zero answer from the host becomes the
// error, and an error the host set also stops the read.
bool TScriptEngine::ReadUses() {
    parser_.Next();
    for (;;) {
        if (parser_.CurrentKind() == tkEnd) {
            SetError(erUnexpectedEof);
            return false;
        }
        if (!Expect(tkIdent, erIdentifierExpected)) return false;
        QString name = parser_.CurrentText();
        if (const NameUse use = NameUseOf(true, true, nullptr, name, parser_.CurrentHash()))
            return RefuseNameInUse(use, name);
        uses_.Add(name);
        if (!OnUnitRequest) {
            SetErrorText(erUnknownIdentifier, name);
            return false;
        }
        quint16 answer = OnUnitRequest(HostContext, this, name);
        if (answer) {
            SetError(answer);
            return false;
        }
        if (error_.code) return false;
        parser_.Next();
        if (parser_.CurrentKind() == tkSemicolon) {
            parser_.Next();
            // A module cannot end right after its USES clause.
            if (parser_.CurrentKind() == tkEnd) {
                SetError(erUnexpectedEof);
                return false;
            }
            return true;
        }
        if (parser_.CurrentKind() == tkEnd) {
            SetError(erSemicolonExpected);
            return false;
        }
        if (!Consume(tkComma, erSemicolonExpected)) return false;
    }
}

// Reads "name = type;" declarations while the next token is an identifier. ReadType gets the name,
// so the type is registered under it.
bool TScriptEngine::ReadTypeSection() {
    parser_.Next();
    do {
        if (!Expect(tkIdent, erIdentifierExpected)) return false;
        QString name = parser_.CurrentText();
        if (const NameUse use = NameUseOf(true, true, nullptr, name, parser_.CurrentHash()))
            return RefuseNameInUse(use, name);
        parser_.Next();
        if (!Consume(tkEqual, erIsExpected)) return false;
        if (!ReadType(parser_, true, name)) {
            // An unreadable type without its own error is reported as the identifier it stopped
            // on.
            if (!error_.code) SetErrorText(erUnknownIdentifier, parser_.CurrentText());
            return false;
        }
        if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
    } while (parser_.CurrentKind() == tkIdent);
    return true;
}

// Reads "names : type;" groups into target while an identifier follows. Each name gets a fresh
// value of the type, which is read once for its group.
bool TScriptEngine::ReadVarSection(TVarList& target) {
    const bool isGlobals = &target == &globals_;
    // In a call's list, the entries before the section are its parameters.
    const size_t before = target.size();
    // Names are checked against the target by hash, so that a long list of
    // declarations reads in time linear in its length: the globals through
    // their index, a call's locals through a set of their names.
    QSet<QString> targetNames;
    bool targetIndexed = false;
    auto inTarget = [&](const QString& n, quint32 hash) {
        if (isGlobals) return globalIndex_.contains(n, hash);
        // Lists under 32 entries are searched directly. For a longer list the name set is built on
        // the first check, then kept in step with each added name.
        if (target.size() < 32) return FindVariable(target, n, hash) >= 0;
        if (!targetIndexed) {
            for (const TIFNamedVariable& e : target) targetNames.insert(e.name);
            targetIndexed = true;
        }
        return targetNames.contains(n);
    };
    do {
        if (parser_.CurrentKind() == tkEnd) {
            SetError(erUnexpectedEof);
            return false;
        }
        if (!Expect(tkIdent, erIdentifierExpected)) return false;
        QVarLengthArray<QString, 8> names;
        // group catches a name repeated within one declaration, as in "a, a: Integer", which
        // target does not hold yet.
        QSet<QString> group;
        for (;;) {
            if (!Expect(tkIdent, erIdentifierExpected)) return false;
            QString n = parser_.CurrentText();
            const quint32 hash = parser_.CurrentHash();
            // A call's list may take a used unit's name; the globals may not.
            if (const NameUse use = NameUseOf(false, isGlobals, nullptr, n, hash)) return RefuseNameInUse(use, n);
            if (inTarget(n, hash) || group.contains(n)) {
                if (isGlobals) return RefuseNameInUse(nuGlobal, n);
                QString clash = QLatin1String("local variable ") + n;
                if (!group.contains(n)) {
                    if (n == ResultName()) clash = QStringLiteral("the function's result");
                    else if (size_t(FindVariable(target, n, hash)) < before) clash = QLatin1String("parameter ") + n;
                }
                return RefuseDuplicate(n, clash);
            }
            names.append(n);
            group.insert(n);
            parser_.Next();
            if (parser_.CurrentKind() != tkComma) break;
            parser_.Next();
        }
        if (!Consume(tkColon, erColonExpected)) return false;
        TTypeRec* t = ReadType(parser_, false, QString());
        if (!t) {
            if (!error_.code) SetErrorText(erUnknownIdentifier, parser_.CurrentText());
            return false;
        }
        for (const QString& n : names) {
            if (isGlobals) {
                AddGlobal(CreateVariant(t), n);
            } else {
                AddVariable(target, CreateVariant(t), n);
                if (targetIndexed) targetNames.insert(n);
            }
        }
        if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
    } while (parser_.CurrentKind() == tkIdent);
    return true;
}

// Reads "name = expression;" constants into target while an identifier follows. Unlike types and
// variables, NameUseOf also gets target here. Each expression is evaluated in constMode_ into a
// value of the reference base type, and the constant is marked read-only.
bool TScriptEngine::ReadConstSection(TVarList& target) {
    const bool isGlobals = &target == &globals_;
    do {
        if (!Expect(tkIdent, erIdentifierExpected)) return false;
        QString name = parser_.CurrentText();
        if (const NameUse use = NameUseOf(true, true, &target, name, parser_.CurrentHash()))
            return RefuseNameInUse(use, name);
        parser_.Next();
        if (!Consume(tkEqual, erIsExpected)) return false;
        TScriptVariant* v = CreateVariant(varRefType_);
        TWithList with;
        constMode_ = true;
        // The expression gets an empty WITH list and no locals, even when target is a call's list.
        bool ok = EvaluateExpression(with, nullptr, tkSemicolon, v);
        constMode_ = false;
        if (!ok) {
            DestroyVariant(v);
            return false;
        }
        v->flags |= 1;
        if (isGlobals) AddGlobal(v, name);
        else AddVariable(target, v, name);
        if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
    } while (parser_.CurrentKind() == tkIdent);
    return true;
}

// Reads "(" groups ")" [":" result] of a routine heading into sig. Types
// are full type expressions; a parameter may not repeat a name in use (a
// used unit's name excepted), the routine's name or RESULT. cls: the class
// of a method being implemented.
bool TScriptEngine::ReadParamHeader(TParamSig& sig, const QString& routineName, TTypeRec* cls, bool isFunction) {
    // The parameter list is optional, and "()" gives none.
    if (parser_.CurrentKind() == tkOpenRound) {
        parser_.Next();
        if (parser_.CurrentKind() == tkCloseRound) {
            parser_.Next();
        } else {
            for (;;) {
                // '!' marks a VAR group, '^' a CONST group and 0 a value group.
                char mode = 0;
                if (parser_.CurrentKind() == kwVar) { mode = '!'; parser_.Next(); }
                else if (parser_.CurrentKind() == kwConst) { mode = '^'; parser_.Next(); }
                // The type comes after the whole group, so it is filled in for the group's entries
                // once read: "a, b: Integer" appends a and b untyped, then types both.
                int groupStart = int(sig.params.size());
                for (;;) {
                    if (!Expect(tkIdent, erIdentifierExpected)) return false;
                    QString n = parser_.CurrentText();
                    if (const NameUse use = NameUseOf(true, false, nullptr, n, parser_.CurrentHash()))
                        return RefuseNameInUse(use, n);
                    if (n == routineName)
                        return RefuseDuplicate(n, cls ? cls->name + QLatin1Char('.') + n
                                                      : (isFunction ? QLatin1String("function ")
                                                                    : QLatin1String("procedure ")) + n);
                    if (isFunction && n == ResultName())
                        return RefuseDuplicate(n, QStringLiteral("the function's result"));
                    for (const TParamDef& d : sig.params)
                        if (d.name == n) return RefuseDuplicate(n, QLatin1String("parameter ") + n);
                    sig.params.append({KeptName(n), parser_.CurrentHash(), mode, nullptr});
                    parser_.Next();
                    if (parser_.CurrentKind() == tkComma) { parser_.Next(); continue; }
                    if (parser_.CurrentKind() == tkColon) break;
                    SetError(erCommaExpected);
                    return false;
                }
                parser_.Next();
                TTypeRec* t = ReadType(parser_, false, QString());
                if (!t) {
                    SetErrorText(erUnknownIdentifier, parser_.CurrentText());
                    return false;
                }
                // Aliases are resolved, so parameters hold the underlying type.
                t = ResolveAlias(t);
                for (int i = groupStart; i < sig.params.size(); ++i) sig.params[i].type = t;
                if (parser_.CurrentKind() == tkCloseRound) { parser_.Next(); break; }
                if (parser_.CurrentKind() == tkSemicolon) { parser_.Next(); continue; }
                SetError(erSemicolonExpected);
                return false;
            }
        }
    }
    // A function's ":" and result type are required, and the result type is resolved like the
    // parameters' types.
    if (isFunction) {
        if (!Consume(tkColon, erColonExpected)) return false;
        sig.result = ResolveAlias(ReadType(parser_, false, QString()));
        if (!sig.result) {
            SetErrorText(erUnknownIdentifier, parser_.CurrentText());
            return false;
        }
    }
    // ReadProcedure compares the signature text built here between a declaration and its
    // implementation.
    sig.rebuildText();
    return true;
}

// Reads a routine heading and what follows it. That can be a method implementation "Class.Name",
// the body of an earlier FORWARD, an EXTERNAL routine, a new FORWARD, or a new routine whose body
// is passed over. Only where the body begins is recorded; its statements run later from bodyIndex.
bool TScriptEngine::ReadProcedure() {
    const quint8 keyword = parser_.CurrentKind();
    parser_.Next();
    if (!Expect(tkIdent, erIdentifierExpected)) return false;
    QString name = parser_.CurrentText();
    TProcedure* impl = nullptr;
    TTypeRec* implClass = nullptr;
    // A name already in use is allowed only as a class name with a method after it, or as a
    // FORWARD routine that still has no body.
    if (const NameUse use = NameUseOf(true, true, nullptr, name, parser_.CurrentHash())) {
        TTypeRec* cls = ResolveAlias(FindType(name));
        int pi = FindProcedure(name);
        TProcedure* fwd = pi >= 0 ? GetProcedure(pi) : nullptr;
        if (cls && cls->kind == btClass) {
            parser_.Next();
            if (!Consume(tkPeriod, erPeriodExpected)) return false;
            if (!Expect(tkIdent, erIdentifierExpected)) return false;
            QString marked = QLatin1Char('!') + parser_.CurrentText();
            for (TProcedure* m : cls->cls->methods)
                if (m->name == marked) impl = m;
            if (!impl) {
                SetErrorText(erUnknownIdentifier, parser_.CurrentText());
                return false;
            }
            // A method that is native or already has a body cannot be implemented again.
            if (impl->kind != 0 || impl->bodyPos >= 0)
                return RefuseDuplicate(parser_.CurrentText(), cls->name + QLatin1Char('.') + parser_.CurrentText());
            // The keyword must match the declaration: CONSTRUCTOR for flag 0x40, DESTRUCTOR for
            // 0x80, FUNCTION when there is a result type, PROCEDURE otherwise.
            bool match = (impl->flags & 0x40)   ? keyword == kwConstructor
                         : (impl->flags & 0x80) ? keyword == kwDestructor
                         : impl->sig.result     ? keyword == kwFunction
                                                : keyword == kwProcedure;
            if (!match) {
                SetError(erParameter);
                return false;
            }
            name = parser_.CurrentText();
            implClass = cls;
        } else if (fwd && fwd->kind == 0 && !fwd->classType && fwd->bodyPos < 0 && fwd->extra == -1) {
            impl = fwd;
        } else {
            return RefuseNameInUse(use, name);
        }
    } else if (keyword != kwProcedure && keyword != kwFunction) {
        SetError(erIdentifierExpected);
        return false;
    }
    parser_.Next();
    TParamSig sig;
    bool isFunction = keyword == kwFunction;
    if (!ReadParamHeader(sig, name, implClass, isFunction)) return false;
    if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
    if (impl) {
        // The heading must repeat the declared one exactly, compared as signature texts.
        if (impl->paramText != sig.text) {
            SetError(erParameter);
            return false;
        }
        impl->bodyPos = parser_.CurrentPos();
        impl->bodyIndex = parser_.Index();
        // Setting extra to 0 drops the FORWARD mark.
        impl->extra = 0;
        return PassOverBody(implClass ? implClass->name + QLatin1Char('.') + name : name);
    }
    auto proc = std::make_unique<TProcedure>();
    proc->owner = this;
    proc->kind = 0;
    proc->name = name;
    proc->hash = MakeHash(name);
    proc->sig = sig;
    proc->paramText = sig.text;
    proc->bodyPos = parser_.CurrentPos();
    proc->bodyIndex = parser_.Index();
    TProcedure* p = proc.get();
    procs_.push_back(std::move(proc));
    // With a repeated name the first routine keeps the index, and the later one is only in procs_.
    if (!procIndex_.contains(name)) procIndex_.insert(name, int(procs_.size()) - 1);
    NameAdded();
    if (parser_.CurrentKind() == kwExternal) {
        parser_.Next();
        // A library or entry name is either a string literal, taken without its first and last
        // characters (the quotes), or a read-only string global. Anything else is refused.
        auto readName = [&](QString& out) -> bool {
            if (parser_.CurrentKind() == tkString) {
                QString t = parser_.CurrentText();
                out = t.mid(1, t.size() - 2);
            } else if (parser_.CurrentKind() == tkIdent) {
                int gi = FindGlobal(parser_.CurrentText(), parser_.CurrentHash());
                TScriptVariant* g = gi >= 0 ? globals_[size_t(gi)].value : nullptr;
                if (!g || !g->readOnly()) {
                    SetErrorText(erUnknownIdentifier, parser_.CurrentText());
                    return false;
                }
                if (!IsStringType(g)) {
                    SetError(erStringExpected);
                    return false;
                }
                out = GetVarString(g);
            } else {
                SetError(erStringExpected);
                return false;
            }
            parser_.Next();
            return true;
        };
        // The entry name defaults to the routine's own name. The calling convention is an optional
        // identifier after the ";". The host's OnExternal must accept the binding, otherwise the
        // name is reported unknown.
        QString library, external = name, convention;
        if (!readName(library)) return false;
        if (parser_.CurrentKind() == tkIdent) {
            if (parser_.CurrentText() != QLatin1String("NAME")) {
                SetError(erSemicolonExpected);
                return false;
            }
            parser_.Next();
            if (!readName(external)) return false;
        }
        if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
        if (parser_.CurrentKind() == tkIdent) {
            convention = parser_.CurrentText();
            parser_.Next();
            if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
        }
        if (!OnExternal || !OnExternal(HostContext, this, library, convention, p, external)) {
            SetError(erUnknownIdentifier);
            return false;
        }
        return true;
    }
    if (parser_.CurrentKind() == kwForward) {
        parser_.Next();
        if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
        // A bodyPos and bodyIndex of -1 make CheckForwards stop the compile before the main block,
        // and make a call report erUnsatisfiedForward, until a body is given.
        p->bodyPos = -1;
        p->bodyIndex = -1;
        p->extra = -1; // marks a FORWARD declaration still to be implemented
        return true;
    }
    return PassOverBody(name);
}

namespace {
bool IsRoutineKeyword(quint8 kind) {
    return kind == kwProcedure || kind == kwFunction || kind == kwConstructor || kind == kwDestructor;
}
// A declaration section a routine's body cannot hold (only VAR is local).
bool IsOtherSectionKeyword(quint8 kind) { return kind == kwConst || kind == kwType || kind == kwUses; }
} // namespace

// A body is [VAR section] BEGIN ... END ";". Routines do not nest: a routine
// heading where the body or one of the local declarations would begin is
// refused here, before its BEGIN could be taken for the main block's. (After
// a ":" the same keywords begin a procedural type.)
bool TScriptEngine::PassOverBody(const QString& routine) {
    // The local VAR section is walked token by token up to BEGIN. Only a keyword right after VAR
    // or after a ";" starts a declaration, so such keywords after ":" are left to the type.
    if (parser_.CurrentKind() == kwVar) {
        for (quint8 before = kwVar; parser_.CurrentKind() != kwBegin && parser_.CurrentKind() != tkEnd;) {
            const quint8 k = parser_.CurrentKind();
            if (before == kwVar || before == tkSemicolon) {
                if (IsRoutineKeyword(k)) return RefuseNestedRoutine(routine);
                if (IsOtherSectionKeyword(k)) return RefuseLocalSection(routine);
            }
            before = k;
            parser_.Next();
        }
    } else if (IsRoutineKeyword(parser_.CurrentKind())) {
        return RefuseNestedRoutine(routine);
    } else if (IsOtherSectionKeyword(parser_.CurrentKind())) {
        return RefuseLocalSection(routine);
    }
    TWithList with;
    // The statements are passed over without running (the last argument is true), and then the
    // body's ";" is consumed.
    if (!ExecuteStatements(with, nullptr, true)) return false;
    if (!Consume(tkSemicolon, erSemicolonExpected)) return false;
    return true;
}

// A CONST, TYPE or USES section where a body begins: refused like a nested
// routine, before the BEGIN after it could be taken for the main block's.
bool TScriptEngine::RefuseLocalSection(const QString& routine) {
    // The message names the section by its keyword, giving USES for any keyword other than CONST
    // or TYPE.
    const quint8 k = parser_.CurrentKind();
    const QLatin1String section(k == kwConst ? "CONST" : k == kwType ? "TYPE" : "USES");
    SetErrorText(erBeginExpected, section + QLatin1String(" section inside ") + routine);
    return false;
}

bool TScriptEngine::RefuseNestedRoutine(const QString& routine) {
    // The inner routine is named from the tokens after its keyword when they read as a name or as
    // Class.Name. For example, "procedure A.B" inside X gives "routine A.B inside X", and a
    // keyword with no identifier after it gives "routine inside X".
    QString inner = parser_.KindAt(parser_.Index() + 1) == tkIdent ? parser_.TextOf(parser_.Index() + 1) : QString();
    if (!inner.isEmpty() && parser_.KindAt(parser_.Index() + 2) == tkPeriod &&
        parser_.KindAt(parser_.Index() + 3) == tkIdent)
        inner += QLatin1Char('.') + parser_.TextOf(parser_.Index() + 3);
    SetErrorText(erBeginExpected, (inner.isEmpty() ? QStringLiteral("routine") : QLatin1String("routine ") + inner) +
                                      QLatin1String(" inside ") + routine);
    return false;
}

// Reports the first script procedure without a body, in declaration order. A method is shown as
// Class.Name, with the '!' dropped.
bool TScriptEngine::CheckForwards() {
    for (auto& p : procs_) {
        if (p->kind != 0 || p->bodyPos >= 0) continue;
        QString n = p->classType ? p->classType->name + QLatin1Char('.') + p->name.mid(1) : p->name;
        SetErrorText(erUnsatisfiedForward, n);
        return false;
    }
    return true;
}

// ---- registration from declaration texts

TProcedure* TScriptEngine::RegisterNativeFunction(NativeDispatcher dispatcher, const QString& declaration,
                                                  void* user) {
    // Registers a host routine from a declaration such as "function F(a: Integer; var b: string):
    // Boolean". Any first keyword other than PROCEDURE counts as a function. The text is read by
    // its own parser with looser checks than a script heading: no name is checked for clashes, and
    // a malformed heading gives null.
    StackScope scope(this);
    TScriptParser p;
    if (!p.SetText(declaration)) return nullptr;
    bool isFunction = p.CurrentKind() != kwProcedure;
    p.Next();
    QString name = p.CurrentText();
    if (name.isEmpty()) return nullptr;
    p.Next();
    TParamSig sig;
    if (p.CurrentKind() == tkOpenRound) {
        p.Next();
        // Groups are separated by one token, normally ";", which is skipped without being checked.
        // Running out of tokens refuses the text.
        while (p.CurrentKind() != tkCloseRound) {
            char mode = 0;
            if (p.CurrentKind() == kwVar) { mode = '!'; p.Next(); }
            else if (p.CurrentKind() == kwConst) { mode = '^'; p.Next(); }
            int groupStart = int(sig.params.size());
            for (;;) {
                if (p.CurrentKind() != tkIdent) return nullptr;
                sig.params.append({KeptName(p.CurrentText()), p.CurrentHash(), mode, nullptr});
                p.Next();
                if (p.CurrentKind() == tkComma) { p.Next(); continue; }
                if (p.CurrentKind() == tkColon) break;
                return nullptr;
            }
            p.Next();
            TTypeRec* t = ResolveAlias(ReadType(p, false, QString()));
            if (!t) return nullptr; // an unknown type refuses the declaration; the error stays
            for (int i = groupStart; i < sig.params.size(); ++i) sig.params[i].type = t;
            if (p.CurrentKind() == tkCloseRound) break;
            if (p.CurrentKind() == tkEnd) return nullptr;
            p.Next();
        }
        p.Next();
    }
    if (isFunction) {
        p.Next(); // the ":"
        sig.result = ResolveAlias(ReadType(p, false, QString()));
        if (!sig.result) return nullptr;
    }
    sig.rebuildText();
    return AddNativeProcedure(name, dispatcher, user, nullptr, sig);
}

// Adds a native routine under name; kind 1 marks it native, where 0 is a script routine. When the
// name is already taken, the earlier routine keeps the index and this one is reached only through
// the returned pointer.
TProcedure* TScriptEngine::AddNativeProcedure(const QString& name, NativeDispatcher dispatcher, void* user,
                                              TTypeRec* classType, const TParamSig& sig) {
    auto proc = std::make_unique<TProcedure>();
    proc->owner = this;
    proc->kind = 1;
    proc->name = name;
    proc->hash = MakeHash(name);
    proc->dispatcher = dispatcher;
    proc->user = user;
    proc->classType = classType;
    proc->sig = sig;
    proc->sig.rebuildText();
    proc->paramText = proc->sig.text;
    procs_.push_back(std::move(proc));
    if (!procIndex_.contains(name)) procIndex_.insert(name, int(procs_.size()) - 1);
    NameAdded();
    return procs_.back().get();
}

} // namespace tamsel::engine
