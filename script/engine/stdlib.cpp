// The built-in library: TObject's methods, the error functions, and the
// standard string, array, ordinal and arithmetic routines. The algorithms
// themselves live in the rtl_* files; this file registers the routines and
// moves values between the engine and those functions.
#include "script/engine/stdlib.h"

#include "script/engine/array_length.h"
#include "script/engine/dispatch_helpers.h"
#include "script/engine/engine.h"
#include "script/engine/rtl_numbers.h"
#include "script/engine/rtl_strings.h"

#include <cmath>

namespace tamsel::engine {

namespace {

TScriptVariant* arg(TVarList* params, int i) { return ArgValue(params, i); }

// Ids stored as each error routine's user pointer when registered; ErrorLibraryDispatcher switches
// on them.
enum ErrorRoutine { elCode = 1, elParam, elModule, elAsString, elRaise, elPosition };


void setText(TScriptVariant* v, const QString& s) { SetVarString(v, s); }

// What a new value of the type costs the memory account (a record brings
// its fields), saturated far above any budget.
qint64 newValueBytes(TTypeRec* t, int depth = 0) {
    constexpr qint64 kCap = qint64(1) << 36; // times 2^24 elements still fits 64 bits
    t = ResolveAlias(t);
    qint64 bytes = kValueBytes;
    // Only records add their fields; any other type costs kValueBytes. Nesting deeper than 32
    // levels stops recursing, so such a field counts as a plain value.
    if (t && t->kind == btRecord && t->rec && depth < 32)
        for (const TRecordField& f : t->rec->fields) {
            bytes += newValueBytes(f.type, depth + 1);
            // Returns as soon as the running total reaches the cap, so a wide or deep record
            // cannot push the sum toward overflow.
            if (bytes >= kCap) return kCap;
        }
    return bytes;
}

} // namespace

// Resizes a script array and returns 0 or an error code. It rejects anything that is not an array,
// and rejects lengths above the engine limit or 2^24 (16,777,216) with erOutOfMemory. Each element
// is charged by its type's cost, falling back to the var-ref base type when the array has no
// element type.
quint16 SetArrayLengthOf(TScriptEngine* engine, TScriptVariant* a, qint32 len) {
    if (!a || a->kind() != btArray) return erTypeMismatch;
    // This runs before the negative clamp, so a negative length is never rejected:
    // SetArrayLength(a, -5) empties the array.
    if (len > engine->MaxArrayLength || len > (1 << 24)) return erOutOfMemory;
    if (len < 0) len = 0;
    TTypeRec* elem = a->type->ext ? a->type->ext : engine->BaseType(btVarRef);
    // The same ceiling as the check above, passed on so ResizeArray holds its own limit.
    const qsizetype longest = std::min(engine->MaxArrayLength, 1 << 24);
    // Aliases are priced through newValueBytes because they may resolve to a record; other element
    // kinds cost one value.
    const qint64 bytes = elem->kind == btRecord || elem->kind == btAlias ? newValueBytes(elem) : kValueBytes;
    return ResizeArray(a, len, elem, bytes, longest) ? 0 : erOutOfMemory;
}

// Registers the standard routines in three groups. Routines whose signatures the declaration
// parser can express are registered from header text. The untyped or special-mode ones are built
// by hand. The math group is added unless noMath is set. Each routine carries its sr* id in the
// user pointer, and StdRoutine switches on that id.
void TScriptEngine::RegisterStdLibrary(bool noMath) {
    static const struct { const char* decl; int id; } decls[] = {
        {"function StrGet(var s: string; I: Longint): char", srStrGet},
        {"procedure StrSet(c: char; i: Longint; var s: string): char", srStrSet},
        {"function Chr(b: Byte): Char", srChr},
        {"function StrToInt(s: string; I: Longint): Integer", srStrToInt},
        {"function IntToStr(i: Longint): string", srIntToStr},
        {"function Uppercase(s: string): string", srUpperCase},
        {"function Copy(s: string; i1, i2: Longint): string", srCopy},
        {"procedure Delete(var s: string; i1,i2: Longint)", srDelete},
        {"procedure Insert(s1: string; var s: string; i1: Longint)", srInsert},
        {"function Pos(s1, s2: string): Longint", srPos},
        {"function Length(s: string): Longint", srLength},
        {"function LowerCase(s: string): string", srLowerCase},
        {"function Trim(s: string): string", srTrim},
        {"function Int(s: Extended): Longint", srInt},
        {"function FloatToStr(s: Extended): string", srFloatToStr},
        {"function replicate(s: string; i: Longint): string", srReplicate},
        {"function Version: string", srVersion},
        {"function Left(s: string; i: Longint): string", srLeft},
        {"function StringOfChar(s: string; i: Integer): string", srStringOfChar},
        {"procedure SetLength(var S: String; L: Longint);", srSetLength},
        {"function abs(s: extended): extended;", srAbs},
        {"function Padl(s : string;I : longInt) : string", srPadL},
        {"function Padr(s : string;I : longInt) : string", srPadR},
        {"function Padz(s : string;I : longInt) : string", srPadZ},
    };
    // Each header is parsed into a native function bound to StdLibraryDispatcher.
    for (const auto& d : decls)
        RegisterNativeFunction(StdLibraryDispatcher, QLatin1String(d.decl), reinterpret_cast<void*>(intptr_t(d.id)));
    // Untyped parameters and results (GetType's argument, Low/High/Pred/Succ) use the var-ref
    // type, so any value is accepted.
    TTypeRec* any = varRefType_;
    // Builds a signature without parsing. The first parameter takes the given mode character. The
    // optional second parameter always has mode 0. Parameter names are stored with their hash.
    auto byHand = [&](const char* name, int id, TTypeRec* result, char mode, const char* pname, TTypeRec* ptype,
                      const char* p2 = nullptr, TTypeRec* t2 = nullptr) {
        TParamSig sig;
        sig.result = result;
        sig.params.append({KeptName(QLatin1String(pname)), MakeHash(QLatin1String(pname)), mode, ptype});
        if (p2) sig.params.append({KeptName(QLatin1String(p2)), MakeHash(QLatin1String(p2)), 0, t2});
        AddNativeProcedure(QLatin1String(name), StdLibraryDispatcher, reinterpret_cast<void*>(intptr_t(id)), nullptr, sig);
    };
    byHand("GETTYPE", srGetType, baseTypes_[btString], 0, "MYVAR", any);
    // GetArrayLength and SetArrayLength take the array through the generic array type, so any
    // array type matches.
    byHand("GETARRAYLENGTH", srGetArrayLength, baseTypes_[btLongInt], '!', "ARR", arrayType_);
    byHand("SETARRAYLENGTH", srSetArrayLength, nullptr, '!', "ARR", arrayType_, "NEWLEN", baseTypes_[btLongInt]);
    byHand("ASSIGNED", srAssigned, baseTypes_[btBoolean], 0, "MYVAR", any);
    byHand("LOW", srLow, any, '^', "ARR", any);
    byHand("HIGH", srHigh, any, '^', "ARR", any);
    byHand("ORD", srOrd, baseTypes_[btLongInt], 0, "ARR", any);
    byHand("PRED", srPred, any, 0, "ARR", any);
    byHand("SUCC", srSucc, any, 0, "ARR", any);
    // With noMath, sin, cos, tan, SQRT, Round, Trunc and PI are never registered, so scripts
    // calling them fail to resolve them.
    if (noMath) return;
    static const struct { const char* decl; int id; } math[] = {
        {"function sin(s: Extended): Extended", srSin}, {"function cos(s: Extended): Extended", srCos},
        {"function tan(s: Extended): Extended", srTan}, {"function SQRT(s: Extended): Extended", srSqrt},
        {"function Round(s: Extended): Longint", srRound}, {"function Trunc(s: Extended): Longint", srTrunc},
        {"function PI: Extended", srPi}};
    for (const auto& d : math)
        RegisterNativeFunction(StdLibraryDispatcher, QLatin1String(d.decl), reinterpret_cast<void*>(intptr_t(d.id)));
}

// Registers the error routines. Each is bound to ErrorLibraryDispatcher with its el* id.
void TScriptEngine::RegisterErrorLibrary() {
    static const struct { const char* decl; int id; } decls[] = {
        {"function GetLastErrorCode: word;", elCode},
        {"function GetLastErrorParam: string;", elParam},
        {"function GetLastErrorModule: string;", elModule},
        {"function GetLastErrorAsString: string;", elAsString},
        {"procedure RaiseError(ErrorCode: Word; Param: string);", elRaise},
        {"function GetLastErrorPosition: Longint;", elPosition},
    };
    for (const auto& d : decls)
        RegisterNativeFunction(ErrorLibraryDispatcher, QLatin1String(d.decl), reinterpret_cast<void*>(intptr_t(d.id)));
}

// Serves the built-in TObject methods, matched by procedure name; Self is parameter 0. The checks
// run in this order: CREATE, which always succeeds, even without an instance; then a missing
// instance; then DESTROY; then an already-destroyed instance, which fails every method below.
quint16 TObjectDispatcher(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    TScriptVariant* self = arg(params, 0);
    TInstance* inst = self && self->kind() == btClass ? self->inst : nullptr;
    const QString& name = proc->name;
    if (name == QLatin1String("!CREATE")) return 0;
    if (!inst) return erClassNotCreated;
    if (name == QLatin1String("!DESTROY")) {
        if (inst->destroyed) return erClassFreed;
        // The slots go now; a slot still referred to (a var parameter, a
        // WITH entry) lives on as an orphan, and the record stays while
        // class values point at it, so their use answers "class already freed".
        inst->destroyed = true;
        DestroyInstanceFields(inst);
        return 0;
    }
    if (inst->destroyed) return erClassFreed;
    if (name == QLatin1String("!FREE")) {
        // FREE does not free directly. It looks up DESTROY from TOBJECT for this instance and runs
        // it as a script procedure, so a script override takes part.
        TProcedure* destroy = nullptr;
        TTypeRec* root = engine->FindType(QStringLiteral("TOBJECT"));
        engine->FindMethod(inst, root, QStringLiteral("DESTROY"), 0, true, destroy);
        if (!destroy) return erNotSupported;
        TVarList list;
        // A temporary Self variant pointing at the instance is the only argument. The list is
        // cleared after the call.
        TScriptVariant* sv = CreateVariant(inst->cls);
        SetInstance(sv, inst);
        AddVariable(list, sv, QStringLiteral("SELF"));
        TScriptVariant* r = engine->CallScriptProcedure(destroy, &list);
        DestroyVariant(r);
        ClearVariableList(list);
        // Whatever error the destructor left becomes FREE's result, so a failure inside DESTROY
        // reaches the caller.
        return engine->LastErrorCode();
    }
    if (name == QLatin1String("!CLASSNAMEIS")) {
        // The wanted name is upper-cased, then compared with the instance class and each ancestor.
        // The walk stops on a match or at a type without class data.
        QString wanted = FastUpperCase(GetVarString(arg(params, 1)));
        bool found = false;
        for (TTypeRec* c = inst->cls; c && c->cls && !found; c = c->cls->ancestor) found = c->name == wanted;
        SetVarBoolean(result, found);
        return 0;
    }
    if (name == QLatin1String("!CLASSNAME")) {
        SetVarString(result, inst->cls->name);
        return 0;
    }
    if (name == QLatin1String("!GETANCESTORS")) {
        QString s = inst->cls->name;
        // Prepends each ancestor, so the root comes first. For a TChild derived from TBase derived
        // from TObject, the result is the three names joined by dots in that order, ending with
        // the class's own name.
        for (TTypeRec* c = inst->cls->cls->ancestor; c && c->cls; c = c->cls->ancestor) s = c->name + QLatin1Char('.') + s;
        SetVarString(result, s);
        return 0;
    }
    return erUnknownIdentifier;
}

// The getters read the error most recently stored by the engine. RaiseError is the only routine
// that sets one.
quint16 ErrorLibraryDispatcher(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    const TScriptError& e = engine->ExceptionError();
    switch (intptr_t(proc->user)) {
    case elCode: SetVarInteger(result, e.code); return 0;
    case elParam: SetVarString(result, e.param); return 0;
    case elModule: SetVarString(result, e.module); return 0;
    // With no error recorded (code 0), the text is empty rather than a message for code 0.
    case elAsString: SetVarString(result, e.code ? ErrorCodeToText(e.code, e.param) : QString()); return 0;
    case elPosition: SetVarInteger(result, e.position); return 0;
    case elRaise: {
        quint16 code = quint16(GetVarInteger(arg(params, 0)));
        // Codes without the high bit are folded into erCustom. RaiseError(5, 'x') raises erCustom
        // with param 'x', while 0x8001 keeps its own code.
        if (!(code & 0x8000)) code = erCustom;
        engine->SetErrorText(code, GetVarString(arg(params, 1)));
        // Returning the code, not 0, makes the engine treat the call itself as failing with that
        // error.
        return code;
    }
    default: return erUnknownIdentifier;
    }
}

// Copies the parameter values into a fixed-size TStdArgs and hands over to StdRoutine. Parameters
// beyond the array's capacity are dropped, and null params gives a count of 0.
quint16 StdLibraryDispatcher(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    TStdArgs args;
    args.count = params ? int(std::min(params->size(), std::size(args.values))) : 0;
    for (int i = 0; i < args.count; ++i) args.values[i] = (*params)[size_t(i)].value;
    return StdRoutine(engine, proc, args, result);
}

// True only for StdLibraryDispatcher routines that have a result, pass every parameter with mode
// 0, and have an id in the list below. StrGet, StrSet, Delete, Insert, SetLength and the
// hand-built routines all return false.
bool IsPureStdRoutine(const TProcedure* proc) {
    if (!proc || proc->dispatcher != StdLibraryDispatcher || !proc->sig.result) return false;
    for (const TParamDef& def : proc->sig.params)
        if (def.mode) return false;
    switch (intptr_t(proc->user)) {
    case srChr: case srStrToInt: case srIntToStr: case srUpperCase: case srCopy: case srPos: case srLength:
    case srLowerCase: case srTrim: case srInt: case srFloatToStr: case srReplicate: case srVersion: case srLeft:
    case srStringOfChar: case srAbs: case srPadL: case srPadR: case srPadZ: case srSin: case srCos: case srTan:
    case srSqrt: case srRound: case srTrunc: case srPi:
        return true;
    default: return false;
    }
}

rtl::Outcome<qint32> StdIntegralOf(int id, long double v) {
    // srInt and srRound pick their rtl routine; every other id, srTrunc included, goes to truncOf.
    return id == srInt ? rtl::intOf(v) : id == srRound ? rtl::roundOf(v) : rtl::truncOf(v);
}

// Runs one standard routine by its sr* id. String, integer and real accessors read the copied
// arguments. Results go into result, or back into the var argument for routines that modify one. A
// failed rtl outcome is turned into the routine's error code.
quint16 StdRoutine(TScriptEngine* engine, TProcedure* proc, const TStdArgs& args, TScriptVariant* result) {
    auto arg = [&](int i) { return args.At(i); };
    auto s = [&](int i) { return GetVarString(arg(i)); };
    auto n = [&](int i) { return GetVarInteger(arg(i)); };
    auto x = [&](int i) { return GetVarReal(arg(i)); };
    switch (intptr_t(proc->user)) {
    case srStrGet: {
        auto o = rtl::strGet(s(0), n(1));
        if (!o.ok()) return OutcomeCode(engine, o);
        // Char results are written straight into u of the dereferenced result, not through a
        // SetVar helper.
        TScriptVariant* r = FollowVarRef(result);
        r->u = o.value.unicode();
        return 0;
    }
    case srStrSet: {
        // StrSet's arguments are (c, i, s). The string is arg 2, edited as a copy and written back
        // only when strSet returns 0.
        TScriptVariant* target = arg(2);
        QString text = GetVarString(target);
        QString c = s(0);
        // An empty c passes a null QChar; only the first character of a longer c is used.
        quint16 code = rtl::strSet(text, c.isEmpty() ? QChar() : c[0], n(1));
        if (code) return code;
        SetVarString(target, text);
        return 0;
    }
    case srChr: FollowVarRef(result)->u = rtl::chr(quint8(n(0))).unicode(); return 0;
    case srStrToInt: SetVarInteger(result, StrToIntOrDefault(s(0), n(1))); return 0;
    case srIntToStr: setText(result, IntToText(n(0))); return 0;
    case srUpperCase: setText(result, rtl::upperCase(s(0))); return 0;
    case srCopy: setText(result, rtl::copy(s(0), n(1), n(2))); return 0;
    case srDelete: {
        QString t = s(0);
        rtl::deleteText(t, n(1), n(2));
        // Delete writes back into its var argument, arg 0, even when nothing was removed.
        SetVarString(arg(0), t);
        return 0;
    }
    case srInsert: {
        QString t = s(1);
        const QString what = s(0);
        // The combined length is checked with TextFits before inserting, so an oversize result
        // fails with erOutOfMemory and leaves s unchanged.
        if (!engine->TextFits(t.size(), what.size())) return erOutOfMemory;
        rtl::insertText(what, t, n(2));
        SetVarString(arg(1), t);
        return 0;
    }
    case srPos: SetVarInteger(result, qint32(rtl::pos(s(0), s(1)))); return 0;
    case srLength: SetVarInteger(result, qint32(s(0).size())); return 0;
    case srLowerCase: setText(result, FastLowerCase(s(0))); return 0;
    case srTrim: setText(result, rtl::trimSpaces(s(0))); return 0;
    case srInt:
    case srRound:
    case srTrunc: {
        auto o = StdIntegralOf(int(intptr_t(proc->user)), x(0));
        if (!o.ok()) return OutcomeCode(engine, o);
        SetVarInteger(result, o.value);
        return 0;
    }
    case srFloatToStr: setText(result, FloatToText(x(0))); return 0;
    case srReplicate:
    case srStringOfChar: {
        // Estimates 2 bytes per requested repeat against the memory account before building
        // anything; Replicate and StringOfChar share this path.
        if (memory::WouldExceed(2 * qint64(n(1)))) return erOutOfMemory;
        auto o = rtl::replicate(s(0), n(1));
        if (!o.ok()) return OutcomeCode(engine, o);
        setText(result, o.value);
        return 0;
    }
    case srVersion: setText(result, rtl::version()); return 0;
    case srLeft: setText(result, rtl::left(s(0), n(1))); return 0;
    case srSetLength: {
        QString t = s(0);
        // Only the growth is charged: a 10-character string set to 30 asks for 2 * 20 = 40 bytes,
        // and shrinking asks for a negative amount.
        if (memory::WouldExceed(2 * (qint64(n(1)) - t.size()))) return erOutOfMemory;
        quint16 code = rtl::setLength(t, n(1));
        if (code) return code;
        SetVarString(arg(0), t);
        return 0;
    }
    case srAbs: SetVarReal(result, std::fabs(x(0))); return 0;
    case srPadL:
    case srPadR:
    case srPadZ: {
        intptr_t id = intptr_t(proc->user);
        if (memory::WouldExceed(2 * qint64(n(1)))) return erOutOfMemory;
        // The pad routines share the same 2-bytes-per-width estimate, then pick padL, padR or padZ
        // by id.
        auto o = id == srPadL ? rtl::padL(s(0), n(1)) : id == srPadR ? rtl::padR(s(0), n(1)) : rtl::padZ(s(0), n(1));
        if (!o.ok()) return OutcomeCode(engine, o);
        setText(result, o.value);
        return 0;
    }
    case srGetType: {
        TScriptVariant* v = arg(0);
        QString name = v && v->type ? v->type->name : QString();
        // A value without a type, or with an unnamed one, reports "VAR".
        setText(result, name.isEmpty() ? QStringLiteral("VAR") : name);
        return 0;
    }
    case srGetArrayLength: {
        TScriptVariant* a = arg(0);
        // Any non-array, or a missing argument, reports length 0 instead of an error.
        SetVarInteger(result, a && a->kind() == btArray ? qint32(a->list->size()) : 0);
        return 0;
    }
    case srSetArrayLength: return SetArrayLengthOf(engine, arg(0), n(1));
    case srAssigned: {
        TScriptVariant* v = arg(0);
        bool r;
        // Nil and the reference-like kinds give a boolean; a destroyed class instance counts as
        // unassigned. Any other kind fails with erTypeMismatch.
        switch (v ? v->kind() : 0) {
        case btClass: r = v->inst && !v->inst->destroyed; break;
        case btClassRef: r = v->cref != nullptr; break;
        case btProcType: r = v->pv.proc != nullptr; break;
        case btVariant: r = v->ref != nullptr; break;
        case btNil: r = false; break;
        default: return erTypeMismatch;
        }
        SetVarBoolean(result, r);
        return 0;
    }
    case srLow:
    case srHigh:
    case srPred:
    case srSucc: {
        TScriptVariant* v = arg(0);
        intptr_t id = intptr_t(proc->user);
        TScriptVariant* r = FollowVarRef(result);
        // For enums, Low is 0 and High is the type's high value. Succ and Pred go through rtl
        // bound checks, so Succ of the last value fails. The result takes the argument's enum
        // type.
        if (v && v->kind() == btEnum) {
            qint32 ord = qint32(v->u);
            if (id == srLow) ord = 0;
            else if (id == srHigh) ord = v->type->high;
            else {
                auto o = id == srSucc ? rtl::enumSucc(ord, v->type->high) : rtl::enumPred(ord);
                if (!o.ok()) return OutcomeCode(engine, o);
                ord = o.value;
            }
            ChangeVariantType(r, v->type);
            r->u = quint32(ord);
            return 0;
        }
        // Arrays support only Low and High: Low is 0 and High is size minus 1, so an empty array
        // gives High = -1.
        if (v && v->kind() == btArray && (id == srLow || id == srHigh)) {
            ChangeVariantType(r, engine->BaseType(btLongInt));
            SetVarInteger(r, id == srLow ? 0 : qint32(v->list->size()) - 1);
            return 0;
        }
        return erTypeMismatch;
    }
    case srOrd: {
        TScriptVariant* v = arg(0);
        // Chars and enums give their stored ordinal; strings go through ordOfText, whose failure
        // becomes the error code.
        if (v && v->kind() == btChar) { SetVarInteger(result, qint32(v->u)); return 0; }
        if (v && v->kind() == btString) {
            auto o = rtl::ordOfText(v->str);
            if (!o.ok()) return OutcomeCode(engine, o);
            SetVarInteger(result, o.value);
            return 0;
        }
        if (v && v->kind() == btEnum) { SetVarInteger(result, qint32(v->u)); return 0; }
        return erTypeMismatch;
    }
    case srSin: SetVarReal(result, std::sin(x(0))); return 0;
    case srCos: SetVarReal(result, std::cos(x(0))); return 0;
    case srTan: SetVarReal(result, rtl::tangent(double(x(0)))); return 0;
    case srSqrt: SetVarReal(result, std::sqrt(x(0))); return 0;
    // PI is returned as a long double literal rather than computed.
    case srPi: SetVarReal(result, 3.1415926535897932385L); return 0;
    default: return erUnknownIdentifier;
    }
}

} // namespace tamsel::engine
