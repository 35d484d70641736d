// Declarations of native routines: the text that says how script values are
// laid out as machine arguments of a host routine, and how its result
// comes back.
//
//   decl   := ("PROCEDURE" | any-token) name [ "(" group { sep group } ")" ]
//             [ any-token type ]                      (functions only)
//             [ ";" convention ]
//   group  := [ "VAR" ] name { "," name } ":" type     (CONST is refused)
//
// A type is PCHAR, LONGBOOL, WORDBOOL or a name that the caller's resolver
// maps to an engine base kind; only the integer kinds, CHAR, STRING, BOOLEAN
// and classes cross to native code. The convention word is STDCALL, CDECL,
// PASCAL or REGISTER; another word gives the caller's default, and no word
// at all gives REGISTER.
#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

namespace tamsel::os {

// The calling convention as declared. On x86-64 Linux there is a single C
// calling convention: every value is read and stored, and every routine is
// called through the platform's C convention.
enum class CallConvention : quint8 { Register = 0, Pascal = 1, Cdecl = 2, Stdcall = 3 };

// The engine base kinds that can cross to native code, and the pseudo-types
// of declarations. A parameter of a pseudo-type accepts any argument, which
// keeps its own kind; a PCHAR result is a pointer to characters.
enum class NativeKind : quint8 {
    None = 0,
    Byte = 1,
    ShortInt = 2,
    Word = 3,
    SmallInt = 4,
    Cardinal = 5,
    LongInt = 6,
    Char = 7,
    String = 8,
    Boolean = 14,
    Object = 18,
    PChar = 0x81,
    LongBool = 0x82,
    WordBool = 0x83,
};

bool isPseudoKind(NativeKind kind);

// Maps an upper-case type name to its engine base kind (aliases followed),
// or nullopt for an unknown name.
using TypeResolver = std::function<std::optional<int>(const QString &upperName)>;

// The engine's built-in type names (BYTE ... BOOLEAN, INTEGER, the reals,
// TOBJECT) with their base kinds.
std::optional<int> builtinTypeKind(const QString &upperName);

struct NativeParam {
    QString name;      // upper case
    bool byRef = false;
    QString typeName;  // upper case, as declared
    NativeKind kind = NativeKind::None;
};

struct NativeSignature {
    QString name;  // upper case
    bool isFunction = false;
    QString resultTypeName;  // upper case; empty for a procedure
    NativeKind resultKind = NativeKind::None;
    QVector<NativeParam> params;
    CallConvention convention = CallConvention::Register;
};

// Reads a declaration; nullopt when it cannot be read or names a type that
// cannot cross to native code.
std::optional<NativeSignature> parseNativeDeclaration(const QString &declaration,
                                                      CallConvention defaultConvention,
                                                      const TypeResolver &resolver = builtinTypeKind);

}  // namespace tamsel::os
