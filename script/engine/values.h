// The interpreter's run-time data model: type records, script values,
// named-variable lists, procedure records, the error texts and the value
// interface that every host library reads its arguments and writes its
// results with.
//
// Type references inside texts (record field lists, class field lists,
// parameter texts) are type ids: the index of the type record in its
// engine's type list, written in decimal and validated when read back.
// Parsed forms of those texts (field vectors, parameter signatures) hold the
// type records directly so that the executor never reads texts.
#pragma once

#include "script/engine/errorcodes.h"
#include "script/engine/memory.h"

#include <QList>
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace tamsel::engine {

class TScriptEngine;
struct TScriptVariant;
struct TProcedure;
struct TTypeRec;
struct TInstance;

// Base kinds of type records.
enum BaseKind : quint16 {
    btByte = 1, btShortInt = 2, btWord = 3, btSmallInt = 4, btCardinal = 5, btLongInt = 6, btChar = 7,
    btString = 8, btReal = 9, btSingle = 10, btDouble = 11, btExtended = 12, btComp = 13,
    btBoolean = 14, btVarRef = 15, btArray = 16, btRecord = 17, btClass = 18, btResource = 19,
    btClassRef = 20, btPropRef = 21, btAlias = 22, btProcType = 23, btNil = 24, btHostObject = 25,
    btHostProp = 26, btVariant = 27, btEnum = 28
};

QString ErrorCodeToText(quint16 code, const QString& param);

// One declared parameter of a routine or procedure type.
struct TParamDef {
    QString name;   // upper case, without mode mark
    quint32 hash = 0;
    char mode = 0;  // 0 value, '!' var, '^' const
    TTypeRec* type = nullptr;
};

// A routine's signature: its result type (nil for procedures), its
// parameters, and the canonical parameter text compared by forward and
// override checks.
struct TParamSig {
    TTypeRec* result = nullptr;
    QVector<TParamDef> params;
    QString text;
    void rebuildText();
};

// Parameter-text helpers: n = 0 the result type id, n = -1 the parameter
// count, n >= 1 the n-th parameter's type id (0 when absent).
int ParamInfo(const QString& text, int n);
QString ParamName(const QString& text, int n);

struct TRecordField { QString name; quint32 hash; TTypeRec* type; };

struct TScriptRecordType {
    QVector<TRecordField> fields;
    QString text; // "NAME id NAME id ..."
};

struct TClassField { QString name; quint32 hash; int visibility; TTypeRec* type; };

struct TPropertyDef {
    QString name;
    quint32 hash = 0;
    TTypeRec* type = nullptr;
    TProcedure* readProc = nullptr;
    int readIndex = -1;
    TProcedure* writeProc = nullptr;
    int writeIndex = -1;
    quint16 flags = 0; // 1 readable, 2 writable, 4 read by method, 8 written by method, 0x30 visibility
    TTypeRec* refType = nullptr; // the property-reference type of this property's values
};

struct TScriptClassType {
    TTypeRec* ancestor = nullptr;
    int inheritedPropCount = 0;
    int inheritedFieldCount = 0;
    int ownFieldCount = 0;
    QVector<TClassField> fields;
    QString fieldText; // "2NAME id ..." (visibility digit + name, type id)
    std::vector<std::unique_ptr<TPropertyDef>> props;
    QVector<TProcedure*> methods;
    int totalFields() const { return inheritedFieldCount + ownFieldCount; }
    int totalProps() const { return inheritedPropCount + int(props.size()); }
};

struct TScriptProcType {
    TParamSig sig;
    bool ofObject = false;
};

struct TTypeRec {
    QString name;
    quint32 hash = 0;
    quint16 kind = 0;
    int id = 0;               // index in the owning engine's type list
    TTypeRec* ext = nullptr;  // element type (array), aliased type (alias), class (class reference), property type
    int high = 0;             // highest ordinal of an enumeration
    std::unique_ptr<TScriptRecordType> rec;
    std::unique_ptr<TScriptClassType> cls;
    std::unique_ptr<TScriptProcType> proc;
};

TTypeRec* ResolveAlias(TTypeRec* t);

// A property reference bound to one instance.
struct TPropRef {
    TInstance* inst = nullptr;
    TPropertyDef* def = nullptr;
    TScriptVariant* readField = nullptr;
    TScriptVariant* writeField = nullptr;
    quint16 flags = 0;
};

struct TProcValue { TProcedure* proc; TInstance* inst; };

// A script value. Integers keep their bits in u, masked to the kind's width;
// a CHAR keeps its UTF-16 code in u and its text always follows from it.
//
// Lifetime: a value has one owner (a variable list, an array or record, a
// Variant box, an engine frame) that frees it with DestroyVariant. Holders
// that point at it without owning it pin it: references (var parameters,
// WITH entries, a unit's variables seen from the main text) and
// engine frames that still use it after running script code. A pinned value
// whose owner frees it becomes an orphan: it keeps its contents and goes
// when its last pin does, so no holder is ever left with freed storage.
struct TScriptVariant {
    TTypeRec* type = nullptr;
    quint8 flags = 0;  // bit 0 read-only; bits 1-2 visibility of an instance slot
    quint8 orphan = 0; // its owner freed it while it was pinned
    quint32 pins = 0;
    union {
        quint32 u;
        float f;
        double d;
        long double x;
        qint64 c;
        bool b;
        TScriptVariant* ref;           // var reference target, Variant box
        TInstance* inst;               // class instance
        TTypeRec* cref;                // class reference
        QList<TScriptVariant*>* list;  // array elements, record fields
        TProcValue pv;                 // procedure value
        void* rp[2];                   // resource pointer, host object
        TPropRef* prop;                // property reference (owned)
    };
    QString str;
    quint32 textCharge = 0; // characters of str charged to the memory account (an array: see array_length.h)

    TScriptVariant() { rp[0] = rp[1] = nullptr; } // all payload bytes zero
    // Values are made and freed for every operand: they come from a free list.
    // Each live record is charged to the memory account (memory.h).
    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;
    // Frame values are built in place (InitFrameValue).
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}
    quint16 kind() const { return type ? type->kind : 0; }
    bool readOnly() const { return flags & 1; }
};

