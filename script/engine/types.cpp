// Type expressions and script classes: the type reader used by TYPE and VAR
// sections, parameters and host declarations; class declarations with
// fields, methods, properties and visibility; member lookup and virtual
// dispatch.
//
//   type     = procType | "(" names ")" | CLASS ... | ARRAY OF (CONST | type)
//            | RECORD fields END | typeName
#include "script/engine/engine.h"

namespace tamsel::engine {

namespace {
// Describes a type by its numeric id, or 0 for none. Record and class field texts are built from
// these.
QString refText(TTypeRec* t) { return QString::number(t ? t->id : 0); }
}

// A type name, aliases resolved; an undeclared name is error 3.
TTypeRec* TScriptEngine::ReadTypeName(TScriptParser& p) {
    // Only a plain identifier is accepted here, so an inline procedure, enum, array or record type
    // is refused with the current token as error text.
    if (p.CurrentKind() != tkIdent) {
        SetErrorText(erUnknownIdentifier, p.CurrentText());
        return nullptr;
    }
    // Aliases are resolved, so "type T = Integer" read as T yields Integer's record itself.
    TTypeRec* t = ResolveAlias(FindType(p.CurrentText()));
    if (!t) {
        SetErrorText(erUnknownIdentifier, p.CurrentText());
        return nullptr;
    }
    // The token is consumed only on success, so on failure the error text and parser position stay
    // at the offending name.
    p.Next();
    return t;
}

TTypeRec* TScriptEngine::ReadType(TScriptParser& p, bool classesAllowed, const QString& declaredName) {
    // Guards the recursion of nested types such as ARRAY OF ARRAY OF ...
    if (StackExhausted()) return nullptr;
    switch (p.CurrentKind()) {
    case kwProcedure:
    case kwFunction: return ReadProcType(p, declaredName);
    case tkOpenRound: return ReadEnumType(p, declaredName);
    case kwClass:
        // Nested readers (array elements, record fields, class fields) pass false, so a class can
        // be declared only as a whole type.
        if (!classesAllowed) {
            SetError(erClassNotAllowed);
            return nullptr;
        }
        return ReadClassType(p, declaredName);
    case kwArray: {
        p.Next();
        if (!Take(p, kwOf, erOfExpected)) return nullptr;
        TTypeRec* elem;
        // ARRAY OF CONST takes the engine's var-reference type as its element type.
        if (p.CurrentKind() == kwConst) {
            elem = varRefType_;
            p.Next();
        } else {
            elem = ReadType(p, false, QString());
            if (!elem) {
                // Replaces whatever error the inner read set with unknown identifier naming the
                // token where reading stopped.
                SetErrorText(erUnknownIdentifier, p.CurrentText());
                return nullptr;
            }
        }
        // An anonymous array is added with an empty name. A null answer means the name is taken.
        TTypeRec* t = AddType(declaredName, btArray, elem);
        if (!t) SetError(erDuplicateIdentifier);
        return t;
    }
    case kwRecord: return ReadRecordType(p, declaredName);
    default: {
        if (p.CurrentKind() != tkIdent) {
            SetErrorText(erUnknownIdentifier, p.CurrentText());
            return nullptr;
        }
        TTypeRec* found = ResolveAlias(FindType(p.CurrentText()));
        if (!found) {
            SetErrorText(erUnknownIdentifier, p.CurrentText());
            return nullptr;
        }
        p.Next();
        // An anonymous use answers the found type itself. A named declaration "type A = B" adds an
        // alias pointing at B.
        if (declaredName.isEmpty()) return found;
        TTypeRec* t = AddType(declaredName, btAlias, found);
        if (!t) SetError(erDuplicateIdentifier);
        return t;
    }
    }
}

// Anonymous types read by the engine's own parser are cached by the index of their first token.
// Reading the same text again, as a local VAR section does at each call, therefore answers the
// same type instead of adding a new one. Named types and other parsers are never cached.
TTypeRec* TScriptEngine::anonymousType(TScriptParser& p, const QString& name, qint32 start) const {
    if (!name.isEmpty() || &p != &parser_) return nullptr;
    auto it = anonymousAt_.find(start);
    return it == anonymousAt_.end() ? nullptr : it->second;
}

void TScriptEngine::rememberAnonymous(TScriptParser& p, const QString& name, qint32 start, TTypeRec* t) {
    if (name.isEmpty() && &p == &parser_) anonymousAt_[start] = t;
}

TTypeRec* TScriptEngine::ReadRecordType(TScriptParser& p, const QString& name) {
    // The index is taken before RECORD so it matches the key anonymousType and rememberAnonymous
    // use.
    const qint32 start = p.Index();
    p.Next(); // RECORD
    auto rec = std::make_unique<TScriptRecordType>();
    while (p.CurrentKind() != kwEnd) {
        QVector<TRecordField> group;
        for (;;) {
            if (!Want(p, tkIdent, erIdentifierExpected)) return nullptr;
            QString n = p.CurrentText();
            quint32 h = p.CurrentHash();
            bool dup = false;
            // A name is checked against the earlier groups and against its own group. For example,
            // "A, B: Integer; A: Byte" is refused at the second A.
            for (const TRecordField& f : rec->fields) dup |= f.name == n;
            for (const TRecordField& f : group) dup |= f.name == n;
            if (dup) {
                RefuseDuplicate(n, QLatin1String("field ") + n);
                return nullptr;
            }
            group.append({n, h, nullptr});
            p.Next();
            if (p.CurrentKind() != tkComma) break;
            p.Next();
        }
        if (!Take(p, tkColon, erColonExpected)) return nullptr;
        // Field types are read without classes and with aliases resolved, so each field stores the
        // underlying type.
        TTypeRec* t = ReadType(p, false, QString());
        if (!t) return nullptr;
        t = ResolveAlias(t);
        // A group ends with a semicolon or END, so the last group may omit its semicolon.
        if (p.CurrentKind() != tkSemicolon && p.CurrentKind() != kwEnd) {
            SetError(erSemicolonExpected);
            return nullptr;
        }
        for (TRecordField& f : group) {
            f.type = t;
            rec->fields.append(f);
            // One "NAME id " entry per field. For example, fields A and B of type id 7 give "A 7 B
            // 7 ".
            rec->text += f.name + QLatin1Char(' ') + refText(t) + QLatin1Char(' ');
        }
        if (p.CurrentKind() == tkSemicolon) p.Next();
    }
    // Consumes END, so the parser stands past the record whether the type is new or cached.
    p.Next();
    // The cache lookup comes after parsing so the parser is positioned past END. The record just
    // built is then discarded.
    if (TTypeRec* again = anonymousType(p, name, start)) return again;
    TTypeRec* t = AddType(name, btRecord, nullptr);
    if (!t) {
        SetError(erDuplicateIdentifier);
        return nullptr;
    }
    t->rec = std::move(rec);
    rememberAnonymous(p, name, start, t);
    return t;
}

TTypeRec* TScriptEngine::ReadEnumType(TScriptParser& p, const QString& name) {
    const qint32 start = p.Index();
    // The cache is checked before any name is added, because a re-read would otherwise refuse its
    // own constants as names in use.
    if (TTypeRec* again = anonymousType(p, name, start)) {
        // A local VAR section read again at the next call: its names are
        // already declared, so the list is only passed over.
        while (p.CurrentKind() != tkCloseRound && p.CurrentKind() != tkEnd) p.Next();
        p.Next();
        return again;
    }
    TTypeRec* t = AddType(name, btEnum, nullptr);
    if (!t) {
        SetError(erDuplicateIdentifier);
        return nullptr;
    }
    p.Next(); // "("
    int count = 0;
    for (;;) {
        if (!Want(p, tkIdent, erIdentifierExpected)) return nullptr;
        QString n = p.CurrentText();
        // A constant's name must not already be in use; otherwise the type is refused.
        if (const NameUse use = NameUseOf(true, true, nullptr, n, p.CurrentHash())) {
            RefuseNameInUse(use, n);
            return nullptr;
        }
        // Each constant becomes a global of the enum type holding its ordinal, counted from 0.
        TScriptVariant* v = CreateVariant(t);
        v->u = quint32(count);
        v->flags |= 1;
        AddGlobal(v, n);
        p.Next();
        if (p.CurrentKind() == tkCloseRound) {
            // high is the last ordinal. For example, (RED, GREEN, BLUE) gives ordinals 0, 1, 2 and
            // high 2.
            t->high = count;
            p.Next();
            rememberAnonymous(p, name, start, t);
            return t;
        }
        // Between names only a comma is accepted. Anything else reports a missing closing bracket.
        if (!Take(p, tkComma, erCloseRoundExpected)) return nullptr;
        ++count;
    }
}

// Reads the parameter list "(" [VAR | CONST] names ":" typeName {";" ...} ")"
// and, for a function, ":" typeName. Names may not repeat within the
// heading, nor name a member of cls (for method headings).
bool TScriptEngine::ReadSignature(TScriptParser& p, TParamSig& sig, bool allowConst, TTypeRec* cls,
                                  bool isFunction, const QString& method) {
    // The parameter list is optional, and "()" is accepted as empty.
    if (p.CurrentKind() == tkOpenRound) {
        p.Next();
        if (p.CurrentKind() == tkCloseRound) {
            p.Next();
        } else {
            for (;;) {
                // Mode 0 is a value parameter, '!' is VAR, and '^' is CONST. CONST is accepted
                // only when allowConst is set, which method headings pass.
                char mode = 0;
                if (p.CurrentKind() == kwVar) { mode = '!'; p.Next(); }
                else if (allowConst && p.CurrentKind() == kwConst) { mode = '^'; p.Next(); }
                // Marks where this group starts, so the type read after the colon is given to each
                // name of the group.
                const qsizetype groupStart = sig.params.size();
                for (;;) {
                    if (!Want(p, tkIdent, erIdentifierExpected)) return false;
                    QString n = p.CurrentText();
                    // Named with the member it would hide, the method itself included.
                    if (cls && (n == method || IsClassMember(cls, n, p.CurrentHash()))) return RefuseMemberName(cls, n);
                    // Duplicates are checked across the whole heading, not only within the group.
                    for (const TParamDef& d : sig.params)
                        if (d.name == n) return RefuseDuplicate(n, QLatin1String("parameter ") + n);
                    sig.params.append({KeptName(n), p.CurrentHash(), mode, nullptr});
                    p.Next();
                    if (p.CurrentKind() != tkComma) break;
                    p.Next();
                }
                if (!Take(p, tkColon, erColonExpected)) return false;
                // Parameter types are plain type names, so an inline ARRAY OF type is refused
                // here.
                TTypeRec* t = ReadTypeName(p);
                if (!t) return false;
                for (qsizetype i = groupStart; i < sig.params.size(); ++i) sig.params[i].type = t;
                // A semicolon starts a new group, whose mode is read again. A closing bracket ends
                // the list.
                if (p.CurrentKind() == tkSemicolon) { p.Next(); continue; }
                if (p.CurrentKind() == tkCloseRound) { p.Next(); break; }
                SetError(erSemicolonExpected);
                return false;
            }
        }
    }
    // A function reads ": type" even when it has no parameter list.
    if (isFunction) {
        if (!Take(p, tkColon, erColonExpected)) return false;
        sig.result = ReadTypeName(p);
        if (!sig.result) return false;
    }
    return true;
}

TTypeRec* TScriptEngine::ReadProcType(TScriptParser& p, const QString& name) {
    // Taken before the PROCEDURE/FUNCTION keyword; this is the cache key.
    const qint32 start = p.Index();
    bool isFunction = p.CurrentKind() == kwFunction;
    p.Next();
    auto pt = std::make_unique<TScriptProcType>();
    // allowConst is false, so procedure types take no CONST parameters.
    if (!ReadSignature(p, pt->sig, false, nullptr, isFunction)) return nullptr;
    if (p.CurrentKind() == kwOf) {
        p.Next();
        // OBJECT is matched as identifier text rather than as a keyword.
        if (p.CurrentKind() != tkIdent || p.CurrentText() != QLatin1String("OBJECT")) {
            SetError(erObjectExpected);
            return nullptr;
        }
        p.Next();
        pt->ofObject = true;
    }
    // The text is rebuilt once the whole signature is read.
    pt->sig.rebuildText();
    // As with records, the cache answers after the heading is parsed, so the parser position is
    // the same either way.
    if (TTypeRec* again = anonymousType(p, name, start)) return again;
    TTypeRec* t = AddType(name, btProcType, nullptr);
    if (!t) {
        SetError(erDuplicateIdentifier);
        return nullptr;
    }
    t->proc = std::move(pt);
    rememberAnonymous(p, name, start, t);
    return t;
}

// Searches only the class's own fields, properties and methods, not its ancestors. SELF always
// counts as a member.
bool TScriptEngine::IsClassMember(TTypeRec* cls, const QString& name, quint32 hash) const {
    if (name == QLatin1String("SELF")) return true;
    const TScriptClassType* c = cls->cls.get();
    for (const TClassField& f : c->fields)
        if (f.hash == hash && f.name == name) return true;
    for (const auto& pd : c->props)
        if (pd->hash == hash && pd->name == name) return true;
    // Methods are stored under the name prefixed with "!".
    QString marked = QLatin1Char('!') + name;
    for (TProcedure* m : c->methods)
        if (m->name == marked) return true;
    return false;
}

TTypeRec* TScriptEngine::ReadClassType(TScriptParser& p, const QString& name) {
    p.Next(); // CLASS
    // A class with no ancestor in brackets descends from TObject.
    TTypeRec* ancestor = tobject_;
    if (p.CurrentKind() == tkOpenRound) {
        p.Next();
        TTypeRec* a = p.CurrentKind() == tkIdent ? ResolveAlias(FindType(p.CurrentText())) : nullptr;
        if (!a) {
            SetErrorText(erUnknownIdentifier, p.CurrentText());
            return nullptr;
        }
        if (a->kind != btClass) {
            SetError(erClassTypeExpected);
            return nullptr;
        }
        p.Next();
        if (!Take(p, tkCloseRound, erCloseRoundExpected)) return nullptr;
        ancestor = a;
    } else if (p.CurrentKind() == kwOf) {
        p.Next();
        if (!Want(p, tkIdent, erIdentifierExpected)) return nullptr;
        TTypeRec* c = ResolveAlias(FindType(p.CurrentText()));
        if (!c) {
            SetErrorText(erUnknownIdentifier, p.CurrentText());
            return nullptr;
        }
        if (c->kind != btClass) {
            SetError(erClassTypeExpected);
            return nullptr;
        }
        p.Next();
        TTypeRec* t = AddType(name, btClassRef, c);
        if (!t) SetError(erDuplicateIdentifier);
        return t;
    }
    // The ancestor is null only when no ancestor is given and TObject is not registered.
    if (!ancestor) {
        SetError(erClassTypeExpected);
        return nullptr;
    }
    TTypeRec* t = AddType(name, btClass, nullptr);
    if (!t) {
        SetError(erDuplicateIdentifier);
        return nullptr;
    }
    t->cls = std::make_unique<TScriptClassType>();
    t->cls->ancestor = ancestor;
    // Own field and property slots follow the inherited ones. For example, an ancestor with 2
    // fields puts the first own field at slot 2.
    t->cls->inheritedFieldCount = ancestor->cls->totalFields();
    t->cls->inheritedPropCount = ancestor->cls->totalProps();
    // Visibility codes: 1 is private, 2 is public or published (the default), and 3 is protected.
    int visibility = 2;
    bool fieldsAllowed = true;
    for (;;) {
        switch (p.CurrentKind()) {
        case kwEnd: p.Next(); return t;
        case kwPrivate: visibility = 1; fieldsAllowed = true; p.Next(); break;
        case kwPublic:
        case kwPublished: visibility = 2; fieldsAllowed = true; p.Next(); break;
        case kwProtected: visibility = 3; fieldsAllowed = true; p.Next(); break;
        case kwProcedure:
        case kwFunction:
        case kwConstructor:
        case kwDestructor:
            if (!ReadClassMethod(p, t, visibility)) return nullptr;
            // After a method, fields are refused until a visibility word opens a new section.
            fieldsAllowed = false;
            break;
        case kwProperty:
            if (!ReadClassProperty(p, t, visibility)) return nullptr;
            break;
        case tkIdent:
            if (!fieldsAllowed) {
                SetError(erEndExpected);
                return nullptr;
            }
            if (!ReadClassFields(p, t, visibility)) return nullptr;
            break;
        default: SetError(erEndExpected); return nullptr;
        }
    }
}

bool TScriptEngine::ReadClassFields(TScriptParser& p, TTypeRec* cls, int visibility) {
    QVector<TClassField> group;
    for (;;) {
        if (!Want(p, tkIdent, erIdentifierExpected)) return false;
        QString n = p.CurrentText();
        // A field name is checked against the class's own members and its own group only.
        bool dup = IsClassMember(cls, n, p.CurrentHash());
        for (const TClassField& f : group) dup |= f.name == n;
        if (dup) return RefuseMemberName(cls, n);
        group.append({n, p.CurrentHash(), visibility, nullptr});
        p.Next();
        if (p.CurrentKind() != tkComma) break;
        p.Next();
    }
    if (!Take(p, tkColon, erColonExpected)) return false;
    TTypeRec* t = ReadType(p, false, QString());
    if (!t) return false;
    t = ResolveAlias(t);
    if (!Take(p, tkSemicolon, erSemicolonExpected)) return false;
    TScriptClassType* c = cls->cls.get();
    for (TClassField& f : group) {
        f.type = t;
        c->fields.append(f);
        // Each entry is the visibility digit, then the name and the type id. For example, private
        // X of type 5 gives "1X 5 ".
        c->fieldText += QString::number(visibility) + f.name + QLatin1Char(' ') + refText(t) + QLatin1Char(' ');
        ++c->ownFieldCount;
    }
    return true;
}

bool TScriptEngine::ReadClassMethod(TScriptParser& p, TTypeRec* cls, int visibility) {
    quint8 kw = p.CurrentKind();
    // The low bits hold visibility. 0x40 marks a constructor and 0x80 a destructor; 0x10 (virtual)
    // and 0x20 (override) are added below.
    quint16 flags = quint16(visibility);
    if (kw == kwConstructor) flags |= 0x40;
    if (kw == kwDestructor) flags |= 0x80;
    p.Next();
    if (!Want(p, tkIdent, erIdentifierExpected)) return false;
    QString name = p.CurrentText();
    if (IsClassMember(cls, name, p.CurrentHash())) return RefuseMemberName(cls, name);
    p.Next();
    TParamSig sig;
    // The method name is passed so that no parameter may share it.
    if (!ReadSignature(p, sig, true, cls, kw == kwFunction, name)) return false;
    sig.rebuildText();
    if (!Take(p, tkSemicolon, erSemicolonExpected)) return false;
    QString marked = QLatin1Char('!') + name;
    if (p.CurrentKind() == kwVirtual || p.CurrentKind() == kwOverride) {
        bool isOverride = p.CurrentKind() == kwOverride;
        flags |= isOverride ? 0x20 : 0x10;
        if (isOverride) {
            TProcedure* base = nullptr;
            // Searches the ancestors nearest first and takes the first method with the same marked
            // name.
            for (TTypeRec* a = cls->cls->ancestor; a && !base; a = a->cls->ancestor)
                for (TProcedure* m : a->cls->methods)
                    if (m->name == marked) { base = m; break; }
            // An override must have the base's parameter text and the same flags apart from the
            // virtual/override bits, so visibility and constructor/destructor kind must match.
            if (!base || base->paramText != sig.text || (base->flags & ~0x30) != (flags & ~0x30)) {
                SetError(erCanNotOverride);
                return false;
            }
        }
        p.Next();
        if (!Take(p, tkSemicolon, erSemicolonExpected)) return false;
    }
    auto proc = std::make_unique<TProcedure>();
    proc->owner = this;
    // Kind 0 is a script method. RegisterNativeClass changes it to 1.
    proc->kind = 0;
    proc->flags = flags;
    proc->name = marked;
    proc->hash = MakeHash(marked);
    proc->sig = sig;
    proc->paramText = sig.text;
    proc->classType = cls;
    cls->cls->methods.append(proc.get());
    // The engine owns the procedure; the class keeps a raw pointer to it.
    procs_.push_back(std::move(proc));
    NameAdded();
    // The index keeps the first procedure registered under a marked name. Same-named methods of
    // later classes do not replace it.
    if (!procIndex_.contains(marked)) procIndex_.insert(marked, int(procs_.size()) - 1);
    return true;
}

bool TScriptEngine::ReadClassProperty(TScriptParser& p, TTypeRec* cls, int visibility) {
    p.Next(); // PROPERTY
    if (!Want(p, tkIdent, erIdentifierExpected)) return false;
    auto def = std::make_unique<TPropertyDef>();
    def->name = p.CurrentText();
    def->hash = p.CurrentHash();
    if (IsClassMember(cls, def->name, def->hash)) return RefuseMemberName(cls, def->name);
    p.Next();
    if (!Take(p, tkColon, erColonExpected)) return false;
    def->type = ReadTypeName(p);
    if (!def->type) return false;
    // Visibility sits in bits 4-5. Bit 1 marks a read and bit 2 a write; 4 and 8 mark that they go
    // through a method.
    def->flags = quint16(visibility << 4);
    TScriptClassType* c = cls->cls.get();
    // READ and then WRITE, each optional, in that order. A WRITE written before READ leaves READ
    // unread, and the semicolon check then fails.
    for (int pass = 0; pass < 2; ++pass) {
        const char* word = pass == 0 ? "READ" : "WRITE";
        if (p.CurrentKind() != tkIdent || p.CurrentText() != QLatin1String(word)) continue;
        p.Next();
        if (!Want(p, tkIdent, erIdentifierExpected)) return false;
        QString acc = p.CurrentText();
        QString marked = QLatin1Char('!') + acc;
        TProcedure* method = nullptr;
        // Only the class's own methods are searched, and the last match wins. Fields are likewise
        // searched only among the class's own.
        for (TProcedure* m : c->methods)
            if (m->name == marked) method = m;
        if (method) {
            // A getter is a function with no parameters returning exactly the property's type. A
            // setter is a procedure with one parameter of that type. Types are compared as
            // resolved pointers.
            bool ok = pass == 0 ? (method->sig.result == def->type && method->sig.params.isEmpty())
                                : (!method->sig.result && method->sig.params.size() == 1 &&
                                   method->sig.params[0].type == def->type);
            if (!ok) {
                SetError(erTypeMismatch);
                return false;
            }
            if (pass == 0) { def->readProc = method; def->flags |= 5; }
            else { def->writeProc = method; def->flags |= 10; }
        } else {
            int idx = -1;
            for (int i = 0; i < c->fields.size(); ++i)
                if (c->fields[i].name == acc) { idx = i; break; }
            if (idx < 0) {
                SetErrorText(erUnknownIdentifier, acc);
                return false;
            }
            if (c->fields[idx].type != def->type) {
                SetError(erTypeMismatch);
                return false;
            }
            // The stored index is the absolute field slot: inherited count plus position.
            if (pass == 0) { def->readIndex = c->inheritedFieldCount + idx; def->flags |= 1; }
            else { def->writeIndex = c->inheritedFieldCount + idx; def->flags |= 2; }
        }
        p.Next();
    }
    // Want only checks for the semicolon; it is consumed after the flags test.
    if (!Want(p, tkSemicolon, erSemicolonExpected)) return false;
    // A property with neither READ nor WRITE is refused.
    if (!(def->flags & 3)) {
        SetError(erCanNotReadOrWrite);
        return false;
    }
    p.Next();
    c->props.push_back(std::move(def));
    return true;
}

// ---- lookups

bool TScriptEngine::IsRelatedClass(TTypeRec* a, TTypeRec* b, bool either) {
    // Without class data on both sides, the two types are never related.
    if (!a || !b || !a->cls || !b->cls) return false;
    auto descends = [](TTypeRec* from, TTypeRec* ancestor) {
        for (TTypeRec* c = from; c && c->cls; c = c->cls->ancestor)
            if (c == ancestor) return true;
        return false;
    };
    // Field counts cannot tell the descendant: a class that adds no fields
    // has as many as its ancestor, so both directions are walked.
    return descends(b, a) || (either && descends(a, b));
}

TProcedure* TScriptEngine::FindMethodByName(TTypeRec* cls, const QString& markedName) {
    for (TTypeRec* c = cls; c && c->cls; c = c->cls->ancestor)
        for (TProcedure* m : c->cls->methods)
            if (m->name == markedName) return m;
    return nullptr;
}

// Walks from cls up through its ancestors. A marked name "!"+name matches by length and suffix.
// From outside, only public (2) methods are found; from inside, any method with nonzero visibility
// bits, or any method of cls itself.
TProcedure* TScriptEngine::LookupMethod(TTypeRec* cls, const QString& name, bool inside) {
    for (TTypeRec* c = cls; c && c->cls; c = c->cls->ancestor)
        for (TProcedure* m : c->cls->methods) {
            if (m->name.size() != name.size() + 1 || !m->name.endsWith(name)) continue;
            const int vis = m->flags & 3;
            if (vis == 2 || (inside && (vis != 0 || c == cls))) return m;
        }
    return nullptr;
}

TProcedure* TScriptEngine::ResolveVirtual(TTypeRec* cls, TProcedure* method) {
    if (!method || !(method->flags & 0x30)) return method;
    // Walk from the declaring class down to the instance's class; each
    // OVERRIDE of the same name replaces the method.
    std::vector<TTypeRec*> chain;
    bool reached = false;
    // Collects the classes from the instance's class up to, but not including, the declaring
    // class. If the declaring class is not reached, the method is answered unchanged.
    for (TTypeRec* c = cls; c && c->cls; c = c->cls->ancestor) {
        if (c == method->classType) {
            reached = true;
            break;
        }
        chain.push_back(c);
    }
    if (!reached) return method;
    // Walks back down from the class nearest the declaring class to the instance's class. For
    // example, if A declares virtual M, B overrides it and C overrides it, an instance of C walks
    // B then C and ends with C's M.
    for (size_t i = chain.size(); i-- > 0;)
        for (TProcedure* m : chain[i]->cls->methods)
            if (m->name == method->name) {
                // Only the first same-named method in each class is looked at, and only an
                // OVERRIDE replaces the current method.
                if (m->flags & 0x20) method = m;
                break;
            }
    return method;
}

bool TScriptEngine::FindMethod(TInstance* inst, TTypeRec* cls, const QString& name, quint32, bool inside,
                               TProcedure*& out) {
    out = LookupMethod(cls, name, inside);
    // Virtual methods are resolved against the instance's class when it has one, and against cls
    // otherwise.
    if (out && (out->flags & 0x30)) out = ResolveVirtual(inst && inst->cls ? inst->cls : cls, out);
    return out != nullptr;
}

TProcedure* TScriptEngine::InheritedMethod(TTypeRec* cls, const QString& name) {
    // Seen from a method of cls, whose ancestors' methods are all visible.
    return cls && cls->cls ? LookupMethod(cls->cls->ancestor, name, true) : nullptr;
}

bool TScriptEngine::FindInstanceField(TInstance* inst, TTypeRec* cls, const QString& name, quint32 hash,
                                      bool inside, TScriptVariant*& out, int* slotOut) {
    out = nullptr;
    // The instance's class must be cls, one of its ancestors or one of its descendants.
    if (!inst || !IsRelatedClass(inst->cls, cls, true)) return false;
    // Property slots follow all the fields of the instance's class. For example, with 3 fields and
    // the first own property of a class inheriting 1 property, the slot is 3+1+0 = 4.
    const int instFields = inst->cls->cls->totalFields();
    for (TTypeRec* c = cls; c && c->cls; c = c->cls->ancestor) {
        const TScriptClassType* ct = c->cls.get();
        for (int i = 0; i < ct->fields.size(); ++i) {
            const TClassField& f = ct->fields[i];
            if (f.hash != hash || f.name != name) continue;
            // Public members are always visible. From inside, members of cls itself and protected
            // members of ancestors are visible too; private members of ancestors are skipped.
            if (!(f.visibility == 2 || (inside && (c == cls || f.visibility == 3)))) continue;
            size_t slot = size_t(ct->inheritedFieldCount + i);
            // A slot beyond the instance's value list is skipped and the search continues.
            if (slot >= inst->fields.size()) continue;
            out = inst->fields[slot].value;
            if (slotOut) *slotOut = int(slot);
            return true;
        }
        for (size_t i = 0; i < ct->props.size(); ++i) {
            const TPropertyDef& pd = *ct->props[i];
            if (pd.hash != hash || pd.name != name) continue;
            int vis = (pd.flags >> 4) & 3;
            if (!(vis == 2 || (inside && (c == cls || vis == 3)))) continue;
            size_t slot = size_t(instFields + ct->inheritedPropCount + int(i));
            if (slot >= inst->fields.size()) continue;
            out = inst->fields[slot].value;
            if (slotOut) *slotOut = int(slot);
            return true;
        }
    }
    return false;
}

TScriptVariant* TScriptEngine::FindRecordField(TScriptVariant* rec, const QString& name, quint32 hash, int* index) {
    rec = FollowVarRef(rec);
    if (!rec || rec->kind() != btRecord || !rec->type->rec || !rec->list) return nullptr;
    const auto& fields = rec->type->rec->fields;
    // Stops at the shorter of the declared fields and the stored values.
    for (int i = 0; i < fields.size() && i < rec->list->size(); ++i)
        if (fields[i].hash == hash && fields[i].name == name) {
            if (index) *index = i;
            return rec->list->at(i);
        }
    return nullptr;
}

// ---- host declarations

TTypeRec* TScriptEngine::DeclareType(const QString& name, const QString& typeText) {
    // Declarations are read by a fresh parser, so they never enter the anonymous-type cache. The
    // name is upper-cased before it is added.
    StackScope scope(this);
    TScriptParser p;
    if (!p.SetText(typeText)) return nullptr;
    bool hadError = error_.code != 0;
    TTypeRec* t = ReadType(p, true, FastUpperCase(name));
    // A failure clears the error only when none was pending before, so an earlier error is kept
    // and the new one is not left behind.
    if (!t && !hadError) ClearError();
    return t;
}

TTypeRec* DeclareVarRefType(TScriptEngine* engine, const QString& name) {
    // A var-reference type has no base type.
    return engine->AddType(FastUpperCase(name), btVarRef, nullptr);
}

TTypeRec* TScriptEngine::RegisterNativeClass(const QString& name, const QString& declaration,
                                             NativeDispatcher dispatcher) {
    // Only a class declaration registers methods. Each of the class's own methods becomes native
    // (kind 1) and is sent to the dispatcher.
    TTypeRec* t = ResolveAlias(DeclareType(name, declaration));
    if (!t || t->kind != btClass) return nullptr;
    for (TProcedure* m : t->cls->methods) {
        m->kind = 1;
        m->dispatcher = dispatcher;
    }
    return t;
}

} // namespace tamsel::engine
