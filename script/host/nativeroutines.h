// The binding of routines registered by declaration to native code through
// libffi (platform/os/nativecall.h): the binder the script engine calls to
// read a declaration and to make the machine call.
//
// On x86-64 Linux there is one C calling convention: REGISTER, PASCAL,
// CDECL and STDCALL are read and kept in the procedure record as declared,
// and every routine is called through the platform's C convention.
// Arguments take their real sizes (integers, a UTF-16 CHAR, a one-byte
// BOOLEAN, pointers of full width); a text passes a pointer to a UTF-8 copy
// the call owns, and a var STRING a slot the routine may point at another
// text, which replaces the caller's. Class values pass nil: no script class
// mirrors a host object, so a class result cannot be stored.
#pragma once

#include "script/engine/native_binding.h"

namespace tamsel::host {

class THostNativeBinder : public engine::TNativeRoutineBinder {
public:
    bool ParseDeclaration(engine::TScriptEngine* engine, const QString& declaration, quint8 defaultConvention,
                          engine::TNativeDeclaration& out) override;
    bool CallRoutine(engine::TScriptEngine* engine, engine::TProcedure* proc, engine::TVarList* params,
                     engine::TScriptVariant* result) override;
};

// Installs the libffi binder as the process's native-routine binder; the
// script host calls it once before the first script compiles.
void InstallNativeRoutineBinder();

} // namespace tamsel::host