// Operands are made and freed by the million: a value stays one cache line.
static_assert(sizeof(TScriptVariant) <= 64);

// How many value records this thread has made so far (frame values built
// in place not counted): what a test reads to see that a piece of script
// does its work without making values.
quint64 ValuesMade();

// What one value costs the memory account: the record and the list slot
// that holds it.
inline constexpr qint64 kValueBytes = qint64(sizeof(TScriptVariant) + sizeof(void*));

struct TIFNamedVariable {
    QString name;
    quint32 hash;
    TScriptVariant* value;
};

using TVarList = std::vector<TIFNamedVariable>;

struct TInstanceList;

// An instance of a script class: one slot per field of the whole ancestry,
// then one property reference per property.
//
// Class values and method pointers that point at an instance are its
// references, and the last one to go frees it. Destroy frees the slots at
// once (a slot still pinned stays as an orphan) but keeps the record while
// references remain, so that using the instance afterwards answers "class
// already freed". Instances that only refer to each other in a cycle live
// until their engine's run is reset.
struct TInstance {
    TVarList fields; // a destroyed instance keeps the names, its values are nil
    TTypeRec* cls = nullptr;
    bool destroyed = false;
    quint32 refs = 0;
    TInstanceList* home = nullptr; // the live instances of the creating engine; nil once it let go
    TInstance* prev = nullptr;
    TInstance* next = nullptr;
    qint64 charged = 0; // bytes of the record and its slot list on the memory account
};

// The live instances an engine created, so that its reset can free those
// that cycles keep alive.
struct TInstanceList {
    TInstance* head = nullptr;
    void Link(TInstance* inst);
    void Unlink(TInstance* inst);
};

using NativeDispatcher = quint16 (*)(TScriptEngine* engine, void* hostContext, TProcedure* proc,
                                     TVarList* params, TScriptVariant* result);

struct TProcedure {
    TScriptEngine* owner = nullptr;
    quint8 kind = 0; // 0 script, 1 native, 2 native method of a native object
    quint16 flags = 0;
    QString name;
    QString paramText;
    quint32 hash = 0;
    TTypeRec* classType = nullptr;
    void* user = nullptr;
    NativeDispatcher dispatcher = nullptr;
    qint32 bodyPos = -1;   // character position of the body, -1 while only declared
    qint32 bodyIndex = -1; // token index of the body
    qint32 extra = 0;
    TParamSig sig;
    int paramCount() const { return int(sig.params.size()); }
};

