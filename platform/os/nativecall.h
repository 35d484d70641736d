// Calling host routines by declaration, through libffi.
//
// The host registers each routine with its declaration (nativedecl.h) and
// its address in a NativeRoutines table; a script reaches a routine only by
// the name the host registered, never by an address.
//
// Layout of the machine arguments, one per declared parameter, in order, each
// with its real size: BYTE, SHORTINT, WORD, SMALLINT, CARDINAL and LONGINT as
// uint8_t, int8_t, uint16_t, int16_t, uint32_t and int32_t; CHAR as a
// char16_t (one UTF-16 unit); BOOLEAN as a uint8_t 0 or 1; a class as the
// host object pointer; STRING as a const char * to a NUL-terminated UTF-8
// copy that this layer owns for the duration of the call (nullptr for an
// empty text). A parameter declared PCHAR, LONGBOOL or WORDBOOL takes the
// layout of the argument's own kind.
//
// A VAR parameter passes a pointer to a slot this layer owns, holding the
// value in the layout above; after the call the slot is copied back into the
// caller's value. For a VAR STRING the slot is a char *: the routine may
// point it at another NUL-terminated UTF-8 text, which must stay valid until
// the routine returns; the layer copies it at once.
//
// A STRING result comes back through one more, hidden, last argument: a
// char ** slot, starting as nullptr, that the routine points at its text.
// A PCHAR result is a returned const char * (UTF-8, nullptr for empty).
// LONGBOOL and WORDBOOL results are returned int32_t and int16_t, non-zero
// meaning True. A class result needs a script class that mirrors the host
// class; there is none, so such a call fails.
//
// All four declared conventions call through the platform's C convention.
#pragma once

#include "platform/os/nativedecl.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <utility>

namespace tamsel::os {

using NativeFunction = void (*)();

// The text of the script error answered when a call cannot be made.
inline constexpr const char16_t *kCouldNotCallFunction = u"Could not call function";

// A script value as it crosses to native code.
struct NativeValue {
    NativeKind kind = NativeKind::None;  // a base kind; 9 to 13, 16, 17, ... cannot cross
    qint64 integer = 0;                  // integer kinds, CHAR (its code), BOOLEAN (0 or 1)
    QString text;                        // STRING
    void *object = nullptr;              // class: the host object

    static NativeValue ofInteger(NativeKind k, qint64 v) { return {k, v, {}, nullptr}; }
    static NativeValue ofText(QString s) { return {NativeKind::String, 0, std::move(s), nullptr}; }
    static NativeValue ofObject(void *o) { return {NativeKind::Object, 0, {}, o}; }
};

struct NativeRoutine {
    NativeSignature signature;
    NativeFunction function = nullptr;
};

// Calls the routine with one argument per declared parameter (VAR arguments
// are updated afterwards) and stores a function's result. False, with
// nothing called, when an argument cannot be laid out, the argument count
// does not match, or the result cannot be stored.
bool callNative(const NativeRoutine &routine, const QVector<NativeValue *> &args, NativeValue *result);

// The host's routines callable by declaration, by upper-case name. The first
// registration of a name wins.
class NativeRoutines {
public:
    explicit NativeRoutines(TypeResolver resolver = builtinTypeKind) : resolver_(std::move(resolver)) {}

    // Reads the declaration with the default convention REGISTER and registers
    // the routine; false when the declaration cannot be read, the function is
    // null or the name is taken.
    bool registerRoutine(const QString &declaration, NativeFunction function);
    const NativeRoutine *find(const QString &name) const;

private:
    TypeResolver resolver_;
    QHash<QString, NativeRoutine> routines_;
};

}  // namespace tamsel::os
