// Host routines callable by declaration.
//
// A host registers a routine with its address and a declaration text such
// as "function MessageBox(Text: string; Style: TMessageStyle): TModalResult;".
// The record is an ordinary native procedure whose dispatcher is
// NativeRoutineCaller, whose user pointer is the address and whose extra
// value is the calling convention (0 REGISTER, 1 PASCAL, 2 CDECL,
// 3 STDCALL). Scripts reach such a routine only by the name the host
// registered; no script can name an address.
//
// The engine depends on Qt Core only, so reading the declaration's grammar
// and making the machine call are left to a binder that the host installs
// once for the process (script/host/nativeroutines.h binds through libffi).
// Without a binder nothing can be registered this way.
//
// Declared types PCHAR, LONGBOOL and WORDBOOL are no script types: on first
// use the engine declares the untyped types "!PCHAR", "!LONGBOOL" and
// "!WORDBOOL" for them. As parameter types they accept any argument, which
// keeps its own kind; as result types they say that the routine returns a
// pointer to characters (a text) or a 32- or 16-bit Boolean.
#pragma once

#include "script/engine/values.h"

#include <QString>
#include <QVector>

namespace tamsel::engine {

// A declaration as the binder read it: upper-case names, type names as
// declared (PCHAR, LONGBOOL, WORDBOOL or a type of the engine).
struct TNativeDeclaration {
    struct Param {
        QString name;
        bool byRef = false;
        QString typeName;
    };
    QString name;
    bool isFunction = false;
    QString resultTypeName;
    quint8 convention = 0;
    QVector<Param> params;
};

class TNativeRoutineBinder {
public:
    virtual ~TNativeRoutineBinder() = default;
    // Reads a declaration, resolving type names in the engine; false when it
    // cannot be read or names a type that cannot cross to native code.
    virtual bool ParseDeclaration(TScriptEngine* engine, const QString& declaration, quint8 defaultConvention,
                                  TNativeDeclaration& out) = 0;
    // Calls the routine of the record (address in its user pointer,
    // convention in its extra value) with the parameter list (declaration
    // order, var parameters as references) and stores the result into the
    // result value (nil for a procedure); var arguments are updated. False,
    // with nothing called, when an argument cannot be laid out or the result
    // cannot be stored.
    virtual bool CallRoutine(TScriptEngine* engine, TProcedure* proc, TVarList* params, TScriptVariant* result) = 0;
};

// The process's binder (not owned; nil until the host installs one).
void SetNativeRoutineBinder(TNativeRoutineBinder* binder);
TNativeRoutineBinder* NativeRoutineBinder();

// The dispatcher of routines registered by declaration: a call that cannot
// be made answers 0x8009 "Could not call function".
quint16 NativeRoutineCaller(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                            TScriptVariant* result);

} // namespace tamsel::engine