// ---- values
TScriptVariant* CreateVariant(TTypeRec* type);
// Re-creates the value with the type, freeing its old contents (the record
// itself, its flags and pins stay).
TScriptVariant* ChangeVariantType(TScriptVariant* v, TTypeRec* type);
// Frees the value; a pinned one becomes an orphan instead (see TScriptVariant).
void DestroyVariant(TScriptVariant* v);
// Frame values: a value record that an engine frame holds in its own storage
// instead of on the heap (the operands of an expression). It is charged to
// the memory account like a heap value while it holds one, and nothing but
// the frame ever refers to it, so it is never pinned.
void InitFrameValue(TScriptVariant* v, TTypeRec* type);
// A copy of a number, character, Boolean, enumeration or text value.
void CopyToFrameValue(TScriptVariant* v, const TScriptVariant* from);
// Frees what the frame value holds and leaves it empty (no type).
void ReleaseFrameValue(TScriptVariant* v);
inline bool IsPlainKind(quint16 k) {
    return (k >= btByte && k <= btBoolean) || k == btEnum;
}
// Values a decoded call keeps in its callee's frames between calls
// (TDecodedFramePool): between calls a kept value holds nothing, is
// referred to by nothing and is not charged to the memory account (the
// pool takes it off and puts it back). ParkFrameValue empties a plain value
// (numbers, characters, Booleans, enumerations, texts); false, with nothing
// done, for one that cannot be kept (pinned, or another kind).
bool ParkFrameValue(TScriptVariant* v);
// A kept value back in use, as new as CreateVariant makes it.
inline void UnparkFrameValue(TScriptVariant* v) {
    v->flags = 0;
    v->rp[0] = v->rp[1] = nullptr;
}
// A pin on a property reference also keeps its instance's record.
void PinPropertyInstance(TScriptVariant* v);
void UnpinPropertyInstance(TScriptVariant* v);
inline void PinValue(TScriptVariant* v) {
    ++v->pins;
    if (v->kind() == btPropRef) PinPropertyInstance(v);
}
inline void UnpinValue(TScriptVariant* v) {
    if (v->kind() == btPropRef) {
        UnpinPropertyInstance(v);
        return;
    }
    if (--v->pins == 0 && v->orphan) {
        v->orphan = 0;
        DestroyVariant(v);
    }
}
// Pins a value for the lifetime of the scope.
class TPin {
public:
    explicit TPin(TScriptVariant* v) : v_(v) {
        if (v_) PinValue(v_);
    }
    ~TPin() {
        if (v_) UnpinValue(v_);
    }
    TPin(const TPin&) = delete;
    TPin& operator=(const TPin&) = delete;

private:
    TScriptVariant* v_;
};

// Copies a number's, a character's or a Boolean's payload bytes as they
// are (a byte copy: no floating-point load may alter a pattern it does not
// know, such as an integer's bits).
inline void CopyPayload(TScriptVariant* to, const TScriptVariant* from) {
    to->rp[0] = from->rp[0];
    to->rp[1] = from->rp[1];
}

// Brings the memory account up to date with the value's text.
inline void AccountText(TScriptVariant* v) {
    const quint32 n = quint32(v->str.size());
    if (n != v->textCharge) {
        memory::Charge(2 * (qint64(n) - qint64(v->textCharge)));
        v->textCharge = n;
    }
}

// ---- instances
inline void RetainInstance(TInstance* inst) { ++inst->refs; }
void ReleaseInstance(TInstance* inst);
// Points a class value at an instance (or nil), counting the references.
void SetInstance(TScriptVariant* v, TInstance* inst);
// Stores a procedure value, counting the reference to its instance.
void SetProcValue(TScriptVariant* v, TProcValue pv);
// Frees the values of the instance's slots, keeping the slot names.
void DestroyInstanceFields(TInstance* inst);
inline TScriptVariant* FollowVarRef(TScriptVariant* v) {
    while (v && v->type && v->type->kind == btVarRef && v->ref) v = v->ref;
    return v;
}
qint32 GetVarInteger(TScriptVariant* v);
long double GetVarReal(TScriptVariant* v);
void GetVarString(TScriptVariant* v, QString& dest);
QString GetVarString(TScriptVariant* v);
bool GetVarBoolean(TScriptVariant* v);
void SetVarInteger(TScriptVariant* v, qint32 i);
void SetVarReal(TScriptVariant* v, long double r);
void SetVarString(TScriptVariant* v, const QString& s);
void SetVarBoolean(TScriptVariant* v, bool b);
inline bool IsIntegerKind(quint16 k) { return k >= btByte && k <= btLongInt; }
inline bool IsRealKind(quint16 k) { return k >= btReal && k <= btComp; }
inline bool IsNumberKind(quint16 k) { return IsIntegerKind(k) || IsRealKind(k); }
inline bool IsTextKind(quint16 k) { return k == btChar || k == btString; }
bool IsIntegerType(TScriptVariant* v);
bool IsRealType(TScriptVariant* v);
bool IsNumberType(TScriptVariant* v);
bool IsStringType(TScriptVariant* v);
bool IsBooleanType(TScriptVariant* v);
bool NegateValue(TScriptVariant* v);
bool NotValue(TScriptVariant* v);
// Stores an integer into an integer kind, masked to its width.
void StoreInteger(TScriptVariant* v, quint32 bits);
qint64 RoundHalfEven(long double r);

// ---- variable lists
void ClearVariableList(TVarList& list);
TScriptVariant* AddVariable(TVarList& list, TScriptVariant* v, const QString& name);
int FindVariable(const TVarList& list, const QString& name);
int FindVariable(const TVarList& list, const QString& name, quint32 hash);
TScriptVariant* GetVarListValue(TVarList* list, int index);
QString GetVarListName(TVarList* list, int index);
int VariableCount(TVarList* list);
void SetVarListValue(TVarList* list, int index, TScriptVariant* v);
void RenameVariable(TVarList* list, int index, const QString& name);
void DeleteVariable(TVarList* list, int index);

} // namespace tamsel::engine
