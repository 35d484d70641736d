// Designators and expressions, read straight from the token array each time
// they run.
//
//   designator = (INHERITED [name args] | "(" expr ")" | name [args]) { "[" expr {"," expr} "]"
//                | "." name [args] | "^" [args] }
//   expression = operand { operator operand }, reduced in three precedence passes
//   operand    = { "-" | NOT | "+" } (designator | "(" expr ")" | "[" exprs "]" | literal | "@" designator)
#include "script/engine/engine.h"

namespace tamsel::engine {

namespace {

struct OpInfo { quint8 level; quint8 op; };

// Precedence level (0 = not an operator) and ApplyOperator code per token.
OpInfo operatorOf(quint8 kind) {
    switch (kind) {
    case tkStar: return {1, 3};
    case tkSlash: return {1, 4};
    case kwDiv: return {1, 5};
    case kwMod: return {1, 6};
    case kwAnd: return {1, 7};
    case kwShr: return {1, 11};
    case kwShl: return {1, 10};
    case kwAs: return {1, 19};
    case tkPlus: return {2, 2};
    case tkMinus: return {2, 1};
    case kwOr: return {2, 8};
    case kwXor: return {2, 9};
    case tkEqual: return {3, 14};
    case tkGreater: return {3, 12};
    case tkLess: return {3, 13};
    case tkNotEqual: return {3, 15};
    case tkLessEqual: return {3, 17};
    case tkGreaterEqual: return {3, 16};
    case kwIs: return {3, 18};
    default: return {0, 0};
    }
}

bool isCommonTerminator(quint8 k) {
    switch (k) {
    case tkSemicolon: case tkComma: case tkCloseRound: case kwDo: case kwDownto: case kwElse: case kwEnd:
    case kwTo: case kwUntil: return true;
    default: return false;
    }
}

// An operand is owned by the list unless it is a shared literal value, which
// is copied before it becomes a left operand.
struct Item { quint8 level; quint8 op; TScriptVariant* v; bool owned; };

} // namespace

TScriptVariant* TScriptEngine::MakeReference(TScriptVariant* v) {
    TScriptVariant* r = CreateVariant(varRefType_);
    TScriptVariant* target = FollowVarRef(v);
    if (target && target != r) {
        PinValue(target);
        r->ref = target;
    }
    return r;
}

TScriptVariant* TScriptEngine::NewBooleanValue(bool b) {
    TScriptVariant* v = CreateVariant(baseTypes_[btBoolean]);
    v->b = b;
    return v;
}

bool TScriptEngine::EvaluateExpression(TWithList& with, TVarList* locals, quint8 terminator, TScriptVariant* target) {
    if (StackExhausted()) return false;
    PendingScope pending(*this);
    target = FollowVarRef(target);
    QVarLengthArray<Item, 16> list;
    bool ok = true;
    for (;;) {
        quint8 k = parser_.CurrentKind();
        if (k == tkEnd) {
            SetError(erUnexpectedEof);
            ok = false;
            break;
        }
        if (k == terminator || isCommonTerminator(k)) break;
        if (list.size() & 1) {
            OpInfo info = operatorOf(k);
            if (!info.level) {
                SetError(erExpression);
                ok = false;
                break;
            }
            if (k == tkSlash && target && target->kind() == btVarRef && !target->ref)
                ChangeVariantType(target, baseTypes_[btExtended]);
            parser_.Next();
            list.append({info.level, info.op, nullptr, false});
            continue;
        }
        TScriptVariant* operand = nullptr;
        bool owned = true;
        if (!ReadOperand(with, locals, target, operand, owned)) {
            ok = false;
            break;
        }
        list.append({0, 0, operand, owned});
    }
    if (ok && error_.code == 0) {
        // Three passes: level 1 binds tighter than 2, 2 tighter than 3; each associates to the left.
        for (quint8 level = 1; level <= 3 && ok; ++level) {
            qsizetype i = 1;
            while (i + 1 < list.size()) {
                if (list[i].level != level) {
                    i += 2;
                    continue;
                }
                Item& left = list[i - 1];
                if (!left.owned) {
                    left.v = CopyValue(left.v);
                    left.owned = true;
                }
                if (!ApplyOperator(left.v, list[i + 1].v, list[i].op)) {
                    ok = false;
                    break;
                }
                if (list[i + 1].owned) DestroyVariant(list[i + 1].v);
                list.remove(i, 2);
            }
        }
        if (ok) {
            if (list.size() != 1) {
                SetError(erExpression);
                ok = false;
            } else if (!target) {
                ok = false;
            } else if (target == openArrayArg_ && list[0].v->kind() != btArray) {
                // A single value for an open-array parameter: a one-element array.
                TTypeRec* elem = target->type->ext ? target->type->ext : baseTypes_[btVarRef];
                TScriptVariant* item = CreateVariant(elem);
                target->list->append(item);
                ok = ApplyOperator(item, list[0].v, 0);
            } else if (!ApplyOperator(target, list[0].v, 0)) {
                ok = false;
            }
        }
    } else {
        ok = false;
    }
    for (const Item& it : list)
        if (it.owned) DestroyVariant(it.v);
    return ok && error_.code == 0;
}

bool TScriptEngine::ReadOperand(TWithList& with, TVarList* locals, TScriptVariant* target, TScriptVariant*& out,
                                bool& owned) {
    out = nullptr;
    owned = true;
    QVarLengthArray<quint8, 4> prefix;
    for (;;) {
        quint8 k = parser_.CurrentKind();
        if (k != tkMinus && k != tkPlus && k != kwNot) break;
        prefix.append(k);
        parser_.Next();
    }
    const quint8 k = parser_.CurrentKind();
    const quint16 tk = target ? target->kind() : 0;
    TScriptVariant* v = nullptr;
    switch (k) {
    case tkIdent:
    case kwInherited: {
        if (constMode_) {
            // Constant expressions never run code: only declared constants may be named.
            int gi = k == tkIdent ? FindGlobal(parser_.CurrentText(), parser_.CurrentHash()) : -1;
            TScriptVariant* g = gi >= 0 ? globals_[size_t(gi)].value : nullptr;
            quint8 next = parser_.KindAt(parser_.Index() + 1);
            if (!g || !g->readOnly() || next == tkOpenRound || next == tkPeriod || next == tkOpenBlock ||
                next == tkCaret) {
                SetError(erConstantExpected);
                return false;
            }
            v = CopyValue(g);
            parser_.Next();
            if (!v) return false;
            break;
        }
        TScriptVariant* d = nullptr;
        quint8 r = ReadDesignator(with, locals, d, dmAny);
        if (r == drFail) return false;
        if (r == drReference) {
            v = CopyValue(d);
            if (!v) {
                if (!error_.code) SetError(erTypeMismatch);
                return false;
            }
        } else {
            v = d;
            if (v && v->kind() == btPropRef) {
                TScriptVariant* val = ReadProperty(v);
                DestroyVariant(v);
                v = val;
                if (!v) return false;
            }
        }
        if (!v) {
            SetError(erTypeMismatch);
            return false;
        }
        break;
    }
    case tkOpenRound: {
        v = ReadParenthesised(with, locals, varRefType_);
        if (!v) return false;
        break;
    }
    case tkOpenBlock: {
        if (constMode_ || tk != btArray) {
            SetError(constMode_ ? erConstantExpected : erTypeMismatch);
            return false;
        }
        parser_.Next();
        v = CreateVariant(target->type);
        TTypeRec* elemType = target->type->ext ? target->type->ext : varRefType_;
        if (parser_.CurrentKind() == tkCloseBlock) {
            parser_.Next();
            break;
        }
        for (;;) {
            TScriptVariant* e = CreateVariant(elemType);
            v->list->append(e);
            if (!EvaluateExpression(with, locals, tkCloseBlock, e)) {
                DestroyVariant(v);
                return false;
            }
            if (parser_.CurrentKind() == tkComma) {
                parser_.Next();
                continue;
            }
            if (parser_.CurrentKind() != tkCloseBlock) {
                DestroyVariant(v);
                SetError(erCloseBlockExpected);
                return false;
            }
            parser_.Next();
            break;
        }
        break;
    }
    case tkInteger:
    case tkHex: {
        const TIFToken* tok = parser_.Current();
        if (!tok->valid) {
            SetError(erExpression);
            return false;
        }
        bool typed = tk == btShortInt || tk == btWord || tk == btSmallInt || tk == btCardinal;
        if (!typed && prefix.isEmpty()) {
            // A LONGINT literal is made once per token and shared.
            TScriptVariant*& shared = literalAt_[size_t(parser_.Index())];
            if (!shared) {
                shared = CreateVariant(baseTypes_[btLongInt]);
                StoreInteger(shared, quint32(tok->value));
            }
            out = shared;
            owned = false;
            parser_.Next();
            return true;
        }
        v = CreateVariant(typed ? target->type : baseTypes_[btLongInt]);
        StoreInteger(v, quint32(tok->value));
        parser_.Next();
        break;
    }
    case tkReal: {
        long double value;
        if (!StrToReal(parser_.CurrentText(), &value)) {
            SetError(erExpression);
            return false;
        }
        v = CreateVariant(IsRealKind(tk) ? target->type : baseTypes_[btExtended]);
        SetVarReal(v, value);
        parser_.Next();
        break;
    }
    case tkString:
    case tkChar: {
        QString s;
        quint8 prev = 0;
        for (;;) {
            quint8 kk = parser_.CurrentKind();
            if (kk == tkString) {
                const QString& t = parser_.CurrentText();
                if (prev == tkString) s += QLatin1Char('\'');
                s += QStringView(t).mid(1, t.size() - 2);
            } else if (kk == tkChar) {
                const TIFToken* tok = parser_.Current();
                if (!tok->valid) {
                    SetError(erExpression);
                    return false;
                }
                s += QChar(char16_t(quint32(tok->value) & 0xFF));
            } else {
                break;
            }
            prev = kk;
            parser_.Next();
        }
        v = CreateVariant(baseTypes_[btString]);
        v->str = s;
        AccountText(v);
        break;
    }
    case tkAt: {
        if (constMode_) {
            SetError(erConstantExpected);
            return false;
        }
        parser_.Next();
        TScriptVariant* d = nullptr;
        quint8 r = ReadDesignator(with, locals, d, dmAddress);
        if (r == drFail) return false;
        if (r == drReference || !d || d->kind() != btProcType) {
            if (r == drTemporary) DestroyVariant(d);
            SetError(erTypeMismatch);
            return false;
        }
        v = d;
        break;
    }
    default: SetError(erExpression); return false;
    }
    for (quint8 p : prefix) {
        bool ok = p == tkMinus ? NegateValue(v) : p == kwNot ? NotValue(v) : true;
        if (!ok) {
            DestroyVariant(v);
            SetError(erTypeMismatch);
            return false;
        }
    }
    out = v;
    return true;
}

// "(" expression ")" into a new value of the given type; nil on failure.
TScriptVariant* TScriptEngine::ReadParenthesised(TWithList& with, TVarList* locals, TTypeRec* type) {
    parser_.Next();
    TScriptVariant* v = CreateVariant(type);
    if (EvaluateExpression(with, locals, tkCloseRound, v) && Expect(tkCloseRound, erCloseRoundExpected)) {
        parser_.Next();
        return v;
    }
    DestroyVariant(v);
    return nullptr;
}

// ---- designators

quint8 TScriptEngine::ReadDesignator(TWithList& with, TVarList* locals, TScriptVariant*& out, quint8 mode) {
    out = nullptr;
    if (StackExhausted()) return drFail;
    bool isRef = false;
    TScriptVariant* v = nullptr;
    if (DesignatorStart(with, locals, v, mode, isRef) == drFail) return drFail;
    quint8 r = DesignatorSteps(with, locals, v, isRef, mode);
    if (r == drFail) return drFail;
    out = v;
    return r;
}

quint8 TScriptEngine::CallProcedureDesignator(TWithList& with, TVarList* locals, TProcedure* proc,
                                              TInstance* inst, TScriptVariant*& out, quint8 mode) {
    if (mode == dmVariable) {
        SetError(erVariableExpected);
        return drFail;
    }
    parser_.Next();
    if (mode == dmAddress) {
        out = CreateVariant(bareProcType_);
        SetProcValue(out, {proc, inst});
        return drTemporary;
    }
    out = CallWithArguments(with, inst, locals, proc);
    if (error_.code) {
        DestroyVariant(out);
        out = nullptr;
        return drFail;
    }
    return drTemporary;
}

quint8 TScriptEngine::DesignatorStart(TWithList& with, TVarList* locals, TScriptVariant*& out, quint8 mode,
                                      bool& isRef) {
    out = nullptr;
    isRef = false;
    const quint8 k = parser_.CurrentKind();
    if (k == kwInherited) {
        if (mode != dmAny) {
            SetError(erVariableExpected);
            return drFail;
        }
        TProcedure* cur = CurrentProcedure();
        if (!cur || !cur->classType) {
            SetError(erNoInherited);
            return drFail;
        }
        parser_.Next();
        TScriptVariant* selfValue = locals && !locals->empty() && (*locals)[0].name == QLatin1String("SELF")
                                        ? FollowVarRef((*locals)[0].value) : nullptr;
        TInstance* self = selfValue && selfValue->kind() == btClass ? selfValue->inst : nullptr;
        auto ancestorOf = [](TProcedure* m) -> TProcedure* {
            for (TTypeRec* a = m->classType->cls->ancestor; a && a->cls; a = a->cls->ancestor)
                for (TProcedure* x : a->cls->methods)
                    if (x->name == m->name) return x;
            return nullptr;
        };
        if (parser_.CurrentKind() == tkSemicolon) {
            TProcedure* anc = ancestorOf(cur);
            if (!anc) {
                SetErrorText(erUnknownIdentifier, cur->name.mid(1));
                return drFail;
            }
            TVarList params;
            for (int i = 0; i <= anc->paramCount() && locals && size_t(i) < locals->size(); ++i) {
                TScriptVariant* c = CopyValue((*locals)[size_t(i)].value);
                if (!c) {
                    ClearVariableList(params);
                    return drFail;
                }
                AddVariable(params, c, (*locals)[size_t(i)].name);
            }
            qint32 saved = parser_.Index();
            TScriptVariant* result = CallScriptProcedure(anc, &params);
            parser_.SetIndex(saved);
            ClearVariableList(params);
            DestroyVariant(result);
            if (error_.code) return drFail;
            return drTemporary;
        }
        if (!Expect(tkIdent, erIdentifierExpected)) return drFail;
        TProcedure* m = nullptr;
        FindMethod(nullptr, cur->classType, parser_.CurrentText(), parser_.CurrentHash(), true, m);
        TProcedure* anc = m ? ancestorOf(m) : nullptr;
        if (!anc) {
            SetErrorText(erUnknownIdentifier, parser_.CurrentText());
            return drFail;
        }
        parser_.Next();
        out = CallWithArguments(with, self, locals, anc);
        if (error_.code) {
            DestroyVariant(out);
            out = nullptr;
            return drFail;
        }
        return drTemporary;
    }
    if (k == tkOpenRound) {
        if (mode == dmVariable) {
            SetError(erVariableExpected);
            return drFail;
        }
        TScriptVariant* v = ReadParenthesised(with, locals, varRefType_);
        if (!v) return drFail;
        out = v;
        return drTemporary;
    }
    if (k != tkIdent) {
        SetError(erIdentifierExpected);
        return drFail;
    }
    const QString& name = parser_.CurrentText();
    const quint32 hash = parser_.CurrentHash();
    TProcedure* cur = CurrentProcedure();
    auto resultRule = [&](TProcedure* proc) -> bool {
        return proc == cur && locals && proc->sig.result && parser_.KindAt(parser_.Index() + 1) != tkOpenRound;
    };
    auto resultRef = [&]() -> quint8 {
        int ri = FindVariable(*locals, QStringLiteral("RESULT"));
        if (ri < 0) {
            SetErrorText(erUnknownIdentifier, name);
            return drFail;
        }
        parser_.Next();
        out = (*locals)[size_t(ri)].value;
        isRef = true;
        return drReference;
    };
    // 1. WITH entries, first to last.
    for (TScriptVariant* entry : with) {
        TScriptVariant* e = FollowVarRef(entry);
        if (!e) continue;
        if (e->kind() == btClass && e->inst) {
            // A member of an instance destroyed while its WITH (or SELF) is
            // still open: its slots are kept, but using them is an error.
            auto destroyed = [&]() {
                if (e->inst->destroyed) SetError(erClassFreed);
                return e->inst->destroyed;
            };
            TScriptVariant* field = nullptr;
            if (FindInstanceField(e->inst, e->type, name, hash, true, field)) {
                if (destroyed()) return drFail;
                parser_.Next();
                out = field;
                isRef = true;
                return drReference;
            }
            TProcedure* m = nullptr;
            if (FindMethod(e->inst, e->type, name, hash, true, m)) {
                if (resultRule(m)) return resultRef();
                if (destroyed()) return drFail;
                return CallProcedureDesignator(with, locals, m, e->inst, out, mode);
            }
        } else if (e->kind() == btRecord) {
            TScriptVariant* field = FindRecordField(e, name, hash);
            if (field) {
                parser_.Next();
                out = field;
                isRef = true;
                return drReference;
            }
        }
    }
    // 2. Locals, globals, procedures.
    if (locals) {
        int li = FindVariable(*locals, name, hash);
        if (li >= 0) {
            parser_.Next();
            out = (*locals)[size_t(li)].value;
            isRef = true;
            return drReference;
        }
    }
    const size_t ti = size_t(parser_.Index());
    const bool cached = ti < globalAt_.size();
    int gi = cached && globalAt_[ti] ? globalAt_[ti] - 1 : FindGlobal(name, hash);
    if (gi >= 0) {
        if (cached) globalAt_[ti] = gi + 1;
        parser_.Next();
        out = globals_[size_t(gi)].value;
        isRef = true;
        return drReference;
    }
    int pi = cached && procAt_[ti] ? procAt_[ti] - 1 : FindProcedure(name, hash);
    if (pi >= 0) {
        if (cached) procAt_[ti] = pi + 1;
        TProcedure* proc = procs_[size_t(pi)].get();
        if (resultRule(proc)) return resultRef();
        return CallProcedureDesignator(with, locals, proc, nullptr, out, mode);
    }
    // 3. A type name: a constructor call, a cast, or a class reference.
    TTypeRec* t = FindType(name, hash);
    if (!t) {
        SetErrorText(erUnknownIdentifier, name);
        return drFail;
    }
    if (mode == dmVariable) {
        SetError(erVariableExpected);
        return drFail;
    }
    t = ResolveAlias(t);
    if (!t || t->kind != btClass) {
        SetError(erClassTypeExpected);
        return drFail;
    }
    parser_.Next();
    if (parser_.CurrentKind() == tkPeriod) {
        if (mode == dmAddress) {
            SetError(erVariableExpected);
            return drFail;
        }
        parser_.Next();
        if (!Expect(tkIdent, erIdentifierExpected)) return drFail;
        TProcedure* ctor = FindMethodByName(t, QLatin1Char('!') + parser_.CurrentText());
        if (!ctor) {
            SetErrorText(erUnknownIdentifier, parser_.CurrentText());
            return drFail;
        }
        out = CallConstructor(with, t, locals, ctor);
        return out ? drTemporary : drFail;
    }
    if (parser_.CurrentKind() == tkOpenRound) {
        TScriptVariant* v = ReadParenthesised(with, locals, t);
        if (!v) return drFail;
        out = v;
        return drTemporary;
    }
    out = CreateVariant(AddType(QString(), btClassRef, t));
    out->cref = t;
    return drTemporary;
}

quint8 TScriptEngine::DesignatorSteps(TWithList& with, TVarList* locals, TScriptVariant*& v, bool& isRef,
                                      quint8 mode) {
    auto fail = [&]() -> quint8 {
        if (!isRef) DestroyVariant(v);
        v = nullptr;
        return drFail;
    };
    // Replaces the current value by a new temporary (freeing the old one when owned).
    auto becomeTemp = [&](TScriptVariant* nv) {
        if (!isRef) DestroyVariant(v);
        v = nv;
        isRef = false;
    };
    for (;;) {
        quint8 k = parser_.CurrentKind();
        TScriptVariant* f = FollowVarRef(v);
        if (k == tkCaret && f && f->kind() == btProcType) {
            if (mode != dmAny) {
                SetError(erVariableExpected);
                return fail();
            }
            parser_.Next();
            TProcValue pv = f->pv;
            if (!pv.proc) {
                SetError(erClassNotCreated);
                return fail();
            }
            TScriptVariant* result = CallWithArguments(with, pv.inst, locals, pv.proc);
            if (error_.code) {
                DestroyVariant(result);
                return fail();
            }
            becomeTemp(result);
            continue;
        }
        if (k != tkOpenBlock && k != tkPeriod) break;
        if (!f) {
            SetError(erTypeMismatch);
            return fail();
        }
        if (f->kind() == btPropRef) {
            if (mode == dmVariable) {
                SetError(erVariableExpected);
                return fail();
            }
            TScriptVariant* val = ReadProperty(f);
            if (!val) return fail();
            becomeTemp(val);
            continue;
        }
        if (k == tkOpenBlock) {
            if (!isRef || f->kind() != btArray) {
                SetError(erTypeMismatch);
                return fail();
            }
            parser_.Next();
            for (;;) {
                TScriptVariant* idx = CreateVariant(baseTypes_[btLongInt]);
                // The index may run code that frees the array: it is kept
                // for the rest of the designator's expression or statement.
                PinValue(f);
                bool ok = EvaluateExpression(with, locals, tkCloseBlock, idx);
                UnpinKeeping(f);
                qint32 i = GetVarInteger(idx);
                DestroyVariant(idx);
                if (!ok) return fail();
                if (i < 0 || i >= f->list->size()) {
                    SetError(erOutOfRange);
                    return fail();
                }
                v = f->list->at(i);
                f = FollowVarRef(v);
                if (parser_.CurrentKind() == tkComma) {
                    if (!f || f->kind() != btArray) {
                        SetError(erTypeMismatch);
                        return fail();
                    }
                    parser_.Next();
                    continue;
                }
                if (parser_.CurrentKind() != tkCloseBlock) {
                    SetError(erCloseBlockExpected);
                    return fail();
                }
                parser_.Next();
                break;
            }
            continue;
        }
        // "."
        parser_.Next();
        if (f->kind() == btRecord) {
            if (parser_.CurrentKind() != tkIdent) {
                SetError(erIdentifierExpected);
                return fail();
            }
            TScriptVariant* field = FindRecordField(f, parser_.CurrentText(), parser_.CurrentHash());
            if (!field) {
                SetErrorText(erUnknownIdentifier, parser_.CurrentText());
                return fail();
            }
            parser_.Next();
            if (isRef) {
                v = field;
            } else {
                TScriptVariant* c = CopyValue(field);
                if (!c) return fail();
                becomeTemp(c);
            }
            continue;
        }
        if (f->kind() == btClass) {
            if (mode == dmVariable) {
                SetError(erVariableExpected);
                return fail();
            }
            if (!f->inst) {
                SetError(erClassNotCreated);
                return fail();
            }
            if (f->inst->destroyed) {
                SetError(erClassFreed);
                return fail();
            }
            if (parser_.CurrentKind() != tkIdent) {
                SetError(erIdentifierExpected);
                return fail();
            }
            const QString& name = parser_.CurrentText();
            TInstance* inst = f->inst;
            TScriptVariant* field = nullptr;
            if (FindInstanceField(inst, f->type, name, parser_.CurrentHash(), false, field)) {
                parser_.Next();
                // A temporary may be the instance's only reference: it stays
                // until the expression or statement that reads the slot ends.
                if (!isRef) pending_.push_back(v);
                v = field;
                isRef = true;
                continue;
            }
            TProcedure* m = nullptr;
            if (!FindMethod(inst, f->type, name, parser_.CurrentHash(), false, m)) {
                SetErrorText(erUnknownIdentifier, name);
                return fail();
            }
            TScriptVariant* result = nullptr;
            if (CallProcedureDesignator(with, locals, m, inst, result, mode) == drFail) return fail();
            becomeTemp(result);
            if (!v) return drTemporary;
            continue;
        }
        if (f->kind() == btClassRef) {
            if (!f->cref) {
                SetError(erClassRefNotAssigned);
                return fail();
            }
            if (parser_.CurrentKind() != tkIdent) {
                SetError(erIdentifierExpected);
                return fail();
            }
            TProcedure* ctor = FindMethodByName(f->cref, QLatin1Char('!') + parser_.CurrentText());
            if (!ctor) {
                SetErrorText(erUnknownIdentifier, parser_.CurrentText());
                return fail();
            }
            TScriptVariant* inst = CallConstructor(with, f->cref, locals, ctor);
            if (!inst) return fail();
            becomeTemp(inst);
            continue;
        }
        SetError(erTypeMismatch);
        return fail();
    }
    return isRef ? drReference : drTemporary;
}

} // namespace tamsel::engine
