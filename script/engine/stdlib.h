// Native dispatchers of the built-in library: the TObject methods, the error
// functions and the standard routines.
#pragma once

#include "script/engine/rtl_outcome.h"
#include "script/engine/values.h"

namespace tamsel::engine {

quint16 TObjectDispatcher(TScriptEngine* engine, void* host, TProcedure* proc, TVarList* params,
                          TScriptVariant* result);
quint16 ErrorLibraryDispatcher(TScriptEngine* engine, void* host, TProcedure* proc, TVarList* params,
                               TScriptVariant* result);
quint16 StdLibraryDispatcher(TScriptEngine* engine, void* host, TProcedure* proc, TVarList* params,
                             TScriptVariant* result);

// The arguments of a standard routine: its first values (references are
// followed when read); an argument past them reads as nil.
struct TStdArgs {
    TScriptVariant* values[4] = {};
    int count = 0;
    TScriptVariant* At(int i) const { return i < count ? FollowVarRef(values[i]) : nullptr; }
};

// What StdLibraryDispatcher runs: the standard routine `proc` on its
// arguments, its value stored into `result`; answers an error code, 0 when
// it succeeded.
quint16 StdRoutine(TScriptEngine* engine, TProcedure* proc, const TStdArgs& args, TScriptVariant* result);

// SetArrayLength on the array a (followed already): its error code, 0 when it succeeded.
quint16 SetArrayLengthOf(TScriptEngine* engine, TScriptVariant* a, qint32 len);

// The standard routines, as their declarations' user data names them.
enum StdRoutineId {
    srStrGet = 1, srStrSet, srChr, srStrToInt, srIntToStr, srUpperCase, srCopy, srDelete, srInsert, srPos,
    srLength, srLowerCase, srTrim, srInt, srFloatToStr, srReplicate, srVersion, srLeft, srStringOfChar,
    srSetLength, srAbs, srPadL, srPadR, srPadZ, srGetType, srGetArrayLength, srSetArrayLength, srAssigned,
    srLow, srHigh, srOrd, srPred, srSucc, srSin, srCos, srTan, srSqrt, srRound, srTrunc, srPi
};
// Int, Round and Trunc (by their routine id) of a real: the LONGINT they answer.
rtl::Outcome<qint32> StdIntegralOf(int id, long double v);
// The standard routines whose value depends on nothing but their value
// arguments and whose result keeps its declared type: what a decoded
// expression may call without the general call path.
bool IsPureStdRoutine(const TProcedure* proc);

} // namespace tamsel::engine
