/*
 * Turns error codes into messages, packs parameter signatures into text, and manages the lifetime
 * of script values and instances. Value records come from the slab allocator, or from the global
 * heap in sanitizer builds, and every record is charged to the memory account by size. Frame
 * values live in storage the caller owns and are charged and credited by hand. Freeing a container
 * or an instance goes through a per-thread queue, so nested frees run one after another instead of
 * deeper on the stack, and a pinned value is only marked orphan until its last pin goes. The typed
 * getters and setters follow var references, mask 8- and 16-bit kinds, and sign-extend signed
 * ones.
 */
#include "script/engine/values.h"

#include "script/engine/script_utils.h"
#include "script/engine/value_slabs.h"

#include <cmath>
#include <limits>

namespace tamsel::engine {

QString ErrorCodeToText(quint16 code, const QString& param) {
    static const char* const texts[] = {
        "no error", "can not read property", "can not write property", "unknown identifier",
        "identifier expected", "semicolon expected", "begin expected", "duplicate identifier",
        "unexpected end of file", "colon expected", "syntax error", "string error",
        "error in statement", "assignment expected", "type mismatch", "error in expression",
        "round open expected", "round close expected", "variable expected", "comma expected",
        "then expected", "period expected", "parameter error", "to expected", "do expected",
        "of expected", "end expected", "open block expected", "close block expected",
        "constant expected", "is expected", "integer variable expected", "close round expected",
        "until expected", "class not allowed here", "class type expected", "can not override",
        "unsatisfied forward: ", "constructor expected", "no inherited allowed here",
        "can not read or write property", "object expected", "comment error", "char error",
        "except expected", "string expected"};
    // Codes that carry a parameter are handled before the fixed table, whose texts ignore param.
    if (code == erUnknownIdentifier)
        return param.isEmpty() ? QStringLiteral("unknown identifier") : QStringLiteral("unknown identifier: ") + param;
    if (code == erUnsatisfiedForward) return QStringLiteral("unsatisfied forward: ") + param;
    if (code == erDuplicateIdentifier && !param.isEmpty()) return QStringLiteral("duplicate identifier: ") + param;
    if (code == erBeginExpected && !param.isEmpty()) return QStringLiteral("begin expected: ") + param;
    if (code <= 45) return QString::fromLatin1(texts[code]);
    switch (code) {
    case erUnitNotFound: return QStringLiteral("unit is not found");
    case erClassNotCreated: return QStringLiteral("class is not created");
    case erOutOfRange: return QStringLiteral("out of range");
    case erDivideByZero: return QStringLiteral("divide by zero");
    case erNotSupported: return QStringLiteral("command is not supported");
    case erClassFreed: return QStringLiteral("class already freed");
    case erClassRefNotAssigned: return QStringLiteral("class reference not assigned");
    case erVariantNil: return QStringLiteral("variant is nil");
    case erCustom: return param;
    case erOutOfMemory: return QStringLiteral("out of memory");
    default: return QStringLiteral("unknown error");
    }
}

// Builds the result type id, then for each parameter its mode char glued to its name and its type
// id, all separated by spaces: result id 3 with parameter x, mode 'v', type 7 gives "3 vx 7".
void TParamSig::rebuildText() {
    text = QString::number(result ? result->id : 0);
    for (const TParamDef& p : params) {
        text += QLatin1Char(' ');
        if (p.mode) text += QLatin1Char(p.mode);
        text += p.name;
        text += QLatin1Char(' ');
        text += QString::number(p.type ? p.type->id : 0);
    }
}

// Reads the text rebuildText makes: n = 0 gives the result id, n = 1 reads the type id at word 2
// ("3 vx 7" gives 7), a negative n gives the parameter count ((3 − 1) / 2 = 1), and an absent word
// or a non-number gives 0.
int ParamInfo(const QString& text, int n) {
    const QStringList w = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (n == 0) return w.isEmpty() ? 0 : StrToIntOrDefault(w[0], 0);
    if (n < 0) return int((w.size() - 1) / 2);
    qsizetype i = 2 * qsizetype(n);
    return i < w.size() ? StrToIntOrDefault(w[i], 0) : 0;
}

// Word 2n − 1 is the name with its mode char still attached, so parameter 1 of "3 vx 7" is "vx".
QString ParamName(const QString& text, int n) {
    if (n <= 0) return QString();
    const QStringList w = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype i = 2 * qsizetype(n) - 1;
    return i < w.size() ? w[i] : QString();
}

// Follows at most 1000 alias links and returns whatever it stands on then, so a cycle of aliases
// still ends.
TTypeRec* ResolveAlias(TTypeRec* t) {
    int guard = 0;
    while (t && t->kind == btAlias && guard++ < 1000) t = t->ext;
    return t;
}

// ---- values

// Value records come from slabs (value_slabs.h). Sanitizer builds allocate
// each value on its own, so that a use after free is still reported.
#if defined(__SANITIZE_ADDRESS__)
#define TAMSEL_VALUE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMSEL_VALUE_POOL 0
#endif
#endif
#ifndef TAMSEL_VALUE_POOL
#define TAMSEL_VALUE_POOL 1
#endif

namespace {
// Counts records made through operator new on this thread only; frame values are not counted, and
// ValuesMade reads the calling thread's count.
__attribute__((tls_model("initial-exec"))) thread_local quint64 g_made = 0;
} // namespace

quint64 ValuesMade() { return g_made; }

// Under the pool, size is ignored because every record is one slab record; the charge is made only
// after the allocation has returned.
void* TScriptVariant::operator new(size_t size) {
    ++g_made;
#if TAMSEL_VALUE_POOL
    (void)size; // at most one record (static_assert above)
    void* p = slabs::Take();
#else
    void* p = ::operator new(size);
#endif
    memory::Charge(kValueBytes);
    return p;
}

// The charge goes back before the record does; a null pointer changes neither.
void TScriptVariant::operator delete(void* p) noexcept {
    if (!p) return;
    memory::Charge(-kValueBytes);
#if TAMSEL_VALUE_POOL
    slabs::Give(p);
#else
    ::operator delete(p);
#endif
}

// Credits twice textCharge and zeroes it, so a second call credits nothing.
static void creditText(TScriptVariant* v) {
    if (v->textCharge) {
        memory::Charge(-2 * qint64(v->textCharge));
        v->textCharge = 0;
    }
}

// Frees what the value owns and drops what it refers to; the payload
// pointers are left stale for the caller to overwrite.
static void freePayload(TScriptVariant* v) {
    // Each pointer is nulled before what it held is released, so a release that comes back to this
    // value finds nothing to free twice.
    switch (v->kind()) {
    case btVarRef:
        if (v->ref) {
            TScriptVariant* target = v->ref;
            v->ref = nullptr;
            UnpinValue(target);
        }
        break;
    case btClass:
        if (v->inst) {
            TInstance* inst = v->inst;
            v->inst = nullptr;
            ReleaseInstance(inst);
        }
        break;
    case btProcType:
        if (v->pv.inst) {
            TInstance* inst = v->pv.inst;
            v->pv.inst = nullptr;
            ReleaseInstance(inst);
        }
        break;
    case btVariant:
        DestroyVariant(v->ref);
        v->ref = nullptr;
        break;
    case btArray:
    case btRecord:
        if (v->list) {
            for (TScriptVariant* e : *v->list) DestroyVariant(e);
            delete v->list;
            v->list = nullptr;
        }
        break;
    case btPropRef:
        delete v->prop;
        v->prop = nullptr;
        break;
    default: break;
    }
}

// Reads the kind from v->type as it stands, so callers resolve aliases first; a record gets one
// new value per field, in field order, and an array starts empty.
static void initPayload(TScriptVariant* v) {
    TTypeRec* t = v->type;
    switch (t->kind) {
    case btString: v->str.clear(); break;
    case btVarRef: case btClass: case btHostObject: case btVariant: case btClassRef: v->ref = nullptr; break;
    case btResource: case btProcType: v->rp[0] = v->rp[1] = nullptr; break;
    case btPropRef: v->prop = nullptr; break;
    case btNil: v->rp[0] = nullptr; break;
    case btArray: v->list = new QList<TScriptVariant*>(); break;
    case btRecord:
        v->list = new QList<TScriptVariant*>();
        if (t->rec) {
            v->list->reserve(t->rec->fields.size());
            for (const TRecordField& f : t->rec->fields) v->list->append(CreateVariant(f.type));
        }
        break;
    default: break;
    }
}

TScriptVariant* CreateVariant(TTypeRec* type) {
    if (type && type->kind == btAlias) type = ResolveAlias(type);
    // A null type, or an alias chain that ends in null, makes no value.
    if (!type) return nullptr;
    auto* v = new TScriptVariant();
    v->type = type;
    // A new record's payload is zero already: only lists are made here.
    if (type->kind == btArray || type->kind == btRecord) initPayload(v);
    return v;
}

TScriptVariant* ChangeVariantType(TScriptVariant* v, TTypeRec* type) {
    type = ResolveAlias(type);
    if (!v || !type) return nullptr;
    // The payload is freed while the old type is still set, because freePayload chooses by kind.
    freePayload(v);
    v->str.clear();
    creditText(v);
    // Pointer payloads must not survive a change of kind: only numbers keep their bytes.
    quint16 old = v->kind();
    // Number bytes survive the change and are masked to the new width below: a LONGINT −1
    // (0xFFFFFFFF) turned into a Byte becomes 255.
    bool numeric = IsNumberKind(old) || old == btChar || old == btBoolean || old == btEnum;
    v->type = type;
    if (!numeric) v->rp[0] = v->rp[1] = nullptr; // all payload bytes
    initPayload(v);
    if (IsIntegerKind(type->kind) || type->kind == btChar) StoreInteger(v, v->u);
    return v;
}

// Frame values are not made through operator new, so each is charged here and credited by
// ReleaseFrameValue.
void InitFrameValue(TScriptVariant* v, TTypeRec* type) {
    memory::Charge(kValueBytes);
    v->type = ResolveAlias(type);
    v->flags = 0;
    v->x = 0;
    v->rp[0] = v->rp[1] = nullptr;
    if (v->type) initPayload(v);
}

void CopyToFrameValue(TScriptVariant* v, const TScriptVariant* from) {
    memory::Charge(kValueBytes);
    v->type = from->type;
    v->flags = 0;
    // The string's text is set apart from CopyPayload and charged to the account by AccountText.
    CopyPayload(v, from);
    if (from->type->kind == btString) {
        v->str = from->str;
        AccountText(v);
    }
}

// On true the value keeps its type and its kValueBytes charge; only its text and the charge for it
// go.
bool ParkFrameValue(TScriptVariant* v) {
    if (v->pins || v->orphan || !v->type || !IsPlainKind(v->type->kind)) return false;
    if (!v->str.isNull()) v->str = QString();
    creditText(v);
    return true;
}

void ReleaseFrameValue(TScriptVariant* v) {
    if (!v->type) return;
    freePayload(v);
    v->str = QString();
    creditText(v);
    // A null type marks the value released, so a second call returns at once without crediting
    // again.
    v->type = nullptr;
    memory::Charge(-kValueBytes);
}

namespace {

// Storage whose freeing frees more of its kind (a container's values, the
// instances that an instance's fields referred to): what goes while another
// one is being freed waits in the queue, and the outermost free takes it
// one after the other, so that long chains and deep nestings never nest the
// C++ stack.
template <class T> struct Dying {
    std::vector<T*> queue;
    bool draining = false;
    template <class Free> void Release(T* item, Free free) {
        // A release made while another one is running is queued and taken from the back, newest
        // first.
        if (draining) {
            queue.push_back(item);
            return;
        }
        draining = true;
        free(item);
        while (!queue.empty()) {
            T* next = queue.back();
            queue.pop_back();
            free(next);
        }
        draining = false;
    }
};
// One queue per thread and per item type, made on first use.
template <class T> Dying<T>& dying() {
    __attribute__((tls_model("initial-exec"))) thread_local Dying<T>* d = nullptr;
    if (!d) d = new Dying<T>(); // never destroyed, like the value pool
    return *d;
}

void freeValue(TScriptVariant* v) {
    if (v->type && !IsPlainKind(v->type->kind)) freePayload(v);
    creditText(v);
    delete v;
}

} // namespace

void DestroyVariant(TScriptVariant* v) {
    if (!v) return;
    // A pinned value is only marked orphan; UnpinPropertyInstance destroys it when the last pin
    // goes.
    if (v->pins) {
        v->orphan = 1;
        return;
    }
    // Plain and string values hold nothing else to free, so they skip the queue.
    if (!v->type || IsPlainKind(v->type->kind) || v->type->kind == btString) {
        // Holds nothing else: freed at once.
        creditText(v);
        delete v;
        return;
    }
    dying<TScriptVariant>().Release(v, freeValue);
}

void PinPropertyInstance(TScriptVariant* v) {
    // Retains the instance the property refers to; the pin count itself is not changed here.
    if (v->prop && v->prop->inst) RetainInstance(v->prop->inst);
}

// The pin goes first (an orphan goes with it), then the instance's record.
void UnpinPropertyInstance(TScriptVariant* v) {
    // The instance is read first because destroying an orphan also deletes v->prop.
    TInstance* held = v->prop ? v->prop->inst : nullptr;
    if (--v->pins == 0 && v->orphan) {
        v->orphan = 0;
        DestroyVariant(v);
    }
    if (held) ReleaseInstance(held);
}

// ---- instances

void TInstanceList::Link(TInstance* inst) {
    // Pushes at the head and records the list in home, which freeInstance uses to unlink.
    inst->home = this;
    inst->prev = nullptr;
    inst->next = head;
    if (head) head->prev = inst;
    head = inst;
}

void TInstanceList::Unlink(TInstance* inst) {
    if (inst->prev) inst->prev->next = inst->next;
    else if (head == inst) head = inst->next;
    if (inst->next) inst->next->prev = inst->prev;
    inst->prev = inst->next = nullptr;
    inst->home = nullptr;
}

void DestroyInstanceFields(TInstance* inst) {
    // Each slot is emptied before its value goes, so a release that comes
    // back to this instance meanwhile finds no value twice.
    for (TIFNamedVariable& f : inst->fields) {
        TScriptVariant* v = f.value;
        f.value = nullptr;
        DestroyVariant(v);
    }
}

namespace {

void freeInstance(TInstance* inst) {
    // Unlinked and marked destroyed before its fields go, so code reached while the fields are
    // released sees it as already gone.
    if (inst->home) inst->home->Unlink(inst);
    inst->destroyed = true;
    DestroyInstanceFields(inst);
    memory::Charge(-inst->charged);
    delete inst;
}

} // namespace

void ReleaseInstance(TInstance* inst) {
    // Only the last reference frees it, through the queue, so a long chain of instances whose
    // fields refer to the next is freed without recursion.
    if (--inst->refs != 0) return;
    dying<TInstance>().Release(inst, freeInstance);
}

void SetInstance(TScriptVariant* v, TInstance* inst) {
    TInstance* old = v->inst;
    // Retaining before releasing keeps a self-assignment alive: with refs at 1, the retain makes 2
    // and the release brings it back to 1.
    if (inst) RetainInstance(inst);
    v->inst = inst;
    if (old) ReleaseInstance(old);
}

void SetProcValue(TScriptVariant* v, TProcValue pv) {
    TInstance* old = v->pv.inst;
    if (pv.inst) RetainInstance(pv.inst);
    v->pv = pv;
    if (old) ReleaseInstance(old);
}

void StoreInteger(TScriptVariant* v, quint32 bits) {
    switch (v->kind()) {
    // Masks to the kind's width: 0x1234 stored into a Byte keeps 0x34, and into a Char keeps
    // 0x1234.
    case btByte: case btShortInt: v->u = bits & 0xFF; break;
    case btWord: case btSmallInt: case btChar: v->u = bits & 0xFFFF; break;
    default: v->u = bits; break;
    }
}

qint32 GetVarInteger(TScriptVariant* v) {
    v = FollowVarRef(v);
    if (!v) return 0;
    switch (v->kind()) {
    case btByte: return qint32(v->u & 0xFF);
    // Signed small kinds are sign-extended: bits 0xFF read as −1 for SHORTINT but as 255 for Byte.
    case btShortInt: return qint8(quint8(v->u));
    case btWord: return qint32(v->u & 0xFFFF);
    case btSmallInt: return qint16(quint16(v->u));
    // A CARDINAL read here is signed (0xFFFFFFFF gives −1); GetVarReal reads it unsigned as
    // 4294967295.
    case btCardinal: case btLongInt: return qint32(v->u);
    default: return 0;
    }
}

long double GetVarReal(TScriptVariant* v) {
    v = FollowVarRef(v);
    if (!v) return 0;
    switch (v->kind()) {
    case btCardinal: return (long double)(v->u);
    case btByte: case btShortInt: case btWord: case btSmallInt: case btLongInt: return GetVarInteger(v);
    case btReal: case btDouble: return v->d;
    case btSingle: return v->f;
    case btExtended: return v->x;
    case btComp: return (long double)v->c;
    default: return 0;
    }
}

// dest is left as it was when v is null or is neither CHAR nor STRING.
void GetVarString(TScriptVariant* v, QString& dest) {
    v = FollowVarRef(v);
    if (!v) return;
    if (v->kind() == btChar) dest = QString(QChar(char16_t(v->u)));
    else if (v->kind() == btString) dest = v->str;
}

QString GetVarString(TScriptVariant* v) {
    QString s;
    GetVarString(v, s);
    return s;
}

bool GetVarBoolean(TScriptVariant* v) {
    v = FollowVarRef(v);
    return v && v->kind() == btBoolean && v->b;
}

void SetVarInteger(TScriptVariant* v, qint32 i) {
    v = FollowVarRef(v);
    if (v && IsIntegerKind(v->kind())) StoreInteger(v, quint32(i));
}

qint64 RoundHalfEven(long double r) {
    if (std::isnan(r)) return 0;
    // Ties go to the even neighbour, 2.5 to 2 and 3.5 to 4; the results outside the 64-bit range
    // saturate and NaN gives 0.
    const long double n = std::nearbyintl(r); // default rounding mode: ties to even
    // 2^63 is exact in long double, so this bound and the one below catch every result that qint64
    // cannot hold, while −2^63 itself converts exactly.
    if (n >= 9223372036854775808.0L) return std::numeric_limits<qint64>::max();
    if (n < -9223372036854775808.0L) return std::numeric_limits<qint64>::min();
    return qint64(n);
}

void SetVarReal(TScriptVariant* v, long double r) {
    v = FollowVarRef(v);
    if (!v) return;
    // Only real kinds are written; a COMP takes the rounded value, and integer kinds are left
    // untouched.
    switch (v->kind()) {
    case btReal: case btDouble: v->d = double(r); break;
    case btSingle: v->f = float(r); break;
    case btExtended: v->x = r; break;
    case btComp: v->c = RoundHalfEven(r); break;
    default: break;
    }
}

void SetVarString(TScriptVariant* v, const QString& s) {
    v = FollowVarRef(v);
    if (v && v->kind() == btString) {
        v->str = s;
        AccountText(v);
    }
}

void SetVarBoolean(TScriptVariant* v, bool b) {
    v = FollowVarRef(v);
    if (v && v->kind() == btBoolean) v->b = b;
}

bool IsIntegerType(TScriptVariant* v) { v = FollowVarRef(v); return v && IsIntegerKind(v->kind()); }
bool IsRealType(TScriptVariant* v) { v = FollowVarRef(v); return v && IsRealKind(v->kind()); }
bool IsNumberType(TScriptVariant* v) { v = FollowVarRef(v); return v && IsNumberKind(v->kind()); }
bool IsStringType(TScriptVariant* v) { v = FollowVarRef(v); return v && IsTextKind(v->kind()); }
bool IsBooleanType(TScriptVariant* v) { v = FollowVarRef(v); return v && v->kind() == btBoolean; }

bool NegateValue(TScriptVariant* v) {
    v = FollowVarRef(v);
    if (!v) return false;
    quint16 k = v->kind();
    // Negates through unsigned wraparound and then masks: a Byte 1 becomes 0xFFFFFFFF masked to
    // 255.
    if (IsIntegerKind(k)) { StoreInteger(v, 0u - v->u); return true; }
    switch (k) {
    case btReal: case btDouble: v->d = -v->d; return true;
    case btSingle: v->f = -v->f; return true;
    case btExtended: v->x = -v->x; return true;
    // Negating through unsigned wraps rather than overflowing, so the lowest COMP stays as it is.
    case btComp: v->c = qint64(0ULL - quint64(v->c)); return true;
    default: return false;
    }
}

bool NotValue(TScriptVariant* v) {
    v = FollowVarRef(v);
    if (!v) return false;
    // The complement is masked as well: a Byte 0 becomes 255.
    if (IsIntegerKind(v->kind())) { StoreInteger(v, ~v->u); return true; }
    if (v->kind() == btBoolean) { v->b = !v->b; return true; }
    return false;
}

// ---- variable lists

void ClearVariableList(TVarList& list) {
    // Pinned values only become orphans here; the entries go either way.
    for (TIFNamedVariable& e : list) DestroyVariant(e.value);
    list.clear();
}

TScriptVariant* AddVariable(TVarList& list, TScriptVariant* v, const QString& name) {
    // Nothing checks for an existing name, and FindVariable returns the first match, so the
    // earlier of two duplicates wins.
    list.push_back({name, MakeHash(name), v});
    return v;
}

int FindVariable(const TVarList& list, const QString& name, quint32 hash) {
    // The hash is compared first, so names are compared only when the hashes match.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].hash == hash && list[i].name == name) return int(i);
    return -1;
}

int FindVariable(const TVarList& list, const QString& name) { return FindVariable(list, name, MakeHash(name)); }

TScriptVariant* GetVarListValue(TVarList* list, int index) {
    return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)].value : nullptr;
}

QString GetVarListName(TVarList* list, int index) {
    return list && index >= 0 && size_t(index) < list->size() ? (*list)[size_t(index)].name : QString();
}

int VariableCount(TVarList* list) { return list ? int(list->size()) : 0; }

void SetVarListValue(TVarList* list, int index, TScriptVariant* v) {
    // Replaces the pointer only; the value it held is not destroyed here.
    if (list && index >= 0 && size_t(index) < list->size()) (*list)[size_t(index)].value = v;
}

void RenameVariable(TVarList* list, int index, const QString& name) {
    if (list && index >= 0 && size_t(index) < list->size()) {
        (*list)[size_t(index)].name = name;
        (*list)[size_t(index)].hash = MakeHash(name);
    }
}

void DeleteVariable(TVarList* list, int index) {
    // Removes the entry without destroying its value, and shifts the indexes of the entries after
    // it down by one.
    if (list && index >= 0 && size_t(index) < list->size()) list->erase(list->begin() + index);
}

} // namespace tamsel::engine
