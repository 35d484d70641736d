// What every host library dispatcher shares: reading arguments by position,
// registering a unit's declarations and constants, and the guard that turns
// any exception into the script's run-time error 0x8009 with its message.
#pragma once

#include "script/engine/engine.h"
#include "script/engine/values.h"
#include "data/registry.h"

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <initializer_list>
#include <utility>

namespace tamsel::host {

using engine::NativeDispatcher;
using engine::TProcedure;
using engine::TScriptEngine;
using engine::TScriptVariant;
using engine::TVarList;

inline constexpr quint16 kRunErrorCode = 0x8009;

inline TScriptVariant* Arg(TVarList* params, int i) {
    return engine::FollowVarRef(engine::GetVarListValue(params, i));
}
inline QString ArgStr(TVarList* params, int i) { return engine::GetVarString(Arg(params, i)); }
inline qint32 ArgInt(TVarList* params, int i) { return engine::GetVarInteger(Arg(params, i)); }
inline bool ArgBool(TVarList* params, int i) { return engine::GetVarBoolean(Arg(params, i)); }
inline double ArgReal(TVarList* params, int i) { return double(engine::GetVarReal(Arg(params, i))); }

inline void SetResultStr(TScriptVariant* r, const QString& s) {
    if (r) engine::SetVarString(engine::FollowVarRef(r), s);
}
inline void SetResultInt(TScriptVariant* r, qint32 i) {
    if (r) engine::SetVarInteger(engine::FollowVarRef(r), i);
}
inline void SetResultBool(TScriptVariant* r, bool b) {
    if (r) engine::SetVarBoolean(engine::FollowVarRef(r), b);
}
inline void SetResultReal(TScriptVariant* r, double d) {
    if (r) engine::SetVarReal(engine::FollowVarRef(r), d);
}

// The upper-case name of the called routine.
inline QString CalledName(const TProcedure* proc) { return proc ? proc->name.toUpper() : QString(); }

// The message an exception carries (UTF-8 in what()).
QString ExceptionMessage(const std::exception& e);

// Run-time error 0x8009 with message (also kept in LastErrorText when asked).
void RecordRunError(TScriptEngine* engine, const QString& message, bool storeLastError);

// Run-time error 0x800A "out of memory" for a failed allocation (also kept in
// LastErrorText when asked); answers 0x800A.
quint16 RecordOutOfMemory(TScriptEngine* engine, bool storeLastError);

// A database statement the user stopped (its error says so) stops the run
// that is followed, as the stop command does: ScriptRunState 0 and the
// message window's line. Its error still ends the call that ran it.
void StopRunAtStoppedStatement(const std::exception& e);
// The run ended with the error of a statement the user stopped: it is
// reported without an error box.
bool EndedByStoppedStatement(const TScriptEngine& engine);

// Runs body; an exception becomes run-time error 0x8009 with its message in
// engine (and in LastErrorText when storeLastError), and the answer 0x8009.
// A failed allocation becomes 0x800A "out of memory" instead.
template <class Body> quint16 GuardedCall(TScriptEngine* engine, bool storeLastError, Body&& body) {
    QString message;
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return RecordOutOfMemory(engine, storeLastError);
    } catch (const std::exception& e) {
        message = ExceptionMessage(e);
        StopRunAtStoppedStatement(e);
    } catch (...) {
        message = QStringLiteral("unknown error");
    }
    RecordRunError(engine, message, storeLastError);
    return kRunErrorCode;
}
// A declaration text as registered (CONST marks of parameters dropped).
QString NativeDeclaration(const char* declaration);

// Registers each declaration with dispatcher; false when one is refused.
bool RegisterDeclarations(TScriptEngine* engine, NativeDispatcher dispatcher,
                          std::initializer_list<const char*> declarations);
struct TIntConstant {
    const char* name;
    qint32 value;
};
// Read-only integer constants.
void DeclareIntConstants(TScriptEngine* engine, std::initializer_list<TIntConstant> constants);
// Alias types of integer.
void DeclareIntegerTypes(TScriptEngine* engine, std::initializer_list<const char*> names);

// A script value as a QVariant (the SQL libraries' conversion); values a
// Variant cannot carry give Null.
QVariant ScriptValueAsVariant(TScriptVariant* v);

// Stores a new script object in the first free slot of an object registry
// (kind: the FindFreeSlot kind of that registry) under `name`, trimmed and
// upper-cased; an empty name gets "_" + the slot. Answers the slot, or -1
// with nothing stored when the registry is full, the given name begins with
// "_" or is taken, or `make` fails; when it runs out of memory, nothing is
// stored and its std::bad_alloc goes on to the caller ("out of memory").
int CreateNamedObject(data::TRegistry<data::TObjectEntry>& registry, int kind, const QString& name,
                      const std::function<std::unique_ptr<data::TScriptObject>()>& make);

} // namespace tamsel::host
