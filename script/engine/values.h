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
struct TScriptVariant {
    TTypeRec* type = nullptr;
    quint8 flags = 0; // bit 0 read-only; bits 1-2 visibility of an instance slot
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

    TScriptVariant() : x(0) { pv = {nullptr, nullptr}; }
    // Values are made and freed for every operand: they come from a free list.
    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;
    quint16 kind() const { return type ? type->kind : 0; }
    bool readOnly() const { return flags & 1; }
};

struct TIFNamedVariable {
    QString name;
    quint32 hash;
    TScriptVariant* value;
};

using TVarList = std::vector<TIFNamedVariable>;

// An instance of a script class: one slot per field of the whole ancestry,
// then one property reference per property. A destroyed instance keeps its
// slots until the run is reset, so references into them stay valid.
struct TInstance {
    TVarList fields;
    TTypeRec* cls = nullptr;
    bool destroyed = false;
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
TScriptVariant* ChangeVariantType(TScriptVariant* v, TTypeRec* type);
void DestroyVariant(TScriptVariant* v);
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
